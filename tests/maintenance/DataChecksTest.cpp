/*
 * Checks the six repair steps that SpecialProcessing runs over a company's data folder, from
 * ordered units and quantities on order to received values and actual tax. A test starts from
 * empty tables, appends just the rows a rule needs, runs steps singly with RunStep() or onwards
 * from a step with Run(), and reads the stored fields back by key. The file sp.ver in the same
 * folder records the progress of a run, and PendingSpecialProcessingStep() reads it. The folder
 * and the data module are shared through globals, so they are set up anew for each test.
 */
#include "maintenance/DataChecks.h"

#include <QDate>
#include <QFile>

#include <gtest/gtest.h>

#include "data/FolderSettings.h"
#include "data/UQZDM.h"
#include "platform/core/Errors.h"
#include "platform/db/Alias.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Table.h"
#include "tests/data/DataFixture.h"
#include "tests/maintenance/MaintenanceFolders.h"
#include "tests/support/TestSupport.h"

using datafixture::AppendRecords;
using datafixture::FixtureRecord;

namespace {

// Gives each test a fresh folder of empty tables and a data module opened on it. Order() and
// Line() below build the rows most tests start from.
class SpecialProcessingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::freshDir(QStringLiteral("sp")) + QLatin1Char('/');
        datafixture::CreateEmptyDataFolder(folder);
        WriteAlias(QStringLiteral("QZData"), folder);
        DataFolder = folder;
        // The tables, the alias, DataFolder and sp.ver are all in place before the data module is
        // created on the next line.
        maintenancetest::WriteLines(folder + QStringLiteral("sp.ver"), 6);
        QZDM = std::make_unique<TQZDM>();
    }
    void TearDown() override
    {
        // Disarmed first, so that a failure left over from a test cannot strike while the data
        // module is being closed.
        FaultInjection::Clear();
        // The module is released here so that it is no longer alive when the next SetUp() prepares
        // the folder.
        QZDM.reset();
    }

    // Finds the row by a single key field. Where several rows share a key, as the two BOLT rows of
    // ITEMLOCS do, the test has to pass a field that tells them apart, here the location.
    QVariant value(const QString& file, const QString& keyField, const QVariant& key, const QString& field)
    {
        return maintenancetest::ValueWhere(folder, file, keyField, key, field);
    }

    QString folder;
};

// An order header that counts or not by its two flags. Voided defaults to false, so most calls
// state only whether the order is committed.
FixtureRecord Order(const char* number, bool committed, bool voided = false)
{
    return { QStringLiteral("POHEADER"),
        { { QStringLiteral("ponumber"), QLatin1String(number) }, { QStringLiteral("committed"), committed },
            { QStringLiteral("voided"), voided } } };
}

// A line whose ordered quantity equals its units at a factor of 1.0, so recalculating the units as
// quantity times factor leaves them as given. Tests that need another relation override the fields
// through more.
FixtureRecord Line(
    int lineNo, const char* order, const char* item, double units, const QVariantMap& more = {})
{
    QVariantMap values { { QStringLiteral("polineno"), lineNo },
        { QStringLiteral("ponumber"), QLatin1String(order) },
        { QStringLiteral("itemcode"), QLatin1String(item) }, { QStringLiteral("unitsinsum"), units },
        { QStringLiteral("revqtyordered"), units }, { QStringLiteral("conversionfactor"), 1.0 },
        { QStringLiteral("location"), QStringLiteral("MAIN") } };
    // Inserting a map replaces values under keys that already exist, so the caller's fields win
    // over the defaults above.
    values.insert(more);
    return { QStringLiteral("PODETAIL"), values };
}

// Only stock lines of committed, not voided orders count, and not once
// completed; an item without such lines gets 0 over a stale value.
TEST_F(SpecialProcessingTest, QuantitiesOnOrderCountCommittedStockLines)
{
    AppendRecords(folder,
        { Order("100", true), Order("101", false), Order("102", true, true),
            { QStringLiteral("ITMMASTR"), { { QStringLiteral("itemcode"), QStringLiteral("BOLT") } } },
            { QStringLiteral("ITMMASTR"),
                { { QStringLiteral("itemcode"), QStringLiteral("NUT") },
                    { QStringLiteral("quantityonorder"), 99.0 } } },
            { QStringLiteral("ITEMLOCS"),
                { { QStringLiteral("itemcode"), QStringLiteral("BOLT") },
                    { QStringLiteral("location"), QStringLiteral("MAIN") } } },
            { QStringLiteral("ITEMLOCS"),
                { { QStringLiteral("itemcode"), QStringLiteral("BOLT") },
                    { QStringLiteral("location"), QStringLiteral("YARD") },
                    { QStringLiteral("qtyonorder"), 7.0 } } },
            Line(1, "100", "BOLT", 10, { { QStringLiteral("unitsrecinsum"), 4.0 } }),
            Line(2, "100", "BOLT", 5, { { QStringLiteral("job"), QStringLiteral("  J1") } }),
            Line(3, "100", "BOLT", 5, { { QStringLiteral("equipment"), QStringLiteral("E1") } }),
            Line(4, "100", "BOLT", 5, { { QStringLiteral("completed"), true } }), Line(5, "101", "BOLT", 100),
            Line(6, "102", "BOLT", 1000), Line(7, "100", "NUT", 0),
            Line(8, "100", "BOLT", 2, { { QStringLiteral("job"), QStringLiteral("   ") } }) });

    SpecialProcessing steps(*QZDM, false);
    // The steps run in their numbered order on one object, and the item's total and the quantities
    // by location are both checked afterwards.
    steps.RunStep(1);
    steps.RunStep(3);

    EXPECT_EQ(value(QStringLiteral("ITMMASTR"), QStringLiteral("itemcode"), QStringLiteral("BOLT"),
                  QStringLiteral("quantityonorder")),
        QVariant(8.0));
    // The 99.0 given at the start must be overwritten with 0, although the one line for NUT orders
    // nothing.
    EXPECT_EQ(value(QStringLiteral("ITMMASTR"), QStringLiteral("itemcode"), QStringLiteral("NUT"),
                  QStringLiteral("quantityonorder")),
        QVariant(0.0));
    EXPECT_EQ(value(QStringLiteral("ITEMLOCS"), QStringLiteral("location"), QStringLiteral("MAIN"),
                  QStringLiteral("qtyonorder")),
        QVariant(8.0));
    // All lines are at MAIN, so the 7.0 at YARD has nothing behind it and is reset.
    EXPECT_EQ(value(QStringLiteral("ITEMLOCS"), QStringLiteral("location"), QStringLiteral("YARD"),
                  QStringLiteral("qtyonorder")),
        QVariant(0.0));
}

TEST_F(SpecialProcessingTest, DetailLinesTakeOrderedTimesFactor)
{
    // The units start at 3 and must become 4.0 times 2.5, or 10. There is no order header here, so
    // the units do not depend on the order being committed.
    AppendRecords(folder,
        { Line(1, "100", "BOLT", 3,
            { { QStringLiteral("revqtyordered"), 4.0 }, { QStringLiteral("conversionfactor"), 2.5 } }) });
    SpecialProcessing(*QZDM, false).RunStep(1);
    EXPECT_EQ(value(QStringLiteral("PODETAIL"), QStringLiteral("polineno"), 1, QStringLiteral("unitsinsum")),
        QVariant(10.0));
}

TEST_F(SpecialProcessingTest, ReceiptDescriptionsAndAccountingDates)
{
    const QDate stockDate(2024, 3, 5);
    AppendRecords(folder,
        { Line(7, "100", "BOLT", 1, { { QStringLiteral("shortdescription"), QStringLiteral("Hex bolt") } }),
            { QStringLiteral("RECTRANS"),
                { { QStringLiteral("receiptlineno"), 1 }, { QStringLiteral("polineno"), 7 },
                    { QStringLiteral("description"), QStringLiteral("old") } } },
            { QStringLiteral("RECTRANS"),
                { { QStringLiteral("receiptlineno"), 2 }, { QStringLiteral("polineno"), 0 },
                    { QStringLiteral("description"), QStringLiteral("add-on") } } },
            { QStringLiteral("ICTRANS"),
                { { QStringLiteral("itemcode"), QStringLiteral("A") },
                    { QStringLiteral("date"), stockDate } } },
            { QStringLiteral("ICTRANS"),
                { { QStringLiteral("itemcode"), QStringLiteral("B") }, { QStringLiteral("date"), stockDate },
                    { QStringLiteral("accountingdate"), QDate(2024, 4, 1) } } } });
    SpecialProcessing steps(*QZDM, false);
    // Both steps run before any check; they work on different tables, so their results can be told
    // apart.
    steps.RunStep(2);
    steps.RunStep(4);

    EXPECT_EQ(
        value(QStringLiteral("RECTRANS"), QStringLiteral("receiptlineno"), 1, QStringLiteral("description")),
        QVariant(QStringLiteral("Hex bolt")));
    EXPECT_EQ(
        value(QStringLiteral("RECTRANS"), QStringLiteral("receiptlineno"), 2, QStringLiteral("description")),
        QVariant(QStringLiteral("add-on")));
    EXPECT_EQ(value(QStringLiteral("ICTRANS"), QStringLiteral("itemcode"), QStringLiteral("A"),
                  QStringLiteral("accountingdate")),
        QVariant(stockDate));
    // B keeps 1 April although its stock date is 5 March: a date already present is not replaced.
    EXPECT_EQ(value(QStringLiteral("ICTRANS"), QStringLiteral("itemcode"), QStringLiteral("B"),
                  QStringLiteral("accountingdate")),
        QVariant(QDate(2024, 4, 1)));
}

// Line 1 is received in a posted receipt; line 2 only in an unposted one and
// keeps its value; line 3 has nothing received and keeps its value too.
TEST_F(SpecialProcessingTest, ValueReceivedFromPostedReceiptsOnly)
{
    // These three helpers build one receipt across its tables: the header with the posted flag,
    // the order it covers, and its lines. The receipt number joins them, and the order is 100
    // throughout.
    const auto receipt = [](const char* number, bool posted) {
        return FixtureRecord { QStringLiteral("RECHEADER"),
            { { QStringLiteral("recnumber"), QLatin1String(number) },
                { QStringLiteral("posted"), posted } } };
    };
    const auto receiptOrder = [](const char* number) {
        return FixtureRecord { QStringLiteral("RECDETAIL"),
            { { QStringLiteral("recnumber"), QLatin1String(number) },
                { QStringLiteral("ponumber"), QStringLiteral("100") } } };
    };
    // The id numbers the receipt line itself, while lineNo names the order line whose value it
    // adds to.
    const auto received = [](int id, const char* number, int lineNo, double value) {
        return FixtureRecord { QStringLiteral("RECTRANS"),
            { { QStringLiteral("receiptlineno"), id }, { QStringLiteral("recnumber"), QLatin1String(number) },
                { QStringLiteral("ponumber"), QStringLiteral("100") }, { QStringLiteral("polineno"), lineNo },
                { QStringLiteral("valuereceived"), value } } };
    };
    AppendRecords(folder,
        { Line(1, "100", "A", 1, { { QStringLiteral("valuereceived"), 1.0 } }),
            Line(2, "100", "B", 1, { { QStringLiteral("valuereceived"), 5.0 } }),
            Line(3, "100", "C", 1, { { QStringLiteral("valuereceived"), 9.0 } }), receipt("R1", true),
            receipt("R2", false), receiptOrder("R1"), receiptOrder("R2"), received(1, "R1", 1, 20.0),
            received(2, "R1", 1, 2.5), received(3, "R2", 2, 40.0) });
    SpecialProcessing(*QZDM, false).RunStep(5);

    const std::vector<std::pair<int, double>> expected = { { 1, 22.5 }, { 2, 5.0 }, { 3, 9.0 } };
    // The line number is written with a failure, as the same check runs for all three lines.
    for (const auto& [lineNo, received] : expected)
        EXPECT_EQ(value(QStringLiteral("PODETAIL"), QStringLiteral("polineno"), lineNo,
                      QStringLiteral("valuereceived")),
            QVariant(received))
            << lineNo;
}

TEST_F(SpecialProcessingTest, TaxStepTakesUnsplitTaxAsActualOnlyWithTaxInUse)
{
    AppendRecords(folder,
        { { QStringLiteral("RECHEADER"), { { QStringLiteral("recnumber"), QStringLiteral("R1") } } },
            { QStringLiteral("RECTRANS"),
                { { QStringLiteral("receiptlineno"), 1 },
                    { QStringLiteral("recnumber"), QStringLiteral("R1") },
                    { QStringLiteral("taxamount"), 12.5 } } },
            { QStringLiteral("RECTRANS"),
                { { QStringLiteral("receiptlineno"), 2 },
                    { QStringLiteral("recnumber"), QStringLiteral("R1") },
                    { QStringLiteral("taxamount"), 10.0 }, { QStringLiteral("taxamountLB"), 10.0 } } },
            { QStringLiteral("APINHEAD"),
                { { QStringLiteral("invoiceno"), QStringLiteral("INV1") },
                    { QStringLiteral("supplier"), QStringLiteral("ACME") } } },
            { QStringLiteral("APINTRANS"),
                { { QStringLiteral("invoicelineno"), 1 },
                    { QStringLiteral("invoiceno"), QStringLiteral("INV1") },
                    { QStringLiteral("supplier"), QStringLiteral("ACME") },
                    { QStringLiteral("tax"), 3.0 } } } });

    // The run without tax has to come first: once the step has filled the fields, the same data
    // could no longer show that it does nothing when tax is off.
    SpecialProcessing(*QZDM, false).RunStep(6);
    EXPECT_EQ(
        value(QStringLiteral("RECTRANS"), QStringLiteral("receiptlineno"), 1, QStringLiteral("taxamountAC")),
        QVariant(0.0));

    SpecialProcessing(*QZDM, true).RunStep(6);
    EXPECT_EQ(
        value(QStringLiteral("RECTRANS"), QStringLiteral("receiptlineno"), 1, QStringLiteral("taxamountAC")),
        QVariant(12.5));
    // Still 0 after the run with tax, because the amount was already assigned; filling it here
    // would count the 10.0 twice.
    EXPECT_EQ(
        value(QStringLiteral("RECTRANS"), QStringLiteral("receiptlineno"), 2, QStringLiteral("taxamountAC")),
        QVariant(0.0));
    EXPECT_EQ(value(QStringLiteral("APINTRANS"), QStringLiteral("invoicelineno"), 1, QStringLiteral("taxAC")),
        QVariant(3.0));
}

// With the host's tax interface off the sixth step changes nothing, yet a
// run still ends with six lines in sp.ver, whatever step it started at.
TEST_F(SpecialProcessingTest, RunWritesSixLines)
{
    // SetUp() has already written this file, so it is removed to make sure that the lines found at
    // the end come from the run.
    QFile::remove(folder + QStringLiteral("sp.ver"));
    QStringList described;
    SpecialProcessingFeedback feedback;
    // The callback receives a text for each step as it is run, which lets the test see which steps
    // were taken.
    feedback.describe = [&described](const QString& text) { described << text; };
    SpecialProcessing(*QZDM, false, feedback).Run(5);
    // Starting at step 5 gives two texts, so the earlier steps were not run, and step 6 is
    // announced even though tax is off.
    EXPECT_EQ(described,
        (QStringList {
            QStringLiteral("Checking Value Received"), QStringLiteral("Updating Tax Distribution") }));
    EXPECT_EQ(maintenancetest::ReadLines(folder + QStringLiteral("sp.ver")), SpecialProcessingLines());
    // An empty result means that no step is waiting after a complete run.
    EXPECT_EQ(PendingSpecialProcessingStep(folder), std::nullopt);
}

// The second row written fails: the first row's change is undone with it,
// the later steps do not run and sp.ver keeps its two lines.
TEST_F(SpecialProcessingTest, AFailingStepRollsBackAndLeavesSpVer)
{
    maintenancetest::WriteLines(folder + QStringLiteral("sp.ver"), 0);
    // Two items with an open line each make the step write two rows, 4 for A and 6 for B, so that
    // the failure falls between them.
    AppendRecords(folder,
        { Order("100", true),
            { QStringLiteral("ITMMASTR"), { { QStringLiteral("itemcode"), QStringLiteral("A") } } },
            { QStringLiteral("ITMMASTR"), { { QStringLiteral("itemcode"), QStringLiteral("B") } } },
            Line(1, "100", "A", 4), Line(2, "100", "B", 6) });
    // Armed only after the rows have been appended, so that the writes counted are those of the
    // run and not those of the preparation.
    FaultInjection::FailAtWrite(2);
    // The database error is passed on to the caller after the rollback and is not swallowed by
    // Run().
    EXPECT_THROW(SpecialProcessing(*QZDM, false).Run(1), EDatabaseError);
    // A was the first row written. Finding 0 and not 4 shows that its change was taken back
    // together with the failed one.
    EXPECT_EQ(value(QStringLiteral("ITMMASTR"), QStringLiteral("itemcode"), QStringLiteral("A"),
                  QStringLiteral("quantityonorder")),
        QVariant(0.0));
    EXPECT_EQ(maintenancetest::ReadLines(folder + QStringLiteral("sp.ver")).size(), 0);
    EXPECT_EQ(PendingSpecialProcessingStep(folder), 2);
}

}
