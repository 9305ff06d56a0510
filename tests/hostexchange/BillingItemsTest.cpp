// Send Items to Billing on the sample company against the host stand-in's
// standard billing items: codes made first, records added then updated, the
// GL account kept once set, and the owner name given back after a failure.

#include <gtest/gtest.h>

#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/KDDM.h"
#include "data/host/OwnerNameWrite.h"
#include "data/host/UKQBLDM.h"
#include "hostexchange/BillingItems.h"
#include "inventory/ItemMasterRules.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/Table.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"

using namespace hostexchange;

namespace {

// Fixture for sending items to the host's standard billing items. The company member is
// constructed before the constructor body runs, so codes are generated with the sample company in
// place; items a test appends later need another generation.
class BillingItemsTest : public ::testing::Test {
protected:
    BillingItemsTest() { inventory::GenerateAllBillingCodes(QZDM->KQDATA); }

    static BillingItemsResult send(BillingUnitPrice price = BillingUnitPrice::UnitCost)
    {
        return SendItemsToBilling(QZDM->KQDATA, *KQBLDM, KQ->Session(), price);
    }
    // Counted from the table, so the expected totals follow the sample data instead of a fixed
    // number.
    static int items()
    {
        TtbTable items(&QZDM->KQDATA);
        OpenTableOn(items, "itmmastr");
        return items.RecordCount();
    }
    // Refreshes first, so that rows written by a send are seen. "(none)" tells a missing item from
    // a field that is merely blank.
    static QString standardField(const QString& item, const char* field)
    {
        TtbTable& standard = KQBLDM->BILLINGSTANDARDITEMS;
        openIfClosed(standard);
        standard.Refresh();
        if (!standard.Locate(QStringLiteral("ITEM"), item, loCaseInsensitive))
            return QStringLiteral("(none)");
        return standard.FieldByName(QLatin1String(field)).AsString().trimmed();
    }
    static void setStandardField(const QString& item, const char* field, const QString& value)
    {
        TtbTable& standard = KQBLDM->BILLINGSTANDARDITEMS;
        // Lives until the function returns, so it covers the locate, the edit and the post.
        const OwnerNameWrite write(
            KQ->Session(), KQBLDM->HostBLSFolder + QStringLiteral("Standard.bls"), standard, 4);
        ASSERT_TRUE(standard.Locate(QStringLiteral("ITEM"), item, loCaseInsensitive));
        standard.Edit();
        standard.FieldByName(QLatin1String(field)).SetAsString(value);
        standard.Post();
    }

    OrderEntryCompany company;
};

TEST_F(BillingItemsTest, TheFirstSendAddsWhatTheHostLacksAndTheSecondUpdatesEveryItem)
{
    // The code is longer than the ten characters it is looked up by below, NOCLASS-LO, and the row
    // names no class. The two amounts differ so that the price shows its source: 4.0 from m1, 2.5
    // from the most recent cost.
    receipttests::appendRow("itmmastr",
        { { "itemcode", QStringLiteral("NOCLASS-LONGER-CODE") }, { "itemdescription", QStringLiteral("Loose") },
            { "mostrecentcost", 2.5 }, { "m1", 4.0 } });
    inventory::GenerateAllBillingCodes(QZDM->KQDATA);
    const BillingItemsResult first = send(BillingUnitPrice::UserField3);
    // The host holds STUD-2X4 under its own code only.
    EXPECT_EQ(first.updated, 1);
    // Every item but the one updated is new to the host.
    EXPECT_EQ(first.added, items() - 1);
    EXPECT_EQ(first.notAdded, 0);
    EXPECT_EQ(standardField(QStringLiteral("NOCLASS-LO"), "ITYPEA"), QStringLiteral("None"));
    EXPECT_EQ(standardField(QStringLiteral("NOCLASS-LO"), "IGLACCT"), QString());
    EXPECT_EQ(standardField(QStringLiteral("NOCLASS-LO"), "IUPRICE").toDouble(), 4.0);
    EXPECT_EQ(standardField(QStringLiteral("NOCLASS-LO"), "IEXSTA"), QStringLiteral("Taxable"));

    // A value only the host side holds; the next send must leave it alone.
    setStandardField(QStringLiteral("NOCLASS-LO"), "IGLACCT", QStringLiteral("4999"));
    const BillingItemsResult second = send();
    EXPECT_EQ(second.updated, items());
    EXPECT_EQ(second.added, 0);
    EXPECT_EQ(standardField(QStringLiteral("NOCLASS-LO"), "IGLACCT"), QStringLiteral("4999"));
    // The price moves from 4.0 to 2.5 in the same record, which proves that the account survived a
    // real update and not a skipped one.
    EXPECT_EQ(standardField(QStringLiteral("NOCLASS-LO"), "IUPRICE").toDouble(), 2.5);
    EXPECT_EQ(BillingItemsMessage(second),
        QStringLiteral("Send Items to Billing Complete. \n%1 items were updated.\n0 items were added.").arg(items()));
}

TEST_F(BillingItemsTest, AFailureGivesTheOwnerNameBackAndARefusedAddIsCounted)
{
    // Read before any send, as the name the table must carry again after a failure.
    const QString plainName = KQBLDM->BILLINGSTANDARDITEMS.TableName();
    send();
    // The host now holds every item: the first write is an update.
    FaultInjection::FailAtWrite(1);
    // A failed update ends the whole send with an exception, unlike the failed add further down,
    // which is only counted.
    EXPECT_THROW(send(), std::exception);
    FaultInjection::Clear();
    EXPECT_EQ(KQBLDM->BILLINGSTANDARDITEMS.TableName(), plainName);
    // The owner name was released: another write can take it.
    EXPECT_NO_THROW(send());

    receipttests::appendRow("itmmastr", { { "itemcode", QStringLiteral("ZZ-NEW") } });
    // The constructor generated codes before ZZ-NEW existed.
    inventory::GenerateAllBillingCodes(QZDM->KQDATA);
    // Every record but ZZ-NEW's exists now; its add is the one write that fails.
    FaultInjection::FailAtWrite(items());
    // With ten items including ZZ-NEW, writes 1 to 9 would be updates and write 10 the add. This
    // relies on ZZ-NEW being sent last and on one write per item.
    const BillingItemsResult result = send();
    FaultInjection::Clear();
    EXPECT_EQ(result.notAdded, 1);
    EXPECT_EQ(result.added, 0);
    EXPECT_TRUE(BillingItemsMessage(result).endsWith(QStringLiteral("\n1 items could not be added.")));
    // The table name has to be restored after a send that finishes with a refused add as well.
    EXPECT_EQ(KQBLDM->BILLINGSTANDARDITEMS.TableName(), plainName);
}

}
