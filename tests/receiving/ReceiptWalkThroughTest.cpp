// The guide's walk-through (docs/guide/receiving.md): the sample order committed in "Enter Orders", then
// received in "Receipting" through the order box, the express panel and
// "&Rec All".
#include <functional>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QPushButton>
#include <QKeySequence>
#include <QTest>

#include <gtest/gtest.h>

#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/UKQJCDM.h"
#include "designs/Designs.h"
#include "hostexchange/OrderSend.h"
#include "orders/POVarData.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/FieldAccess.h"
#include "platform/report/PrinterService.h"
#include "receiving/forms/UPORecPrint.h"
#include "receiving/forms/UPORecRecUserFlds.h"
#include "reports/UCRPEDM.h"
#include "shell/ReportModuleSetup.h"
#include "tests/platform/report/PdfText.h"
#include "tests/receiving/ReceiptTestRows.h"
#include "tests/support/GridKeys.h"
#include "tests/support/TestSupport.h"
#include "platform/core/Errors.h"
#include "orders/forms/UPOEntry.h"
#include "platform/ui/Help.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/ScriptedDialogService.h"
#include "receiving/ReceiptAddons.h"
#include "receiving/ReceiptPosting.h"
#include "receiving/forms/UPORec.h"
#include "receiving/forms/UPORecAddons.h"
#include "receiving/forms/UPORecPost.h"
#include <QRadioButton>
#include "tests/orders/OrderEntryCompany.h"
#include "receiving/forms/UPORecPOList.h"
#include "returns/forms/URAEntry.h"
#include "returns/forms/URAEntryCopyPO.h"

namespace {

using fieldaccess::fieldOf;

class ReceiptWalkThrough : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }
    void type(QWidget* control, const QString& text)
    {
        control->setFocus();
        QTest::keyClicks(control, text);
        QTest::keyClick(control, Qt::Key_Return);
    }
    // Types value into the express panel's column on the order line at row.
    void typeExpress(TPORec& window, int row, const char* column, double value)
    {
        TDataSet& lines = window.Data().PODetail;
        lines.First();
        lines.MoveBy(row);
        window.ExpressGrid->View().setFocus();
        window.ExpressGrid->SetSelectedField(QLatin1String(column));
        lines.Edit();
        try {
            fieldOf(lines, column).SetAsFloat(value);
        } catch (const EAbort&) {
            // A refused entry: the grid drops the edit silently.
            lines.Cancel();
            return;
        }
        if (lines.State() == TDataSetState::dsEdit)
            lines.Post();
    }

    // An order of ACME with the README's first lines, entered and committed
    // in "Enter Orders"; its number (empty when the window did not open).
    QString commitSampleOrder(int lines = 4)
    {
        auto* orders = qobject_cast<TPOEntry*>(OpenPOEntry(area));
        if (orders == nullptr)
            return {};
        QTest::keyClick(orders->PONumber, Qt::Key_F11);
        const QString number = orders->Data().AssignedOrderNumber.trimmed();
        fieldOf(orders->Data().POHeader, "supplier").SetAsString(QStringLiteral("ACME"));
        orders->Data().POHeader.Post();
        AppendSampleOrderLines(orders->Data().PODetail, lines);
        script.answer(DialogButton::Yes, QStringLiteral("Commit the order?"));
        orders->CommitAction->trigger();
        CloseMdiChild(*orders);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return number;
    }

    // The area shown at the size the walk-throughs use, with the order of
    // ACME committed; "Receipting" on a new receipt of ACME with that order
    // typed into its boxes. Nullptr when the order could not be committed.
    TPORec* receiveCommittedOrder(const std::function<void(const QString& order)>& beforeReceiving = {})
    {
        area.resize(1280, 720);
        area.show();
        QApplication::setActiveWindow(&area);
        const QString number = commitSampleOrder();
        if (number.isEmpty())
            return nullptr;
        if (beforeReceiving)
            beforeReceiving(number);
        auto* window = new TPORec(&area);
        ShowMdiChild(area, window);
        QTest::keyClick(window->Vendor, Qt::Key_F11);
        type(window->Vendor, QStringLiteral("ACME"));
        type(window->OrderBox, number);
        return window;
    }

    void SetUp() override
    {
        reportFolder = testsupport::freshDir(QStringLiteral("report")) + QLatin1Char('/');
        designs::InstallDesigns(reportFolder);
        CreateReportModule(owner);
        CRPEDM->Settings.ReportFolder = reportFolder;
    }

    report::RecordingPrinterService printers { { "Office" }, "Office" };
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QObject owner;
    QString reportFolder;
    QMdiArea area;
};

// "&Addons" on the sample: the company's add-on columns under captions,
// the grid's pop-up menu on a right click, and an add-on that stands as a
// line of its own (no code, not spread) in "Addons Total" as in the receipt
// total.
TEST_F(ReceiptWalkThrough, TheAddonsWindowShowsItsColumnsMenuAndTotal)
{
    area.resize(1280, 720);
    area.show();
    QApplication::setActiveWindow(&area);
    const QString number = commitSampleOrder();
    ASSERT_FALSE(number.isEmpty());
    auto* window = new TPORec(&area);
    ShowMdiChild(area, window);
    PORecData& data = window->Data();
    QTest::keyClick(window->Vendor, Qt::Key_F11);
    type(window->Vendor, QStringLiteral("ACME"));
    type(window->OrderBox, number);

    QStringList captions;
    bool popupShown = false;
    window->RunDialog = [&](QDialog& dialog) {
        auto* addons = dynamic_cast<TPORecAddons*>(&dialog);
        EXPECT_NE(addons, nullptr);
        if (addons == nullptr)
            return 0;
        for (const GridColumn& column : addons->Grid->Columns())
            captions << column.title;
        QTableView& view = addons->Grid->View();
        Q_EMIT view.customContextMenuRequested(view.viewport()->rect().center());
        popupShown = addons->Popup->isVisible();
        addons->Popup->hide();
        data.Addons().NewAddon();
        fieldOf(data.RecAddons, "addchgaccount").SetAsString(FormatGLAccount(QStringLiteral("01-10-51000.00")));
        fieldOf(data.RecAddons, "description").SetAsString(QStringLiteral("Crane hire"));
        fieldOf(data.RecAddons, "addchgamt").SetAsFloat(20);
        addons->OKClick();
        return addons->result();
    };
    window->AddonsAction->trigger();
    EXPECT_EQ(captions, (QStringList { "Code", "Description", "Amount", "Prorate" }));
    EXPECT_TRUE(popupShown);
    EXPECT_EQ(window->AddonsTotal->text(), window->ReceiptTotal->text());
    EXPECT_EQ(window->AddonsTotal->text(), QStringLiteral("20.00"));
    window->FinishClick();
}

TEST_F(ReceiptWalkThrough, TheSampleOrderReceivedByExpressEntryAndReceiveAll)
{
    area.resize(1280, 720);
    area.show();
    QApplication::setActiveWindow(&area);
    const QString number = commitSampleOrder();
    ASSERT_FALSE(number.isEmpty());

    auto* window = new TPORec(&area);
    ShowMdiChild(area, window);
    MdiFrameOf(window)->showMaximized();
    PORecData& data = window->Data();
    QTest::keyClick(window->Vendor, Qt::Key_F11);
    type(window->Vendor, QStringLiteral("ACME"));
    type(window->OrderBox, number);
    ASSERT_EQ(data.RecDetail.RecordCount(), 1);
    EXPECT_EQ(window->OrderBox->text(), number);
    EXPECT_EQ(data.PODetail.RecordCount(), 4);
    {
        TtbTable header(&QZDM->KQDATA);
        header.SetTableName(QStringLiteral("poheader"));
        header.Open();
        ASSERT_TRUE(header.FindKey({ number }));
        EXPECT_EQ(fieldOf(header, "postatus").AsInteger(), 3);
    }

    // 6 of the 12 boxes of anchors; the rest stays on back order.
    window->ExpressBtnClick();
    script.answer(DialogButton::Yes, QStringLiteral("Backorder?"));
    typeExpress(*window, 0, "qtythistran", 6);
    data.PODetail.First();
    EXPECT_EQ(fieldOf(data.PODetail, "qtyrecd").AsFloat(), 6.0);
    EXPECT_FALSE(fieldOf(data.PODetail, "completed").AsBoolean());
    const double anchors = fieldOf(data.PODetail, "valuethistran").AsFloat();
    EXPECT_GT(anchors, 0);

    // The job line's value 200.00 over the order is beyond the user's
    // override limit: refused, the line keeps its values.
    data.PODetail.First();
    data.PODetail.Next();
    const double jobLine = fieldOf(data.PODetail, "revextendedvalue").AsFloat();
    EXPECT_NEAR(jobLine, 822.0, 1e-9);
    typeExpress(*window, 1, "valuethistran", jobLine + 200);
    EXPECT_EQ(
        script.messages().last(), QStringLiteral("You are exceeding the original value of this order line."));
    EXPECT_EQ(fieldOf(data.PODetail, "valuethistran").AsFloat(), 0.0);
    EXPECT_EQ(fieldOf(data.PODetail, "valuereceived").AsFloat(), 0.0);

    // "&Rec All" takes the rest of every line.
    window->RecAllAction->trigger();
    for (data.PODetail.First(); !data.PODetail.Eof(); data.PODetail.Next())
        EXPECT_TRUE(fieldOf(data.PODetail, "completed").AsBoolean());
    EXPECT_EQ(data.RecTrans.RecordCount(), 4);
    EXPECT_NEAR(fieldOf(data.RecHeader, "recvalue").AsFloat(), 1316.0, 1e-6);
    EXPECT_EQ(window->ReceiptTotal->text(), QStringLiteral("1316.00"));
    CaptureForReview(*window, QStringLiteral("receipting-sample-order"));

    // The user fields of the job line's receipt line.
    data.PODetail.First();
    data.PODetail.Next();
    window->PODetailGrid->View().setFocus();
    window->RunDialog = [&](QDialog& dialog) {
        auto& fields = dynamic_cast<TPORecRecUserFlds&>(dialog);
        EXPECT_FALSE(fields.EQMeter->isEnabled());
        fields.Number1->setFocus();
        QTest::keyClicks(fields.Number1, QStringLiteral("42"));
        fields.OKBtn->click();
        return dialog.result();
    };
    window->UserFieldsClick();
    ASSERT_TRUE(data.LocateReceiptLine());
    EXPECT_EQ(fieldOf(data.RecTrans, "f1").AsFloat(), 42.0);

    // "Print Receipt" to a PDF file lists the received lines; "Subcontract
    // Claim " without a design for journal 8 falls back.
    {
        TtbTable journals(&GFDM->GFDATA);
        journals.SetTableName(QStringLiteral("sysjrnls"));
        journals.Open();
        if (journals.Locate(QStringLiteral("jrnid"), 8)) {
            journals.Edit();
            fieldOf(journals, "designname").SetAsString(QString());
            journals.Post();
        }
    }
    const QString pdf = reportFolder + QStringLiteral("receipt.pdf");
    window->RunDialog = [&](QDialog& dialog) {
        auto& print = dynamic_cast<TPORecPrint&>(dialog);
        print.ReportChoice->setCurrentIndex(1);
        EXPECT_EQ(print.ReportChoice->currentIndex(), 0);
        print.PrintToFile->setChecked(true);
        EXPECT_TRUE(print.FileFormat->isEnabled());
        EXPECT_EQ(print.FileFormat->currentText(), QStringLiteral("PDF"));
        script.saveFile(pdf);
        print.PrintClick();
        return print.result();
    };
    window->PrintAction->trigger();
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("The format for the Subcontract Payment Certificate has not been setup in data folder "
                       "settings."));
    ASSERT_GT(QFileInfo(pdf).size(), 0);
    const QString printed = testsupport::pdfText(pdf);
    EXPECT_TRUE(printed.contains(QStringLiteral("2x6x10 SPF framing"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("1,316.00"))) << printed.toStdString();
    window->FinishClick();
}

// The guide's road in its own order (docs/guide/README.md): the sample order
// committed, its change order 1 of orders.md committed (5 more boxes of
// anchors, a new job line, the lumber line reversed: 652.50 in all), the
// order sent to job cost as host-sends.md has it, then received as
// receiving.md has it. The figures the pages give are those met here.
TEST_F(ReceiptWalkThrough, TheRoadInItsOrderChangeOrderSendAndReceipt)
{
    TPORec* window = receiveCommittedOrder([this](const QString& number) {
        POVarView view;
        POVarData changes(QZDM->KQDATA, view);
        changes.Open();
        changes.WindowActive = true;
        TtbTable& lines = changes.podetail;
        const auto set = [&lines](const char* field, const QVariant& value) {
            fieldOf(lines, field).SetValue(value);
        };
        script.answer(DialogButton::Yes, QStringLiteral("There are no Change Orders for this PO"));
        changes.OrderBoxExit(number);
        lines.First();
        lines.Edit();
        set("qtythistran", 5);
        lines.Post();
        lines.Append();
        set("job", QStringLiteral("24-1002"));
        set("costcode", QStringLiteral("06-10-100"));
        set("category", QStringLiteral("MAT"));
        set("description", QStringLiteral("Blocking for the new openings"));
        set("qtythistran", 10);
        set("thistranunitrate", 6.85);
        lines.Post();
        ASSERT_TRUE(lines.Locate(QStringLiteral("description"), QStringLiteral("2x6x10 SPF framing lumber")));
        changes.CreateReversalLine();
        lines.Post();
        script.answer(DialogButton::Yes, QStringLiteral("Commit this change order?"));
        EXPECT_EQ(changes.POCommitClick(), POVarData::CommitOutcome::Committed);
        changes.CloseDown();

        // host-sends.md: one C record, six CI (the order's lines with the
        // change order's two), the change order's CCO and its three CCOI.
        CommitmentFileSettings file;
        file.dateFormat = QStringLiteral("MM/dd/yyyy");
        file.now = QDateTime::currentDateTime();
        const OrderSendResult sent = OrderSend(QZDM->KQDATA, *KQJCDM).Run({}, file);
        QMap<QString, int> records;
        for (const QString& record : sent.lines)
            ++records[record.section(QLatin1Char(','), 0, 0).remove(QLatin1Char('"'))];
        EXPECT_EQ(records, (QMap<QString, int> { { "C", 1 }, { "CI", 6 }, { "CCO", 1 }, { "CCOI", 3 } }));
    });
    ASSERT_NE(window, nullptr);

    // receiving.md: 6 of the 17 boxes, the other 11 stay on order; the
    // lumber line still refuses 200.00 over its 822.00; "&Rec All" takes the
    // rest of the six lines, 652.50 in all.
    PORecData& data = window->Data();
    EXPECT_EQ(data.PODetail.RecordCount(), 6);
    window->ExpressBtnClick();
    script.answer(DialogButton::Yes, QStringLiteral("Backorder?"));
    typeExpress(*window, 0, "qtythistran", 6);
    data.PODetail.First();
    EXPECT_EQ(fieldOf(data.PODetail, "revqtyordered").AsFloat() - fieldOf(data.PODetail, "qtyrecd").AsFloat(), 11.0);
    typeExpress(*window, 1, "valuethistran", 1022);
    EXPECT_EQ(
        script.messages().last(), QStringLiteral("You are exceeding the original value of this order line."));
    window->RecAllAction->trigger();
    EXPECT_NEAR(fieldOf(data.RecHeader, "recvalue").AsFloat(), 652.5, 1e-6);
    EXPECT_EQ(window->ReceiptTotal->text(), QStringLiteral("652.50"));
    window->FinishClick();
}

// A value the express panel refuses (the job line's beyond the user's
// override limit): under a window manager the box takes the window's focus,
// and afterwards the keys go to the refused cell again, not to the tool bar.
TEST_F(ReceiptWalkThrough, AfterARefusalInTheExpressPanelTheKeysGoToTheRefusedCell)
{
    TPORec* window = receiveCommittedOrder();
    ASSERT_NE(window, nullptr);
    PORecData& data = window->Data();
    window->ExpressBtnClick();
    const gridkeys::WindowManagerDialogs boxes(script, area);
    data.PODetail.First();
    data.PODetail.Next();
    TDBGrid& express = *window->ExpressGrid;
    express.View().setFocus();
    express.SetSelectedField(QStringLiteral("valuethistran"));
    gridkeys::Type(QStringLiteral("1022"));
    EXPECT_THROW(gridkeys::Press(Qt::Key_Tab), EAbort);
    QApplication::processEvents();
    EXPECT_EQ(
        script.messages().last(), QStringLiteral("You are exceeding the original value of this order line."));
    EXPECT_EQ(gridkeys::Focused(), &express.View());
    EXPECT_EQ(express.SelectedField(), QStringLiteral("valuethistran"));
    EXPECT_EQ(fieldOf(data.PODetail, "valuethistran").AsFloat(), 0.0);
    // The next keys type into the cell.
    script.answer(DialogButton::Yes, QStringLiteral("Backorder?"));
    gridkeys::Type(QStringLiteral("100"));
    gridkeys::Press(Qt::Key_Tab);
    EXPECT_EQ(fieldOf(data.PODetail, "valuethistran").AsFloat(), 100.0);
    window->FinishClick();
}

TEST_F(ReceiptWalkThrough, TheFirstReceiptWithFreightPostedAsAnInvoice)
{
    area.resize(1280, 720);
    area.show();
    QApplication::setActiveWindow(&area);
    const QString number = commitSampleOrder();
    ASSERT_FALSE(number.isEmpty());

    const auto stock = [](const char* field) {
        TtbTable rows(&QZDM->KQDATA);
        rows.SetTableName(QStringLiteral("itemlocs"));
        rows.Open();
        EXPECT_TRUE(rows.Locate(QStringLiteral("itemcode;location"),
            QVariantList { QStringLiteral("ANCHOR-1/2"), QStringLiteral("MAIN") }));
        return rows.FieldByName(QLatin1String(field)).AsFloat();
    };
    const double onHand = stock("qtyonhand");
    const double onOrder = stock("qtyonorder");

    auto* window = new TPORec(&area);
    ShowMdiChild(area, window);
    MdiFrameOf(window)->showMaximized();
    RecordingChangeOrderHandOver handOver;
    window->ChangeOrders = &handOver;
    PORecData& data = window->Data();
    QTest::keyClick(window->Vendor, Qt::Key_F11);
    type(window->Vendor, QStringLiteral("ACME"));
    type(window->OrderBox, number);
    window->ExpressBtnClick();
    // 6 boxes of anchors, the rest on back order; the job line in full.
    script.answer(DialogButton::Yes, QStringLiteral("Backorder?"));
    typeExpress(*window, 0, "qtythistran", 6);
    typeExpress(*window, 1, "qtythistran", 120);

    // Freight of 30.00 spread over the lines, and Brighton's 20.00 on its invoice F-77.
    ReceiptAddons& addons = data.Addons();
    addons.NewAddon();
    fieldOf(data.RecAddons, "addchgcode").SetAsString(QStringLiteral("FRT"));
    fieldOf(data.RecAddons, "addchgprorate").SetAsInteger(1);
    fieldOf(data.RecAddons, "addchgamt").SetAsFloat(30);
    addons.StoreAddon();
    addons.NewAddon();
    fieldOf(data.RecAddons, "addchgcode").SetAsString(QStringLiteral("FRT"));
    fieldOf(data.RecAddons, "altsupcode").SetAsString(QStringLiteral("BRIGHTON"));
    fieldOf(data.RecAddons, "altsupinvoice").SetAsString(QStringLiteral("F-77"));
    fieldOf(data.RecAddons, "addchgamt").SetAsFloat(20);
    addons.StoreAddon();
    data.RecalcReceiptTotals();
    const QString receipt = data.ReceiptNumber();

    // "&Post": "Post Receipt" as an invoice with Acme's number.
    int dialogs = 0;
    window->RunDialog = [&](QDialog& dialog) {
        ++dialogs;
        auto& post = dynamic_cast<TPORecPost&>(dialog);
        EXPECT_EQ(post.windowTitle(), QStringLiteral("Post Receipt"));
        post.InvoiceChoice->click();
        EXPECT_EQ(fieldOf(data.RecHeader, "type").AsInteger(), 3);
        post.Reference->setFocus();
        QTest::keyClicks(post.Reference, QStringLiteral("A-5501"));
        CaptureForReview(post, QStringLiteral("post-receipt"));
        QList<int> topics;
        const HelpViewerInstallation viewer([&topics](int context) { topics << context; });
        post.HelpBtn->click();
        EXPECT_EQ(topics, QList<int> { 1299 });
        // OK has its key, as the dialog's other buttons have theirs.
        EXPECT_EQ(QKeySequence::mnemonic(post.OKBtn->text()), QKeySequence(Qt::ALT | Qt::Key_O));
        post.OKClick();
        return post.result();
    };
    script.answer(DialogButton::Ok, QStringLiteral("Select OK to create an invoice from this receipt."));
    window->PostAction->trigger();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(script.messages().contains(QStringLiteral("Receipt Posted Successfully")));

    EXPECT_DOUBLE_EQ(stock("qtyonhand"), onHand + 60);
    EXPECT_DOUBLE_EQ(stock("qtyonorder"), onOrder - 60);
    TtbTable transactions(&QZDM->KQDATA);
    transactions.SetTableName(QStringLiteral("ictrans"));
    transactions.Open();
    ASSERT_TRUE(transactions.Locate(QStringLiteral("referenceno"), receipt));
    EXPECT_EQ(fieldOf(transactions, "transactiontype").AsInteger(), 1);
    TtbTable lines(&QZDM->KQDATA);
    lines.SetTableName(QStringLiteral("rectrans"));
    lines.Open();
    ASSERT_TRUE(lines.Locate(QStringLiteral("ictranid"), fieldOf(transactions, "counter").AsLargeInt()));
    const double shares
        = fieldOf(lines, "prorateamount").AsFloat() + fieldOf(lines, "altsupprorate").AsFloat();
    EXPECT_GT(shares, 0);
    EXPECT_NEAR(
        fieldOf(transactions, "cost").AsFloat(), fieldOf(lines, "valuereceived").AsFloat() + shares, 1e-6);
    TtbTable layers(&QZDM->KQDATA);
    layers.SetTableName(QStringLiteral("icvtrans"));
    layers.Open();
    ASSERT_TRUE(layers.Locate(QStringLiteral("ictranid"), fieldOf(transactions, "counter").AsLargeInt()));
    EXPECT_DOUBLE_EQ(fieldOf(layers, "currqty").AsFloat(), 60);

    TtbTable invoices(&QZDM->KQDATA);
    invoices.SetTableName(QStringLiteral("apinhead"));
    invoices.Open();
    ASSERT_TRUE(invoices.Locate(QStringLiteral("invoiceno"), QStringLiteral("A-5501")));
    EXPECT_TRUE(fieldOf(invoices, "posted").AsBoolean());
    ASSERT_TRUE(invoices.Locate(QStringLiteral("invoiceno"), QStringLiteral("F-77")));
    EXPECT_TRUE(fieldOf(invoices, "posted").AsBoolean());
    TtbTable order(&QZDM->KQDATA);
    order.SetTableName(QStringLiteral("poheader"));
    order.Open();
    ASSERT_TRUE(order.Locate(QStringLiteral("ponumber"), number));
    EXPECT_EQ(fieldOf(order, "postatus").AsInteger(), 4);
    EXPECT_TRUE(handOver.generations.empty());
    // The window goes on with a new receipt.
    EXPECT_NE(data.ReceiptNumber(), receipt);
    EXPECT_TRUE(window->OrderBox->text().isEmpty());

    // The second receipt, a delivery docket, completes the order with the
    // account line at 160.00 instead of 150.00: complete, a change order of 10.00.
    type(window->Vendor, QStringLiteral("ACME"));
    type(window->OrderBox, number);
    ASSERT_EQ(data.RecDetail.RecordCount(), 1);
    window->RecAllAction->trigger();
    for (data.PODetail.First(); !data.PODetail.Eof(); data.PODetail.Next())
        if (fieldOf(data.PODetail, "description").AsString().startsWith(QStringLiteral("Safety signs"))) {
            data.PODetail.Edit();
            fieldOf(data.PODetail, "valuethistran").SetAsFloat(160);
            data.PODetail.Post();
            break;
        }
    window->RunDialog = [&](QDialog& dialog) {
        auto& post = dynamic_cast<TPORecPost&>(dialog);
        post.DocketChoice->click();
        post.Reference->setFocus();
        QTest::keyClicks(post.Reference, QStringLiteral("D-2"));
        post.OKClick();
        return post.result();
    };
    script.answer(DialogButton::Ok, QStringLiteral("This receipt must now be invoiced and confirmed"));
    window->PostAction->trigger();
    order.Refresh();
    ASSERT_TRUE(order.Locate(QStringLiteral("ponumber"), number));
    EXPECT_EQ(fieldOf(order, "postatus").AsInteger(), 5);
    ASSERT_EQ(handOver.generations.size(), 1u);
    ASSERT_EQ(handOver.generations[0].orders.size(), 1u);
    EXPECT_EQ(handOver.generations[0].orders[0].order, number);
    EXPECT_NEAR(handOver.generations[0].orders[0].changeValue, 10, 1e-9);

    window->FinishClick();
}

// The guide's returns, unposting and voiding: the RA of the anchors goes on
// an ACME receipt, its line completed for credit and posted; the second
// receipt of the order is unposted, the first refused while its invoice
// exists; a pending receipt of another order is deleted.
TEST_F(ReceiptWalkThrough, AReturnCreditedThenReceiptsUnpostedAndVoided)
{
    area.resize(1280, 720);
    area.show();
    QApplication::setActiveWindow(&area);
    const QString order = commitSampleOrder();
    const auto field = [](const char* file, const char* key, const QString& value, const char* name) {
        TtbTable rows(&QZDM->KQDATA);
        rows.SetTableName(QLatin1String(file));
        rows.Open();
        EXPECT_TRUE(rows.Locate(QLatin1String(key), value)) << file << " " << value.toStdString();
        return rows.FieldByName(QLatin1String(name)).AsFloat();
    };
    const auto mainAnchors = [] {
        TtbTable rows(&QZDM->KQDATA);
        rows.SetTableName(QStringLiteral("itemlocs"));
        rows.Open();
        EXPECT_TRUE(rows.Locate(QStringLiteral("itemcode;location"),
            QVariantList { QStringLiteral("ANCHOR-1/2"), QStringLiteral("MAIN") }));
        return rows.FieldByName(QStringLiteral("qtyonhand")).AsFloat();
    };
    // What MAIN's cost layers of the anchors hold: always what is on hand there.
    const auto layered = [] {
        TtbTable rows(&QZDM->KQDATA);
        rows.SetTableName(QStringLiteral("icvtrans"));
        rows.Open();
        double held = 0;
        for (rows.First(); !rows.Eof(); rows.Next())
            if (rows.FieldByName(QStringLiteral("itemcode")).AsString() == QLatin1String("ANCHOR-1/2")
                && rows.FieldByName(QStringLiteral("location")).AsString().trimmed() == QLatin1String("MAIN")
                && rows.FieldByName(QStringLiteral("trantype")).AsInteger() == 1)
                held += rows.FieldByName(QStringLiteral("currqty")).AsFloat();
        return held;
    };
    const double onHandAtStart = mainAnchors();
    EXPECT_DOUBLE_EQ(layered(), onHandAtStart);

    auto* window = new TPORec(&area);
    ShowMdiChild(area, window);
    MdiFrameOf(window)->showMaximized();
    RecordingChangeOrderHandOver handOver;
    window->ChangeOrders = &handOver;
    PORecData& data = window->Data();
    const auto post = [&](bool invoice, const QString& reference) {
        window->RunDialog = [&, invoice, reference](QDialog& dialog) {
            auto& posting = dynamic_cast<TPORecPost&>(dialog);
            (invoice ? posting.InvoiceChoice : posting.DocketChoice)->click();
            posting.Reference->setFocus();
            QTest::keyClicks(posting.Reference, reference);
            posting.OKClick();
            return posting.result();
        };
        script.answer(DialogButton::Ok,
            invoice ? QStringLiteral("Select OK to create an invoice from this receipt.")
                    : QStringLiteral("This receipt must now be invoiced and confirmed"));
        window->PostAction->trigger();
    };

    // The first receipt: 6 boxes of anchors and the job line, as an invoice.
    QTest::keyClick(window->Vendor, Qt::Key_F11);
    type(window->Vendor, QStringLiteral("ACME"));
    type(window->OrderBox, order);
    const QString first = data.ReceiptNumber();
    window->ExpressBtnClick();
    script.answer(DialogButton::Yes, QStringLiteral("Backorder?"));
    typeExpress(*window, 0, "qtythistran", 6);
    typeExpress(*window, 1, "qtythistran", 120);
    // A posting failing in its commit, after the header was marked posted:
    // the receipt stays pending on screen and the order lines' working
    // fields keep what the express grid put in them.
    {
        const QString lines = receipttests::dumpFile("podetail") + receipttests::dumpFile("rectrans");
        // Armed at the first write inside the transaction: the post dialog stores the header before it.
        std::function<void()> failCommit;
        failCommit = [&failCommit] {
            if (!QZDM->KQDATA.InTransaction()) {
                FaultInjection::CallAtWrite(1, failCommit);
                return;
            }
            QZDM->KQDATA.BeforeCommit(
                [] { throw EDatabaseError(QStringLiteral("the store could not commit"), 2); });
        };
        FaultInjection::CallAtWrite(1, failCommit);
        post(true, QStringLiteral("A-5501"));
        FaultInjection::Clear();
        EXPECT_EQ(script.messages().last(),
            QStringLiteral("An error occurred during posting and the database has been rolled back."));
        EXPECT_EQ(receipttests::dumpFile("podetail") + receipttests::dumpFile("rectrans"), lines);
        EXPECT_FALSE(receipttests::rowsWhere("recheader", "recnumber", first).at(0).value("posted").toBool());
        EXPECT_EQ(data.ReceiptNumber(), first);
        EXPECT_FALSE(fieldOf(data.RecHeader, "posted").AsBoolean());
        EXPECT_EQ(window->PostAction->text(), QStringLiteral("&Post"));
        // The post dialog stored its reference with the header before the transaction.
        data.RecHeader.Edit();
        fieldOf(data.RecHeader, "reference").SetAsString(QString());
        data.RecHeader.Post();
    }
    post(true, QStringLiteral("A-5501"));
    // The second receipt completes the order as a delivery docket.
    type(window->Vendor, QStringLiteral("ACME"));
    type(window->OrderBox, order);
    const QString second = data.ReceiptNumber();
    window->RecAllAction->trigger();
    post(false, QStringLiteral("D-2"));
    ASSERT_EQ(field("poheader", "ponumber", order, "postatus"), 5);
    const double onHandReceived = mainAnchors();
    EXPECT_DOUBLE_EQ(onHandReceived, onHandAtStart + 120);

    // The return authority of 2 boxes of anchors, committed in its window.
    QString returnNumber;
    {
        auto entry = std::make_unique<TRAEntry>();
        RAEntryData& ra = entry->Data();
        ra.RAHeader.FieldByName(QStringLiteral("vendor")).SetAsString(QStringLiteral("ACME"));
        ra.RAHeader.Post();
        returnNumber = ra.RANumber();
        TRAEntryCopyPO copy(entry.get(), ra, order);
        copy.OKClick();
        while (ra.RADetail.RecordCount() > 1) {
            ra.RADetail.Last();
            entry->DeleteLineClick();
        }
        ra.RADetail.First();
        ra.RADetail.Edit();
        ra.RADetail.FieldByName(QStringLiteral("quantity")).SetAsFloat(2);
        ra.RADetail.Post();
        script.answer(DialogButton::Yes, QStringLiteral("Commit the return?"));
        entry->CommitClick();
        ASSERT_EQ(ra.Status(), 2);
        entry->close();
    }

    // On an ACME receipt through "PO List"; a double click completes the
    // anchor line for its credit: 2 boxes at 18.00, mirrored as -2, -36.00.
    type(window->Vendor, QStringLiteral("ACME"));
    window->RunDialog = [&](QDialog& dialog) {
        auto& list = dynamic_cast<TPORecPOList&>(dialog);
        list.ListReturnsClick();
        EXPECT_TRUE(data.RAHeader.Locate(QStringLiteral("ranumber"), returnNumber));
        list.OKClick();
        return list.result();
    };
    window->AddOrdersClick();
    ASSERT_EQ(data.CurrentDocumentType(), 5);
    EXPECT_EQ(window->LinePanels->currentWidget(), window->ReturnPanel);
    ASSERT_EQ(data.RADetail.RecordCount(), 1);
    window->RADetailGrid->View().setFocus();
    window->RADetailGridDblClick();
    EXPECT_DOUBLE_EQ(data.RADetail.FieldByName(QStringLiteral("credamount")).AsFloat(), 36);
    EXPECT_DOUBLE_EQ(data.RADetail.FieldByName(QStringLiteral("credqtyinsum")).AsFloat(), 20);
    ASSERT_EQ(data.RecTrans.RecordCount(), 1);
    data.RecTrans.First();
    EXPECT_DOUBLE_EQ(data.RecTrans.FieldByName(QStringLiteral("valuereceived")).AsFloat(), -36);
    EXPECT_EQ(window->ReceiptTotal->text(), QStringLiteral("-36.00"));
    CaptureForReview(*window, QStringLiteral("receipting-return-credit"));
    post(false, QStringLiteral("RA-CREDIT"));
    EXPECT_EQ(field("raheader", "ranumber", returnNumber, "status"), 5);
    EXPECT_DOUBLE_EQ(field("raheader", "ranumber", returnNumber, "recamt"), 36);
    EXPECT_DOUBLE_EQ(mainAnchors(), onHandReceived - 20);
    EXPECT_DOUBLE_EQ(layered(), onHandReceived - 20);

    // The second receipt chosen in the receipt list: "&Unpost" takes it back.
    window->ReceiptChosen(second);
    ASSERT_EQ(data.ReceiptNumber(), second);
    EXPECT_EQ(window->Status->text(), QStringLiteral("Posted"));
    EXPECT_EQ(window->PostAction->text(), QStringLiteral("&Unpost"));
    script.answer(
        DialogButton::Yes, QStringLiteral("This receipt has been posted would you like to unpost it?"));
    window->PostAction->trigger();
    EXPECT_EQ(window->Status->text(), QStringLiteral("Pending"));
    EXPECT_EQ(window->PostAction->text(), QStringLiteral("&Post"));
    EXPECT_EQ(field("poheader", "ponumber", order, "postatus"), 3);
    EXPECT_DOUBLE_EQ(mainAnchors(), onHandReceived - 20 - 60);
    EXPECT_DOUBLE_EQ(layered(), onHandReceived - 20 - 60);
    {
        TtbTable transactions(&QZDM->KQDATA);
        transactions.SetTableName(QStringLiteral("ictrans"));
        transactions.Open();
        EXPECT_FALSE(transactions.Locate(QStringLiteral("referenceno"), second));
    }

    // The first is refused while its invoice exists.
    window->ReceiptChosen(first);
    ASSERT_EQ(data.ReceiptNumber(), first);
    script.answer(
        DialogButton::Yes, QStringLiteral("This receipt has been posted would you like to unpost it?"));
    window->PostAction->trigger();
    EXPECT_TRUE(script.messages().last().startsWith(QStringLiteral("Related invoice A-5501 still exists.")))
        << script.messages().last().toStdString();
    EXPECT_EQ(window->Status->text(), QStringLiteral("Posted"));

    // A pending receipt of another order, deleted: the order is committed again.
    const QString other = commitSampleOrder(1);
    window->NewClick();
    type(window->Vendor, QStringLiteral("ACME"));
    type(window->OrderBox, other);
    const QString pending = data.ReceiptNumber();
    ASSERT_EQ(data.RecDetail.RecordCount(), 1);
    window->RecAllAction->trigger();
    ASSERT_EQ(field("poheader", "ponumber", other, "postatus"), 3);
    script.answer(DialogButton::Yes, QStringLiteral("Are you sure you want to delete this receipt?"));
    window->DeleteAction->trigger();
    EXPECT_EQ(field("poheader", "ponumber", other, "postatus"), 2);
    TtbTable receipts(&QZDM->KQDATA);
    receipts.SetTableName(QStringLiteral("recheader"));
    receipts.Open();
    EXPECT_FALSE(receipts.Locate(QStringLiteral("recnumber"), pending));
    window->FinishClick();
}

}
