// The stock transfer and stock receipt windows on the sample company,
// offscreen: the guide's walk-through from a new batch to its posting.

#include "inventory/forms/UICReceipts.h"
#include "inventory/forms/UICReceiptsPJL.h"
#include "inventory/forms/UIcReceiptsBtch.h"
#include "inventory/forms/UTfrsBtch.h"
#include "inventory/forms/UTransfers.h"
#include "inventory/forms/UTransfersPJL.h"

#include <initializer_list>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "inventory/StockBatches.h"
#include "designs/Designs.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "platform/report/PrinterService.h"
#include "platform/report/window/ReportPreviewWindow.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Help.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ui/Screenshot.h"
#include "reports/UCRPEDM.h"
#include "shell/ReportModuleSetup.h"
#include "tests/inventory/StockWalkThroughs.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"
#include "tests/support/TestSupport.h"

using receipttests::appendRow;
using receipttests::rowsWhere;

namespace stockbatchwindowtests {

using stockwalks::OpenedWindow;

// Adds to the shared stock fixture what these walk-throughs have in common: setting a line's
// fields by name, reading an item's stored stock at a location, and collecting the help topics of
// grid columns.
class StockBatchWindowsTest : public stockwalks::StockWindowsFixture {
protected:
    // The carry-down object belongs to the program run, not to a window, so it is emptied before
    // each test. Otherwise a receipt line could start with values left by an earlier test.
    void SetUp() override { inventory::ReceiptCarryDown::ForProgramRun() = {}; }

    // Goes through SetValue on the open data set, so that the amounts worked out from a field
    // follow at once, as the receipt test expects.
    static void set(TDataSet& lines, const char* field, const QVariant& value)
    {
        lines.FieldByName(QLatin1String(field)).SetValue(value);
    }
    // The item location's row of the item at location.
    static QVariantMap stockAt(const QString& item, const QString& location)
    {
        // The stored location is trimmed before the comparison, so padding does not hide a match.
        // Without a match the map is empty, and a quantity read from it comes out as 0.
        for (const QVariantMap& row : rowsWhere("itemlocs", "itemcode", item))
            if (row.value("location").toString().trimmed() == location)
                return row;
        return {};
    }

    // The topics F1 shows in grid on each of fields, in turn.
    static QList<int> helpTopics(TDBGrid& grid, std::initializer_list<const char*> fields)
    {
        QList<int> topics;
        // The viewer is installed for the length of this call and writes into topics, which is
        // declared first and so outlives it. A key press that shows no help adds nothing, which
        // makes the list shorter than the expected one.
        const HelpViewerInstallation viewer([&topics](int topic) { topics << topic; });
        for (const char* field : fields) {
            // The column is selected before the key is sent, because the topic depends on the
            // selected field. The key goes to the grid's inner view, which therefore gets the
            // focus first.
            grid.SetSelectedField(QLatin1String(field));
            grid.View().setFocus();
            QTest::keyClick(&grid.View(), Qt::Key_F1);
        }
        return topics;
    }
};

TEST_F(StockBatchWindowsTest, AnchorsGoFromMainToTheShopAndToAnotherCompanysLocation)
{
    // The walk-through calls back with both windows, so the checks in the lambda see a live entry
    // line and live grids. The stock figures below are read after it has returned.
    stockwalks::PostSampleTransfers(script, printers, [](TTfrsCtrl& control, TTransferEntry& entry) {
        // The line holds MAIN's average of the sample's opening stock.
        EXPECT_DOUBLE_EQ(entry.Lines.FieldByName(QStringLiteral("unitcost")).AsFloat(), 1.85);
        // F1 names the column's topic; a column without one gives the window's.
        EXPECT_EQ(helpTopics(*entry.Grid, { "TfrDate", "reclocation", "quantity", "ShowNote", "debitac", "batch" }),
            (QList<int> { 2310, 2313, 2315, 3011, 2228, 2300 }));
        EXPECT_EQ(helpTopics(*control.BtchGrid, { "BatchNo", "Description", "StatusDesc" }),
            (QList<int> { 2110, 2155, 2117 }));
    });
    EXPECT_EQ(
        stockAt(QStringLiteral("ANCHOR-1/2"), QStringLiteral("MAIN")).value("qtyonhand").toDouble(), 51);
    EXPECT_EQ(
        stockAt(QStringLiteral("ANCHOR-1/2"), QStringLiteral("SHOP")).value("qtyonhand").toDouble(), 27);
}

// Two workstations list one transfer batch and the other posts it: here the
// batch leaves the list as soon as the window comes to the front, and its
// posting journal, printed still, says the batch has no open lines instead
// of listing a blank one.
TEST_F(StockBatchWindowsTest, ABatchPostedAtTheOtherWorkstationLeavesTheListAndItsJournalSaysSo)
{
    int batch = 0;
    {
        // This table lives in its own block, so it is gone before the two windows open theirs.
        TtbTable batches(&QZDM->KQDATA);
        batches.SetTableName(QStringLiteral("ictfrsbtch"));
        batches.Open();
        batch = inventory::CreateStockBatch(batches,
            { QStringLiteral("Yard restock"), QStringLiteral("DEMO"), QDate(2026, 12, 1), QDate(2026, 12, 1) });
    }
    // The line is written straight to the table, past the entry window, so the extended cost has
    // to be supplied: 1 at 1.85 is 1.85.
    appendRow("ictfrs",
        { { "batch", batch }, { "itemcode", "ANCHOR-1/2" }, { "location", "MAIN" }, { "reclocation", "SHOP" },
            { "quantity", 1.0 }, { "conversionfactor", 1.0 }, { "unitcost", 1.85 }, { "extendedcost", 1.85 },
            { "TfrDate", QDate(2026, 12, 1) }, { "transferrefno", "TR-9" } });
    auto* here = new TTfrsCtrl;
    auto* there = new TTfrsCtrl;
    // Both windows must stand on the batch before either posts it, or the first would have nothing
    // outdated to show.
    for (TTfrsCtrl* workstation : { here, there }) {
        workstation->show();
        ASSERT_TRUE(workstation->Batches.Locate(QStringLiteral("batchno"), batch));
    }
    // Set by hand, because this window prints no journal before it posts.
    there->TransferJournalPrinted = true;
    ASSERT_TRUE(there->PostTransferBatch());
    ASSERT_EQ(script.messages().last(), QStringLiteral("Stock Transfers were posted successfully."));

    // Posting in one window does not touch the other's list, which still stands on the batch until
    // something makes it read again.
    EXPECT_EQ(here->CurrentBatch(), batch) << "the list as it was read";
    // The event is sent directly rather than by switching windows. sendEvent returns after the
    // window has handled it, so the list can be checked on the next line, and the event may live
    // on the stack.
    QEvent activation(QEvent::WindowActivate);
    QApplication::sendEvent(here, &activation);
    EXPECT_NE(here->CurrentBatch(), batch);
    EXPECT_FALSE(here->Batches.Locate(QStringLiteral("batchno"), batch));

    // The batch number is passed in, since the window's list no longer holds the batch.
    TTransfersPJL journal(*here, batch, here);
    journal.PostingJournal->setChecked(true);
    journal.PreviewBtn->click();
    report::ReportPreviewWindow* preview = CRPEDM->PreviewWindow();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->findText(QStringLiteral("No open lines in this batch")));
    EXPECT_FALSE(preview->findText(QStringLiteral("1 lines")));
    preview->close();
    here->close();
    there->close();
}

TEST_F(StockBatchWindowsTest, CementAndAWipLineAreReceivedAndPosted)
{
    // The item's figures are kept from before the receipt, so that the checks after posting
    // compare differences and do not depend on the opening stock.
    const QVariantMap before = rowsWhere("itmmastr", "itemcode", QStringLiteral("CEMENT-94")).at(0);
    auto* control = new TICRecptCtrl;
    control->show();
    control->NewClick();
    control->NewDescription->setText(QStringLiteral("Cement delivery"));
    control->CreateClick();
    const int batch = control->CurrentBatch();
    // Creating the batch opens its entry window by itself, so the window is looked up rather than
    // constructed here.
    TICReceipts* entry = OpenedWindow<TICReceipts>();
    ASSERT_NE(entry, nullptr);
    TtbTable& lines = entry->Lines;
    lines.Append();
    set(lines, "itemcode", QStringLiteral("CEMENT-94"));
    set(lines, "receivingunit", QStringLiteral("PLT"));
    set(lines, "recqty", 2.0);
    set(lines, "unitprice", 13.5);
    set(lines, "vendor", QStringLiteral("200"));
    // Two PLT are stocked as 84, which makes 42 to the PLT. The price applies to the stocking
    // unit: 84 at 13.50 is 1134.00.
    EXPECT_EQ(lines.FieldByName(QStringLiteral("stockqty")).AsFloat(), 84);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("amount")).AsFloat(), 1134.00);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("amount")).DisplayText(), QStringLiteral("1134.0000"));
    lines.Post();
    // A click on the title "Date" as the clerk makes it.
    QHeaderView& titles = *entry->Grid->View().horizontalHeader();
    // The column is found by its field name, so the click does not depend on the order of the
    // columns. It lands in the middle of the title, away from the edges where a header takes a
    // drag as resizing.
    const int date = entry->Grid->Model().ColumnOf(QStringLiteral("date"));
    ASSERT_GE(date, 0);
    QTest::mouseClick(titles.viewport(), Qt::LeftButton, {},
        QPoint(titles.sectionViewportPosition(date) + titles.sectionSize(date) / 2, titles.height() / 2));
    // The window's own record of the title and the text the header shows are checked separately,
    // because both must carry the star.
    EXPECT_EQ(entry->ColumnTitle(QStringLiteral("date")), QStringLiteral("*Date"));
    EXPECT_EQ(titles.model()->headerData(date, Qt::Horizontal).toString(), QStringLiteral("*Date"));
    // The action switches the entry to WIP lines and then offers the way back, hence its text
    // "Receipts". The cost column now has a title and the vendor column has none.
    entry->WipAction->trigger();
    EXPECT_EQ(entry->WipAction->text(), QStringLiteral("Receipts"));
    EXPECT_FALSE(entry->ColumnTitle(QStringLiteral("unitcost")).isEmpty());
    EXPECT_TRUE(entry->ColumnTitle(QStringLiteral("vendor")).isEmpty());
    lines.Append();
    set(lines, "itemcode", QStringLiteral("CEMENT-94"));
    set(lines, "recqty", 1.0);
    set(lines, "unitcost", 4.0);
    set(lines, "markup", 25.0);
    // The price is worked out from cost and markup: 4.00 plus 25 percent is 5.00.
    EXPECT_EQ(lines.FieldByName(QStringLiteral("unitprice")).AsFloat(), 5.0);
    lines.Post();
    CaptureForReview(*entry, QStringLiteral("stock-receipts"));
    EXPECT_EQ(helpTopics(*entry->Grid, { "location", "deldoc", "recqty", "Description", "batch" }),
        (QList<int> { 2118, 2120, 2123, 2722, 2100 }));
    EXPECT_EQ(helpTopics(*control->BtchGrid, { "NoofEntries", "operator" }), (QList<int> { 2116, 2112 }));
    entry->close();
    // Lets the events queued by the close be handled before the stored batch is read.
    QApplication::processEvents();
    // The batch value is the sum of both lines: 1134.00 for the cement and 1 at 5.00 for the WIP
    // line.
    EXPECT_EQ(rowsWhere("icreceiptsbtch", "batchno", batch).at(0).value("batchvalue").toDouble(), 1139.00);

    // The question ends with the batch number, so it is matched by its beginning.
    script.answerEvery(QStringLiteral("Post stock receipts batch No "), DialogButton::Yes);
    // Another batch's listing lets this one post nothing.
    control->ReceiptJournalPrinted.Printed(batch + 1);
    // Takes the place of showing the journal dialog modally. It presses the buttons itself and
    // returns the dialog's result to PostClick, which is still running while it works.
    control->RunDialog = [&](QDialog& dialog) {
        auto& journal = dynamic_cast<TICReceiptsPJL&>(dialog);
        EXPECT_EQ(CRPEDM->ReportDesignName, QStringLiteral("IV Receipts Posting Journal.crs"));
        journal.PostBtn->click();
        EXPECT_EQ(journal.result(), QDialog::Rejected);
        // The listing shows what the posting writes: the cement at 13.50 a
        // bag, the item's stocking unit.
        journal.PreviewBtn->click();
        report::ReportPreviewWindow* preview = CRPEDM->PreviewWindow();
        // EXPECT followed by a test for null, because an ASSERT returns without a value and can
        // not be used in a lambda that returns the result.
        EXPECT_NE(preview, nullptr);
        if (preview != nullptr) {
            EXPECT_TRUE(preview->findText(QStringLiteral("13.5000")));
            const QString stockUnit = before.value("stockinguom").toString().trimmed();
            EXPECT_FALSE(stockUnit.isEmpty());
            EXPECT_TRUE(preview->findText(stockUnit));
            preview->close();
        }
        // Printing from this dialog lists the batch itself, so the second press of Post goes
        // through where the first was refused.
        journal.PrintBtn->click();
        journal.PostBtn->click();
        return journal.result();
    };
    control->PostClick();
    // The script keeps the messages of the whole run, so the refusal of the first press and the
    // success of the second are both found here.
    EXPECT_TRUE(
        script.messages().contains(QStringLiteral("You must print your batch listing before Posting")));
    EXPECT_TRUE(script.messages().contains(QStringLiteral("Stock receipts were posted successfully.")));
    const QVariantMap after = rowsWhere("itmmastr", "itemcode", QStringLiteral("CEMENT-94")).at(0);
    // 84 from the cement line and 1 from the WIP line make 85.
    EXPECT_EQ(after.value("quantityonhand").toDouble(), before.value("quantityonhand").toDouble() + 85);
    EXPECT_DOUBLE_EQ(after.value("valueonhand").toDouble(), before.value("valueonhand").toDouble() + 1139.00);
    // The last line posted sets the most recent cost: the WIP line's 5.00, not the 13.50 before
    // it.
    EXPECT_EQ(after.value("mostrecentcost").toDouble(), 5.0);
    const std::vector<QVariantMap> receipts = rowsWhere("ictrans", "itemcode", QStringLiteral("CEMENT-94"));
    ASSERT_EQ(receipts.size(), 2u);
    // The first row is the vendor's line, with the vendor code right-justified to ten places. The
    // second is the WIP line, stored as an internal transfer.
    EXPECT_EQ(receipts.at(0).value("vendor").toString(), QStringLiteral("200").rightJustified(10));
    EXPECT_TRUE(receipts.at(1).value("internaltransfer").toBool());
    EXPECT_EQ(rowsWhere("icreceiptsbtch", "batchno", batch).at(0).value("status").toInt(), 1);
    control->close();
}

}
