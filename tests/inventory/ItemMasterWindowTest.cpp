// The item master window on the sample company, offscreen: the shownAnchor's
// pages, the refused costing change, billing codes with Prefill, deletion,
// a save refused for a taken code, the dialogs its buttons open, and order
// entry's "Edit Items" on a line's item.

#include "inventory/forms/UItemMaster.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QProgressBar>
#include <QTableView>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "inventory/forms/UImportItemList.h"
#include "inventory/forms/UItemMasterDialogs.h"
#include "inventory/StockReceiptLines.h"
#include "orders/forms/UPOEntry.h"
#include "orders/POEntryData.h"
#include "platform/core/Errors.h"
#include "platform/db/Table.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Help.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/ScriptedDialogService.h"
#include "shell/TaskWindows.h"
#include "shell/UserRights.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

const QString shownAnchor = QStringLiteral("ANCHOR-1/2");
// Shares its first ten characters with the shown anchor, so its billing code can't be the plain
// cut one and must come out as ANCHOR-1/1.
const QString galvanisedAnchor = QStringLiteral("ANCHOR-1/2-GALV");

// Joins two fields of each row as "BOX 10", in the order the dataset gives them. It leaves the
// dataset at its end, so a caller that needs a certain row has to locate it again.
QStringList CompanionRows(TDataSet& rows, const char* first, const char* second)
{
    QStringList found;
    for (rows.First(); !rows.Eof(); rows.Next())
        found << rows.FieldByName(QLatin1String(first)).AsString().trimmed() + QLatin1Char(' ')
                + rows.FieldByName(QLatin1String(second)).AsString().trimmed();
    return found;
}

class ItemMasterWindowTest : public ::testing::Test {
protected:
    // Runs while the fixture's members still exist. It makes any failure recorded by the dialog
    // script fail the test, even when the other checks passed.
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }

    // A window of its own, shown, on the shownAnchor.
    TItemMaster& open()
    {
        auto* window = new TItemMaster(QZDM->KQDATA);
        // The window is owned by the unique_ptr in the list below. If closing it deleted it too,
        // it would be freed twice, and the tests that call close() would go on with a dangling
        // reference.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        windows.emplace_back(window);
        window->show();
        // An EXPECT is used because an ASSERT returns without a value, which a method returning a
        // reference can't do.
        EXPECT_TRUE(window->ShowItem(shownAnchor));
        return *window;
    }

    OrderEntryCompany company;
    ScriptedDialogService script;
    // Declared last and therefore destroyed first: the windows go while the company and the dialog
    // script they use are still there.
    std::vector<std::unique_ptr<TItemMaster>> windows;
};

// One long session in which later steps build on earlier ones: the anchor's billing code makes the
// galvanised item's differ, its prefill supplies the new item's fields, and the new item is the
// one finally deleted.
TEST_F(ItemMasterWindowTest, TheAnchorWalkThrough)
{
    TItemMaster& window = open();
    window.resize(760, 460);
    CaptureForReview(window, QStringLiteral("item-master"));
    EXPECT_EQ(window.CodeList->currentText(), shownAnchor);
    EXPECT_EQ(CompanionRows(window.UnitsofMeasure, "alternativeuom", "conversionfactor"),
        (QStringList { QStringLiteral("BOX 10"), QStringLiteral("EA 1") }));
    EXPECT_EQ(CompanionRows(window.SupplierItems, "supplier", "VNAME").size(), 1);
    EXPECT_TRUE(CompanionRows(window.SupplierItems, "supplier", "VNAME").first().startsWith(QStringLiteral("ACME")));

    // FIFO with stock on hand does not become average cost.
    window.ICMaster.Edit();
    // The rule shows its message in a dialog and then raises EAbort, so the text is looked for in
    // the script's messages and not in the exception.
    EXPECT_THROW(window.ICMaster.FieldByName(QStringLiteral("costingmethod")).SetAsInteger(1), EAbort);
    // The refused value must not stay in the field; it still reads 4, the method it had.
    EXPECT_EQ(window.ICMaster.FieldByName(QStringLiteral("costingmethod")).AsInteger(), 4);
    EXPECT_TRUE(script.messages().last().startsWith(QStringLiteral("You cannot change the costing method from lifo or fifo")));
    window.ICMaster.Cancel();

    // The answer has to be queued before the click, because the question is asked and answered
    // within that call.
    script.answer(DialogButton::Ok, QStringLiteral("This procedure will generate a billing interface code"));
    window.SpeedButton28Click();
    // At ten characters the item's code can serve whole as its billing code.
    EXPECT_EQ(window.ICMaster.FieldByName(QStringLiteral("reference")).AsString().trimmed(), shownAnchor);
    EXPECT_FALSE(window.CodesProgress->isVisible());

    // A new item from the code list, filled from the shownAnchor's prefill.
    window.PrefillClick();
    window.AddNewItemClick();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Item Master - Add New Record"));
    // The code isn't on file yet, so choosing it asks whether to add it, and Yes starts the new
    // record under that code.
    script.answer(DialogButton::Yes, QStringLiteral("Item ") + galvanisedAnchor + QStringLiteral(" does not exist. Do you wish to add it?"));
    window.CodeChosen(galvanisedAnchor);
    // The prefill comes after the code is chosen. It fills in the other fields and leaves the new
    // code alone.
    window.UsePrefillClick();
    EXPECT_TRUE(window.AcceptClick());
    ASSERT_TRUE(window.ShowItem(galvanisedAnchor));
    // Nobody typed this code. The first ten characters are ANCHOR-1/2, which the anchor holds
    // since the button above was clicked, so the first try replaces the last character with 1.
    EXPECT_EQ(window.ICMaster.FieldByName(QStringLiteral("reference")).AsString().trimmed(), QStringLiteral("ANCHOR-1/1"));
    EXPECT_EQ(window.ICMaster.FieldByName(QStringLiteral("class")).AsString().trimmed(), QStringLiteral("FASTEN"));
    // The units come with the prefill, their rows with them: a stock
    // receipt of the new item takes its stocking unit.
    EXPECT_EQ(window.ICMaster.FieldByName(QStringLiteral("stockinguom")).AsString().trimmed(), QStringLiteral("EA"));
    EXPECT_EQ(window.ICMaster.FieldByName(QStringLiteral("defaultpouom")).AsString().trimmed(), QStringLiteral("BOX"));
    // BOX at the standard list's factor, as choosing it in its box gives.
    EXPECT_EQ(CompanionRows(window.UnitsofMeasure, "alternativeuom", "conversionfactor"),
        (QStringList { QStringLiteral("BOX 1"), QStringLiteral("EA 1") }));
    {
        // The block limits how long the receipt table and its rules live. The rules object is
        // declared after the table it refers to, so it is destroyed before it.
        inventory::ReceiptCarryDown carry;
        TtbTable receipts(&QZDM->KQDATA);
        receipts.SetTableName(QStringLiteral("icrecpt"));
        const inventory::ReceiptLineRules rules(*QZDM, receipts, QDate(2026, 11, 3), carry);
        receipts.Open();
        receipts.Append();
        receipts.FieldByName(QStringLiteral("itemcode")).SetAsString(galvanisedAnchor);
        // The receipt accepts EA because the new item has a unit row for it, and the conversion
        // factor of 1 comes from that row.
        EXPECT_NO_THROW(receipts.FieldByName(QStringLiteral("receivingunit")).SetAsString(QStringLiteral("EA")));
        EXPECT_EQ(receipts.FieldByName(QStringLiteral("convfact")).AsFloat(), 1.0);
        // The receipt line served for the check alone and is dropped without being stored.
        receipts.Cancel();
    }

    // The MAIN row of the shownAnchor takes bin B-05.
    ASSERT_TRUE(window.ShowItem(shownAnchor));
    ASSERT_TRUE(window.ICItmLocs.Locate(QStringLiteral("location"), QStringLiteral("MAIN")));
    window.ICItmLocs.Edit();
    window.ICItmLocs.FieldByName(QStringLiteral("binlocation")).SetAsString(QStringLiteral("B-05"));
    window.ICItmLocs.Post();

    // Confirming the question doesn't get past the deletion rules: the anchor still has stock, so
    // the refusal reaches the caller as an exception even after Yes.
    script.answer(DialogButton::Yes, QStringLiteral("Are you sure that you want to delete item ANCHOR-1/2"));
    try {
        window.DelBtnClick();
        ADD_FAILURE() << "deleted";
    } catch (const Exception& refusal) {
        EXPECT_EQ(refusal.message(), QStringLiteral("Item still has quantity on hand"));
    }
    // This item was just created and has no stock, so the same button goes through with it.
    ASSERT_TRUE(window.ShowItem(galvanisedAnchor));
    script.answer(DialogButton::Yes, QStringLiteral("Are you sure that you want to delete item ") + galvanisedAnchor);
    window.DelBtnClick();
    EXPECT_FALSE(window.ShowItem(galvanisedAnchor));
    // A separate table, not tied to the window's current item, shows that the unit rows were
    // removed along with the item.
    TtbTable units(&QZDM->KQDATA);
    units.SetTableName(QStringLiteral("unitsofm"));
    units.Open();
    EXPECT_FALSE(units.Locate(QStringLiteral("itemcode"), galvanisedAnchor));

    // Use Prefill waits for this window's own Prefill.
    TItemMaster& second = open();
    // The first window has a prefill by now. The second one must not offer it, so the prefill is
    // kept for each window and not shared.
    EXPECT_FALSE(second.UsePrefillAction->isEnabled());
}

// Without Prefill, or with one kept from an item without units, Accept
// refuses the item until it has its stocking unit, naming the item.
TEST_F(ItemMasterWindowTest, AcceptRefusesAnItemWithoutItsStockingUnit)
{
    TItemMaster& window = open();
    window.ICMaster.Edit();
    // The unit is cleared in the edit buffer, and Prefill copies the record as it stands there.
    // The cancel that follows leaves the stored anchor with its unit but keeps the prefill without
    // one.
    window.ICMaster.FieldByName(QStringLiteral("stockinguom")).Clear();
    window.PrefillClick();
    window.CancelClick();
    // The first round goes without the prefill, the second uses the one that lacks a stocking
    // unit. Both must end in the same refusal.
    for (const bool prefilled : { false, true }) {
        window.AddNewItemClick();
        script.answer(DialogButton::Yes, QStringLiteral("Item ") + galvanisedAnchor + QStringLiteral(" does not exist. Do you wish to add it?"));
        window.CodeChosen(galvanisedAnchor);
        // Description, class and costing method are filled in so that the missing stocking unit is
        // what Accept refuses.
        window.ICMaster.FieldByName(QStringLiteral("itemdescription")).SetAsString(QStringLiteral("Galvanised anchor"));
        window.ICMaster.FieldByName(QStringLiteral("class")).SetAsString(QStringLiteral("FASTEN"));
        window.ICMaster.FieldByName(QStringLiteral("costingmethod")).SetAsInteger(1);
        // The prefill is used inside the guarded call, so a refusal coming from it would be caught
        // and compared as well.
        const std::string refusal = testsupport::refusalOf([&] {
            if (prefilled)
                window.UsePrefillClick();
            window.AcceptClick();
        });
        EXPECT_EQ(refusal, "You must select a stocking unit of measure for item ANCHOR-1/2-GALV.") << prefilled;
        // Drops the unsaved item. The check that it can't be shown proves that the refused Accept
        // stored nothing, and the anchor is shown again to start the next round alike.
        window.CancelClick();
        EXPECT_FALSE(window.ShowItem(galvanisedAnchor)) << prefilled;
        ASSERT_TRUE(window.ShowItem(shownAnchor));
    }
}

// A refused save must not lose what was typed: the record stays in insert mode through the failed
// Accept and through a failed attempt to close.
TEST_F(ItemMasterWindowTest, ASaveRefusedForATakenCodeKeepsTheWindow)
{
    TItemMaster& window = open();
    window.AddNewItemClick();
    // This code belongs to an item of the sample company, so the save must be refused.
    window.ICMaster.FieldByName(QStringLiteral("itemcode")).SetAsString(QStringLiteral("STUD-2X4"));
    window.ICMaster.FieldByName(QStringLiteral("itemdescription")).SetAsString(QStringLiteral("Second stud"));
    EXPECT_THROW(window.AcceptClick(), Exception);
    EXPECT_EQ(window.ICMaster.State(), TDataSetState::dsInsert);

    // Answering Yes saves again, which fails for the same taken code. The close is then given up,
    // and close() returns false.
    script.answer(DialogButton::Yes, QStringLiteral("Do you want to save the current item before closing ?"));
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.ICMaster.State(), TDataSetState::dsInsert);
    EXPECT_FALSE(script.messages().isEmpty());

    // An empty description is named before the save.
    window.ICMaster.FieldByName(QStringLiteral("itemcode")).SetAsString(QStringLiteral("STUD-NEW"));
    // The code is now a free one, which leaves the empty description as the reason for refusal.
    window.ICMaster.FieldByName(QStringLiteral("itemdescription")).SetAsString(QString());
    try {
        window.AcceptClick();
        ADD_FAILURE() << "saved";
    } catch (const Exception& refusal) {
        EXPECT_EQ(refusal.message(), QStringLiteral("You must enter an item description for this item."));
    }
    // Answering No discards the record, so even an item that can't be saved doesn't hold the
    // window open.
    script.answer(DialogButton::No, QStringLiteral("Do you want to save the current item before closing ?"));
    EXPECT_TRUE(window.close());
}

// "Cancel" ("Cancel Changes") drops the typed changes and keeps the window.
TEST_F(ItemMasterWindowTest, CancelDropsTheChangesAndKeepsTheWindow)
{
    TItemMaster& window = open();
    const QString stored = window.ICMaster.FieldByName(QStringLiteral("itemdescription")).AsString();
    // Focus and selection come first so that the typed text replaces the old one. The typing
    // itself has to put the record into edit mode, as for a user; the test doesn't call Edit.
    window.Description->setFocus();
    window.Description->selectAll();
    QTest::keyClicks(window.Description, QStringLiteral("Typed over"));
    ASSERT_EQ(window.ICMaster.State(), TDataSetState::dsEdit);
    ASSERT_TRUE(window.CancelAction->isEnabled());
    // Triggered through the action, so the test covers its connection to the window as well as the
    // cancelling.
    window.CancelAction->trigger();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.ICMaster.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(window.ICMaster.FieldByName(QStringLiteral("itemdescription")).AsString(), stored);
    EXPECT_EQ(window.CurrentCode(), shownAnchor);
    // No answer is scripted for this close, because after the cancel there is no change left that
    // would need a question.
    EXPECT_TRUE(window.close()) << "nothing left to ask about";
}

// The average cost to four decimals, on the General page and by location.
TEST_F(ItemMasterWindowTest, AverageCostsShowToFourDecimals)
{
    // The same figures go into the item and into its MAIN location: a value of 224.80 for 120
    // units, which is 1.87333 each and shows as 1.8733.
    for (const char* file : { "itmmastr", "itemlocs" }) {
        TtbTable rows(&QZDM->KQDATA);
        rows.SetTableName(QLatin1String(file));
        rows.Open();
        for (rows.First(); !rows.Eof(); rows.Next())
            if (rows.FieldByName(QStringLiteral("itemcode")).AsString().trimmed() == shownAnchor
                && (QLatin1String(file) == QLatin1String("itmmastr")
                    || rows.FieldByName(QStringLiteral("location")).AsString().trimmed() == QLatin1String("MAIN"))) {
                rows.Edit();
                // The two files name their quantity on hand differently, while the value has the
                // same name in both.
                rows.FieldByName(QLatin1String(file) == QLatin1String("itmmastr") ? QStringLiteral("quantityonhand")
                                                                                  : QStringLiteral("qtyonhand"))
                    .SetAsFloat(120);
                rows.FieldByName(QStringLiteral("valueonhand")).SetAsFloat(224.80);
                rows.Post();
            }
    }
    // Opened after the rows are changed, so that it loads the new figures.
    TItemMaster& window = open();
    auto* average = window.findChild<QLineEdit*>(QStringLiteral("AvgCost"));
    ASSERT_NE(average, nullptr);
    EXPECT_EQ(average->text(), QStringLiteral("1.8733"));
    ASSERT_TRUE(window.ICItmLocs.Locate(QStringLiteral("location"), QStringLiteral("MAIN")));
    EXPECT_EQ(window.ICItmLocs.FieldByName(QStringLiteral("AvgCost")).DisplayText(), QStringLiteral("1.8733"));
}

// Each button is clicked once with a recorder in place of the real dialog loop, and the titles are
// compared in the order of the clicks.
TEST_F(ItemMasterWindowTest, ButtonsOpenTheirDialogs)
{
    TItemMaster& window = open();
    QStringList opened;
    // Replaces the running of the dialogs, so that none waits for a user. Each dialog is built
    // with its title before it arrives here.
    window.RunDialog = [&opened](QDialog& dialog) {
        opened << dialog.windowTitle();
        if (auto* purge = qobject_cast<TPurgeContracts*>(&dialog))
            purge->PurgeDate->setDate(QDate(2040, 1, 1));
        return int(QDialog::Rejected);
    };
    // The purge belongs to the contracts page, so that page is brought up before its action is
    // checked.
    window.Pages->setCurrentIndex(TItemMaster::Contracts);
    EXPECT_TRUE(window.PurgeAction->isEnabled());
    window.PurgeContractsClick();
    window.ImportExportClick();
    window.UnitsMaintenanceClick();
    window.EqCostCodeLookupClick();
    window.CostCodeLookupClick();
    EXPECT_EQ(opened,
        (QStringList { QStringLiteral("Purge Expired Contracts"), QStringLiteral("Import/Export Item List"),
            QStringLiteral("Units of Measure Maintenance"), QStringLiteral("Equipment Cost Code Lookup"),
            QStringLiteral("Cost Code Lookup") }));
    // The units maintenance filled the empty standard list from the items.
    TtbTable standard(&QZDM->KQDATA);
    standard.SetTableName(QStringLiteral("uom"));
    standard.Open();
    EXPECT_TRUE(standard.Locate(QStringLiteral("unit"), QStringLiteral("BOX")));
    // Ten is the factor on the anchor's BOX row.
    EXPECT_EQ(standard.FieldByName(QStringLiteral("defconversion")).AsFloat(), 10.0);
}

// Space in the "preferred" column makes the row the only preferred vendor;
// F1 there shows the column's topic.
TEST_F(ItemMasterWindowTest, ThePreferredColumnKeepsOnePreferredVendor)
{
    TtbTable vendors(&QZDM->KQDATA);
    vendors.SetTableName(QStringLiteral("icsuppitms"));
    vendors.Open();
    // Borrows the vendor of another item, so the second vendor of the anchor is one that the
    // sample company knows.
    ASSERT_TRUE(vendors.Locate(QStringLiteral("itemcode"), QStringLiteral("CEMENT-94")));
    const QString otherVendor = vendors.FieldByName(QStringLiteral("supplier")).AsString();
    vendors.Append();
    vendors.FieldByName(QStringLiteral("itemcode")).SetAsString(shownAnchor);
    vendors.FieldByName(QStringLiteral("supplier")).SetAsString(otherVendor);
    vendors.Post();

    TItemMaster& window = open();
    window.Pages->setCurrentIndex(TItemMaster::Vendors);
    window.SupplierItems.Refresh();
    // Space is pressed on both vendors in turn. The second press must take the mark away from
    // ACME, which leaves the other vendor as the single preferred one.
    for (const QString& vendor : { QStringLiteral("ACME"), otherVendor }) {
        ASSERT_TRUE(window.SupplierItems.Locate(QStringLiteral("supplier"), vendor));
        // The keys act on the selected column, so it has to be chosen before Space is sent. The F1
        // check below relies on the same selection.
        window.VendorGrid->SetSelectedField(QStringLiteral("preferred"));
        QTest::keyClick(&window.VendorGrid->View(), Qt::Key_Space);
    }
    QStringList preferred;
    for (window.SupplierItems.First(); !window.SupplierItems.Eof(); window.SupplierItems.Next())
        if (window.SupplierItems.FieldByName(QStringLiteral("preferred")).AsBoolean())
            preferred << window.SupplierItems.FieldByName(QStringLiteral("supplier")).AsString();
    EXPECT_EQ(preferred, QStringList { otherVendor });

    int topic = 0;
    // While this object exists, help requests go to the lambda, which notes the topic number
    // instead of opening a viewer.
    const HelpViewerInstallation viewer([&topic](int context) { topic = context; });
    QTest::keyClick(&window.VendorGrid->View(), Qt::Key_F1);
    EXPECT_EQ(topic, 685);
}

// The code is searched for without its leading blanks, yet the picker must return it as stored:
// eight blanks and then 0220, twelve characters in all. The padding has to survive for the code to
// match later.
TEST_F(ItemMasterWindowTest, EqCostCodeSearchFindsRightJustifiedCodes)
{
    TeqCostCodeLookup picker;
    picker.FixOnStandardCodes();
    // The host keeps "02-20" as "0220" right-justified in 12 characters.
    picker.SetSearchText(QStringLiteral("0220"));
    picker.accept();
    EXPECT_EQ(picker.ChosenCode, QStringLiteral("0220").rightJustified(12));
    EXPECT_EQ(picker.ChosenDescription.trimmed(), QStringLiteral("Tires"));
}

// "Edit Items" of order entry opens the item master on the line's item;
// the line then reads the item's changed cost.
TEST_F(ItemMasterWindowTest, OrderEntryEditsTheLineItem)
{
    // Order entry reaches the item master through this registration, so it has to be in place
    // before the click on "Edit Items".
    RegisterItemMaster();
    QMdiArea area;
    area.resize(1100, 700);
    area.show();
    auto* entry = qobject_cast<TPOEntry*>(OpenPOEntry(area));
    ASSERT_NE(entry, nullptr);
    entry->NewClick();
    TDataSet& header = entry->Data().POHeader;
    // Vendor 200 has no price of its own for the anchor: the line takes the
    // item's most recent cost.
    header.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("200"));
    // The header is stored before the first line is added, with the supplier that decides where
    // the line's price comes from.
    header.Post();
    TDataSet& lines = entry->Data().PODetail;
    lines.Append();
    lines.FieldByName(QStringLiteral("itemcode")).SetAsString(shownAnchor);
    lines.FieldByName(QStringLiteral("unitofmeasure")).SetAsString(QStringLiteral("EA"));
    const double before = lines.FieldByName(QStringLiteral("unitrate")).AsFloat();
    QString shown;
    // Plays the user's part in the dialog: finds the item master inside it, notes the item shown,
    // changes the cost and accepts. Without an item master inside, the noted code stays empty and
    // the check after the click fails.
    entry->RunDialog = [&shown](QDialog& holder) {
        auto* master = holder.findChild<TItemMaster*>();
        if (master == nullptr)
            return int(QDialog::Rejected);
        shown = master->CurrentCode();
        master->ICMaster.Edit();
        master->ICMaster.FieldByName(QStringLiteral("mostrecentcost")).SetAsFloat(3.70);
        master->AcceptClick();
        return int(QDialog::Accepted);
    };
    entry->EditItemsClick();
    EXPECT_EQ(shown, shownAnchor);
    // Rules out that the line had the rate 3.70 from the start, in which case the next check would
    // pass without the item being read again.
    EXPECT_NE(lines.FieldByName(QStringLiteral("unitrate")).AsFloat(), before);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("unitrate")).AsFloat(), 3.70);
    lines.Cancel();
    entry->close();
    // The registrations outlast this test, so both are replaced with empty ones to keep them from
    // affecting tests that run later in the same process.
    RegisterTaskWindow(QStringLiteral("TItemMaster"), {});
    RegisterRecordWindow(QStringLiteral("TItemMaster"), {});
}

}
