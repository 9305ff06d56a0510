// The road of the README's order to history on the sample company, with the
// host stand-in's job cost importing each send: the order received in part,
// closed with an automatic change order of its unreceived balance, sent to
// job cost, sent once more; the trial run then lists it and the move takes
// it with its lines, a line note and the change order.

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>

#include "data/FolderSettings.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "host/HostInstallation.h"
#include "hostexchange/ImportFiles.h"
#include "hostexchange/OrderSend.h"
#include "inquiries/OrderHistoryMove.h"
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

TEST(OrderHistoryWalkThrough, TheClosedOrderMovesAfterItsChangeOrderWasSentInAnEarlierRun)
{
    OrderEntryCompany company;
    TaxInUse = false;
    const QString order = QStringLiteral("1001");
    CommitmentFileSettings file;
    file.dateFormat = sendfixture::dateFormatOfStyle(
        HostInstallation::fromRegistry()->dateStyle(company.sample.companyFolder));
    file.now = QDateTime::currentDateTime();
    QDir().mkpath(ExportFileFolder);
    const auto sendAndImport = [&] {
        const OrderSendResult sent = OrderSend(QZDM->KQDATA, *KQJCDM).Run({}, file);
        ImportFiles::Save(ExportFileFolder, QStringLiteral("JCCommit.TXT"), sent.lines);
        if (!sent.lines.isEmpty()) {
            ASSERT_EQ(
                sendfixture::importCommitments(company.sample.companyFolder).exitCode, HostTaskExit::Done);
        }
    };

    sendfixture::appendReadmeOrder(order, 9001);
    sendAndImport();
    // Received in part: 4 of the 12 anchors, everything else whole.
    {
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
    }
    append("podetnt", { { "polineno", 9001 }, { "polinenote", "Eight anchors back-ordered" } });

    std::vector<orders::CloseRow> rows { { order, { true, true }, orders::CloseProcessed::None, {} } };
    const orders::CloseRunCounts closed = orders::RunCloseOrders(QZDM->KQDATA, rows, 0, QDate::currentDate());
    EXPECT_EQ(closed.closed, 1);
    EXPECT_EQ(closed.generated, 1);
    EXPECT_EQ(value("poheader", "ponumber", order, "postatus").toInt(), 5);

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

}
