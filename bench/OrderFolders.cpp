/*
 * Builds the data folders the posting benchmarks start from and gives the raw side its SQL
 * helpers. Each template grows from the one before, the empty folder, then an order of N lines,
 * then the same order with a change order, and is built once per size below one temporary folder.
 * Runs get numbered copies of a template, so a template must not be written to after it is built.
 * The raw helpers find a file's table through the store's own register, so both sides write to the
 * same tables. The static maps and counters have no lock, so calls belong on one thread.
 */
#include "bench/OrderFolders.h"

#include <benchmark/benchmark.h>

#include <map>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariantMap>

#include "bench/EndState.h"
#include "platform/core/Errors.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"
#include "tables/TableDefinitions.h"
#include "tables/TableMap.h"

namespace bench {

namespace {

    const QString kLocation = QStringLiteral("MAIN");

    // Made at the first call and removed when the program ends, so every path returned from here
    // on is good until then.
    QTemporaryDir& scratch()
    {
        static QTemporaryDir dir;
        return dir;
    }

    // Pads to five digits, so 7 gives ITEM00007 and codes sort as text in number order up to
    // 99999.
    QString itemCode(int i) { return QStringLiteral("ITEM%1").arg(i, 5, 10, QLatin1Char('0')); }

    // Takes the files directly in the folder, not subfolders. QFile::copy does not overwrite, so
    // the target must not yet hold files of the same names.
    void copyFolder(const QString& from, const QString& to)
    {
        QDir().mkpath(to);
        const QDir source(from);
        for (const QString& name : source.entryList(QDir::Files))
            QFile::copy(source.filePath(name), QDir(to).filePath(name));
    }

    // Every file of an empty data folder, made once (with full synchronous
    // writes that takes a few seconds).
    const QString& emptyFolder()
    {
        static const QString folder = [] {
            InstallTableDefinitions();
            const QString made = scratch().filePath(QStringLiteral("empty"));
            for (const tables::Store store : { tables::Store::Documents, tables::Store::Workstation })
                for (const TableDef* def : tables::dataFolderDefinitions(store))
                    DatabaseFolder::CreateFile(made, *def);
            return made;
        }();
        return folder;
    }

    // Opens the table for a single row. The loops below keep their tables open instead.
    void append(TtbDatabase& database, const QString& file, const QVariantMap& values)
    {
        TtbTable table(&database);
        table.SetTableName(file);
        table.Open();
        bench::appendRow(table, values);
    }

}

// The map iterates by key, so fields are set in the alphabetical order of their names, not in the
// order a caller lists them.
void appendRow(TtbTable& table, const QVariantMap& values)
{
    table.Append();
    for (auto it = values.begin(); it != values.end(); ++it)
        table.FieldByName(it.key()).SetValue(it.value());
    table.Post();
}

// The returned reference stays valid while other sizes are added, because std::map does not move
// its elements.
const QString& orderFolder(int lines)
{
    static std::map<int, QString> folders;
    // The lookup inserts an empty string for a new size, which is how a size not yet built is
    // recognised.
    QString& folder = folders[lines];
    if (!folder.isEmpty())
        return folder;
    folder = scratch().filePath(QStringLiteral("order%1").arg(lines));
    copyFolder(emptyFolder(), folder);
    TtbDatabase database;
    database.SetDirectory(folder);
    // One transaction spans all the rows, so the store is not synced for each of them. It is
    // committed before the return because callers copy the files.
    TransactionGuard transaction(database);
    // The limits lie far above the order's value of 25 a line, so the amount does not reach them
    // at any practical size.
    append(database, QStringLiteral("users"),
        { { "userid", "BUYER" }, { "poapplmt", 1e12 }, { "pocommitlmt", 1e12 } });
    append(database, QStringLiteral("poheader"),
        { { "ponumber", kOrder }, { "potype", "1" }, { "postatus", 1 }, { "podate", QDate(2026, 3, 10) },
            { "poorigamount", 300 } });
    TtbTable items(&database);
    items.SetTableName(QStringLiteral("itmmastr"));
    items.Open();
    TtbTable locations(&database);
    locations.SetTableName(QStringLiteral("itemlocs"));
    locations.Open();
    TtbTable details(&database);
    details.SetTableName(QStringLiteral("podetail"));
    details.Open();
    for (int i = 0; i < lines; ++i) {
        items.Append();
        items.FieldByName(QStringLiteral("itemcode")).SetAsString(itemCode(i));
        items.FieldByName(QStringLiteral("stockinguom")).SetAsString(QStringLiteral("EA"));
        // Starting from 3 here and 1 at the location shows an addition apart from an overwrite: 10
        // units on the first item must end as 13 and 11.
        items.FieldByName(QStringLiteral("quantityonorder")).SetAsFloat(3);
        items.Post();
        // Items with an even index get a location row. With 5 lines, items 0, 2 and 4 take the
        // update path and items 1 and 3 the append path.
        if (i % 2 == 0) {
            locations.Append();
            locations.FieldByName(QStringLiteral("itemcode")).SetAsString(itemCode(i));
            locations.FieldByName(QStringLiteral("location")).SetAsString(kLocation);
            locations.FieldByName(QStringLiteral("qtyonorder")).SetAsFloat(1);
            locations.Post();
        }
        details.Append();
        // Only polineno is set. poline is left alone, since numbering it is part of the commit
        // being measured.
        details.FieldByName(QStringLiteral("polineno")).SetAsInteger(i + 1);
        details.FieldByName(QStringLiteral("ponumber")).SetAsString(kOrder);
        details.FieldByName(QStringLiteral("itemcode")).SetAsString(itemCode(i));
        details.FieldByName(QStringLiteral("location")).SetAsString(kLocation);
        // Runs from 10 to 16 and repeats after seven lines, so a quantity added to a neighbouring
        // item shows up in the end state.
        details.FieldByName(QStringLiteral("unitsinsum")).SetAsFloat(10 + i % 7);
        details.FieldByName(QStringLiteral("origextendedvalue")).SetAsFloat(25);
        details.FieldByName(QStringLiteral("description")).SetAsString(QStringLiteral("Boxes"));
        details.Post();
    }
    transaction.Commit();
    return folder;
}

// Each call uses a new name, so a run never meets the writes of an earlier one. The first call for
// a size also builds its template.
QString freshCopy(int lines)
{
    static int count = 0;
    const QString folder = scratch().filePath(QStringLiteral("run%1").arg(++count));
    copyFolder(orderFolder(lines), folder);
    return folder;
}

QString emptyFolderCopy()
{
    static int count = 0;
    const QString folder = scratch().filePath(QStringLiteral("empty%1").arg(++count));
    copyFolder(emptyFolder(), folder);
    return folder;
}

// Sets the fields of a committed order directly instead of running the commit, so the items and
// locations keep their starting quantities on order.
const QString& changeOrderFolder(int lines)
{
    static std::map<int, QString> folders;
    QString& folder = folders[lines];
    if (!folder.isEmpty())
        return folder;
    folder = scratch().filePath(QStringLiteral("changeorder%1").arg(lines));
    copyFolder(orderFolder(lines), folder);
    TtbDatabase database;
    database.SetDirectory(folder);
    TransactionGuard transaction(database);
    TtbTable users(&database);
    users.SetTableName(QStringLiteral("users"));
    users.Open();
    // The first row is enough, as the order's template appends a single user and a single header.
    users.First();
    users.Edit();
    users.FieldByName(QStringLiteral("povarapplmt")).SetAsFloat(1e12);
    users.Post();
    TtbTable header(&database);
    header.SetTableName(QStringLiteral("poheader"));
    header.Open();
    header.First();
    header.Edit();
    header.FieldByName(QStringLiteral("committed")).SetAsBoolean(true);
    header.FieldByName(QStringLiteral("postatus")).SetAsInteger(2);
    // Matches the 25 set on each line below, so 100 lines give 2500.
    header.FieldByName(QStringLiteral("porevisedamt")).SetAsFloat(25.0 * lines);
    header.FieldByName(QStringLiteral("lastvarno")).SetAsInteger(1);
    header.Post();
    // The order counters as entering the lines left them.
    append(database, QStringLiteral("poctrl"), { { "ponextno", 1 }, { "ponextlineno", lines + 1 }, { "usepo1", 1 } });
    // The amount is the sum of the detail rows written below, 5 for each line.
    append(database, QStringLiteral("povar"),
        { { "ponumber", kOrder }, { "povarno", kChangeOrder }, { "postatus", 1 }, { "status", 1 },
            { "povaramount", 5.0 * lines }, { "povardate", QDate(2026, 4, 1) } });
    TtbTable details(&database);
    details.SetTableName(QStringLiteral("podetail"));
    details.SetIndexFieldNames(QStringLiteral("ponumber;polineno"));
    details.Open();
    TtbTable rows(&database);
    rows.SetTableName(QStringLiteral("povardet"));
    rows.Open();
    int sequence = 0;
    // The index runs by order and polineno, so poline follows the entry order. The edits leave
    // both indexed fields alone, so a row keeps its place during the walk.
    for (details.First(); !details.Eof(); details.Next()) {
        details.Edit();
        details.FieldByName(QStringLiteral("poline")).SetAsInteger(++sequence);
        // The conversion factor is 1, so both quantities are the same number.
        details.FieldByName(QStringLiteral("revqtyordered"))
            .SetAsFloat(details.FieldByName(QStringLiteral("unitsinsum")).AsFloat());
        details.FieldByName(QStringLiteral("revextendedvalue")).SetAsFloat(25);
        details.FieldByName(QStringLiteral("conversionfactor")).SetAsFloat(1);
        details.FieldByName(QStringLiteral("unitofmeasure")).SetAsString(QStringLiteral("EA"));
        // Lines of a committed order carry their account from entry.
        details.FieldByName(QStringLiteral("glaccount")).SetAsString(QStringLiteral("14000"));
        // The change as showing the change order writes it into the line.
        details.FieldByName(QStringLiteral("qtythistran")).SetAsFloat(1);
        // This and the quantity of 1 must agree with the line's povardet row below.
        details.FieldByName(QStringLiteral("valuethistran")).SetAsFloat(5);
        details.FieldByName(QStringLiteral("uomthistran")).SetAsString(QStringLiteral("EA"));
        details.FieldByName(QStringLiteral("convfactthistran")).SetAsFloat(1);
        details.Post();
        rows.Append();
        rows.FieldByName(QStringLiteral("ponumber")).SetAsString(kOrder);
        rows.FieldByName(QStringLiteral("povarno")).SetAsString(kChangeOrder);
        // The details table still stands on the line just posted, so its polineno ties the new row
        // to that line.
        rows.FieldByName(QStringLiteral("polineno"))
            .SetValue(details.FieldByName(QStringLiteral("polineno")).Value());
        rows.FieldByName(QStringLiteral("qtyordered")).SetAsFloat(1);
        rows.FieldByName(QStringLiteral("qtyordinsum")).SetAsFloat(1);
        rows.FieldByName(QStringLiteral("extendedvalue")).SetAsFloat(5);
        rows.FieldByName(QStringLiteral("convfactor")).SetAsFloat(1);
        rows.FieldByName(QStringLiteral("unitofmeasure")).SetAsString(QStringLiteral("EA"));
        rows.Post();
    }
    transaction.Commit();
    return folder;
}

// Has its own prefix because its counter also starts at 1 in the same temporary folder as the
// other copies.
QString freshChangeOrderCopy(int lines)
{
    static int count = 0;
    const QString folder = scratch().filePath(QStringLiteral("corun%1").arg(++count));
    copyFolder(changeOrderFolder(lines), folder);
    return folder;
}

// Looks the file up regardless of case and throws if it is not registered. The name comes back
// quoted, ready to be put into a statement.
QString tableOf(db::SqlConnection& sql, const char* file)
{
    db::StatementScope statement(
        sql.cached(QStringLiteral("SELECT location FROM qz_file WHERE name = ? COLLATE NOCASE")));
    statement->bindText(1, QByteArray(file));
    if (!statement->step())
        throw Exception(QStringLiteral("No file ") + QLatin1String(file));
    // The text belongs to the statement, so it is copied into the string before the scope ends.
    int bytes = 0;
    const char* text = statement->columnText(0, &bytes);
    return db::quoteIdentifier(QString::fromUtf8(text, bytes));
}

QString storeOf(const QString& folder)
{
    return QDir(folder).filePath(QLatin1String(DatabaseFolder::kDocumentsStore));
}

// Starts from an empty folder and replaces what the source has, so files the source lacks are
// present but empty.
QString freshCopyOf(const QString& source)
{
    const QString folder = emptyFolderCopy();
    const QDir from(source);
    for (const QString& name : from.entryList(QDir::Files)) {
        // Needed because QFile::copy fails when the target exists.
        QFile::remove(QDir(folder).filePath(name));
        QFile::copy(from.filePath(name), QDir(folder).filePath(name));
    }
    return folder;
}

// Prepares all three statements up front, so constructing this before the timing starts keeps that
// cost out of the measurement. The connection must outlive the object.
RawQuantitiesOnOrder::RawQuantitiesOnOrder(db::SqlConnection& sql)
    : sql_(sql)
    , addToItem_(sql.cached(QStringLiteral(
          "UPDATE %1 SET quantityonorder = quantityonorder + ? WHERE itemcode = ? COLLATE NOCASE")
                                .arg(tableOf(sql, "itmmastr"))))
    , addAtLocation_(sql.cached(QStringLiteral("UPDATE %1 SET qtyonorder = qtyonorder + ? WHERE itemcode = ? "
                                               "COLLATE NOCASE AND location = ? COLLATE NOCASE")
                                    .arg(tableOf(sql, "itemlocs"))))
    , appendLocation_(
          sql.cached(QStringLiteral("INSERT INTO %1 (itemcode, location, qtyonorder) VALUES (?, ?, ?)")
                         .arg(tableOf(sql, "itemlocs"))))
{
}

// Opens no transaction, so the caller must hold one around its calls. For 11 units on an item with
// 3 on order and no location row, the item ends at 14 and a row with 11 is inserted.
void RawQuantitiesOnOrder::add(const QByteArray& item, const QByteArray& location, double units)
{
    db::StatementScope add(addToItem_);
    add->bindDouble(1, units);
    add->bindText(2, item);
    add->step();
    db::StatementScope atLocation(addAtLocation_);
    atLocation->bindDouble(1, units);
    atLocation->bindText(2, item);
    atLocation->bindText(3, location);
    atLocation->step();
    // Must directly follow the location update, as another write would replace the count. SQLite
    // counts matched rows even when their values stay the same, so adding 0 units to an existing
    // row does not insert a second one.
    if (sql_.changes() != 0)
        return;
    db::StatementScope appended(appendLocation_);
    appended->bindText(1, item);
    appended->bindText(2, location);
    appended->bindDouble(3, units);
    appended->step();
}

// Only builds the text; the caller runs it. Columns pair by name regardless of case: live a, b, c
// and history B, C, D copy B and C, and D gets its default. The condition goes in as it stands and
// must not be empty.
QString HistoryCopyStatement(db::SqlConnection& sql, const char* live, const char* history, const QString& where)
{
    const QString liveTable = tableOf(sql, live);
    const QString historyTable = tableOf(sql, history);
    QStringList liveColumns;
    for (const QString& column : StoreColumns(sql, liveTable))
        liveColumns << column.toLower();
    QStringList shared;
    for (const QString& column : StoreColumns(sql, historyTable))
        if (liveColumns.contains(column.toLower()))
            shared << db::quoteIdentifier(column);
    const QString columns = shared.join(QStringLiteral(", "));
    // Both uses of the column list come from one argument, so the insert and the select cannot
    // differ in order. Passing all arguments in one call keeps a percent marker inside the
    // condition from being replaced.
    return QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE %4")
        .arg(historyTable, columns, liveTable, where);
}

}
