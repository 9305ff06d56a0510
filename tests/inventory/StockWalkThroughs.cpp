/*
 * Plays a user through two stock batches, an issue and a transfer: each walk types the lines,
 * previews and prints the journal, posts, and then checks the rows written. A RunDialog callback
 * stands in for the person at a dialog, and prompts take answers queued in the script, so both
 * must be set up before the click that needs them. The transfer walk finds its entry window among
 * the open ones instead. Totals worked out before posting are compared with the previewed report
 * and again with the posted transactions, which ties the three together.
 */
#include "tests/inventory/StockWalkThroughs.h"

#include <initializer_list>
#include <utility>

#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QDate>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "data/Money.h"
#include "data/UQZDM.h"
#include "data/host/UEMDATA.h"
#include "designs/Designs.h"
#include "inventory/PostingPreview.h"
#include "inventory/StockBatches.h"
#include "inventory/forms/UIssues.h"
#include "inventory/forms/UIssuesCtrl.h"
#include "inventory/forms/UIssuesPJL.h"
#include "inventory/forms/UTfrsBtch.h"
#include "inventory/forms/UTransfers.h"
#include "inventory/forms/UTransfersPJL.h"
#include "platform/db/Table.h"
#include "platform/report/window/ReportPreviewWindow.h"
#include "platform/ui/Screenshot.h"
#include "reports/UCRPEDM.h"
#include "shell/ReportModuleSetup.h"
#include "tests/platform/report/PdfText.h"
#include "tests/receiving/ReceiptTestRows.h"
#include "tests/support/CaptionFit.h"
#include "tests/support/TestSupport.h"

using receipttests::appendRow;
using receipttests::rowsWhere;

namespace stockwalks {

// The fields are set in the order given, which matters where setting one fills another, as emwoid
// fills equipment. The line is left unposted, so the caller decides between Post and Cancel.
void TypeLine(TDataSet& lines, std::initializer_list<std::pair<const char*, QVariant>> fields)
{
    lines.Append();
    for (const auto& [field, value] : fields)
        lines.FieldByName(QLatin1String(field)).SetValue(value);
}

namespace {

    // Stored locations may carry padding, hence the trim. With no matching row the empty map makes
    // later number reads give 0.
    QVariantMap anchorsAt(const QString& location)
    {
        for (const QVariantMap& row : rowsWhere("itemlocs", "itemcode", QStringLiteral("ANCHOR-1/2")))
            if (row.value("location").toString().trimmed() == location)
                return row;
        return {};
    }

}

QString Money(double value) { return QLocale(QLocale::English).toString(value, 'f', 2); }

QStringList JournalTotals(const std::vector<inventory::LinePreview>& lines, bool issueValues)
{
    // Amounts are rounded line by line before they are added, so the total is the sum of the
    // rounded lines, which can differ from rounding the sum.
    double cost = 0, charged = 0;
    for (const inventory::LinePreview& line : lines)
        if (line.refusal.isEmpty()) {
            cost += RoundCurrency(line.cost);
            charged += RoundCurrency(line.issueValue);
        }
    return issueValues ? QStringList { Money(cost), Money(charged) } : QStringList { Money(cost) };
}

// Each total is searched for on its own, so the check shows that it appears in the report, not
// where.
void ExpectJournalTotals(const QStringList& totals)
{
    report::ReportPreviewWindow* preview = CRPEDM->PreviewWindow();
    ASSERT_NE(preview, nullptr);
    for (const QString& total : totals)
        EXPECT_TRUE(preview->findText(total)) << "the journal shows the total " << total.toStdString();
}

QVariantMap OnlyRow(const char* file, const char* field, const QVariant& value)
{
    const auto rows = rowsWhere(file, field, value);
    return rows.size() == 1 ? rows.at(0) : QVariantMap();
}

// The designs are put in place before the report module is created and pointed at their folder.
// The folder ends in a slash because file names are appended to it directly.
StockWindowsFixture::StockWindowsFixture()
{
    reportFolder = testsupport::freshDir(QStringLiteral("report")) + QLatin1Char('/');
    designs::InstallDesigns(reportFolder);
    CreateReportModule(owner);
    CRPEDM->Settings.ReportFolder = reportFolder;
}

void StockWindowsFixture::TearDown() { EXPECT_EQ(script.failures(), QStringList()); }

void ReceiveSampleAnchors()
{
    const QDate received(2026, 3, 2);
    appendRow("icvtrans",
        { { "itemcode", "ANCHOR-1/2" }, { "location", "MAIN" }, { "trantype", 1 }, { "id", 900 },
            { "trandate", received }, { "origqty", 60.0 }, { "origvalue", 113.80 }, { "currqty", 60.0 },
            { "currvalue", 113.80 } });
    appendRow("ictrans",
        { { "itemcode", "ANCHOR-1/2" }, { "location", "MAIN" }, { "transactiontype", 1 }, { "quantity", 60.0 },
            { "cost", 113.80 }, { "date", received }, { "accountingdate", received },
            { "kqupdate", "T" } });
    TtbTable stock(&QZDM->KQDATA);
    stock.SetTableName(QStringLiteral("itemlocs"));
    stock.Open();
    ASSERT_TRUE(stock.Locate(QStringLiteral("itemcode;location"), QVariantList { "ANCHOR-1/2", "MAIN" }));
    // The receipt is added to what MAIN already holds, by the same 60 and 113.80 as the layer, so
    // the location and its layers rise together.
    stock.Edit();
    stock.FieldByName(QStringLiteral("qtyonhand")).SetAsFloat(stock.FieldByName(QStringLiteral("qtyonhand")).AsFloat() + 60);
    stock.FieldByName(QStringLiteral("valueonhand"))
        .SetAsFloat(stock.FieldByName(QStringLiteral("valueonhand")).AsFloat() + 113.80);
    stock.Post();
}

int PostSampleIssues(ScriptedDialogService& script, const QString& reportFolder)
{
    // "Enter Stock &Issues" (ic2) opens this window.
    auto* control = new TIssuesCtrl(*QZDM);
    control->show();
    EXPECT_EQ(control->windowTitle(), QStringLiteral("Stock Issues Control"));

    int entries = 0;
    // Stands in for the user at a dialog the control opens, and runs inside the click that opens
    // it. The value returned is the dialog's result; a dialog other than the entry is rejected.
    control->RunDialog = [&](QDialog& dialog) {
        if (auto* entry = dynamic_cast<TIssues*>(&dialog)) {
            ++entries;
            entry->show();
            TDataSet& lines = entry->Entry().Lines;
            // The entry may open with a line already begun; it is dropped so that typing starts
            // with no unfinished line.
            if (lines.State() != TDataSetState::dsBrowse)
                lines.Cancel();
            TypeLine(lines, { { "itemcode", "CEMENT-94" }, { "quantity", 10.0 }, { "job", "24-1002" },
                                { "costcode", "03-30-100" }, { "category", "MAT" } });
            // Cement is a set with rebar; the walk-through issues the cement alone.
            script.answer(DialogButton::Cancel, QStringLiteral("has associated items"));
            // The prompt appears while the line is being stored, so its answer had to be queued
            // first.
            lines.Post();
            // Seventy is more than one layer of 60 holds, so with the opening layer and the
            // receipt both untouched the issue takes 60 from one and 10 from the other.
            TypeLine(lines, { { "itemcode", "ANCHOR-1/2" }, { "quantity", 70.0 }, { "job", "24-1002" },
                                { "costcode", "03-30-100" }, { "category", "MAT" } });
            lines.Post();
            TypeLine(lines, { { "itemcode", "STUD-2X4" }, { "quantity", 4.0 }, { "emwoid", "WO-1001" } });
            EXPECT_EQ(lines.FieldByName(QStringLiteral("equipment")).AsString().trimmed(), QStringLiteral("TRK001"));
            lines.Post();
            TypeLine(lines, { { "itemcode", "ANCHOR-1/2" }, { "quantity", 500.0 }, { "job", "24-1002" },
                                { "costcode", "03-30-100" }, { "category", "MAT" } });
            // Post throws for the 500 anchors and refusalOf hands back the message. The refused
            // line is still unfinished, so Cancel drops it and the batch keeps three entries.
            const std::string refusal = testsupport::refusalOf([&] { lines.Post(); });
            EXPECT_NE(refusal.find("You can not proceed."), std::string::npos) << refusal;
            lines.Cancel();
            EXPECT_EQ(CutCaptions(*entry), QStringList());
            CaptureForReview(*entry, QStringLiteral("stock-issues"));
            QTest::mouseClick(entry->FinishBtn, Qt::LeftButton);
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    };
    // Creating the batch runs the callback above before the click returns, so the lines are in
    // when entries is checked.
    QTest::mouseClick(control->findChild<QPushButton*>(QStringLiteral("New")), Qt::LeftButton);
    EXPECT_TRUE(control->NewBatchPanel->isVisible());
    QTest::keyClicks(control->NewDescription, QStringLiteral("24-1002 materials"));
    QTest::mouseClick(control->CreateBtn, Qt::LeftButton);
    EXPECT_EQ(entries, 1);

    // The number is given at creation, so the batch is looked up by its description. That must be
    // unique: a second run of this walk on the same company would find two rows and get an empty
    // map.
    const QVariantMap batch = OnlyRow("icissuesbtch", "description", QStringLiteral("24-1002 materials"));
    EXPECT_FALSE(batch.isEmpty());
    const int number = batch.value(QStringLiteral("batchno")).toInt();
    EXPECT_EQ(batch.value(QStringLiteral("noofentries")).toInt(), 3);
    EXPECT_FALSE(batch.value(QStringLiteral("locked")).toBool());
    EXPECT_EQ(rowsWhere("icissue", "batch", number).size(), 3u);
    EXPECT_EQ(CutCaptions(*control), QStringList());
    EXPECT_EQ(RawGridTitles(*control), QStringList());
    CaptureForReview(*control, QStringLiteral("stock-issues-control"));

    // Post: a preview does not count as the print the posting waits for;
    // the journal stays open for it. The journal shows the totals the
    // posting then writes.
    EXPECT_TRUE(control->Control().Batches.Locate(QStringLiteral("batchno"), number));
    const QStringList previewedIssues = JournalTotals(inventory::PreviewIssueBatch(QZDM->KQDATA, number), true);
    const QString pdf = reportFolder + QStringLiteral("issues.pdf");
    int journals = 0;
    control->RunDialog = [&](QDialog& dialog) {
        // The cast to a reference throws std::bad_cast if the control opens some other dialog, so
        // the walk cannot go on with the wrong one.
        auto& journal = dynamic_cast<TIssuesPJL&>(dialog);
        ++journals;
        EXPECT_EQ(CRPEDM->ReportDesignName, QStringLiteral("IV Issues Posting Journal.crs"));
        journal.PreviewClick();
        EXPECT_FALSE(control->Control().JournalPrinted.Waiting());
        ExpectJournalTotals(previewedIssues);
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window != control && window->isVisible() && window->inherits("report::ReportPreviewWindow"))
                window->close();
        // Posting is tried with only a preview done. A QDialog's result starts as Rejected, so
        // finding that, together with the message and the three rows still there, shows that the
        // attempt was turned down.
        journal.PostClick();
        EXPECT_EQ(script.messages().last(), QStringLiteral("Batch must be printed before posting."));
        EXPECT_EQ(journal.result(), int(QDialog::Rejected)) << "the journal is still open";
        EXPECT_EQ(rowsWhere("icissue", "batch", number).size(), 3u);

        journal.PrintToFile->setChecked(true);
        journal.FileFormat->setCurrentIndex(journal.FileFormat->findText(QStringLiteral("PDF")));
        script.saveFile(pdf);
        journal.PrintClick();
        EXPECT_TRUE(control->Control().JournalPrinted.Allows(number));
        journal.PostClick();
        return journal.result();
    };
    // The confirmation names the batch number, so the answer is meant for this batch's prompt
    // alone. PostClick opens the journal through the callback and returns after posting.
    script.answer(DialogButton::Yes, QStringLiteral("Post stock issues batch No ") + QString::number(number));
    control->PostClick();
    EXPECT_EQ(journals, 1);
    EXPECT_EQ(script.messages().last(), QStringLiteral("Stock issues were posted successfully."));
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_TRUE(testsupport::pdfText(pdf).contains(QStringLiteral("CEMENT-94")));

    // The issue rows of the batch (a transfer batch of the same number writes others).
    std::vector<QVariantMap> trans;
    for (const QVariantMap& row : rowsWhere("ictrans", "batch", number))
        if (QList<int> { 2, 4, 11 }.contains(row.value(QStringLiteral("transactiontype")).toInt()))
            trans.push_back(row);
    EXPECT_EQ(trans.size(), 3u);
    QMap<int, int> types;
    double cost = 0, charged = 0;
    for (const QVariantMap& t : trans) {
        ++types[t.value(QStringLiteral("transactiontype")).toInt()];
        EXPECT_EQ(t.value(QStringLiteral("kqupdate")).toString(), QStringLiteral("F"));
        // Issues are stored as negative amounts; subtracting them gives positive totals to set
        // beside the preview.
        cost -= t.value(QStringLiteral("cost")).toDouble();
        charged -= t.value(QStringLiteral("issuevalue")).toDouble();
    }
    EXPECT_EQ(previewedIssues, QStringList({ Money(cost), Money(charged) }));
    // The cement and the anchors, charged to a job, are type 2; the studs on the work order are
    // type 11.
    EXPECT_EQ(types, (QMap<int, int> { { 2, 2 }, { 11, 1 } }));
    EXPECT_EQ(OnlyRow("icissuesbtch", "batchno", number).value(QStringLiteral("status")).toInt(), inventory::BatchPosted);
    // The studs' cost reached the work order once.
    TtbTable costs(&EMDATA->EMDB);
    costs.SetTableName(QStringLiteral("emwotran"));
    costs.Open();
    int workOrderCosts = 0;
    // The whole table is scanned without looking at the batch, so the count of one holds only
    // while no other row has trantype 2.
    for (costs.First(); !costs.Eof(); costs.Next())
        if (costs.FieldByName(QStringLiteral("trantype")).AsInteger() == 2) {
            ++workOrderCosts;
            EXPECT_DOUBLE_EQ(costs.FieldByName(QStringLiteral("units")).AsFloat(), 4);
        }
    EXPECT_EQ(workOrderCosts, 1);
    EXPECT_TRUE(control->close());
    return number;
}

int PostSampleTransfers(ScriptedDialogService& script, report::RecordingPrinterService& printers,
    const std::function<void(TTfrsCtrl&, TTransferEntry&)>& whileOpen)
{
    appendRow(
        "location", { { "location", "PROP" }, { "prefix", QStringLiteral("0210").rightJustified(20) } });
    const double pendingBefore = anchorsAt(QStringLiteral("MAIN")).value("lifofifopending").toDouble();
    auto* control = new TTfrsCtrl;
    control->show();
    control->NewClick();
    control->NewDescription->setText(QStringLiteral("Shop restock"));
    control->CreateClick();
    const int batch = control->CurrentBatch();
    TTransferEntry* entry = OpenedWindow<TTransferEntry>();
    // The steps below need the window, so its absence ends the walk. ADD_FAILURE is used since a
    // fatal gtest assertion cannot return the batch number.
    if (entry == nullptr) {
        ADD_FAILURE() << "the new batch opens no entry window";
        return batch;
    }
    EXPECT_EQ(entry->windowTitle(), QStringLiteral("Stock Transfers"));
    TtbTable& lines = entry->Lines;
    const auto set = [&lines](const char* field, const QVariant& value) {
        lines.FieldByName(QLatin1String(field)).SetValue(value);
    };
    // No sending location is typed; the pending figure checked below shows that the goods leave
    // MAIN.
    lines.Append();
    set("transferrefno", QStringLiteral("TR-1"));
    set("reclocation", QStringLiteral("SHOP"));
    set("itemcode", QStringLiteral("ANCHOR-1/2"));
    set("quantity", 7.0);
    lines.Post();
    // The next line repeats the reference and both locations.
    lines.Append();
    EXPECT_EQ(lines.FieldByName(QStringLiteral("reclocation")).AsString(), QStringLiteral("SHOP"));
    set("reclocation", QStringLiteral("PROP"));
    set("itemcode", QStringLiteral("ANCHOR-1/2"));
    set("quantity", 2.0);
    lines.Post();
    EXPECT_FALSE(lines.FieldByName(QStringLiteral("icdebitac")).AsString().trimmed().isEmpty());
    // Storing the lines already sets the stock aside: 7 + 2 = 9 more pending at MAIN, which
    // posting takes back to the starting figure.
    EXPECT_EQ(anchorsAt(QStringLiteral("MAIN")).value("lifofifopending").toDouble(), pendingBefore + 9);
    entry->MarkupClick();
    EXPECT_TRUE(entry->PriceColumnsShown());
    CaptureForReview(*entry, QStringLiteral("stock-transfers"));
    if (whileOpen)
        whileOpen(*control, *entry);
    // F3 pressed in the grid closes the entry; processEvents lets waiting events run before the
    // window is looked for again.
    QTest::keyClick(static_cast<QWidget*>(&entry->Grid->View()), Qt::Key_F3);
    QApplication::processEvents();
    EXPECT_EQ(OpenedWindow<TTransferEntry>(), nullptr);
    EXPECT_EQ(rowsWhere("ictfrsbtch", "batchno", batch).at(0).value("noofentries").toInt(), 2);
    // Closing costs the FIFO lines as the posting will: both from the opening layer at 1.85.
    EXPECT_DOUBLE_EQ(rowsWhere("ictfrsbtch", "batchno", batch).at(0).value("batchvalue").toDouble(), 16.65);

    int journals = 0;
    // Noted so that the two print jobs of this walk, shipping documents and journal, can be told
    // from earlier ones; the preview adds none.
    const std::size_t printed = printers.jobs().size();
    const QStringList previewedTransfers
        = JournalTotals(inventory::PreviewTransferBatch(QZDM->KQDATA, batch), false);
    control->RunDialog = [&](QDialog& dialog) {
        auto& journal = dynamic_cast<TTransfersPJL&>(dialog);
        ++journals;
        journal.ShippingDocuments->setChecked(true);
        EXPECT_EQ(CRPEDM->ReportDesignName, QStringLiteral("IV Transfers Shipping Docs.crs"));
        journal.PrintBtn->click();
        // With just the shipping documents printed, Post is turned down and the journal still
        // counts as not printed.
        journal.PostBtn->click();
        EXPECT_FALSE(control->TransferJournalPrinted);
        journal.PostingJournal->setChecked(true);
        EXPECT_EQ(CRPEDM->ReportDesignName, QStringLiteral("IV Transfers Posting Journal.crs"));
        journal.PreviewBtn->click();
        ExpectJournalTotals(previewedTransfers);
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->inherits("report::ReportPreviewWindow"))
                window->close();
        journal.PrintBtn->click();
        journal.PostBtn->click();
        return journal.result();
    };
    script.answer(
        DialogButton::Yes, QStringLiteral("Post stock Transfers batch No ") + QString::number(batch));
    control->PostAction->trigger();
    EXPECT_EQ(journals, 1);
    EXPECT_EQ(printers.jobs().size(), printed + 2);
    EXPECT_TRUE(
        script.messages().contains(QStringLiteral("You must print the posting journal before posting.")));
    EXPECT_TRUE(script.messages().contains(QStringLiteral("Stock Transfers were posted successfully.")));

    // Layers at MAIN gave 7 and 2; SHOP and PROP each hold a layer of what came.
    QStringList layers;
    for (const QVariantMap& row : rowsWhere("icvtrans", "itemcode", QStringLiteral("ANCHOR-1/2")))
        layers << QStringLiteral("%1 %2 %3")
                      .arg(row.value("trantype").toInt())
                      .arg(row.value("location").toString().trimmed(), row.value("origqty").toString());
    EXPECT_TRUE(layers.contains(QStringLiteral("1 SHOP 7"))) << layers.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(layers.contains(QStringLiteral("1 PROP 2"))) << layers.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(layers.contains(QStringLiteral("2 MAIN -7"))) << layers.join(QLatin1Char(',')).toStdString();
    // Type 6 carries the cost out and type 7 the cost in, with opposite signs: -16.65 and 16.65.
    // The sums are not limited to this batch, so an earlier transfer of anchors would upset the
    // comparison with its preview.
    double out = 0, in = 0;
    for (const QVariantMap& row : rowsWhere("ictrans", "itemcode", QStringLiteral("ANCHOR-1/2"))) {
        if (row.value("transactiontype").toInt() == 6)
            out += row.value("cost").toDouble();
        if (row.value("transactiontype").toInt() == 7)
            in += row.value("cost").toDouble();
    }
    // Without this check, finding no transfer rows would leave both sums at 0 and the next
    // comparison would still pass.
    EXPECT_NE(in, 0);
    EXPECT_DOUBLE_EQ(out, -in);
    EXPECT_EQ(previewedTransfers, QStringList { Money(in) });
    EXPECT_EQ(previewedTransfers, QStringList { QStringLiteral("16.65") });
    EXPECT_EQ(anchorsAt(QStringLiteral("MAIN")).value("lifofifopending").toDouble(), pendingBefore);
    EXPECT_EQ(rowsWhere("ictfrsbtch", "batchno", batch).at(0).value("status").toInt(), 1);
    control->close();
    return batch;
}

}
