// The report registry: menu groups from RMENU, the recent reports, the
// registration of designs by their summary, Arrange and design file names.

#include "shell/ReportRegistry.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FaultInjection.h"
#include "tests/data/GfdmTestFolder.h"
#include "tests/support/TestSupport.h"

using namespace reportregistry;

namespace {

// Every row passed to addRows lists its values in this order: file, title, group, type.
const QStringList rmenuFields { "rname", "rdesc", "menugroup", "rtype" };

// Rows are written through the folder and read back through the workstation database, so both must
// name the same place; SetUp creates the files before pointing the database at them.
class ReportRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::freshDir(QStringLiteral("workstation"));
        gfdmtest::createWorkstationFiles(folder);
        workstation.SetDirectory(folder);
    }
    void addRows(const QList<QVariantList>& rows)
    {
        gfdmtest::appendRows(folder, QStringLiteral("rmenu"), rmenuFields, rows);
    }
    // Joins title and group, as in "Open Orders/Order Reports", so one list comparison covers the
    // order, the titles and the groups.
    static QStringList titles(const std::vector<ReportMenuRow>& rows)
    {
        QStringList result;
        for (const ReportMenuRow& row : rows)
            result << row.title + QLatin1Char('/') + row.group;
        return result;
    }
    // Writes a small design whose title becomes the menu title and whose keywords become the menu
    // group. The values go into the JSON unescaped, so they must hold no quotes or backslashes.
    // The file is closed when the helper returns, before a test reads the folder.
    void writeDesign(
        const QString& reportFolder, const QString& file, const QString& title, const QString& keywords)
    {
        QFile design(QDir(reportFolder).filePath(file));
        ASSERT_TRUE(design.open(QIODevice::WriteOnly));
        design.write(QStringLiteral(R"({ "format": "quorvel-report-design", "version": 1, "title": "%1",
            "keywords": "%2", "tables": [ { "alias": "poheader", "name": "POHEADER" } ] })")
                         .arg(title, keywords)
                         .toUtf8());
    }

    QString folder;
    TtbDatabase workstation;
};

TEST_F(ReportRegistryTest, GroupsFollowFirstAppearanceAndEntriesKeyOrderPerType)
{
    // Order Reports stands in the first and the last row with other groups between them, so the
    // entries must be gathered into one group at the place of its first row. The type 2 row must
    // not show among the purchasing groups.
    addRows({ { "PO a.crs", "Open Orders", "Order Reports", 1 }, { "IV s.crs", "Stock Status", "Stock", 2 },
        { "PO b.crs", "Receipts", "Receiving", 1 }, { "PO c.crs", "Orders by Job", "Order Reports", 1 } });
    const std::vector<ReportMenuGroup> purchasing = ReportMenuGroups(workstation, purchasingReports);
    ASSERT_EQ(purchasing.size(), 2u);
    EXPECT_EQ(purchasing[0].caption, "Order Reports");
    EXPECT_EQ(titles(purchasing[0].entries),
        QStringList({ "Open Orders/Order Reports", "Orders by Job/Order Reports" }));
    EXPECT_EQ(purchasing[1].caption, "Receiving");
    const std::vector<ReportMenuGroup> inventory = ReportMenuGroups(workstation, inventoryReports);
    ASSERT_EQ(inventory.size(), 1u);
    EXPECT_EQ(inventory[0].entries[0].fileName, "IV s.crs");
    // The search by title ignores case and takes no report type: an inventory report is found
    // without naming its kind.
    EXPECT_EQ(ReportFileOfTitle(workstation, QStringLiteral("stock STATUS")), QStringLiteral("IV s.crs"));
    EXPECT_FALSE(ReportFileOfTitle(workstation, QStringLiteral("Missing")));
}

TEST_F(ReportRegistryTest, RecentListMovesRepeatsToTheFrontAndKeepsEleven)
{
    QStringList list = WithRecentReport({}, QStringLiteral("A"));
    list = WithRecentReport(list, QStringLiteral("B"));
    // "a" counts as a repeat of "A": the old entry goes, and the new spelling takes the front,
    // giving a, B.
    list = WithRecentReport(list, QStringLiteral("a"));
    EXPECT_EQ(list, QStringList({ "a", "B" }));
    // Eleven more titles, "0" to "10", make thirteen with the two already there, so the two
    // oldest, B and a, drop off the end.
    for (int i = 0; i < 11; ++i)
        list = WithRecentReport(list, QString::number(i));
    EXPECT_EQ(list.size(), recentReportLimit);
    EXPECT_EQ(list.first(), "10");
    EXPECT_FALSE(list.contains("B"));

    WriteRecentReports(QStringLiteral("orders"), list);
    EXPECT_EQ(ReadRecentReports(QStringLiteral("orders")), list);
    // Lists are kept apart by view name, so what was written for orders must not turn up for
    // Inventory.
    EXPECT_TRUE(ReadRecentReports(QStringLiteral("Inventory")).isEmpty());
}

TEST_F(ReportRegistryTest, UpdateRegistersTitledDesignsByTheirPrefix)
{
    const QString reports = testsupport::freshDir(QStringLiteral("Report"));
    writeDesign(reports, QStringLiteral("PO Open.crs"), QStringLiteral("Open Orders"),
        QStringLiteral("Order Reports"));
    // The extension may be in capitals, and the IV prefix sends the design to the inventory
    // reports.
    writeDesign(
        reports, QStringLiteral("IV Stock.CRS"), QStringLiteral("Stock Status"), QStringLiteral("Stock"));
    // The prefix, unlike the extension, is matched by case: this design is passed over.
    writeDesign(
        reports, QStringLiteral("po lower.crs"), QStringLiteral("Lower"), QStringLiteral("Order Reports"));
    writeDesign(reports, QStringLiteral("PO Registered.crs"), QStringLiteral("Again"),
        QStringLiteral("Order Reports"));
    // Differs from the design's file name only in case and still counts as registered, so the row
    // keeps its title and "Again" never appears.
    addRows({ { "po registered.crs", "Registered", "Order Reports", 1 } });

    ReportMenuUpdate update = UpdateReportMenuRows(workstation, reports);
    // Of four designs, PO Open and IV Stock are added; the lower-case prefix and the registered
    // file are skipped, and neither skip makes the update incomplete.
    EXPECT_EQ(update.added, 2);
    EXPECT_FALSE(update.incomplete);
    EXPECT_EQ(titles(ReportMenuRows(workstation, purchasingReports)),
        QStringList({ "Registered/Order Reports", "Open Orders/Order Reports" }));
    EXPECT_EQ(titles(ReportMenuRows(workstation, inventoryReports)), QStringList({ "Stock Status/Stock" }));

    // The prefix fits but there is no title to show, so the design is left out and the update
    // reports itself incomplete. The count of 0 also shows that a second run does not add the
    // earlier designs again.
    writeDesign(reports, QStringLiteral("PO Untitled.crs"), QString(), QStringLiteral("Order Reports"));
    update = UpdateReportMenuRows(workstation, reports);
    EXPECT_EQ(update.added, 0);
    EXPECT_TRUE(update.incomplete);

    // A folder without designs also counts as incomplete.
    EXPECT_TRUE(UpdateReportMenuRows(workstation, testsupport::freshDir(QStringLiteral("None"))).incomplete);
}

TEST_F(ReportRegistryTest, ArrangeKeepsRowsInTheNewOrderAndRollsBackOnFailure)
{
    addRows({ { "PO a.crs", "A", "Order-Reports", 1 }, { "IV s.crs", "S", "Stock", 2 },
        { "PO b.crs", "B", "Receiving", 1 } });
    std::vector<ReportMenuRow> rows = ReportMenuRows(workstation, purchasingReports);
    // Read as A, B and handed back as B, A; the type 2 row lying between them in the table must
    // survive untouched.
    std::reverse(rows.begin(), rows.end());
    ArrangeReportMenu(workstation, purchasingReports, rows);
    EXPECT_EQ(titles(ReportMenuRows(workstation, purchasingReports)),
        QStringList({ "B/Receiving", "A/Order-Reports" }));
    EXPECT_EQ(titles(ReportMenuRows(workstation, inventoryReports)), QStringList({ "S/Stock" }));

    // Turns the order back to A, B, so a rearrangement that went through would differ from the B,
    // A expected below.
    std::reverse(rows.begin(), rows.end());
    FaultInjection::FailAtWrite(3); // two deletes, then the first append fails
    EXPECT_THROW(ArrangeReportMenu(workstation, purchasingReports, rows), EDatabaseError);
    // Both purchasing rows were already deleted when the append failed; without the rollback the
    // list would be empty here.
    EXPECT_EQ(titles(ReportMenuRows(workstation, purchasingReports)),
        QStringList({ "B/Receiving", "A/Order-Reports" }));
}

TEST_F(ReportRegistryTest, DesignNamesWithAFolderAreRefused)
{
    // Covers both kinds of slash, a drive letter without a slash, an empty name and one of blanks
    // only. ReportDesignPath must throw for exactly the names that IsPlainDesignName turns down.
    for (const char* name : { "..\\x.crs", "../x.crs", "sub/x.crs", "C:x.crs", "", "  " }) {
        EXPECT_FALSE(IsPlainDesignName(QString::fromLatin1(name))) << name;
        EXPECT_THROW(ReportDesignPath(QStringLiteral("/r/"), QString::fromLatin1(name)), Exception) << name;
    }
    EXPECT_EQ(ReportDesignPath(QStringLiteral("/r/"), QStringLiteral("PO Open.crs")), "/r/PO Open.crs");
}

}

namespace {

TEST_F(ReportRegistryTest, StoredRowsNeedEveryDetailAndAPlainFileName)
{
    struct Case {
        ReportMenuRow row;
        QString refusal;
    };
    // The group of a single blank counts as missing. An empty file name gets the message about
    // blank details, not the one about folders, so the details are checked first.
    const Case cases[] = {
        { { "PO a.crs", "", "Order Reports", 1 }, "Report details can not be blank !" },
        { { "PO a.crs", "A", " ", 1 }, "Report details can not be blank !" },
        { { "", "A", "Order Reports", 1 }, "Report details can not be blank !" },
        { { "..\\x.crs", "A", "Order Reports", 1 }, PlainDesignNameRefusal("..\\x.crs") },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReportRowRefusal(c.row), c.refusal) << c.row.fileName.toStdString();
        EXPECT_THROW(StoreReportMenuRow(workstation, c.row), Exception);
    }
    // None of the refused rows may have reached the table.
    EXPECT_TRUE(ReportMenuEmpty(workstation));

    StoreReportMenuRow(workstation, { "PO a.crs", "A", "Order Reports", 1 });
    // Read back to obtain the row's key. Storing it again with that key changes the row in place,
    // so the list still has one entry, and the same key deletes it.
    ReportMenuRow stored = ReportMenuRows(workstation, purchasingReports).at(0);
    stored.title = QStringLiteral("A changed");
    StoreReportMenuRow(workstation, stored);
    EXPECT_EQ(
        titles(ReportMenuRows(workstation, purchasingReports)), QStringList({ "A changed/Order Reports" }));
    DeleteReportMenuRow(workstation, stored.key);
    EXPECT_TRUE(ReportMenuEmpty(workstation));
}

TEST(OdbcDataSources, ListsSourcesWhoseDriverEndsWithTheNames)
{
    const QString folder = testsupport::freshDir(QStringLiteral("odbc"));
    const auto write = [&folder](const char* name, const char* text) {
        QFile file(QDir(folder).filePath(QLatin1String(name)));
        // EXPECT, not ASSERT: the lambda returns a value, and ASSERT's bare return would not
        // compile in it.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    };
    const QString machine = write("odbc.ini",
        "[Accounts]\nDriver=/opt/kq/KQSimba.dll\n[Other]\nDriver=/usr/lib/libsqlite3odbc.so\n"
        "[Estimates]\nDriver=/opt/kq/kqrxsimb.dll\n");
    // Accounts stands in both files but must be listed once.
    const QString user = write("user.ini", "[Mine]\nDriver=kqsimba.dll\n[Accounts]\nDriver=kqsimba.dll\n");
    // missing.ini is never created; a file that is not there adds nothing and does not stop the
    // others from being read.
    const QStringList files { machine, user, QDir(folder).filePath("missing.ini") };
    // Only the end of the driver's path is compared, without regard to case: "/opt/kq/KQSimba.dll"
    // fits "kqsimba.dll". Estimates has the other driver and appears only when that name is passed
    // too.
    EXPECT_EQ(OdbcDataSources(files, { "kqsimba.dll" }), QStringList({ "Accounts", "Mine" }));
    EXPECT_EQ(OdbcDataSources(files, { "kqsimba.dll", "kqrxsimb.dll" }),
        QStringList({ "Accounts", "Estimates", "Mine" }));
}

}
