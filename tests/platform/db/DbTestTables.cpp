/*
 * Builds the four table definitions the database tests share, registers them for lookup by name
 * and creates folders holding their files. Each definition is put together from small field and
 * key helpers, then numbered and laid out in one pass. It is built on first use and lives as long
 * as the process, so the pointers given to the registry stay valid. A test that opens tables by
 * definition name calls installDefinitions first, while makeFolder hands the definitions over
 * directly.
 */
#include "tests/platform/db/DbTestTables.h"

#include <QStringList>

#include "platform/db/DatabaseFolder.h"
#include "platform/db/TableDefRegistry.h"
#include "tests/support/TestSupport.h"

namespace dbtest {

// The extra value is the number of decimals for a money field and the bit number for a Bit field.
// The field's number and offset are left for numbered to fill in.
FieldDef field(const QString& name, LogicalType logical, BtrieveType stored, int size, int length, int extra)
{
    FieldDef f;
    f.name = name;
    f.logicalType = logical;
    f.btrieveType = stored;
    f.size = std::uint16_t(size);
    f.length = std::uint16_t(length);
    f.decimalsOrBit = std::uint16_t(extra);
    return f;
}

// A segment may carry one suffix after its field name: "cost:desc" gives field cost in descending
// order, and "descr:cs" keeps descr case-sensitive even when the key as a whole ignores case.
KeyDef key(int number, bool unique, const QStringList& segments, bool caseInsensitive)
{
    KeyDef k;
    k.number = number;
    k.unique = unique;
    for (const QString& name : segments) {
        KeySegment segment;
        segment.field = name.section(QLatin1Char(':'), 0, 0);
        segment.caseInsensitive = caseInsensitive && !name.endsWith(QLatin1String(":cs"));
        segment.descending = name.endsWith(QLatin1String(":desc"));
        k.segments.push_back(segment);
    }
    return k;
}

// Numbers the fields from 1 and packs them without gaps. For LINES the lengths 13, 4, 30 and 8
// give the offsets 0, 13, 17 and 47.
static TableDef numbered(TableDef def)
{
    std::uint16_t number = 1;
    std::uint16_t offset = 0;
    for (FieldDef& f : def.fields) {
        f.number = number++;
        f.offset = offset;
        if (f.btrieveType != BtrieveType::Bit || f.decimalsOrBit == 1)
            offset = std::uint16_t(offset + f.length);
    }
    return def;
}

const TableDef& orders()
{
    static const TableDef def = [] {
        TableDef d;
        d.name = QStringLiteral("ORDERS");
        d.fileName = QStringLiteral("ORDERS.DAT");
        d.fields = { field("ponumber", LogicalType::String, BtrieveType::ZString, 12, 13),
            field("supplier", LogicalType::String, BtrieveType::String, 10, 10),
            field("amount", LogicalType::Float, BtrieveType::Money, 0, 8, 2),
            field("podate", LogicalType::Date, BtrieveType::Date, 4, 4),
            field("committed", LogicalType::Boolean, BtrieveType::Bit, 4, 1, 1),
            field("voided", LogicalType::Boolean, BtrieveType::Bit, 4, 1, 2),
            field("qty", LogicalType::SmallInt, BtrieveType::Integer, 2, 2),
            field("note", LogicalType::Memo, BtrieveType::Note, 2047, 2048) };
        // These two are set by position, 2 being amount and 7 being note, so inserting or moving a
        // field means changing the indexes as well.
        d.fields[2].subtype = LogicalSubtype::Money;
        d.fields[7].subtype = LogicalSubtype::Memo;
        // Key 0 is unique, and tests rely on a second record with the same ponumber being refused.
        d.keys = { key(0, true, { "ponumber" }), key(1, false, { "supplier", "ponumber" }),
            key(2, false, { "qty" }) };
        return numbered(d);
    }();
    return def;
}

const TableDef& lines()
{
    static const TableDef def = [] {
        TableDef d;
        d.name = QStringLiteral("LINES");
        d.fileName = QStringLiteral("LINES.DAT");
        d.fields = { field("ponumber", LogicalType::String, BtrieveType::ZString, 12, 13),
            field("polineno", LogicalType::Integer, BtrieveType::Integer, 4, 4),
            field("descr", LogicalType::String, BtrieveType::String, 30, 30),
            field("cost", LogicalType::Float, BtrieveType::Float, 8, 8) };
        // Covers what ORDERS does not: a unique key of two segments, a case-sensitive one and a
        // descending one.
        d.keys = { key(0, true, { "ponumber", "polineno" }), key(1, false, { "descr:cs" }, false),
            key(2, false, { "cost:desc" }) };
        return numbered(d);
    }();
    return def;
}

const TableDef& notes()
{
    static const TableDef def = [] {
        TableDef d;
        d.name = QStringLiteral("NOTES");
        d.fileName = QStringLiteral("NOTES.DAT");
        d.fields = { field("ponumber", LogicalType::String, BtrieveType::ZString, 12, 13),
            field("polineno", LogicalType::Integer, BtrieveType::Integer, 4, 4),
            field("noteno", LogicalType::Integer, BtrieveType::Integer, 4, 4),
            field("text", LogicalType::String, BtrieveType::String, 20, 20) };
        // Not unique, so several notes can belong to the same order line.
        d.keys = { key(0, false, { "ponumber", "polineno" }) };
        return numbered(d);
    }();
    return def;
}

const TableDef& userCurr()
{
    static const TableDef def = [] {
        TableDef d;
        d.name = QStringLiteral("USERCURR");
        d.fileName = QStringLiteral("USERCURR.DAT");
        d.fields = { field("username", LogicalType::String, BtrieveType::String, 20, 20),
            field("date", LogicalType::Date, BtrieveType::Date, 4, 4) };
        d.keys = { key(0, false, { "username" }) };
        return numbered(d);
    }();
    return def;
}

void installDefinitions()
{
    // Compares names without regard to case and returns null for an unknown one, which openers
    // report as FileNotFound.
    TableDefRegistry::install([](const QString& name) -> const TableDef* {
        for (const TableDef* def : { &orders(), &lines(), &notes(), &userCurr() })
            if (def->name.compare(name, Qt::CaseInsensitive) == 0)
                return def;
        return nullptr;
    });
}

QString makeFolder(const QString& hint)
{
    const QString folder = testsupport::freshDir(hint);
    // The order of this list is the order in which FileNames and FILE.DDF later give the files.
    for (const TableDef* def : { &orders(), &lines(), &notes(), &userCurr() })
        DatabaseFolder::CreateFile(folder, *def);
    return folder;
}

}
