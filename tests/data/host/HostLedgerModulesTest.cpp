// The equipment, billing, service-management and work-order modules on the
// sample company.

#include <gtest/gtest.h>

#include <QDate>

#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UEMDATA.h"
#include "data/host/UKQBLDM.h"
#include "data/host/UKQEQDM.h"
#include "data/host/UKQSMDM.h"
#include "tests/data/host/SampleBridge.h"

namespace {

TEST_F(HostBridgeOnSample, EquipmentBillingAndServiceModulesReadTheirLedgers)
{
    const SampleInstallation sample = install();
    // The flag is global and affects how billing files are opened, so it is set before the bridge
    // is built.
    BillingWriteActive = false;
    auto kq = demoBridge(sample);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(EQPresent);
    EXPECT_TRUE(BillingPresent);
    EXPECT_TRUE(SMPresent);
    EXPECT_TRUE(EMPresent);

    TKQEQDM& eq = *KQEQDM;
    EXPECT_TRUE(eq.EQUIPMENT.Active());
    // Equipment keys are stored without separators and right-justified to 10 characters, so the
    // typed code must pass through FormatEquipment before Locate can match it.
    EXPECT_TRUE(eq.EQUIPMENT.Locate(QStringLiteral("EQUIP"), FormatEquipment(QStringLiteral("exc-002"))));
    EXPECT_EQ(eq.EQUIPMENT.FieldByName(QStringLiteral("EDESC")).AsString(), QStringLiteral("CAT 320 Excavator"));
    EXPECT_EQ(eq.EQUIPMENT.FieldByName(QStringLiteral("EQUIP")).EditMask(), CodeMasks.EquipEditMask);
    eq.EQSTDCOSTCODES.Open();
    EXPECT_EQ(eq.EQSTDCOSTCODES.RecordCount(), 4);
    EXPECT_EQ(eq.EQSTDCOSTCODES.FieldByName(QStringLiteral("SCCODE")).EditMask(), CodeMasks.EqCostCodeEditMask);

    TKQBLDM& bl = *KQBLDM;
    bl.BILLINGITEM.Open();
    EXPECT_EQ(bl.BILLINGITEM.RecordCount(), 3);
    bl.BILLINGSTANDARDITEMS.Open();
    EXPECT_TRUE(bl.BILLINGSTANDARDITEMS.Locate(QStringLiteral("ITEM"), QStringLiteral("GYP-1/2")));

    // The part locations follow the current part.
    TKQSMDM& sm = *KQSMDM;
    sm.SMItems.Open();
    sm.SMItemLocs.Open();
    ASSERT_TRUE(sm.SMItems.Locate(QStringLiteral("PARTNBR"), QStringLiteral("SCREW-1LB")));
    // No call between the Locate and this count refreshes or filters the locations; the move in
    // SMItems alone narrows them to the two of this part.
    EXPECT_EQ(sm.SMItemLocs.RecordCount(), 2);
    double onHand = 0;
    for (sm.SMItemLocs.First(); !sm.SMItemLocs.Eof(); sm.SMItemLocs.Next())
        onHand += sm.SMItemLocs.FieldByName(QStringLiteral("QTYONHAND")).AsFloat();
    EXPECT_EQ(onHand, 42.0);
}

// While BillingWriteActive is set, opening the billing header leaves billed.BLI out of the opened
// data files, yet the header can still be read. Once the flag is cleared, opening the items does
// open that file, and the count goes from 0 to 1.
TEST_F(HostBridgeOnSample, BillingWriteKeepsTheBilledFileToItself)
{
    const SampleInstallation sample = install();
    auto kq = demoBridge(sample);
    auto billedOpened = [this] {
        // Searches the list anew at each call, so the same lambda gives the count before and after
        // the second Open.
        return openedDataFiles.filter(QStringLiteral("billed.BLI")).size();
    };
    BillingWriteActive = true;
    KQBLDM->BILLINGHEADER.Open();
    BillingWriteActive = false;
    EXPECT_EQ(billedOpened(), 0);
    EXPECT_EQ(KQBLDM->BILLINGHEADER.FieldByName(QStringLiteral("IREF2")).AsString(),
        QStringLiteral("March service calls"));
    KQBLDM->BILLINGITEM.Open();
    EXPECT_EQ(billedOpened(), 1);
}

TEST_F(HostBridgeOnSample, WorkOrderCostsFollowTheirTransactions)
{
    const SampleInstallation sample = install();
    auto kq = demoBridge(sample);
    TEMDATA& em = *EMDATA;
    // Outside a transaction a number is used up at once: 3 and 4 are gone, and the next block
    // begins at 5.
    EXPECT_EQ(em.NextTransLineNo(), 3);
    EXPECT_EQ(em.NextTransLineNo(), 4);
    // Inside a transaction the numbers step on from the record and the last
    // is stored with the commit; a rollback gives them all back.
    {
        // This guard is never committed, so leaving the block rolls back. That is why the loop
        // below gets 5 and 6 a second time, and the call after it 7.
        TransactionGuard numbering(em.EMDB);
        EXPECT_EQ(em.NextTransLineNo(), 5);
        EXPECT_EQ(em.NextTransLineNo(), 6);
    }
    for (const int committed : { 5, 6 }) {
        TransactionGuard numbering(em.EMDB);
        EXPECT_EQ(em.NextTransLineNo(), committed);
        numbering.Commit();
    }
    EXPECT_EQ(em.NextTransLineNo(), 7);

    // Refresh is needed because the costs are written to the work order by the posting of a
    // transaction, not through this table. The pointer returned is the same table each time, so a
    // later call moves the record that an earlier result shows.
    auto workOrder = [&em](const QString& number) {
        if (!em.WoHeader.Active())
            em.WoHeader.Open();
        em.WoHeader.Refresh();
        EXPECT_TRUE(em.WoHeader.Locate(QStringLiteral("wonumber"), number));
        return &em.WoHeader;
    };
    auto scheduleStatus = [&em](const QString& number) {
        em.svcsch.Open();
        em.svcsch.Refresh();
        // FindKey looks its value up in the current index, so the index on wonumber has to be
        // chosen first.
        em.svcsch.SetIndexFieldNames(QStringLiteral("wonumber"));
        EXPECT_TRUE(em.svcsch.FindKey({number}));
        return em.svcsch.FieldByName(QStringLiteral("svstatus")).AsInteger();
    };

    // A first cost on an open work order puts it and its service in progress.
    auto addTransaction = [&em](const QString& number, int type, const QDate& date, double amount, int line) {
        if (!em.WOTrans.Active())
            em.WOTrans.Open();
        em.WOTrans.Append();
        em.WOTrans.FieldByName(QStringLiteral("wonumber")).SetAsString(number);
        em.WOTrans.FieldByName(QStringLiteral("trantype")).SetAsInteger(type);
        em.WOTrans.FieldByName(QStringLiteral("trandate")).SetValue(date);
        em.WOTrans.FieldByName(QStringLiteral("amount")).SetAsFloat(amount);
        em.WOTrans.FieldByName(QStringLiteral("TransLineNo")).SetAsInteger(line);
        em.WOTrans.Post();
    };
    addTransaction(QStringLiteral("WO-1002"), 2, QDate(2024, 4, 2), 120.5, 5);
    TtbTable* wo = workOrder(QStringLiteral("WO-1002"));
    // Type 2 counts as ivcost and, further down, type 1 as apcost. The total here is the single
    // cost of 120.5.
    EXPECT_EQ(wo->FieldByName(QStringLiteral("ivcost")).AsFloat(), 120.5);
    EXPECT_EQ(wo->FieldByName(QStringLiteral("apcost")).AsFloat(), 0.0);
    EXPECT_EQ(wo->FieldByName(QStringLiteral("totalcost")).AsFloat(), 120.5);
    // Status 3 is the in-progress state, and the service schedule below takes the same number. The
    // date comes from the transaction, not from the day the test runs.
    EXPECT_EQ(wo->FieldByName(QStringLiteral("wostatus")).AsInteger(), 3);
    EXPECT_EQ(wo->FieldByName(QStringLiteral("inprogressdate")).AsDate(), QDate(2024, 4, 2));
    EXPECT_EQ(wo->FieldByName(QStringLiteral("lastcostupdate")).AsDate(), QDate(2024, 4, 2));
    EXPECT_EQ(scheduleStatus(QStringLiteral("WO-1002")), 3);

    // Deleting the last transaction clears the costs and keeps status and dates.
    ASSERT_TRUE(em.WOTrans.Locate(QStringLiteral("TransLineNo"), 5));
    em.WOTrans.Delete();
    wo = workOrder(QStringLiteral("WO-1002"));
    EXPECT_EQ(wo->FieldByName(QStringLiteral("ivcost")).AsFloat(), 0.0);
    EXPECT_EQ(wo->FieldByName(QStringLiteral("totalcost")).AsFloat(), 0.0);
    EXPECT_EQ(wo->FieldByName(QStringLiteral("wostatus")).AsInteger(), 3);
    EXPECT_EQ(wo->FieldByName(QStringLiteral("inprogressdate")).AsDate(), QDate(2024, 4, 2));

    // Costs of several kinds and dates on a work order in progress.
    addTransaction(QStringLiteral("WO-1001"), 1, QDate(2024, 2, 28), 50, 6);
    wo = workOrder(QStringLiteral("WO-1001"));
    // The 50 just added is part of the 300, and with 180 of prcost the total is 480. The date of
    // the last cost stays at 6 March although the cost posted last is dated 28 February, so it is
    // the latest date that counts, not the latest posting.
    EXPECT_EQ(wo->FieldByName(QStringLiteral("apcost")).AsFloat(), 300.0);
    EXPECT_EQ(wo->FieldByName(QStringLiteral("prcost")).AsFloat(), 180.0);
    EXPECT_EQ(wo->FieldByName(QStringLiteral("totalcost")).AsFloat(), 480.0);
    EXPECT_EQ(wo->FieldByName(QStringLiteral("inprogressdate")).AsDate(), QDate(2024, 2, 28));
    EXPECT_EQ(wo->FieldByName(QStringLiteral("lastcostupdate")).AsDate(), QDate(2024, 3, 6));

    // A run that writes many costs sums each work order once, at its end; a
    // run that ends otherwise sums nothing.
    em.DeferRollUps();
    addTransaction(QStringLiteral("WO-1001"), 2, QDate(2024, 3, 8), 10, 7);
    addTransaction(QStringLiteral("WO-1001"), 2, QDate(2024, 3, 9), 15, 8);
    EXPECT_EQ(workOrder(QStringLiteral("WO-1001"))->FieldByName(QStringLiteral("totalcost")).AsFloat(), 480.0);
    em.RollUpDeferred();
    wo = workOrder(QStringLiteral("WO-1001"));
    EXPECT_EQ(wo->FieldByName(QStringLiteral("ivcost")).AsFloat(), 25.0);
    EXPECT_EQ(wo->FieldByName(QStringLiteral("totalcost")).AsFloat(), 505.0);
    EXPECT_EQ(wo->FieldByName(QStringLiteral("lastcostupdate")).AsDate(), QDate(2024, 3, 9));
    em.DeferRollUps();
    addTransaction(QStringLiteral("WO-1001"), 2, QDate(2024, 3, 10), 5, 9);
    // The cost of 5 stays in the transactions, but its work order is not summed and keeps 505.
    // Cancelling also ends the deferral: the next cost on WO-1002 is summed at once, to 1.0,
    // because its earlier 120.5 was deleted.
    em.CancelDeferredRollUps();
    addTransaction(QStringLiteral("WO-1002"), 2, QDate(2024, 4, 3), 1, 10);
    EXPECT_EQ(workOrder(QStringLiteral("WO-1001"))->FieldByName(QStringLiteral("totalcost")).AsFloat(), 505.0);
    EXPECT_EQ(workOrder(QStringLiteral("WO-1002"))->FieldByName(QStringLiteral("totalcost")).AsFloat(), 1.0);
}

} // namespace
