// The stock transfer and stock receipt windows on the sample company,
// offscreen: the README's walk-through from a new batch to its posting.

#include "inventory/forms/UICReceipts.h"
#include "inventory/forms/UICReceiptsPJL.h"
#include "inventory/forms/UIcReceiptsBtch.h"
#include "inventory/forms/UTfrsBtch.h"
#include "inventory/forms/UTransfers.h"
#include "inventory/forms/UTransfersPJL.h"

#include <initializer_list>

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "designs/Designs.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "platform/report/PrinterService.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Help.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ui/Screenshot.h"
#include "reports/UCRPEDM.h"
#include "shell/ReportModuleSetup.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"
#include "tests/support/TestSupport.h"

using receipttests::appendRow;
using receipttests::rowsWhere;

namespace stockbatchwindowtests {

template <typename Window> Window* openedWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(widget); window != nullptr && window->isVisible())
            return window;
    return nullptr;
}

class StockBatchWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reportFolder = testsupport::freshDir(QStringLiteral("report")) + QLatin1Char('/');
        designs::InstallDesigns(reportFolder);
        CreateReportModule(owner);
        CRPEDM->Settings.ReportFolder = reportFolder;
        inventory::ReceiptCarryDown::ForProgramRun() = {};
    }
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }

    static void set(TDataSet& lines, const char* field, const QVariant& value)
    {
        lines.FieldByName(QLatin1String(field)).SetValue(value);
    }
    // The item location's row of the item at location.
    static QVariantMap stockAt(const QString& item, const QString& location)
    {
        for (const QVariantMap& row : rowsWhere("itemlocs", "itemcode", item))
            if (row.value("location").toString().trimmed() == location)
                return row;
        return {};
    }

    // The topics F1 shows in grid on each of fields, in turn.
    static QList<int> helpTopics(TDBGrid& grid, std::initializer_list<const char*> fields)
    {
        QList<int> topics;
        const HelpViewerInstallation viewer([&topics](int topic) { topics << topic; });
        for (const char* field : fields) {
            grid.SetSelectedField(QLatin1String(field));
            grid.View().setFocus();
            QTest::keyClick(&grid.View(), Qt::Key_F1);
        }
        return topics;
    }

    OrderEntryCompany company;
    ScriptedDialogService script;
    report::RecordingPrinterService printers { { "Office" }, "Office" };
    QObject owner;
    QString reportFolder;
};

TEST_F(StockBatchWindowsTest, AnchorsGoFromMainToTheShopAndToAnotherCompanysLocation)
{
    appendRow(
        "location", { { "location", "PROP" }, { "prefix", QStringLiteral("0210").rightJustified(20) } });
    auto* control = new TTfrsCtrl;
    control->show();
    control->NewClick();
    control->NewDescription->setText(QStringLiteral("Shop restock"));
    control->CreateClick();
    const int batch = control->CurrentBatch();
    TTransferEntry* entry = openedWindow<TTransferEntry>();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->windowTitle(), QStringLiteral("Stock Transfers"));
    TtbTable& lines = entry->Lines;
    lines.Append();
    set(lines, "transferrefno", QStringLiteral("TR-1"));
    set(lines, "reclocation", QStringLiteral("SHOP"));
    set(lines, "itemcode", QStringLiteral("ANCHOR-1/2"));
    set(lines, "quantity", 7.0);
    lines.Post();
    // The next line repeats the reference and both locations.
    lines.Append();
    EXPECT_EQ(lines.FieldByName(QStringLiteral("reclocation")).AsString(), QStringLiteral("SHOP"));
    set(lines, "reclocation", QStringLiteral("PROP"));
    set(lines, "itemcode", QStringLiteral("ANCHOR-1/2"));
    set(lines, "quantity", 2.0);
    lines.Post();
    EXPECT_FALSE(lines.FieldByName(QStringLiteral("icdebitac")).AsString().trimmed().isEmpty());
    EXPECT_EQ(
        stockAt(QStringLiteral("ANCHOR-1/2"), QStringLiteral("MAIN")).value("lifofifopending").toDouble(), 9);
    entry->MarkupClick();
    EXPECT_TRUE(entry->PriceColumnsShown());
    CaptureForReview(*entry, QStringLiteral("stock-transfers"));
    // F1 names the column's topic; a column without one gives the window's.
    EXPECT_EQ(helpTopics(*entry->Grid, { "TfrDate", "reclocation", "quantity", "ShowNote", "debitac", "batch" }),
        (QList<int> { 2310, 2313, 2315, 3011, 2228, 2300 }));
    EXPECT_EQ(helpTopics(*control->BtchGrid, { "BatchNo", "Description", "StatusDesc" }),
        (QList<int> { 2110, 2155, 2117 }));
    QTest::keyClick(static_cast<QWidget*>(&entry->Grid->View()), Qt::Key_F3);
    QApplication::processEvents();
    EXPECT_EQ(openedWindow<TTransferEntry>(), nullptr);
    const QVariantMap stored = rowsWhere("ictfrsbtch", "batchno", batch).at(0);
    EXPECT_EQ(stored.value("noofentries").toInt(), 2);

    int journals = 0;
    control->RunDialog = [&](QDialog& dialog) {
        auto& journal = dynamic_cast<TTransfersPJL&>(dialog);
        ++journals;
        journal.ShippingDocuments->setChecked(true);
        EXPECT_EQ(CRPEDM->ReportDesignName, QStringLiteral("IV Transfers Shipping Docs.crs"));
        journal.PrintBtn->click();
        journal.PostBtn->click();
        EXPECT_FALSE(control->TransferJournalPrinted);
        journal.PostingJournal->setChecked(true);
        EXPECT_EQ(CRPEDM->ReportDesignName, QStringLiteral("IV Transfers Posting Journal.crs"));
        journal.PrintBtn->click();
        journal.PostBtn->click();
        return journal.result();
    };
    script.answer(
        DialogButton::Yes, QStringLiteral("Post stock Transfers batch No ") + QString::number(batch));
    control->PostAction->trigger();
    EXPECT_EQ(journals, 1);
    EXPECT_EQ(printers.jobs().size(), 2u);
    EXPECT_TRUE(
        script.messages().contains(QStringLiteral("You must print the posting journal before posting.")));
    EXPECT_TRUE(script.messages().contains(QStringLiteral("Stock Transfers were posted successfully.")));

    // One layer at MAIN gave 7 and 2; SHOP and PROP each hold a layer of what came.
    QStringList layers;
    for (const QVariantMap& row : rowsWhere("icvtrans", "itemcode", QStringLiteral("ANCHOR-1/2")))
        layers << QStringLiteral("%1 %2 %3")
                      .arg(row.value("trantype").toInt())
                      .arg(row.value("location").toString().trimmed(), row.value("origqty").toString());
    EXPECT_TRUE(layers.contains(QStringLiteral("1 SHOP 7"))) << layers.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(layers.contains(QStringLiteral("1 PROP 2"))) << layers.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(layers.contains(QStringLiteral("2 MAIN -7"))) << layers.join(QLatin1Char(',')).toStdString();
    double out = 0, in = 0;
    for (const QVariantMap& row : rowsWhere("ictrans", "itemcode", QStringLiteral("ANCHOR-1/2"))) {
        if (row.value("transactiontype").toInt() == 6)
            out += row.value("cost").toDouble();
        if (row.value("transactiontype").toInt() == 7)
            in += row.value("cost").toDouble();
    }
    EXPECT_NE(in, 0);
    EXPECT_DOUBLE_EQ(out, -in);
    EXPECT_EQ(
        stockAt(QStringLiteral("ANCHOR-1/2"), QStringLiteral("MAIN")).value("qtyonhand").toDouble(), 51);
    EXPECT_EQ(
        stockAt(QStringLiteral("ANCHOR-1/2"), QStringLiteral("MAIN")).value("lifofifopending").toDouble(), 0);
    EXPECT_EQ(
        stockAt(QStringLiteral("ANCHOR-1/2"), QStringLiteral("SHOP")).value("qtyonhand").toDouble(), 27);
    EXPECT_TRUE(rowsWhere("ictfrsbtch", "batchno", batch).at(0).value("status").toInt() == 1);
    control->close();
}

TEST_F(StockBatchWindowsTest, CementAndAWipLineAreReceivedAndPosted)
{
    const QVariantMap before = rowsWhere("itmmastr", "itemcode", QStringLiteral("CEMENT-94")).at(0);
    auto* control = new TICRecptCtrl;
    control->show();
    control->NewClick();
    control->NewDescription->setText(QStringLiteral("Cement delivery"));
    control->CreateClick();
    const int batch = control->CurrentBatch();
    TICReceipts* entry = openedWindow<TICReceipts>();
    ASSERT_NE(entry, nullptr);
    TtbTable& lines = entry->Lines;
    lines.Append();
    set(lines, "itemcode", QStringLiteral("CEMENT-94"));
    set(lines, "receivingunit", QStringLiteral("PLT"));
    set(lines, "recqty", 2.0);
    set(lines, "unitprice", 13.5);
    set(lines, "vendor", QStringLiteral("200"));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("stockqty")).AsFloat(), 84);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("amount")).AsFloat(), 1134.00);
    lines.Post();
    entry->TitleClick(QStringLiteral("date"));
    EXPECT_EQ(entry->ColumnTitle(QStringLiteral("date")), QStringLiteral("*Date"));
    entry->WipAction->trigger();
    EXPECT_EQ(entry->WipAction->text(), QStringLiteral("Receipts"));
    EXPECT_FALSE(entry->ColumnTitle(QStringLiteral("unitcost")).isEmpty());
    EXPECT_TRUE(entry->ColumnTitle(QStringLiteral("vendor")).isEmpty());
    lines.Append();
    set(lines, "itemcode", QStringLiteral("CEMENT-94"));
    set(lines, "recqty", 1.0);
    set(lines, "unitcost", 4.0);
    set(lines, "markup", 25.0);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("unitprice")).AsFloat(), 5.0);
    lines.Post();
    CaptureForReview(*entry, QStringLiteral("stock-receipts"));
    EXPECT_EQ(helpTopics(*entry->Grid, { "location", "deldoc", "recqty", "Description", "batch" }),
        (QList<int> { 2118, 2120, 2123, 2722, 2100 }));
    EXPECT_EQ(helpTopics(*control->BtchGrid, { "NoofEntries", "operator" }), (QList<int> { 2116, 2112 }));
    entry->close();
    QApplication::processEvents();
    EXPECT_EQ(rowsWhere("icreceiptsbtch", "batchno", batch).at(0).value("batchvalue").toDouble(), 1139.00);

    script.answerEvery(QStringLiteral("Post stock receipts batch No "), DialogButton::Yes);
    control->RunDialog = [&](QDialog& dialog) {
        auto& journal = dynamic_cast<TICReceiptsPJL&>(dialog);
        EXPECT_EQ(CRPEDM->ReportDesignName, QStringLiteral("IV Receipts Posting Journal.crs"));
        journal.PostBtn->click();
        EXPECT_EQ(journal.result(), QDialog::Rejected);
        journal.PrintBtn->click();
        journal.PostBtn->click();
        return journal.result();
    };
    control->PostClick();
    EXPECT_TRUE(
        script.messages().contains(QStringLiteral("You must print your batch listing before Posting")));
    EXPECT_TRUE(script.messages().contains(QStringLiteral("Stock receipts were posted successfully.")));
    const QVariantMap after = rowsWhere("itmmastr", "itemcode", QStringLiteral("CEMENT-94")).at(0);
    EXPECT_EQ(after.value("quantityonhand").toDouble(), before.value("quantityonhand").toDouble() + 85);
    EXPECT_DOUBLE_EQ(after.value("valueonhand").toDouble(), before.value("valueonhand").toDouble() + 1139.00);
    EXPECT_EQ(after.value("mostrecentcost").toDouble(), 5.0);
    const std::vector<QVariantMap> receipts = rowsWhere("ictrans", "itemcode", QStringLiteral("CEMENT-94"));
    ASSERT_EQ(receipts.size(), 2u);
    EXPECT_EQ(receipts.at(0).value("vendor").toString(), QStringLiteral("200").rightJustified(10));
    EXPECT_TRUE(receipts.at(1).value("internaltransfer").toBool());
    EXPECT_EQ(rowsWhere("icreceiptsbtch", "batchno", batch).at(0).value("status").toInt(), 1);
    control->close();
}

}
