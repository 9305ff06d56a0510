/*
 * Checks how a report reads its records from real table files. Each test creates a fresh folder
 * with order lines, opens a TableRowSource on it and reads through field conditions and an
 * optional sort order. The source keeps files open between reads until endRun() is called, which
 * the last test shows by trying to open the same table exclusively.
 */
#include "platform/report/TableRowSource.h"

#include <gtest/gtest.h>

#include "platform/db/DatabaseFolder.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/report/ReportError.h"
#include "tables/TableDefinitions.h"
#include "tests/support/TestSupport.h"

using namespace report;

namespace {

QString orderFolder()
{
    // The definitions must be installed first, since the results of findDefinition are
    // dereferenced at once.
    InstallTableDefinitions();
    const QString folder = testsupport::freshDir("data");
    DatabaseFolder::CreateFile(folder, *tables::findDefinition("POHEADER"));
    DatabaseFolder::CreateFile(folder, *tables::findDefinition("PODETAIL"));
    TtbDatabase database;
    database.SetDirectory(folder);
    TtbTable lines(&database);
    lines.SetTableName("PODETAIL");
    lines.Open();
    const std::vector<std::tuple<int, QString, int, QString>> rows = { { 1, "000123", 2, "REBAR" },
        { 2, "000123", 1, "CEMENT" }, { 3, "000124", 1, "SAND" }, { 4, "000125", 1, "GRAVEL" } };
    for (const auto& [number, order, line, item] : rows) {
        lines.Append();
        lines.FieldByName("polineno").SetValue(number);
        lines.FieldByName("ponumber").SetValue(order);
        lines.FieldByName("poline").SetValue(line);
        lines.FieldByName("itemcode").SetValue(item);
        lines.Post();
    }
    return folder;
}

// Returns the item code of each record in the order read. Values arrive in the order of
// fieldNames(), so the position is looked up there; returning true keeps the read going.
QStringList items(
    TableRowSource& source, const std::vector<FieldCondition>& conditions, const QStringList& orderBy = {})
{
    const int item = static_cast<int>(source.fieldNames({ "PODETAIL", {} }).indexOf("itemcode"));
    QStringList result;
    source.read({ "podetail", {} }, conditions, orderBy, [&](const QVariantList& values) {
        result << values[item].toString();
        return true;
    });
    return result;
}

FieldCondition oneOf(const QString& field, QVariantList values)
{
    return FieldCondition { field, FieldCondition::Kind::OneOf, values, {}, {} };
}

}

TEST(TableRowSource, ConditionsSelectThroughTheKeys)
{
    TableRowSource source(orderFolder());
    EXPECT_TRUE(source.fieldNames({ "PODETAIL", {} }).contains("shortdescription"));
    struct Case {
        std::vector<FieldCondition> conditions;
        QStringList orderBy;
        QStringList expected;
    };
    // Several conditions must all hold. Without a sort order, records follow the order of the
    // values asked for, so 000125 comes before 000124. Between includes both ends: 2 to 3 gives
    // CEMENT and SAND. An empty upper end leaves the range open, so from 3 on gives SAND and
    // GRAVEL.
    const std::vector<Case> cases = {
        { { oneOf("ponumber", { "000123" }) }, { "poline" }, { "CEMENT", "REBAR" } },
        { { oneOf("PONumber", { "000125", "000124" }) }, {}, { "GRAVEL", "SAND" } },
        { { oneOf("ponumber", { "000123" }), oneOf("poline", { 2 }) }, {}, { "REBAR" } },
        { { FieldCondition { "polineno", FieldCondition::Kind::Between, {}, 2, 3 } }, {},
            { "CEMENT", "SAND" } },
        { { FieldCondition { "polineno", FieldCondition::Kind::Between, {}, 3, {} } }, {},
            { "SAND", "GRAVEL" } },
        { { oneOf("itemcode", { "sand" }) }, {}, { "SAND" } }, // keys compare without regard to case
        { { oneOf("polineno", { "abc" }) }, {}, {} }, // no number field holds text
        { {}, { "itemcode" }, { "CEMENT", "GRAVEL", "REBAR", "SAND" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(items(source, c.conditions, c.orderBy), c.expected);

    try {
        source.fieldNames({ "NOSUCH", {} });
        ADD_FAILURE() << "unknown table accepted";
    } catch (const EReportError& error) {
        EXPECT_EQ(error.code(), ReportErrorCode::DatabaseMismatch);
    }
}

TEST(TableRowSource, FilesCloseWhenTheRunEnds)
{
    const QString folder = orderFolder();
    TableRowSource source(folder);
    // The records are not looked at; the read is there to make the source open the table, which
    // then blocks exclusive use.
    items(source, {});
    TtbDatabase database;
    database.SetDirectory(folder);
    TtbTable exclusive(&database);
    exclusive.SetTableName("PODETAIL");
    exclusive.SetExclusive(true);
    EXPECT_THROW(exclusive.Open(), EDatabaseError);
    source.endRun();
    // The same table object can be opened again after its refused attempt, now that the source has
    // let go of the file.
    exclusive.Open();
    EXPECT_TRUE(exclusive.Active());
}
