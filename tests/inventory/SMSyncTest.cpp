// The service-management synchronisation against the host stand-in's
// service files on the sample company: parts and service locations added,
// usage and additions booked as type-13 transactions (with and without cost
// layers), the part-record location, TOTALQTY, a failing usage posting and
// the log, and the service quantities a run owes the host when it fails or
// is killed between its two commits or around a usage in its batch.

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QFile>

#include <gtest/gtest.h>

#include "data/FolderSettings.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/UKQSMDM.h"
#include "inventory/SMSync.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/Table.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"
#include "tests/support/TestSupport.h"

using receipttests::appendRow;
using inventory::SMSyncChoice;
using inventory::TSMSyncDm;

namespace {

const QString van = QStringLiteral("SMVAN");
const QString store = QStringLiteral("SMSTORE");

class SMSyncTest : public ::testing::Test {
protected:
    SMSyncTest()
    {
        setControl(true, QStringLiteral("1400"));
        // Only the test's own items take part.
        TtbTable classes(&QZDM->KQDATA);
        OpenTableOn(classes, "icclass");
        for (; !classes.Eof(); classes.Next()) {
            classes.Edit();
            classes.FieldByName(QStringLiteral("syncsm")).SetAsBoolean(false);
            classes.Post();
        }
        appendRow("icclass", { { "class", QStringLiteral("SMC") }, { "syncsm", true } });
        appendRow("icclass", { { "class", QStringLiteral("NOSM") }, { "syncsm", false } });
        appendRow("location", { { "location", van }, { "smsync", true }, { "smlocation", 2 } });
        appendRow("location", { { "location", store }, { "smsync", true }, { "smlocation", 999 } });
        QFile::remove(TSMSyncDm::LogFile());
    }

    static void setControl(bool syncLocations, const QString& clearing)
    {
        TtbTable control(&QZDM->KQDATA);
        OpenTableOn(control, "control");
        control.Edit();
        control.FieldByName(QStringLiteral("syncsmlocs")).SetAsBoolean(syncLocations);
        control.FieldByName(QStringLiteral("smclearing")).SetAsString(clearing);
        control.Post();
    }
    static void item(const QString& code, const QString& itemClass, int method, double quantity, double value)
    {
        appendRow("itmmastr",
            { { "itemcode", code }, { "class", itemClass }, { "itemdescription", QString(QStringLiteral("Synced ") + code) },
                { "costingmethod", method }, { "mostrecentcost", 9.0 }, { "quantityonhand", quantity },
                { "valueonhand", value } });
        appendRow("itemlocs",
            { { "itemcode", code }, { "location", van }, { "qtyonhand", quantity }, { "valueonhand", value },
                { "lastsmqoh", quantity } });
    }
    static double row(const QString& code, const QString& location, const char* field)
    {
        TtbTable rows(&QZDM->KQDATA);
        OpenTableOn(rows, "itemlocs");
        if (!rows.Locate(QStringLiteral("itemcode;location"), QVariantList { code, location }))
            return -999;
        return rows.FieldByName(QLatin1String(field)).AsFloat();
    }
    // quantity|cost of each type-13 transaction of the item.
    static QStringList usage(const QString& code)
    {
        TtbTable trans(&QZDM->KQDATA);
        OpenTableOn(trans, "ictrans");
        QStringList found;
        for (; !trans.Eof(); trans.Next())
            if (trans.FieldByName(QStringLiteral("itemcode")).AsString().trimmed() == code
                && trans.FieldByName(QStringLiteral("transactiontype")).AsInteger() == 13)
                found << QStringLiteral("%1|%2")
                             .arg(trans.FieldByName(QStringLiteral("quantity")).AsFloat())
                             .arg(trans.FieldByName(QStringLiteral("cost")).AsFloat());
        return found;
    }
    static bool part(const QString& code)
    {
        TtbTable& parts = KQSMDM->SMItems;
        openIfClosed(parts);
        openIfClosed(KQSMDM->SMItemLocs);
        parts.Refresh();
        return parts.Locate(QStringLiteral("PARTNBR"), code, loCaseInsensitive);
    }
    static double partField(const QString& code, const char* field)
    {
        return part(code) ? KQSMDM->SMItems.FieldByName(QLatin1String(field)).AsFloat() : -999;
    }
    // The service quantity of the part at a service location (-999 none).
    static double serviceQuantity(const QString& code, int stockLocation)
    {
        if (!part(code) || !KQSMDM->SMItemLocs.Locate(QStringLiteral("STOCKLOC"), stockLocation))
            return -999;
        return KQSMDM->SMItemLocs.FieldByName(QStringLiteral("QTYONHAND")).AsFloat();
    }
    // Inventory's quantity at a location moved, as a receipt would move it.
    static void setRow(const QString& code, const QString& location, double quantity)
    {
        TtbTable rows(&QZDM->KQDATA);
        OpenTableOn(rows, "itemlocs");
        ASSERT_TRUE(rows.Locate(QStringLiteral("itemcode;location"), QVariantList { code, location }));
        rows.Edit();
        rows.FieldByName(QStringLiteral("qtyonhand")).SetAsFloat(quantity);
        rows.FieldByName(QStringLiteral("valueonhand")).SetAsFloat(quantity * 5);
        rows.Post();
    }
    static int owedRows()
    {
        TtbTable owed(&QZDM->KQDATA);
        OpenTableOn(owed, "smowed");
        return owed.RecordCount();
    }
    static void setServiceQuantity(const QString& code, int stockLocation, double quantity)
    {
        ASSERT_TRUE(part(code));
        ASSERT_TRUE(KQSMDM->SMItemLocs.Locate(QStringLiteral("STOCKLOC"), stockLocation));
        KQSMDM->SMItemLocs.Edit();
        KQSMDM->SMItemLocs.FieldByName(QStringLiteral("QTYONHAND")).SetAsFloat(quantity);
        KQSMDM->SMItemLocs.Post();
    }
    // The item's place in the run, which goes through the items by code.
    static int itemIndex(const QString& code)
    {
        TtbTable items(&QZDM->KQDATA);
        OpenTableOn(items, "itmmastr", "itemcode");
        int index = 0;
        for (; !items.Eof(); items.Next(), ++index)
            if (items.FieldByName(QStringLiteral("itemcode")).AsString().trimmed() == code)
                return index;
        return -1;
    }
    static QString log()
    {
        QFile file(TSMSyncDm::LogFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QStringList sync(const std::function<void(int)>& beforeItem = {}, const std::function<void()>& committed = {})
    {
        TSMSyncDm dm(*QZDM, *KQSMDM);
        dm.batchCommitted = committed;
        QStringList failures;
        dm.postingFailed = [&failures](const QString& m) { failures << m; };
        dm.progress = [&beforeItem](int done, int) {
            if (beforeItem)
                beforeItem(done);
        };
        SMSyncChoice choice;
        choice.sellPrice = inventory::SMSellPrice::MarkupOnRecentCost;
        choice.markup = 50;
        dm.Synchronise(choice);
        return failures;
    }

    OrderEntryCompany company;
};

TEST_F(SMSyncTest, NewPartsAndLocationsThenUsageIsBookedAndTheServiceSideFollowsInventory)
{
    item(QStringLiteral("SYNC-A"), QStringLiteral("SMC"), 1, 10, 50);
    item(QStringLiteral("SYNC-OFF"), QStringLiteral("NOSM"), 1, 10, 50);
    EXPECT_TRUE(sync().isEmpty());

    // Part, service location and part-record row are created; nothing booked.
    EXPECT_FALSE(part(QStringLiteral("SYNC-OFF")));
    EXPECT_DOUBLE_EQ(partField(QStringLiteral("SYNC-A"), "LEVEL1PRICE"), 13.5);
    EXPECT_DOUBLE_EQ(partField(QStringLiteral("SYNC-A"), "AVERAGECOST"), 5);
    EXPECT_DOUBLE_EQ(serviceQuantity(QStringLiteral("SYNC-A"), 2), 10);
    EXPECT_DOUBLE_EQ(row(QStringLiteral("SYNC-A"), store, "lastsmqoh"), 0);
    EXPECT_DOUBLE_EQ(partField(QStringLiteral("SYNC-A"), "TOTALQTY"), 10);
    EXPECT_TRUE(usage(QStringLiteral("SYNC-A")).isEmpty());
    EXPECT_TRUE(log().contains(QStringLiteral("Item SYNC-A added to SM Masterfile")));
    EXPECT_TRUE(log().contains(QStringLiteral("Item SYNC-A added to SM Location 2")));

    // The service side used 4 at the van and holds 3 in the part record.
    setServiceQuantity(QStringLiteral("SYNC-A"), 2, 6);
    ASSERT_TRUE(part(QStringLiteral("SYNC-A")));
    KQSMDM->SMItems.Edit();
    KQSMDM->SMItems.FieldByName(QStringLiteral("QTYONHAND")).SetAsFloat(3);
    KQSMDM->SMItems.Post();
    EXPECT_TRUE(sync().isEmpty());
    EXPECT_EQ(usage(QStringLiteral("SYNC-A")), (QStringList { QStringLiteral("3|27"), QStringLiteral("-4|-20") }));
    EXPECT_DOUBLE_EQ(row(QStringLiteral("SYNC-A"), van, "qtyonhand"), 6);
    EXPECT_DOUBLE_EQ(row(QStringLiteral("SYNC-A"), van, "valueonhand"), 30);
    EXPECT_DOUBLE_EQ(row(QStringLiteral("SYNC-A"), store, "qtyonhand"), 3);
    EXPECT_DOUBLE_EQ(serviceQuantity(QStringLiteral("SYNC-A"), 2), 6);
    EXPECT_DOUBLE_EQ(partField(QStringLiteral("SYNC-A"), "TOTALQTY"), 9);
    EXPECT_TRUE(log().contains(QStringLiteral("IV updated for SYNC-A at SMVAN for -4.00 units at a cost of -20.00")));

    // A run without service-side changes books nothing more.
    EXPECT_TRUE(sync().isEmpty());
    EXPECT_EQ(usage(QStringLiteral("SYNC-A")).size(), 2);

    // The service side stocked 5 at its location 1, which MAIN stands for,
    // where inventory holds no row of the item: the row is added and the 5
    // booked there.
    ASSERT_TRUE(part(QStringLiteral("SYNC-A")));
    const qint64 partNumber = KQSMDM->SMItems.FieldByName(QStringLiteral("SYSPARTNBR")).AsLargeInt();
    KQSMDM->SMItemLocs.Append();
    KQSMDM->SMItemLocs.FieldByName(QStringLiteral("STOCKLOC")).SetAsInteger(1);
    KQSMDM->SMItemLocs.FieldByName(QStringLiteral("SYSPARTNBR")).SetAsInteger(partNumber);
    KQSMDM->SMItemLocs.FieldByName(QStringLiteral("QTYONHAND")).SetAsFloat(5);
    KQSMDM->SMItemLocs.Post();
    EXPECT_TRUE(sync().isEmpty());
    EXPECT_EQ(usage(QStringLiteral("SYNC-A")),
        (QStringList { QStringLiteral("3|27"), QStringLiteral("-4|-20"), QStringLiteral("5|45") }));
    EXPECT_DOUBLE_EQ(row(QStringLiteral("SYNC-A"), QStringLiteral("MAIN"), "qtyonhand"), 5);
    EXPECT_DOUBLE_EQ(row(QStringLiteral("SYNC-A"), QStringLiteral("MAIN"), "lastsmqoh"), 5);
    EXPECT_DOUBLE_EQ(serviceQuantity(QStringLiteral("SYNC-A"), 1), 5);
    EXPECT_DOUBLE_EQ(partField(QStringLiteral("SYNC-A"), "TOTALQTY"), 14);
}

TEST_F(SMSyncTest, EachItemWritesItsOwnPartWhateverOrderAndCaseThePartsHave)
{
    // The parts were made in another order than the items', one spelled in
    // lower case: each item still finds and writes its own, and no other.
    for (const char* number : { "SYNC-C", "SYNC-A", "sync-b" }) {
        openIfClosed(KQSMDM->SMItems);
        KQSMDM->SMItems.Append();
        KQSMDM->SMItems.FieldByName(QStringLiteral("PARTNBR")).SetAsString(QLatin1String(number));
        KQSMDM->SMItems.FieldByName(QStringLiteral("DESCRIPTION")).SetAsString(QStringLiteral("Old"));
        KQSMDM->SMItems.Post();
    }
    const QStringList codes { QStringLiteral("SYNC-A"), QStringLiteral("SYNC-B"), QStringLiteral("SYNC-C") };
    for (const QString& code : codes)
        item(code, QStringLiteral("SMC"), 1, 10, 50);
    EXPECT_TRUE(sync().isEmpty());

    for (const QString& code : codes) {
        SCOPED_TRACE(code.toStdString());
        ASSERT_TRUE(part(code));
        EXPECT_EQ(KQSMDM->SMItems.FieldByName(QStringLiteral("DESCRIPTION")).AsString().trimmed(),
            QStringLiteral("Synced ") + code);
        EXPECT_DOUBLE_EQ(partField(code, "LEVEL1PRICE"), 13.5);
        EXPECT_DOUBLE_EQ(serviceQuantity(code, 2), 10);
        EXPECT_DOUBLE_EQ(partField(code, "TOTALQTY"), 10);
    }
    EXPECT_FALSE(log().contains(QStringLiteral("added to SM Masterfile")));
}

TEST_F(SMSyncTest, LayeredUsageBooksOnlyWhatTheLayersHold)
{
    item(QStringLiteral("SYNC-F"), QStringLiteral("SMC"), 4, 3, 12);
    appendRow("icvtrans",
        { { "itemcode", QStringLiteral("SYNC-F") }, { "location", van }, { "trantype", 1 }, { "id", 1 },
            { "trandate", QDate(2026, 1, 5) }, { "origqty", 3.0 }, { "origvalue", 12.0 }, { "currqty", 3.0 },
            { "currvalue", 12.0 } });
    sync();
    setServiceQuantity(QStringLiteral("SYNC-F"), 2, -2);
    EXPECT_TRUE(sync().isEmpty());
    EXPECT_EQ(usage(QStringLiteral("SYNC-F")), QStringList { QStringLiteral("-3|-12") });
    EXPECT_DOUBLE_EQ(row(QStringLiteral("SYNC-F"), van, "qtyonhand"), 0);
    EXPECT_TRUE(log().contains(QStringLiteral(
        "for -3.00 units at a cost of -12.00 Lifo/Fifo quantity not updated -2.00 and value not updated -8.00")));
}

TEST_F(SMSyncTest, AFailedUsageKeepsItsServiceQuantityForTheNextRunAndTheRunGoesOn)
{
    item(QStringLiteral("SYNC-A"), QStringLiteral("SMC"), 1, 10, 50);
    item(QStringLiteral("SYNC-B"), QStringLiteral("SMC"), 1, 10, 50);
    sync();
    setServiceQuantity(QStringLiteral("SYNC-A"), 2, 6);
    setServiceQuantity(QStringLiteral("SYNC-B"), 2, 7);
    // The sample's items come first and write nothing; SYNC-A writes its
    // part, the part record's quantity and row, then its usage at the van.
    const QStringList failures = sync([](int done) {
        if (done == 0)
            FaultInjection::FailAtWrite(4);
    });
    FaultInjection::Clear();
    EXPECT_EQ(failures,
        QStringList { QStringLiteral("An error occurred processing SYNC-A and your database has been rolled back.") });
    EXPECT_TRUE(usage(QStringLiteral("SYNC-A")).isEmpty());
    EXPECT_DOUBLE_EQ(serviceQuantity(QStringLiteral("SYNC-A"), 2), 6);
    EXPECT_DOUBLE_EQ(row(QStringLiteral("SYNC-A"), van, "lastsmqoh"), 10);
    EXPECT_EQ(usage(QStringLiteral("SYNC-B")), QStringList { QStringLiteral("-3|-15") });
    EXPECT_TRUE(log().contains(QStringLiteral("IV updated for SYNC-B")));

    EXPECT_TRUE(sync().isEmpty());
    EXPECT_EQ(usage(QStringLiteral("SYNC-A")), QStringList { QStringLiteral("-4|-20") });
}

TEST_F(SMSyncTest, ABlankClearingAccountRefusesAndAnErrorStillSavesTheLog)
{
    item(QStringLiteral("SYNC-A"), QStringLiteral("SMC"), 1, 10, 50);
    setControl(true, QStringLiteral("  "));
    EXPECT_THROW(sync(), Exception);
    EXPECT_FALSE(part(QStringLiteral("SYNC-A")));

    setControl(true, QStringLiteral("1400"));
    EXPECT_TRUE(sync().isEmpty());
    // The service side used 4 of SYNC-A; SYNC-B is new. SYNC-A's usage is
    // booked into the batch, then SYNC-B's first write fails, outside any
    // usage posting: the batch rolls back whole with its log lines, the
    // usage too, and the log keeps the error's run apart from that.
    item(QStringLiteral("SYNC-B"), QStringLiteral("SMC"), 1, 10, 50);
    setServiceQuantity(QStringLiteral("SYNC-A"), 2, 6);
    const int syncB = itemIndex(QStringLiteral("SYNC-B"));
    EXPECT_THROW(sync([syncB](int done) {
        if (done == syncB)
            FaultInjection::FailAtWrite(1);
    }),
        std::exception);
    FaultInjection::Clear();
    EXPECT_FALSE(log().contains(QStringLiteral("IV updated for SYNC-A")));
    EXPECT_TRUE(usage(QStringLiteral("SYNC-A")).isEmpty());
    EXPECT_FALSE(log().contains(QStringLiteral("Item SYNC-B added to SM Masterfile")));
    EXPECT_FALSE(part(QStringLiteral("SYNC-B")));
    EXPECT_DOUBLE_EQ(serviceQuantity(QStringLiteral("SYNC-A"), 2), 6);

    // The next run books the usage once and finishes the rest.
    EXPECT_TRUE(sync().isEmpty());
    EXPECT_EQ(usage(QStringLiteral("SYNC-A")), QStringList { QStringLiteral("-4|-20") });
    EXPECT_TRUE(log().contains(QStringLiteral("IV updated for SYNC-A at SMVAN for -4.00")));
    EXPECT_DOUBLE_EQ(serviceQuantity(QStringLiteral("SYNC-A"), 2), 6);
    EXPECT_DOUBLE_EQ(serviceQuantity(QStringLiteral("SYNC-B"), 2), 10);
    EXPECT_TRUE(log().contains(QStringLiteral("Item SYNC-B added to SM Masterfile")));
}

// A pipe where the log goes: the synchronization is refused at once, naming
// the log, instead of waiting for a writer; nothing is booked.
TEST_F(SMSyncTest, APipeAtTheLogIsRefusedWithoutWaiting)
{
    item(QStringLiteral("SYNC-A"), QStringLiteral("SMC"), 1, 10, 50);
    ASSERT_EQ(::mkfifo(QFile::encodeName(TSMSyncDm::LogFile()).constData(), 0600), 0);
    testsupport::PipeWatch watch(TSMSyncDm::LogFile());
    const std::string refusal = testsupport::refusalOf([this] { sync(); });
    EXPECT_FALSE(watch.WaitedAt());
    EXPECT_NE(refusal.find("SMSync.txt"), std::string::npos) << refusal;
    EXPECT_FALSE(part(QStringLiteral("SYNC-A")));
}
}

namespace {

// The guide's walk-through: the service side uses 4 studs from its main
// warehouse, which the sample matches with the main yard.
TEST(SMSyncWalkThrough, UsageAtTheServiceWarehouseIsBookedAtTheMainYard)
{
    OrderEntryCompany company;
    const QString stud = QStringLiteral("STUD-2X4");
    TKQSMDM& sm = *KQSMDM;
    openIfClosed(sm.SMItems);
    openIfClosed(sm.SMItemLocs);
    ASSERT_TRUE(sm.SMItems.Locate(QStringLiteral("PARTNBR"), stud));
    ASSERT_TRUE(sm.SMItemLocs.Locate(QStringLiteral("STOCKLOC"), 1));
    sm.SMItemLocs.Edit();
    sm.SMItemLocs.FieldByName(QStringLiteral("QTYONHAND")).SetAsFloat(236);
    sm.SMItemLocs.Post();

    TSMSyncDm dm(*QZDM, sm);
    QStringList failures;
    dm.postingFailed = [&failures](const QString& m) { failures << m; };
    dm.Synchronise(SMSyncChoice {});
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dm.LogLines().join(QLatin1Char('|')).contains(QStringLiteral("IV updated for STUD-2X4 at MAIN for -4.00")))
        << dm.LogLines().join(QLatin1Char('|')).toStdString();

    TtbTable trans(&QZDM->KQDATA);
    OpenTableOn(trans, "ictrans");
    QStringList usage;
    for (; !trans.Eof(); trans.Next())
        if (trans.FieldByName(QStringLiteral("transactiontype")).AsInteger() == 13)
            usage << trans.FieldByName(QStringLiteral("itemcode")).AsString().trimmed() + QLatin1Char('@')
                    + trans.FieldByName(QStringLiteral("location")).AsString().trimmed() + QLatin1Char(' ')
                    + QString::number(trans.FieldByName(QStringLiteral("quantity")).AsFloat());
    EXPECT_EQ(usage, QStringList { QStringLiteral("STUD-2X4@MAIN -4") });
    ASSERT_TRUE(sm.SMItems.Locate(QStringLiteral("PARTNBR"), stud));
    ASSERT_TRUE(sm.SMItemLocs.Locate(QStringLiteral("STOCKLOC"), 1));
    EXPECT_DOUBLE_EQ(sm.SMItemLocs.FieldByName(QStringLiteral("QTYONHAND")).AsFloat(), 236);
    EXPECT_DOUBLE_EQ(sm.SMItems.FieldByName(QStringLiteral("TOTALQTY")).AsFloat(), 256);
}

}

namespace {

TEST_F(SMSyncTest, AWriteFailingAnywhereLeavesNoPhantomUsageAndTheNextRunFinishes)
{
    const QString code = QStringLiteral("SYNC-A");
    item(code, QStringLiteral("SMC"), 1, 10, 50);
    ASSERT_TRUE(sync().isEmpty());
    // Each round the service side uses 1 at the van while inventory's van
    // moves, and one more write of the run fails, until a run has fewer: the
    // failed run and the next book the usage once and leave the service side
    // at inventory's quantity.
    bool fired = true;
    int usages = 0;
    for (int write = 1; fired; ++write) {
        SCOPED_TRACE(write);
        const double inventory = 20 + write;
        setServiceQuantity(code, 2, serviceQuantity(code, 2) - 1);
        setRow(code, van, inventory);
        fired = false;
        FaultInjection::CallAtWrite(write, [&fired] {
            fired = true;
            throw Exception(QStringLiteral("injected"));
        });
        try {
            sync();
        } catch (const std::exception&) {
        }
        FaultInjection::Clear();
        EXPECT_TRUE(sync().isEmpty());
        ++usages;
        const QStringList booked = usage(code);
        ASSERT_EQ(booked.size(), usages);
        EXPECT_TRUE(booked.last().startsWith(QStringLiteral("-1|")));
        EXPECT_DOUBLE_EQ(row(code, van, "qtyonhand"), inventory - 1);
        EXPECT_DOUBLE_EQ(serviceQuantity(code, 2), inventory - 1);
        EXPECT_DOUBLE_EQ(row(code, van, "lastsmqoh"), inventory - 1);
        EXPECT_DOUBLE_EQ(partField(code, "TOTALQTY"), inventory - 1);
        EXPECT_EQ(owedRows(), 0);
        // A clean run after it finds nothing to do.
        EXPECT_TRUE(sync().isEmpty());
        EXPECT_EQ(usage(code).size(), usages);
    }
}

TEST_F(SMSyncTest, ARunKilledBetweenItsCommitsOwesTheServiceQuantitiesAndTheNextRunWritesThem)
{
    const QString code = QStringLiteral("SYNC-A");
    item(code, QStringLiteral("SMC"), 1, 10, 50);
    ASSERT_TRUE(sync().isEmpty());
    // Inventory's van rose to 15 and its part record's location holds 4;
    // the service side used 1 at the van.
    setRow(code, van, 15);
    setRow(code, store, 4);
    setServiceQuantity(code, 2, 9);

    const int killed = testsupport::statusOfKilledChild([this] { sync({}, [] { raise(SIGKILL); }); });
    ASSERT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL) << "child status " << killed;
    // The usage and ours committed, the host's not: what the host lacks is owed.
    EXPECT_EQ(usage(code), QStringList { QStringLiteral("-1|-5") });
    EXPECT_DOUBLE_EQ(row(code, van, "lastsmqoh"), 14);
    EXPECT_DOUBLE_EQ(serviceQuantity(code, 2), 9);
    EXPECT_DOUBLE_EQ(partField(code, "QTYONHAND"), 0);
    EXPECT_EQ(owedRows(), 2);

    // The next run writes them before reading the service side: no usage.
    EXPECT_TRUE(sync().isEmpty());
    EXPECT_EQ(usage(code).size(), 1);
    EXPECT_DOUBLE_EQ(serviceQuantity(code, 2), 14);
    EXPECT_DOUBLE_EQ(partField(code, "QTYONHAND"), 4);
    EXPECT_DOUBLE_EQ(partField(code, "TOTALQTY"), 18);
    EXPECT_EQ(owedRows(), 0);
}

// A batch commits once it has held the stores a third of the time another
// writer waits for them before failing: a run of a few items commits once,
// at its end; with writers that do not wait at all, every item commits
// alone (and the run's end once more).
TEST_F(SMSyncTest, ABatchCommitsOnceItHasHeldTheStoresItsShareOfAWritersWait)
{
    for (const char* code : { "SYNC-A", "SYNC-B", "SYNC-C" })
        item(QLatin1String(code), QStringLiteral("SMC"), 1, 10, 50);
    TtbDatabase& service = *KQSMDM->SMItems.Database();
    const int waited = service.BusyTimeout();
    for (const auto& [timeout, commits] : { std::pair { waited, 1 }, std::pair { 0, 4 } }) {
        SCOPED_TRACE(timeout);
        service.SetBusyTimeout(timeout);
        int committed = 0;
        EXPECT_TRUE(sync({}, [&committed] { ++committed; }).isEmpty());
        EXPECT_EQ(committed, commits);
    }
    service.SetBusyTimeout(waited);
    EXPECT_DOUBLE_EQ(serviceQuantity(QStringLiteral("SYNC-C"), 2), 10);
}

TEST_F(SMSyncTest, AKillAtAnyWriteAroundAUsageLeavesWhatTheNextRunCompletes)
{
    // SYNC-A's service quantity is owed by the batch before SYNC-B's usage
    // commits with it; each round the run is killed at one more write, until
    // a run has fewer: the next run books the usage once and leaves both
    // service quantities at inventory's, nothing owed.
    const QString owing = QStringLiteral("SYNC-A"), using_ = QStringLiteral("SYNC-B");
    item(owing, QStringLiteral("SMC"), 1, 10, 50);
    item(using_, QStringLiteral("SMC"), 1, 10, 50);
    ASSERT_TRUE(sync().isEmpty());
    bool killed = true;
    for (int write = 1; killed; ++write) {
        SCOPED_TRACE(write);
        const double risen = 20 + write;
        setRow(owing, van, risen);
        setServiceQuantity(using_, 2, serviceQuantity(using_, 2) - 1);
        const int status = testsupport::statusOfKilledChild([this, write] {
            FaultInjection::CallAtWrite(write, [] { raise(SIGKILL); });
            sync();
        });
        killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 3)) << "child status " << status;

        EXPECT_TRUE(sync().isEmpty());
        const QStringList booked = usage(using_);
        ASSERT_EQ(booked.size(), write);
        EXPECT_TRUE(booked.last().startsWith(QStringLiteral("-1|")));
        EXPECT_DOUBLE_EQ(serviceQuantity(using_, 2), row(using_, van, "qtyonhand"));
        EXPECT_DOUBLE_EQ(row(using_, van, "lastsmqoh"), row(using_, van, "qtyonhand"));
        EXPECT_DOUBLE_EQ(serviceQuantity(owing, 2), risen);
        EXPECT_DOUBLE_EQ(row(owing, van, "lastsmqoh"), risen);
        EXPECT_EQ(owedRows(), 0);
    }
}

}
