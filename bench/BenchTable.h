/*
 * Describes one table to the record layer and fills it with rows worked out from the record's
 * index alone, so equal counts give equal data on every run. benchDef gives the fields and keys,
 * while insertRaw writes past that layer into a store that must already hold BENCH.DAT. The text
 * helpers let a benchmark compute a record's key without reading it.
 */
#pragma once
// The table the record-manager and grid benchmarks share: BENCH with
// ponumber (key 0), supplier+ponumber (key 1), amount, qty, descr (no key),
// podate; record i has order number "P0000000"+i and one of 100 suppliers.
// Filled through raw SQLite, the fastest way.

#include <QDate>
#include <QString>

#include "bench/OrderFolders.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/Sqlite.h"
#include "platform/db/TableDef.h"

namespace bench {

constexpr int kSuppliers = 100;

inline FieldDef field(
    const char* name, LogicalType logical, BtrieveType stored, int size, int length, int decimals = 0)
{
    FieldDef f;
    f.name = QLatin1String(name);
    f.logicalType = logical;
    f.btrieveType = stored;
    f.size = std::uint16_t(size);
    f.length = std::uint16_t(length);
    f.decimalsOrBit = std::uint16_t(decimals);
    return f;
}

inline const TableDef& benchDef()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid until
    // the program ends.
    static const TableDef def = [] {
        TableDef d;
        d.name = QStringLiteral("BENCH");
        d.fileName = QStringLiteral("BENCH.DAT");
        d.fields = { field("ponumber", LogicalType::String, BtrieveType::ZString, 12, 13),
            field("supplier", LogicalType::String, BtrieveType::String, 10, 10),
            field("amount", LogicalType::Float, BtrieveType::Money, 8, 8, 2),
            field("qty", LogicalType::Integer, BtrieveType::Integer, 4, 4),
            field("descr", LogicalType::String, BtrieveType::String, 30, 30),
            field("podate", LogicalType::Date, BtrieveType::Date, 4, 4) };
        KeyDef byNumber;
        byNumber.number = 0;
        byNumber.unique = true;
        byNumber.segments = { KeySegment { QStringLiteral("ponumber"), true, false } };
        KeyDef bySupplier;
        bySupplier.number = 1;
        // Suppliers repeat, so the order number as second segment gives records of one supplier a
        // fixed order.
        bySupplier.segments = { KeySegment { QStringLiteral("supplier"), true, false },
            KeySegment { QStringLiteral("ponumber"), true, false } };
        d.keys = { byNumber, bySupplier };
        return d;
    }();
    return def;
}

// Record 1234 gives P0001234. The zeros make text order follow the index up to 9999999.
inline QString poNumber(int i) { return QStringLiteral("P%1").arg(i, 7, 10, QLatin1Char('0')); }

// Record 237 gives S037, as 237 % 100 is 37.
inline QString supplier(int i) { return QStringLiteral("S%1").arg(i % kSuppliers, 3, 10, QLatin1Char('0')); }

inline QString description(int i) { return QStringLiteral("item %1").arg(i); }

// The order must match the bind positions 1 to 6 in insertRaw.
inline const QString kColumns
    = QStringLiteral("\"ponumber\", \"supplier\", \"amount\", \"qty\", \"descr\", \"podate\"");

// Appends records through raw SQLite in one transaction.
inline void insertRaw(const QString& folder, int records)
{
    // Numbering starts at record 0 on each call, so a second call on the same folder repeats the
    // order numbers.
    db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    const QDate day(2024, 1, 1);
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    db::SqlStatement& insert = sql.cached(
        QStringLiteral("INSERT INTO \"BENCH.DAT\" (%1) VALUES (?, ?, ?, ?, ?, ?)").arg(kColumns));
    for (int i = 0; i < records; ++i) {
        db::StatementScope statement(insert);
        statement->bindText(1, poNumber(i).toUtf8());
        statement->bindText(2, supplier(i).toUtf8());
        // Quarters are exact in binary: record 7 gets 1.75 without rounding.
        statement->bindDouble(3, i * 0.25);
        statement->bindInt(4, i % 17);
        statement->bindText(5, description(i).toUtf8());
        // Dates run from 1 January to 30 December 2024, then start over; they are stored as Julian
        // day numbers.
        statement->bindInt(6, day.addDays(i % 365).toJulianDay());
        statement->step();
    }
    sql.exec(QStringLiteral("COMMIT"));
}

}
