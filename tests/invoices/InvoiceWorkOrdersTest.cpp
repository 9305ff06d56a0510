// Work orders on invoice lines on the sample company: the field's rules and
// the cost transactions brought in line with the invoice after its posting,
// unposting or a rolled-back run, repaired by running the step again.
#include "invoices/InvoiceWorkOrders.h"

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "data/host/UEMDATA.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;

const QString woVendor = QStringLiteral("ACME");
// 15 characters: the transaction keeps the first 12.
const QString woInvoice = QStringLiteral("INV-2026-000123");

struct WoCost {
    QString workOrder, reference, invoice;
    int kind = 0;
    double units = 0, amount = 0;
    int transLineNo = 0;
};

class InvoiceWorkOrdersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EMPresent);
        TtbTable header(&QZDM->KQDATA);
        header.SetTableName(QStringLiteral("apinhead"));
        header.Open();
        header.Append();
        fieldOf(header, "supplier").SetAsString(woVendor);
        fieldOf(header, "invoiceno").SetAsString(woInvoice);
        header.Post();
        appendLine(1234, QStringLiteral("WO-1001"), 3, 450);
        appendLine(1235, QString(), 1, 10);
        appendLine(1236, QStringLiteral("WO-1002"), 2, 80);
    }
    void TearDown() override { FaultInjection::Clear(); }

    void appendLine(int lineNo, const QString& workOrder, double units, double amount)
    {
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("apintrans"));
        lines.Open();
        lines.Append();
        fieldOf(lines, "invoicelineno").SetAsInteger(lineNo);
        fieldOf(lines, "supplier").SetAsString(woVendor);
        fieldOf(lines, "invoiceno").SetAsString(woInvoice);
        fieldOf(lines, "emWOID").SetAsString(workOrder);
        fieldOf(lines, "description").SetAsString(QStringLiteral("Brake hoses for the service truck"));
        fieldOf(lines, "ponumber").SetAsString(QStringLiteral("PO-7"));
        fieldOf(lines, "qtyreceived").SetAsFloat(units);
        fieldOf(lines, "valuereceived").SetAsFloat(amount);
        lines.Post();
    }
    void setPosted(bool posted)
    {
        TtbTable header(&QZDM->KQDATA);
        header.SetTableName(QStringLiteral("apinhead"));
        header.SetIndexFieldNames(QStringLiteral("supplier;invoiceno"));
        header.Open();
        ASSERT_TRUE(header.FindKey({ woVendor, woInvoice }));
        header.Edit();
        fieldOf(header, "posted").SetAsBoolean(posted);
        header.Post();
    }
    // The work-order transactions of invoices (the sample's own have none).
    std::vector<WoCost> invoiceCosts()
    {
        TtbTable& costs = EMDATA->WOTrans;
        if (!costs.Active())
            costs.Open();
        std::vector<WoCost> found;
        for (costs.First(); !costs.Eof(); costs.Next())
            if (!text(costs, "invoiceno").isEmpty())
                found.push_back({ text(costs, "wonumber"), text(costs, "reference"), text(costs, "invoiceno"),
                    fieldOf(costs, "trantype").AsInteger(), number(costs, "units"), number(costs, "amount"),
                    fieldOf(costs, "TransLineNo").AsInteger() });
        return found;
    }
    double apCost(const QString& workOrder)
    {
        TtbTable& orders = EMDATA->WoHeader;
        orders.Close();
        orders.Open();
        for (orders.First(); !orders.Eof(); orders.Next())
            if (text(orders, "wonumber") == workOrder)
                return number(orders, "apcost");
        return -1;
    }
    WorkOrderSettlement settle() { return SettleInvoiceWorkOrders(QZDM->KQDATA, woVendor, woInvoice); }

    OrderEntryCompany company;
};

TEST_F(InvoiceWorkOrdersTest, APostedLineHasOneTransactionAndAnUnpostedNone)
{
    const double before = apCost(QStringLiteral("WO-1001"));
    setPosted(true);
    const WorkOrderSettlement posted = settle();
    EXPECT_EQ(posted.written, 2);
    EXPECT_TRUE(posted.failures.isEmpty());
    std::vector<WoCost> costs = invoiceCosts();
    ASSERT_EQ(costs.size(), 2u);
    EXPECT_EQ(costs[0].workOrder, QStringLiteral("WO-1001"));
    EXPECT_EQ(costs[0].reference, QStringLiteral("1234"));
    EXPECT_EQ(costs[0].invoice, QStringLiteral("INV-2026-000"));
    EXPECT_EQ(costs[0].kind, 1);
    EXPECT_EQ(costs[0].units, 3);
    EXPECT_EQ(costs[0].amount, 450);
    EXPECT_EQ(costs[0].transLineNo, 3);
    EXPECT_EQ(costs[1].workOrder, QStringLiteral("WO-1002"));
    EXPECT_EQ(costs[1].transLineNo, 4);
    EXPECT_DOUBLE_EQ(apCost(QStringLiteral("WO-1001")), before + 450);

    // Settling a settled invoice changes nothing.
    const WorkOrderSettlement again = settle();
    EXPECT_EQ(again.written + again.deleted, 0);
    EXPECT_EQ(invoiceCosts().size(), 2u);

    setPosted(false);
    EXPECT_EQ(settle().deleted, 2);
    EXPECT_TRUE(invoiceCosts().empty());
    EXPECT_DOUBLE_EQ(apCost(QStringLiteral("WO-1001")), before);

    // Posted again: a new transaction with the next line number.
    setPosted(true);
    settle();
    costs = invoiceCosts();
    ASSERT_EQ(costs.size(), 2u);
    EXPECT_EQ(costs[0].transLineNo, 5);
}

TEST_F(InvoiceWorkOrdersTest, LeftoversOfARolledBackRunAreRepaired)
{
    // A posting rolled back after its cost was written leaves the invoice
    // unposted with a cost: settling removes it. Posting again never doubles it.
    setPosted(true);
    settle();
    setPosted(false);
    settle();
    setPosted(true);
    settle();
    settle();
    EXPECT_EQ(invoiceCosts().size(), 2u);
    setPosted(false);
    settle();
    EXPECT_TRUE(invoiceCosts().empty());
}

TEST_F(InvoiceWorkOrdersTest, AFailureNamesTheWorkOrderAndARerunRepairsIt)
{
    setPosted(true);
    // The first write is the line counter of WO-1001's transaction.
    FaultInjection::FailAtWrite(1);
    const WorkOrderSettlement failed = settle();
    ASSERT_EQ(failed.failures.size(), 1);
    EXPECT_TRUE(failed.failures[0].startsWith(QStringLiteral("Work order WO-1001 (invoice line 1234)")))
        << failed.failures[0].toStdString();
    EXPECT_EQ(invoiceCosts().size(), 1u);
    EXPECT_EQ(settle().written, 1);
    EXPECT_EQ(invoiceCosts().size(), 2u);

    setPosted(false);
    FaultInjection::FailAtWrite(1);
    const std::string message
        = testsupport::refusalOf([] { SettleInvoiceWorkOrdersOrThrow(QZDM->KQDATA, woVendor, woInvoice); });
    EXPECT_NE(message.find("WO-1001"), std::string::npos) << message;
    EXPECT_EQ(invoiceCosts().size(), 1u);
    SettleInvoiceWorkOrdersOrThrow(QZDM->KQDATA, woVendor, woInvoice);
    EXPECT_TRUE(invoiceCosts().empty());
}

TEST_F(InvoiceWorkOrdersTest, TheWorkOrderFieldRules)
{
    TtbTable lines(&QZDM->KQDATA);
    lines.SetTableName(QStringLiteral("apintrans"));
    lines.Open();
    lines.Append();
    const struct {
        QString job, workOrder;
        std::string message;
    } cases[] = {
        { QString(), QString(), "" },
        { QStringLiteral("24-1002"), QString(), "" },
        { QStringLiteral("24-1002"), QStringLiteral("WO-1001"),
            "This is a Job line and therefore cannot be used for equipment." },
        { QString(), QStringLiteral("wo-1001"), "This is not a valid Work Order ID number" },
        { QString(), QStringLiteral("WO-9999"), "This is not a valid Work Order ID number" },
        { QString(), QStringLiteral("WO-1002"), "" },
    };
    for (const auto& c : cases) {
        fieldOf(lines, "job").SetAsString(c.job);
        EXPECT_EQ(
            testsupport::refusalOf([&] { ValidateInvoiceLineWorkOrder(lines, c.workOrder); }), c.message)
            << c.workOrder.toStdString();
    }
    fieldOf(lines, "job").SetAsString(QString());
    fieldOf(lines, "emWOID").SetAsString(QStringLiteral("WO-1001"));
    InvoiceLineWorkOrderChange(lines);
    EXPECT_EQ(text(lines, "equipcostcode"), QStringLiteral("0210"));
    EXPECT_FALSE(text(lines, "equipment").trimmed().isEmpty());
    lines.Cancel();
}

}
