// The price list windows on the sample company, offscreen: what the window
// stores is what the purchase price lookup reads (the break table), the
// refusals of item prices, class discounts and price codes, the price
// breaks dialog's two states, and the exchange dialog's export and import.

#include "inventory/forms/UPriceCodes.h"
#include "inventory/forms/UPriceList.h"
#include "inventory/forms/UPricelistext.h"
#include "inventory/forms/UimportPricelist.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "data/ItemPricing.h"
#include "data/host/HostKeyFormat.h"
#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/forms/ListEditor.h"
#include "platform/core/Errors.h"
#include "platform/db/Table.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ui/Screenshot.h"
#include "shell/UICJobPricelist.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/CaptionFit.h"
#include "tests/support/GridKeys.h"
#include "tests/support/TestSupport.h"

namespace {

// The date handed to the price lookup in boxPrice. The class discounts below are dated around it:
// they start on 1 January 2026 and end either on 1 February, before it, or on 31 December, after
// it.
const QDate purchaseDate(2026, 3, 10);

// The tests act on a window's datasets and controls, then ask the price lookup or the tables what
// was stored. Dialogs are answered by script or by a RunDialog function set on the window. Windows
// are made with new and ended with close(), and no test touches one after closing it.
class PriceListWindowsTest : public ::testing::Test {
protected:
    // Runs after the test body, so dialog trouble noted by the script fails the test even where
    // the body has no check for it.
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }

    // The buy price of a box of ANCHOR-1/2 (10 anchors) on list for quantity anchors.
    static double boxPrice(const QString& list, double quantity)
    {
        // The quantity counts anchors while the result is for a box of 10. A price of 1.80 an
        // anchor therefore comes back as 18.0, and 60 means six boxes.
        return LookupItemPrice(*QZDM, QStringLiteral("ANCHOR-1/2"), QString(), QStringLiteral("MAIN"),
            QStringLiteral("BOX"), QString(), list, purchaseDate, quantity, -1);
    }

    static void setItemField(const char* field, double value)
    {
        TtbTable items(&QZDM->KQDATA);
        items.SetTableName(QStringLiteral("itmmastr"));
        items.Open();
        // A failed ASSERT leaves this helper but not the test that called it, so the item stays
        // unchanged and the test goes on to fail at its prices.
        ASSERT_TRUE(items.Locate(QStringLiteral("itemcode"), QStringLiteral("ANCHOR-1/2")));
        items.Edit();
        items.FieldByName(QLatin1String(field)).SetAsFloat(value);
        items.Post();
    }

    static void set(TDataSet& rows, const QVariantMap& values)
    {
        // A row just appended is already being entered, so the values go into it. Only a row at
        // rest is opened for editing, and then it is the current row that changes.
        if (rows.State() == TDataSetState::dsBrowse)
            rows.Edit();
        // QVariantMap runs in key order, not in the order written at the call: basepricefield
        // comes before break1 and breaktype. Fields that check their value on assignment are met
        // in that order.
        for (auto it = values.begin(); it != values.end(); ++it)
            rows.FieldByName(it.key()).SetValue(it.value());
        rows.Post();
    }

    OrderEntryCompany company;
    ScriptedDialogService script;
};

// On a price list without lines, a click into either grid starts its first
// line, and so does a key typed into it, the key going into the line; Esc
// takes the line back. As in the other entry grids, no + is needed.
TEST_F(PriceListWindowsTest, AClickOrAKeyStartsTheFirstLineOfAnEmptyList)
{
    auto* window = new TPriceList(QZDM->KQDATA);
    window->resize(700, 500);
    window->show();
    // Keys go to the focus widget of the active window, and offscreen no window manager makes this
    // one active.
    QApplication::setActiveWindow(window);
    window->Codes.Append();
    window->Codes.FieldByName(QStringLiteral("pricelistcode")).SetAsString(QStringLiteral("SPOT"));
    window->Codes.FieldByName(QStringLiteral("pricelistdesc")).SetAsString(QStringLiteral("Spot buys"));
    window->Codes.Post();
    // SPOT was stored behind the list box's back, through the table. The box has to be filled
    // again before the list can be shown.
    window->RefreshPriceCodes();
    window->ShowPriceList(QStringLiteral("SPOT"));
    for (TDBGrid* grid : { window->PriceGrid, window->DiscountGrid }) {
        SCOPED_TRACE(grid == window->PriceGrid ? "Item Prices" : "Class Discounts");
        // The click and the keys need a visible grid, and a tab page that is not current is
        // hidden.
        window->Pages->setCurrentWidget(grid);
        TDataSet& rows = *grid->DataSet();
        ASSERT_TRUE(rows.IsEmpty());
        const QString first = grid->Columns().front().fieldName;
        // Row 0 does not exist yet, so the click falls on the empty area where the first line will
        // be.
        gridkeys::Click(*grid, 0, first);
        EXPECT_EQ(rows.State(), TDataSetState::dsInsert);
        // The line appears in the grid while it is still being entered. Nothing has been posted,
        // which is why Esc can take it away again.
        EXPECT_EQ(grid->Model().rowCount(), 1);
        gridkeys::Press(Qt::Key_Escape);
        EXPECT_EQ(rows.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(grid->Model().rowCount(), 0);
        // The click and Esc may have left the focus elsewhere, and the key must reach the grid
        // itself and not an editor.
        grid->View().setFocus();
        gridkeys::Type(QStringLiteral("A"));
        EXPECT_EQ(rows.State(), TDataSetState::dsInsert);
        // The editor the key opened sits in the current cell. Without one there is no text to look
        // at, so the test stops there.
        QWidget* editor = grid->View().indexWidget(grid->View().currentIndex());
        ASSERT_NE(editor, nullptr);
        auto* list = qobject_cast<QComboBox*>(editor);
        // One grid edits its first column with a list and another may use a plain box, so both are
        // tried. If neither fits, the text is empty and the check for a leading A fails.
        auto* box = qobject_cast<QLineEdit*>(editor);
        // The list's first entry beginning with the key is chosen.
        EXPECT_TRUE((list != nullptr ? list->currentText() : box != nullptr ? box->text() : QString())
                        .startsWith(QLatin1Char('A')));
        gridkeys::Press(Qt::Key_Escape);
        // Two presses after a typed key, where one was enough after a click. The state is read
        // after the second.
        gridkeys::Press(Qt::Key_Escape);
        EXPECT_EQ(rows.State(), TDataSetState::dsBrowse);
    }
    EXPECT_TRUE(window->close());
}

TEST_F(PriceListWindowsTest, WhatTheWindowStoresIsWhatThePriceLookupReads)
{
    auto* window = new TPriceList(QZDM->KQDATA);
    window->show();
    // The sample company's lists are CONTR and RETAIL, and the window opens on the first. The rows
    // appended below rely on that.
    EXPECT_EQ(window->PriceListBox->count(), 2);
    EXPECT_EQ(window->CurrentPriceList(), QStringLiteral("CONTR"));
    EXPECT_EQ(window->Pages->tabText(window->Pages->currentIndex()), QStringLiteral("Item Prices"));
    window->Prices.Append();
    window->Prices.FieldByName(QStringLiteral("itemcode")).SetAsString(QStringLiteral("ANCHOR-1/2"));
    window->Prices.FieldByName(QStringLiteral("unitbuyprice")).SetAsFloat(2);
    window->Prices.Post();
    // The test never set the list code. The window fills it in from the list being shown, and
    // without it the price would belong to no list.
    EXPECT_EQ(window->Prices.FieldByName(QStringLiteral("pricelistcode")).AsString(), QStringLiteral("CONTR"));

    // The breaks go in through the dialog, which opens in the discount
    // state on a row whose break type was never set.
    window->RunDialog = [](QDialog& dialog) {
        // A cast to a reference throws if some other dialog was opened, so the wrong one cannot
        // pass quietly.
        auto& breaks = dynamic_cast<TPricelistext&>(dialog);
        EXPECT_FALSE(breaks.InPriceState());
        EXPECT_FALSE(breaks.Prices[0]->isEnabled());
        // The button is found by its id in the group, and id 1 is the price state. It has to be
        // clicked before the prices are typed, as their boxes are disabled until then.
        QTest::mouseClick(breaks.BreakType->button(1), Qt::LeftButton);
        EXPECT_TRUE(breaks.InPriceState());
        EXPECT_TRUE(breaks.Prices[0]->isEnabled());
        EXPECT_FALSE(breaks.BaseField->isEnabled());
        // Out of order on purpose, with 25 after 50. For 60 anchors the price expected is that of
        // level 2, 1.80; a lookup that went on to the last break reached would take 1.70 from
        // level 3.
        const double quantities[] = { 10, 50, 25, 100 };
        const double prices[] = { 1.90, 1.80, 1.70, 1.60 };
        for (int k = 0; k < 4; ++k) {
            // Quantity and price of a level are typed with real keys, so the values pass through
            // the edit boxes as a user's would. Selecting the text first makes the typing replace
            // what is shown.
            for (auto [edit, value] : { std::pair { breaks.Quantities[std::size_t(k)], quantities[k] },
                     std::pair { breaks.Prices[std::size_t(k)], prices[k] } }) {
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, QString::number(value));
                QTest::keyClick(edit, Qt::Key_Return);
            }
        }
        // The dialog is never run in its own loop. This result is what tells the window that the
        // breaks were accepted.
        return int(QDialog::Accepted);
    };
    window->PriceBreaksClick();
    CaptureForReview(*window, QStringLiteral("price-list"));
    EXPECT_TRUE(window->close());

    // Job 24-1002 given CONTR: 6 boxes (60 anchors) for the job at level 2.
    auto* jobLists = new TICJobPricelist(QZDM->KQDATA);
    jobLists->Editor->AddClick();
    // The job picker takes the job typed with the keys as it opens, and Enter.
    jobLists->RunDialog = [](QDialog& dialog) {
        // The picker must be shown and active before there is a focus widget to type into;
        // focusWidget() would otherwise be null or belong to another window.
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("24-1002"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The dialog's own result and not a fixed one, so the pick counts only if Enter really
        // accepted it.
        return dialog.result();
    };
    // The picker works for the column selected in the grid, so job has to be chosen first.
    jobLists->Editor->Grid->SetSelectedField(QStringLiteral("job"));
    jobLists->PickerClick();
    EXPECT_EQ(jobLists->Table.FieldByName(QStringLiteral("job")).AsString().trimmed(),
        FormatJob(QStringLiteral("24-1002")).trimmed());
    jobLists->Table.FieldByName(QStringLiteral("job")).SetAsString(QStringLiteral("24-1002"));
    jobLists->Table.FieldByName(QStringLiteral("pricelist")).SetAsString(QStringLiteral("CONTR"));
    // The row is not posted here, so closing has to store it. FindJobPriceList below would not
    // find CONTR for the job otherwise.
    EXPECT_TRUE(jobLists->close());
    const QString jobList = FindJobPriceList(*QZDM, QString(), FormatJob(QStringLiteral("24-1002")));
    EXPECT_EQ(jobList.trimmed(), QStringLiteral("CONTR"));
    EXPECT_NEAR(boxPrice(jobList, 60), 18.0, 1e-9);

    // The changes add up: a case keeps what those before it set, so moving or leaving out one
    // alters the later results.
    struct Case {
        const char* name;
        QVariantMap row; // changes to CONTR's row, stored as the window stores them
        double anchors;
        double box;
    };
    // The buy price is 2. Five anchors are below break 1, so a box is 20.0 and the 10 percent is
    // not used; with break 1 at 0 it is, giving 18.0. Type 2 takes 20 percent at level 2: from the
    // 3 in m1 that is 2.40 and 24.0, from the buy price 1.60 and 16.0.
    const std::vector<Case> cases {
        { "breaks 10, 50, 25, 100 at 60 stop at level 2", {}, 60, 18.0 },
        { "below break 1 the plain buy price", { { "baseratedisc", 10 } }, 5, 20.0 },
        { "level 1", {}, 10, 19.0 },
        { "break 1 of 0 takes the base rate discount", { { "break1", 0 } }, 60, 18.0 },
        { "discount breaks on user field 3", { { "break1", 10 }, { "breaktype", 2 }, { "basepricefield", 2 },
            { "break2disc", 20 } }, 60, 24.0 },
        { "discount breaks on the buy price", { { "basepricefield", 1 } }, 60, 16.0 },
    };
    // Gives the item the base price that the discount breaks on a user field start from. It stays
    // set for the class discounts further down.
    setItemField("m1", 3);
    window = new TPriceList(QZDM->KQDATA);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty row means the lookup is tried on the data as it stands, without an edit and a
        // post that change nothing.
        if (!c.row.isEmpty())
            set(window->Prices, c.row);
        EXPECT_NEAR(boxPrice(QStringLiteral("CONTR"), c.anchors), c.box, 1e-9);
    }

    // Class discounts of RETAIL, where the item has no price.
    window->ShowPriceList(QStringLiteral("RETAIL"));
    EXPECT_EQ(window->CurrentPriceList(), QStringLiteral("RETAIL"));
    EXPECT_EQ(window->Prices.RecordCount(), 0);
    window->Pages->setCurrentIndex(1);
    // The buttons for adding and deleting must follow the tab, or they would act on the prices
    // hidden behind it.
    EXPECT_EQ(window->Navigator->DataSource(), &window->DSDiscounts);
    window->Discounts.Append();
    // The class is checked when it is assigned, before any post. The row stays in entry, so the
    // set call below fills in this same row and posts it.
    EXPECT_THROW(window->Discounts.FieldByName(QStringLiteral("class")).SetAsString(QStringLiteral("NOCLASS")),
        Exception);
    set(window->Discounts, { { "class", "FASTEN" }, { "discbase", 1 }, { "disc0", 10 }, { "breakqty1", 50 },
        { "disc1", 20 }, { "startdate", QDate(2026, 1, 1) } });
    EXPECT_EQ(window->Discounts.FieldByName(QStringLiteral("pricelist")).AsString(), QStringLiteral("RETAIL"));
    struct Discount {
        const char* name;
        QVariantMap row;
        double anchors;
        double box; // -1: no price from the list, the vendor's and last costs aside
    };
    // These changes add up too. Both open-ended results fit a base of 3 an anchor: 10 percent off
    // gives 27.0 a box at level 0, and 20 percent off from 50 anchors gives 24.0. A box of -2
    // stands for the fallback price worked out below.
    const std::vector<Discount> discounts {
        { "open-ended, level 0", {}, 10, 27.0 },
        { "open-ended, level 1", {}, 60, 24.0 },
        { "ended before the purchase", { { "enddate", QDate(2026, 2, 1) } }, 60, -2 },
        { "ending after it", { { "enddate", QDate(2026, 12, 31) } }, 60, 24.0 },
        { "base 5 gives nothing", { { "discbase", 5 } }, 60, -2 },
    };
    // Asked for a list that does not exist, so it is the price when no list has a say. It is taken
    // after m1 was changed, on the same item data as the cases.
    const double fallback = boxPrice(QStringLiteral("NONE"), 60);
    for (const Discount& d : discounts) {
        SCOPED_TRACE(d.name);
        if (!d.row.isEmpty())
            set(window->Discounts, d.row);
        EXPECT_NEAR(boxPrice(QStringLiteral("RETAIL"), d.anchors), d.box == -2 ? fallback : d.box, 1e-9);
    }
    EXPECT_TRUE(window->close());
}

TEST_F(PriceListWindowsTest, ItemPricesAndClassDiscountsRefuseWhatTheListCannotHold)
{
    auto* window = new TPriceList(QZDM->KQDATA);
    window->Prices.Append();
    window->Prices.FieldByName(QStringLiteral("itemcode")).SetAsString(QStringLiteral("ANCHOR-1/2"));
    window->Prices.Post();
    struct Case {
        const char* name;
        const char* item;
        QString message;
    };
    // The second code differs from the stored one in case alone and must still count as a
    // duplicate. The message repeats it as typed.
    const std::vector<Case> cases {
        { "not an item", "NO-SUCH", QStringLiteral("Item NO-SUCH does not exist !") },
        { "already on the list", "anchor-1/2", QStringLiteral("You already have item anchor-1/2 in the list.") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->Prices.Append();
        try {
            window->Prices.FieldByName(QStringLiteral("itemcode")).SetAsString(QLatin1String(c.item));
            ADD_FAILURE() << "accepted";
        } catch (const Exception& error) {
            // A refusal may come in two forms: an exception that carries the message, or a message
            // shown first and then a silent abort. In the second form the text is looked for among
            // those the script collected.
            EXPECT_EQ(error.message(), c.message);
        } catch (const EAbort&) {
            EXPECT_TRUE(script.messages().contains(c.message));
        }
        // Drops the half-entered row whichever way it was refused, so the next case can append
        // from a row at rest.
        window->Prices.Cancel();
    }
    EXPECT_EQ(window->Prices.RecordCount(), 1);
    // A price typed without an item is refused as any key left blank.
    window->Prices.Append();
    window->Prices.FieldByName(QStringLiteral("price")).SetAsFloat(2);
    // Here the refusal comes at the post, since no item was ever assigned and the check on
    // assignment had nothing to look at.
    EXPECT_EQ(testsupport::refusalOf([window] { window->Prices.Post(); }), "Item code cannot be blank");
    window->Prices.Cancel();
    EXPECT_EQ(window->Prices.RecordCount(), 1);
    // A class discount row without a class is not stored.
    window->Discounts.Append();
    window->Discounts.FieldByName(QStringLiteral("disc0")).SetAsFloat(5);
    // The refused row is not cancelled by the test. The count must be 0 all the same, and the
    // window must still close.
    EXPECT_THROW(window->Discounts.Post(), EAbort);
    EXPECT_EQ(window->Discounts.RecordCount(), 0);
    EXPECT_TRUE(window->close());
}

TEST_F(PriceListWindowsTest, PriceCodesOpenOnANewCodeAndRefreshTheListWindow)
{
    // Opened first, so that there is a list window for the codes window to bring up to date when
    // it closes.
    auto* list = new TPriceList(QZDM->KQDATA);
    list->show();
    auto* codes = new TPriceCodes(QZDM->KQDATA);
    codes->show();
    // The window starts in a new code without a click on add, so the fields can be filled at once.
    EXPECT_EQ(codes->Table.State(), TDataSetState::dsInsert);
    EXPECT_EQ(codes->Table.FieldByName(QStringLiteral("pricelistcode")).Size(), 6);
    EXPECT_THROW(codes->Table.FieldByName(QStringLiteral("pricelistcode")).SetAsString(QStringLiteral("contr")),
        Exception);
    codes->Table.FieldByName(QStringLiteral("pricelistcode")).SetAsString(QStringLiteral("whsl"));
    // A code without a description is refused, but the row stays in entry: adding the description
    // and posting again stores it.
    EXPECT_THROW(codes->Table.Post(), Exception);
    codes->Table.FieldByName(QStringLiteral("pricelistdesc")).SetAsString(QStringLiteral("Wholesale"));
    codes->Table.Post();
    // Starts another code and leaves it blank. Closing must drop it without complaint and not try
    // to store it.
    codes->Editor->AddClick();
    EXPECT_TRUE(codes->close());
    // The box counts from 0, after CONTR and RETAIL. The test did not refresh the list window, so
    // closing the codes did, and whsl was stored in capitals.
    EXPECT_EQ(list->PriceListBox->findText(QStringLiteral("WHSL")), 2);
    EXPECT_TRUE(list->close());

    // Closing the codes after the list window closed does not fail.
    codes = new TPriceCodes(QZDM->KQDATA);
    EXPECT_TRUE(codes->close());
}

TEST_F(PriceListWindowsTest, TheExchangeDialogExportsTheCurrentListAndImportsChangedPrices)
{
    auto* window = new TPriceList(QZDM->KQDATA);
    window->Prices.Append();
    set(window->Prices, { { "itemcode", "ANCHOR-1/2" }, { "unitbuyprice", 2 } });
    const QString file = testsupport::freshDir(QStringLiteral("pricexchange")) + QStringLiteral("/contr.xls");
    window->RunDialog = [&](QDialog& dialog) {
        auto& exchange = dynamic_cast<TImportPriceList&>(dialog);
        EXPECT_EQ(ShownAmpersands(exchange), QStringList());
        // The answer is laid ready before the click, because the click asks for the file name at
        // once.
        script.saveFile(file);
        exchange.Button1Click();
        sheet::Workbook book = sheet::Workbook::open(file);
        // Row 2 is the one exported price and column 4 its unitbuyprice, so 2 becomes 2.25. The
        // cell stays text, as the export wrote it.
        book.sheet(0).setText(2, 4, QStringLiteral("2.25"));
        book.save();
        // The row is already on the list, so the mode that updates existing rows is needed for the
        // new price to be stored.
        exchange.ImportMode->setCurrentIndex(1);
        // While another workstation imports into the inventory the import is refused.
        EXPECT_TRUE(ClaimPostingFlag(*GFDM, PostingFlag::ImportInventory));
        script.openFile(file);
        QTest::mouseClick(exchange.ImportButton, Qt::LeftButton);
        // Must come before the second try, which would otherwise be refused like the first.
        ReleasePostingFlag(*GFDM, PostingFlag::ImportInventory);
        script.openFile(file);
        QTest::mouseClick(exchange.ImportButton, Qt::LeftButton);
        return int(QDialog::Accepted);
    };
    // Set before the dialog is opened, since the refusal comes up while ExportImportClick is still
    // running.
    script.answerEvery(PostingFlagRefusal(PostingFlag::ImportInventory), DialogButton::Ok);
    window->ExportImportClick();
    // Compared whole and in order: the export, the refused import, then the one that went through.
    // A message too many fails as well.
    EXPECT_EQ(script.messages(),
        (QStringList { QStringLiteral("1 items have been exported to file"),
            PostingFlagRefusal(PostingFlag::ImportInventory), QStringLiteral("1 items have been imported from file") }));
    // The import claims the flag for itself and has to give it back, or later imports would be
    // refused.
    EXPECT_FALSE(PostingFlagSet(*GFDM, PostingFlag::ImportInventory));
    // Read from the window that was open all along, so it must have reloaded its prices after the
    // import.
    EXPECT_DOUBLE_EQ(window->Prices.FieldByName(QStringLiteral("unitbuyprice")).AsFloat(), 2.25);
    EXPECT_TRUE(window->close());
}

}
