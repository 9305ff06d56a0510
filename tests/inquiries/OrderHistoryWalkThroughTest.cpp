// The road of the README's order to history on the sample company, as
// docs/guide/inquiries-history-exchange.md walks it, with the host
// stand-in's job cost importing each send: the order received in part,
// closed with an automatic change order of its unreceived balance, sent to
// job cost, sent once more; the trial run then lists it and the move takes
// it with its lines, a line note and the change order. Then its receipt and
// invoice: the invoice sent to payables in a send before the last moves with
// its receipt, and the history inquiry's data shows the order, its change
// order, receipt and invoice.

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>

#include "data/FolderSettings.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQJCDM.h"
#include "host/HostInstallation.h"
#include "host/HostPrograms.h"
#include "host/HostTasks.h"
#include "hostexchange/ImportFiles.h"
#include "hostexchange/InvoiceSend.h"
#include "hostexchange/OrderSend.h"
#include "inquiries/OrderHistoryMove.h"
#include "inquiries/POInquiryData.h"
#include "inquiries/ReceiptInvoiceHistoryMove.h"
#include "orders/CloseOrders.h"
#include "tests/hostexchange/SendFixture.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

using sendfixture::append;
using sendfixture::value;

int rowsOf(const char* file, const char* field, const QVariant& key)
{
    TtbTable table(&QZDM->KQDATA);
    table.SetTableName(QLatin1String(file));
    const TableScope scope(table);
    int rows = 0;
    for (table.First(); !table.Eof(); table.Next())
        rows += table.FieldByName(QLatin1String(field)).Value() == key ? 1 : 0;
    return rows;
}

class OrderHistoryWalkThrough : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTaxInUse(false);
        file.dateFormat = sendfixture::dateFormatOfStyle(
            HostInstallation::fromRegistry()->dateStyle(company.sample.companyFolder));
        file.now = QDateTime::currentDateTime();
        QDir().mkpath(ExportFileFolder);
    }

    void sendAndImport()
    {
        const OrderSendResult sent = OrderSend(QZDM->KQDATA, *KQJCDM).Run({}, file);
        ImportFiles::Save(ExportFileFolder, QStringLiteral("JCCommit.TXT"), sent.lines);
        if (!sent.lines.isEmpty()) {
            ASSERT_EQ(
                sendfixture::importCommitments(company.sample.companyFolder).exitCode, HostTaskExit::Done);
        }
    }

    // The README's order sent to job cost, received in part (4 of the 12
    // anchors, everything else whole) and closed with an automatic change
    // order of the balance.
    void receiveInPartAndClose()
    {
        sendfixture::appendReadmeOrder(order, 9001);
        sendAndImport();
        TtbTable lines(&QZDM->KQDATA);
        OpenTableOn(lines, "podetail", "ponumber");
        lines.SetRange({ order }, { order });
        for (lines.First(); !lines.Eof(); lines.Next()) {
            const double ordered = lines.FieldByName(QStringLiteral("origqtyordered")).AsFloat();
            const double value = lines.FieldByName(QStringLiteral("origextendedvalue")).AsFloat();
            const bool anchors
                = lines.FieldByName(QStringLiteral("itemcode")).AsString() == QLatin1String("ANCHOR-1/2");
            lines.Edit();
            lines.FieldByName(QStringLiteral("revqtyordered")).SetAsFloat(ordered);
            lines.FieldByName(QStringLiteral("revextendedvalue")).SetAsFloat(value);
            lines.FieldByName(QStringLiteral("qtyrecd")).SetAsFloat(anchors ? 4.0 : ordered);
            lines.FieldByName(QStringLiteral("valuereceived")).SetAsFloat(anchors ? 114.0 : value);
            lines.Post();
        }
        TtbTable header(&QZDM->KQDATA);
        OpenTableOn(header, "poheader", "ponumber");
        ASSERT_TRUE(header.FindKey({ order }));
        header.Edit();
        header.FieldByName(QStringLiteral("postatus")).SetAsInteger(4);
        header.FieldByName(QStringLiteral("porevisedamt")).SetAsFloat(1316.0);
        header.Post();
        append("podetnt", { { "polineno", 9001 }, { "polinenote", "Eight anchors back-ordered" } });

        std::vector<orders::CloseRow> rows { { order, { true, true }, orders::CloseProcessed::None, {} } };
        const orders::CloseRunCounts closed
            = orders::RunCloseOrders(QZDM->KQDATA, rows, 0, QDate::currentDate());
        EXPECT_EQ(closed.closed, 1);
        EXPECT_EQ(closed.generated, 1);
        EXPECT_EQ(value("poheader", "ponumber", order, "postatus").toInt(), 5);
    }

    // Sends the two sends that take the order to history: the change order,
    // then nothing new; then moves it.
    void moveTheOrder()
    {
        sendAndImport();
        sendAndImport();
        OrderHistoryMove move(QZDM->KQDATA);
        move.TransferToHistory(QDate::currentDate());
        EXPECT_EQ(move.MovedOrders(), 1);
    }

    OrderEntryCompany company;
    const QString order = QStringLiteral("1001");
    CommitmentFileSettings file;
};

TEST_F(OrderHistoryWalkThrough, TheClosedOrderMovesAfterItsChangeOrderWasSentInAnEarlierRun)
{
    receiveInPartAndClose();

    OrderHistoryMove move(QZDM->KQDATA);
    sendAndImport(); // the change order goes to job cost
    move.PreProcess(QDate::currentDate());
    EXPECT_TRUE(move.Orders().isEmpty()) << "the change order was sent in the last run";
    sendAndImport(); // nothing new: the run only moves the sequence on
    move.PreProcess(QDate::currentDate());
    EXPECT_EQ(move.Orders(), QStringList { order });

    move.TransferToHistory(QDate::currentDate());
    EXPECT_EQ(
        move.TransferMessage(), QStringLiteral("1 Orders were transferred to history and 1 Change Orders"));
    EXPECT_EQ(rowsOf("podetail", "ponumber", order), 0);
    EXPECT_EQ(rowsOf("histpod", "ponumber", order), 4);
    EXPECT_EQ(rowsOf("hstpodnt", "PoLineNo", 9001), 1);
    EXPECT_EQ(rowsOf("hstpovar", "ponumber", order), 1);
    EXPECT_EQ(rowsOf("hstpovd", "ponumber", order), 1);
    EXPECT_EQ(rowsOf("povar", "ponumber", order), 0);
    EXPECT_EQ(value("histpoh", "ponumber", order, "porevisedamt").toDouble(), 1316.0 - 228.0);
}

// The order's receipt of the 4 anchors, invoiced and posted; the invoice
// goes to payables in one send and a second send follows, so that it was
// sent in a send before the last.
TEST_F(OrderHistoryWalkThrough, TheInvoiceSentBeforeTheLastSendMovesWithItsReceipt)
{
    receiveInPartAndClose();
    append("recheader", { { "recnumber", "R-1001" }, { "recdate", QDate::currentDate() }, { "posted", true },
        { "type", 3 }, { "supplier", "ACME" }, { "vendorname", "Acme Supply" }, { "reference", "A-5501" } });
    append("recdetail", { { "recnumber", "R-1001" }, { "ponumber", order } });
    append("rectrans", { { "receiptlineno", 8001 }, { "recnumber", "R-1001" }, { "ponumber", order },
        { "polineno", 9001 }, { "qtyreceived", 4.0 }, { "valuereceived", 114.0 } });
    append("apinhead", { { "supplier", "ACME" }, { "invoiceno", "A-5501" }, { "posted", true },
        { "description", "Anchors" }, { "invdate", QDate::currentDate() }, { "vendorname", "Acme Supply" } });
    append("apindetail", { { "supplier", "ACME" }, { "invoiceno", "A-5501" }, { "receiptno", "R-1001" } });
    append("apintrans", { { "invoicelineno", 8101 }, { "invoiceno", "A-5501" }, { "supplier", "ACME" },
        { "receiptno", "R-1001" }, { "ponumber", order }, { "poline", 1 }, { "qtyreceived", 4.0 },
        { "valuereceived", 114.0 }, { "glaccount", "01-10-55000.00" } });
    // Each send's APInv.txt is imported by the host's payables, which then
    // holds the invoice: the next send does not send it again.
    const auto sendInvoices = [this] {
        InvoiceSend sender(QZDM->KQDATA, { *KQAPDM, KQJCDM, nullptr });
        const InvoiceSendResult sent = sender.Run(false, file.dateFormat);
        ImportFiles::Save(ExportFileFolder, QStringLiteral("APInv.txt"), sent.lines);
        if (!sent.lines.isEmpty()) {
            EXPECT_EQ(runHostTask(HostPrograms::program(HostModule::AccountsPayable),
                          { QStringLiteral("mti"), QStringLiteral("7045"), QStringLiteral("DEMO"),
                              sendfixture::kCredential },
                          company.sample.companyFolder)
                          .exitCode,
                HostTaskExit::Done);
        }
        return sent;
    };
    EXPECT_EQ(sendInvoices().sent, 1);
    ReceiptInvoiceHistoryMove invoices(QZDM->KQDATA);
    invoices.PreProcess(QDate::currentDate());
    EXPECT_TRUE(invoices.Invoices().empty()) << "the invoice went in the last send";
    EXPECT_EQ(invoices.Receipts(), QStringList { QStringLiteral("R-1001") });
    EXPECT_EQ(sendInvoices().sent, 0);

    moveTheOrder();
    invoices.TransferToHistory(QDate::currentDate());
    EXPECT_EQ(invoices.TransferMessage(), QStringLiteral("1 Receipts were transferred to history and 1 Invoices"));
    EXPECT_EQ(rowsOf("apintrans", "invoiceno", "A-5501"), 0);
    EXPECT_EQ(rowsOf("rectrans", "recnumber", "R-1001"), 0);

    POInquiryData archived(QZDM->KQDATA, OrderFiles::History);
    archived.Open();
    ASSERT_TRUE(archived.GoToOrder(order));
    EXPECT_EQ(archived.POVar.RecordCount(), 1);
    EXPECT_EQ(archived.pod.RecordCount(), 4);
    ASSERT_EQ(archived.recdet.RecordCount(), 1);
    EXPECT_EQ(archived.recdet.FieldByName(QStringLiteral("recnumber")).AsString(), QStringLiteral("R-1001"));
    EXPECT_EQ(archived.recdet.FieldByName(QStringLiteral("DeliveryInvoiceId")).AsString(), QStringLiteral("A-5501"));
    EXPECT_EQ(archived.rectrans.RecordCount(), 1);
    ASSERT_EQ(archived.apidet.RecordCount(), 1);
    EXPECT_EQ(archived.apidet.FieldByName(QStringLiteral("invoiceno")).AsString(), QStringLiteral("A-5501"));
    EXPECT_EQ(archived.apintrans.FieldByName(QStringLiteral("valuereceived")).AsFloat(), 114.0);
}

}
