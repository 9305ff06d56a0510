// Work orders on invoice lines on the sample company: the field's rules and
// the cost transactions each line owes inside the posting's or unposting's
// transaction, settled after it: once however often the settling runs, in
// the order owed, nothing for a rolled-back run, and a failed mark kept for
// the next run.
#include "invoices/InvoiceWorkOrders.h"

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "data/host/OwedWorkOrderCosts.h"
#include "data/host/UEMDATA.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;

// Stores an invoice with three lines, two of them with a work order, and runs it through two
// steps: owe() records marks in woowed inside a transaction on the data folder, and settle() turns
// them into rows of EMDATA's WOTrans. The results are read back from the marks, from the costs
// that carry an invoice number and from the apcost on the order header. A run of owe() has to
// commit before settle() can act on it. The fault injection is shared by the whole process, so it
// is cleared after each test.
const QString woVendor = QStringLiteral("ACME");
// 15 characters: the transaction keeps the first 12.
const QString woInvoice = QStringLiteral("INV-2026-000123");

// One WOTrans row as invoiceCosts() reads it. It is filled by position, so the order of the fields
// here must match the braces there.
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
        // Work orders need the equipment data; a fatal failure here keeps the test body from
        // running without it.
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
    // A planned failure that no write has used up would otherwise hit the next test's setup.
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
    // The work-order transactions of invoices (the sample's own have none).
    std::vector<WoCost> invoiceCosts()
    {
        // This is the shared table object that appendCost() also writes through, so it may already
        // be open and is left open here.
        TtbTable& costs = EMDATA->WOTrans;
        if (!costs.Active())
            costs.Open();
        std::vector<WoCost> found;
        // The rows come in the table's own order, and tests that look at costs[0] and costs[1]
        // count on WO-1001 coming before WO-1002.
        for (costs.First(); !costs.Eof(); costs.Next())
            if (!text(costs, "invoiceno").isEmpty())
                found.push_back({ text(costs, "wonumber"), text(costs, "reference"), text(costs, "invoiceno"),
                    fieldOf(costs, "trantype").AsInteger(), number(costs, "units"), number(costs, "amount"),
                    fieldOf(costs, "TransLineNo").AsInteger() });
        return found;
    }
    // Returns -1 when the work order is not found, which no test expects as a total. The table is
    // closed and opened again so that the reading starts afresh after a settling.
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
    // What the lines owe, recorded as a posting (posted) or unposting does:
    // inside a transaction of the data folder.
    void owe(bool posted, bool commit = true)
    {
        // Without the Commit the guard rolls the marks back when it goes out of scope, which is
        // how a failed posting is played.
        TransactionGuard transaction(QZDM->KQDATA);
        OweInvoiceWorkOrderCosts(QZDM->KQDATA, woVendor, woInvoice, posted);
        if (commit)
            transaction.Commit();
    }
    WorkOrderSettlement settle() { return SettleOwedWorkOrderCosts(QZDM->KQDATA); }
    // A cost written by hand, as a run that died before clearing its mark leaves one.
    void appendCost(const QString& reference)
    {
        TtbTable& costs = EMDATA->WOTrans;
        if (!costs.Active())
            costs.Open();
        costs.Append();
        fieldOf(costs, "wonumber").SetAsString(QStringLiteral("WO-1001"));
        fieldOf(costs, "trantype").SetAsInteger(1);
        fieldOf(costs, "reference").SetAsString(reference);
        fieldOf(costs, "invoiceno").SetAsString(woInvoice.left(12));
        // The number is taken from the same counter the settling uses, so a row written by hand
        // does not clash with a later one.
        fieldOf(costs, "TransLineNo").SetAsInteger(EMDATA->NextTransLineNo());
        costs.Post();
    }
    int owedMarks()
    {
        TtbTable marks(&QZDM->KQDATA);
        marks.SetTableName(QStringLiteral("woowed"));
        marks.Open();
        return marks.RecordCount();
    }

    OrderEntryCompany company;
};

TEST_F(InvoiceWorkOrdersTest, APostedLineHasOneTransactionAndAnUnpostedNone)
{
    // The sample order may already hold costs, so the test compares against this figure and not
    // against zero.
    const double before = apCost(QStringLiteral("WO-1001"));
    owe(true);
    EXPECT_TRUE(invoiceCosts().empty()) << "nothing is written inside the posting";
    EXPECT_EQ(owedMarks(), 2);
    const WorkOrderSettlement posted = settle();
    EXPECT_EQ(posted.written, 2);
    EXPECT_TRUE(posted.failures.isEmpty());
    EXPECT_EQ(owedMarks(), 0);
    std::vector<WoCost> costs = invoiceCosts();
    ASSERT_EQ(costs.size(), 2u);
    EXPECT_EQ(costs[0].workOrder, QStringLiteral("WO-1001"));
    EXPECT_EQ(costs[0].reference, QStringLiteral("1234"));
    EXPECT_EQ(costs[0].invoice, QStringLiteral("INV-2026-000"));
    EXPECT_EQ(costs[0].kind, 1);
    EXPECT_EQ(costs[0].units, 3);
    EXPECT_EQ(costs[0].amount, 450);
    // The two costs get 3 and 4. Once both are deleted, the next posting gets 5 and not 3 again:
    // numbers of deleted transactions are not reused.
    EXPECT_EQ(costs[0].transLineNo, 3);
    EXPECT_EQ(costs[1].workOrder, QStringLiteral("WO-1002"));
    EXPECT_EQ(costs[1].transLineNo, 4);
    EXPECT_DOUBLE_EQ(apCost(QStringLiteral("WO-1001")), before + 450);

    // Settling with nothing owed changes nothing.
    const WorkOrderSettlement again = settle();
    EXPECT_EQ(again.written + again.deleted, 0);
    EXPECT_EQ(invoiceCosts().size(), 2u);

    owe(false);
    EXPECT_EQ(settle().deleted, 2);
    EXPECT_TRUE(invoiceCosts().empty());
    // Deleting the cost must also take its 450 back off the order header.
    EXPECT_DOUBLE_EQ(apCost(QStringLiteral("WO-1001")), before);

    // Posted again: a new transaction with the next line number.
    owe(true);
    settle();
    costs = invoiceCosts();
    ASSERT_EQ(costs.size(), 2u);
    EXPECT_EQ(costs[0].transLineNo, 5);
}

TEST_F(InvoiceWorkOrdersTest, OwedMarksAreSettledOnceInTheOrderOwed)
{
    const struct {
        const char* name;
        std::vector<bool> owed; // posted (true) or unposted, in order
        int standing; // costs of line 1234 already written whose marks were not cleared
        bool rolledBack; // the last run's transaction rolled back
        size_t costs;
    } cases[] = {
        { "posted, unposted and posted again before a settling", { true, false, true }, 0, false, 2 },
        { "posted and unposted before a settling", { true, false }, 0, false, 0 },
        { "a settling that died before clearing its marks", { true }, 1, false, 2 },
        { "a duplicate left by an earlier run", { true }, 2, false, 2 },
        { "a posting rolled back", { true }, 0, true, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An unposting, settled at once, removes the costs the case before left behind; otherwise
        // they would count in this one.
        owe(false);
        settle();
        for (int i = 0; i < c.standing; ++i)
            appendCost(QStringLiteral("1234"));
        // Just the last run can be rolled back. With a single run, i + 1 is 1 and equals the size,
        // so that run is not committed and no mark remains.
        for (size_t i = 0; i < c.owed.size(); ++i)
            owe(c.owed[i], !(c.rolledBack && i + 1 == c.owed.size()));
        EXPECT_TRUE(settle().failures.isEmpty());
        EXPECT_EQ(invoiceCosts().size(), c.costs);
        EXPECT_EQ(owedMarks(), 0);
        // A second settling finds nothing to do.
        const WorkOrderSettlement again = settle();
        EXPECT_EQ(again.written + again.deleted, 0);
    }
}

TEST_F(InvoiceWorkOrdersTest, AFailedMarkStaysOwedWithItsLaterOnesAndTheNextRunSettlesIt)
{
    // Posting and unposting without a settling between them leaves four marks, two for each work
    // order.
    owe(true);
    owe(false);
    // The first write is the line counter of WO-1001's transaction.
    FaultInjection::FailAtWrite(1);
    const WorkOrderSettlement failed = settle();
    // Two marks stay but one failure is reported: the removal held back behind the failed cost is
    // not a failure itself.
    ASSERT_EQ(failed.failures.size(), 1);
    EXPECT_TRUE(failed.failures[0].startsWith(QStringLiteral("Work order WO-1001 (invoice INV-2026-000, line 1234)")))
        << failed.failures[0].toStdString();
    // WO-1002 was written and removed; WO-1001's removal waits behind its cost.
    EXPECT_TRUE(invoiceCosts().empty());
    EXPECT_EQ(owedMarks(), 2);
    // The injected failure is used up by the first run, so this one goes through. It writes
    // WO-1001's cost and then removes it, in the order owed.
    const WorkOrderSettlement rerun = settle();
    EXPECT_EQ(rerun.written, 1);
    EXPECT_EQ(rerun.deleted, 1);
    EXPECT_TRUE(invoiceCosts().empty());
    EXPECT_EQ(owedMarks(), 0);

    owe(true);
    FaultInjection::FailAtWrite(1);
    // The throwing form still settles what it can before it reports: WO-1002's cost is there
    // afterwards, hence the size of 1.
    const std::string message = testsupport::refusalOf([] { SettleOwedWorkOrderCostsOrThrow(QZDM->KQDATA); });
    EXPECT_NE(message.find("WO-1001"), std::string::npos) << message;
    EXPECT_EQ(invoiceCosts().size(), 1u);
    // An exception here would fail the test, so this also shows that the retry is not refused.
    SettleOwedWorkOrderCostsOrThrow(QZDM->KQDATA);
    EXPECT_EQ(invoiceCosts().size(), 2u);
}

TEST_F(InvoiceWorkOrdersTest, TheWorkOrderFieldRules)
{
    TtbTable lines(&QZDM->KQDATA);
    lines.SetTableName(QStringLiteral("apintrans"));
    lines.Open();
    // The line stays an unsaved record and is cancelled at the end, so the rules are tried without
    // storing anything.
    lines.Append();
    // An empty message means the value is accepted. An empty work order passes with or without a
    // job, and the lower-case wo-1001 is refused although WO-1001 exists, so the case of the
    // letters counts.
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
        // The job is read from the line itself, while the work order is passed in as the value
        // about to be entered; the job must therefore be set first.
        fieldOf(lines, "job").SetAsString(c.job);
        EXPECT_EQ(
            testsupport::refusalOf([&] { ValidateInvoiceLineWorkOrder(lines, c.workOrder); }), c.message)
            << c.workOrder.toStdString();
    }
    fieldOf(lines, "job").SetAsString(QString());
    fieldOf(lines, "emWOID").SetAsString(QStringLiteral("WO-1001"));
    // The change step takes the work order from the line's emWOID, so the field is set before the
    // call, and fills in the equipment and its cost code.
    InvoiceLineWorkOrderChange(lines);
    EXPECT_EQ(text(lines, "equipcostcode"), QStringLiteral("0210"));
    EXPECT_FALSE(text(lines, "equipment").trimmed().isEmpty());
    lines.Cancel();
}

}
