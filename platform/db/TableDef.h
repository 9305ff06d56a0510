#pragma once
// A record layout: the named table definition that gives a file its fields and
// keys. Definitions are compiled into the program (tables/) and also stored in
// the dictionary of each data folder; the record manager builds its stored
// tables from them.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Logical (data-set) field types of the definitions.
enum class LogicalType : std::uint16_t {
    String = 1,
    Date = 2,
    Memo = 3,
    Boolean = 4,
    SmallInt = 5,
    Integer = 6,
    Float = 7,
    Time = 10,
    UnsignedSmall = 12,
};

// Logical subtypes.
namespace LogicalSubtype {
inline constexpr std::uint16_t None = 0;
inline constexpr std::uint16_t Money = 21;
inline constexpr std::uint16_t Memo = 22;
inline constexpr std::uint16_t AutoInc = 29;
}

// Btrieve data type codes (the published key-type codes).
enum class BtrieveType : std::uint16_t {
    String = 0,
    Integer = 1,
    Float = 2,
    Date = 3,
    Time = 4,
    Decimal = 5,
    Money = 6,
    Logical = 7,
    Numeric = 8,
    ZString = 11,
    Note = 12,
    UnsignedBinary = 14,
    AutoInc = 15,
    Bit = 16,
};

struct FieldDef {
    std::uint16_t number = 0;        // 1-based, in order
    QString name;                    // lower case as in the definitions
    LogicalType logicalType = LogicalType::String;
    std::uint16_t subtype = LogicalSubtype::None;
    std::uint16_t size = 0;          // characters of a string (without terminator), 2047/31999 for memos
    std::uint16_t decimalsOrBit = 0; // decimals of DECIMAL/NUMERIC/MONEY, or the mask of a BIT field
    std::uint16_t offset = 0;        // byte offset in the record
    std::uint16_t length = 0;        // bytes in the record
    BtrieveType btrieveType = BtrieveType::String;
};

struct KeySegment {
    QString field;                   // field name (any case)
    bool caseInsensitive = true;     // string segments only
    bool descending = false;
};

struct KeyDef {
    int number = 0;                  // Btrieve key number, 0-based
    std::vector<KeySegment> segments;
    bool unique = false;             // false: duplicates allowed, kept in insertion order
};

struct TableDef {
    QString name;                    // definition name, upper case ("POHEADER")
    QString fileName;                // file in its folder ("POHEADER.DAT", "RECHDER.DAT", "JCM_r1.MKD")
    std::vector<FieldDef> fields;
    std::vector<KeyDef> keys;

    // Highest offset + length of the fields.
    int recordExtent() const;
    // The field of that name (case-insensitive), or nullptr.
    const FieldDef* findField(const QString& fieldName) const;
};
