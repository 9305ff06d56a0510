/*
 * Tests the inquiries' search rules in two layers. The functions that turn typed keys, shown texts
 * and column titles into search texts and field names are checked from a table of cases, without a
 * company. The fixture tests store orders in an OrderEntryCompany, open the inquiry data objects
 * on them and check which records a filter, search or sort leaves. Orders are stored before Open,
 * and the steps of a test build on each other, because index, typed text and cursor stay in the
 * data object between calls.
 */
#include "inquiries/InquirySearch.h"

#include <gtest/gtest.h>

#include "data/DocumentTreeTexts.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "inquiries/OrderInquiryTree.h"
#include "inquiries/OrdersByMasterData.h"
#include "inquiries/POInquiryData.h"
#include "tests/inquiries/InquiryRows.h"

namespace {

TEST(InquirySearch, TypedKeysBecomeSearchTextsAndFields)
{
    struct Case {
        const char* label;
        QString actual;
        QString expected;
    };
    // Blanks come with the first key only: a job format of 6 gives 10 - 6 = 4 blanks before "1", a
    // format of 10 gives none, and "2" typed after "    1" is just added. A vendor of digits is
    // filled to ten places (8 blanks and "12") by VendorSearchText, while KeyTextOf trims " 200 "
    // to "200" without filling.
    const Case cases[] = {
        { "a job format of 6: four blanks first", JobSearchText({}, u'1', 6), QStringLiteral("    1") },
        { "later keys extend the text", JobSearchText(QStringLiteral("    1"), u'2', 6), QStringLiteral("    12") },
        { "a full-width job format: no blanks", JobSearchText({}, u'A', 10), QStringLiteral("A") },
        { "a vendor of digits is right-justified", VendorSearchText(QStringLiteral("12")),
            QStringLiteral("        12") },
        { "a vendor of letters is trimmed", VendorSearchText(QStringLiteral("AB ")), QStringLiteral("AB") },
        { "search by requisition", SearchDialogField(QStringLiteral("Requisition No")),
            QStringLiteral("requisitionno") },
        { "search by vendor", SearchDialogField(QStringLiteral("Vendor")), QStringLiteral("supplier") },
        { "search by anything else", SearchDialogField(QStringLiteral("Other")), QStringLiteral("ponumber") },
        { "a job as shown is sought by its key", KeyTextOf(QStringLiteral("JOB"), QStringLiteral("24-1002")),
            QStringLiteral("241002") },
        { "an account as shown", KeyTextOf(QStringLiteral("debitac"), QStringLiteral("01-10-55000.00")),
            QStringLiteral("01105500000") },
        { "a vendor of digits", KeyTextOf(QStringLiteral("supplier"), QStringLiteral(" 200 ")), QStringLiteral("200") },
        { "any other field as typed", KeyTextOf(QStringLiteral("supname"), QStringLiteral("A-1 %")),
            QStringLiteral("A-1 %") },
        { "the Status title sorts by its code", OrderSortField(QStringLiteral("Status")), QStringLiteral("postatus") },
        { "the order number sorts", OrderSortField(QStringLiteral("PONUMBER")), QStringLiteral("ponumber") },
        { "Qty Received sorts nothing", OrderSortField(QStringLiteral("qtyrecd")), QString() },
        { "the change-order term", ChangeOrderTabCaption(QStringLiteral("variation")), QStringLiteral("Variations") },
        { "no term", ChangeOrderTabCaption({}), QStringLiteral("Change Orders") },
        { "order node", OrderNodeText(QStringLiteral("000001 "), QStringLiteral("Acme"), QStringLiteral("1/2/2026")),
            QStringLiteral("PO 000001 - Acme - 1/2/2026") },
        { "receipt node", ReceiptNodeText(QStringLiteral("000001"), QStringLiteral("A-5501 ")),
            QStringLiteral("Receipt 000001 - A-5501") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.label;
    // Statuses 1 and 2 have no receipts below the order node; 3 to 6 have them.
    for (int status = 1; status <= 6; ++status)
        EXPECT_EQ(OrderNodeHasReceipts(status), status >= 3) << status;
    EXPECT_FALSE(ReceiptNodeHasInvoices(1));
    EXPECT_TRUE(ReceiptNodeHasInvoices(3));
    for (const QChar key : QStringLiteral("aZ09*-./\\_"))
        EXPECT_TRUE(IsListSearchKey(key)) << QString(key).toStdString();
    for (const QChar key : QStringLiteral(" '[=+"))
        EXPECT_FALSE(IsListSearchKey(key)) << QString(key).toStdString();
}

// GoogleTest builds a new fixture for each test, so the orders a test stores go into its own
// company object, which exists before the test body opens any data.
class InquiryDataTest : public ::testing::Test {
protected:
    // The orders differ in number and supplier name alone, so a filter on supname is the one thing
    // that can tell them apart.
    void appendNamed(const char* number, const char* name)
    {
        company.appendOrder({ { "ponumber", number }, { "supplier", "ACME" }, { "supname", name },
            { "postatus", 2 } });
    }
    // Walks the dataset in its current index order and leaves the cursor at the end. The order of
    // the numbers counts when the list is compared, while the padding of the key field is trimmed
    // away.
    QStringList orderNumbers(TDataSet& orders)
    {
        QStringList numbers;
        for (orders.First(); !orders.Eof(); orders.Next())
            numbers << orders.FieldByName(QStringLiteral("ponumber")).AsString().trimmed();
        return numbers;
    }
    OrderEntryCompany company;
};

// What the user types into the filter is a value: quotes, brackets, SQL
// wildcards and operators match themselves; only "%" stands for any text.
TEST_F(InquiryDataTest, TypedFilterTextMatchesItself)
{
    appendNamed("000011", "O'Brien [Supply]");
    appendNamed("000012", "A_B Fasteners");
    // The counterpart to "A_B": an underscore taken as a wildcard would find this name too.
    appendNamed("000013", "AxB Fasteners");
    appendNamed("000014", "x' or '1'='1");
    appendNamed("000015", "50% Off Tools");
    POInquiryData data(QZDM->KQDATA);
    data.Open();
    struct Case {
        const char* typed;
        QStringList expected;
    };
    // The text is sought anywhere in the name and without regard to case: "a%b" finds both "A_B
    // Fasteners" and "AxB Fasteners", but "A_B" finds just 000012. A lone backslash is in no name
    // and must give an empty list.
    const Case cases[] = {
        { "'", { "000011", "000014" } },
        { "[Supply]", { "000011" } },
        { "A_B", { "000012" } },
        { "a%b", { "000012", "000013" } },
        { "' or '1'='1", { "000014" } },
        { "50%", { "000015" } },
        { "\\", {} },
    };
    for (const Case& c : cases) {
        data.FilterOrders(QStringLiteral("supname"), QString::fromUtf8(c.typed));
        EXPECT_EQ(orderNumbers(data.poh), c.expected) << c.typed;
    }
    // An empty text lifts the filter, so all five orders are back for the prefix searches below.
    data.FilterOrders(QStringLiteral("supname"), QString());
    EXPECT_EQ(orderNumbers(data.poh).size(), 5);
    // The incremental search and the search dialog locate the text as typed.
    EXPECT_TRUE(LocatePrefix(data.poh, QStringLiteral("supname"), QStringLiteral("x' or")));
    EXPECT_EQ(data.poh.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("000014"));
    // A search that finds nothing returns false and leaves the cursor on the record found before.
    EXPECT_FALSE(LocatePrefix(data.poh, QStringLiteral("supname"), QStringLiteral("' or 1=1")));
    EXPECT_EQ(data.poh.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("000014"));
}

TEST_F(InquiryDataTest, SortSearchAndPendingNotes)
{
    inquirytest::storeReceivedAndInvoicedOrder(company);
    POInquiryData data(QZDM->KQDATA);
    data.Open();
    // A title without a sort field is refused and the index stays as it was.
    EXPECT_FALSE(data.SortByTitle(QStringLiteral("qtyrecd")));
    EXPECT_EQ(data.poh.IndexFieldNames(), QStringLiteral("ponumber"));
    EXPECT_TRUE(data.SortByTitle(QStringLiteral("popostsequence")));
    EXPECT_EQ(data.poh.IndexFieldNames(), QStringLiteral("popostsequence"));
    // Going to an order switches back to the order number index, even when the number is not
    // found.
    EXPECT_FALSE(data.GoToOrder(QStringLiteral("999999")));
    EXPECT_EQ(data.poh.IndexFieldNames(), QStringLiteral("ponumber"));
    ASSERT_TRUE(data.GoToOrder(QStringLiteral("000001")));
    EXPECT_EQ(data.poh.FieldByName(QStringLiteral("Status")).AsString(), QStringLiteral("Partially Received"));
    // The lines, receipts and invoices follow the current order in poh, so these counts belong to
    // 000001.
    EXPECT_EQ(data.pod.RecordCount(), 4);
    EXPECT_EQ(data.recdet.RecordCount(), 2);
    EXPECT_EQ(data.recdet.FieldByName(QStringLiteral("DeliveryInvoiceId")).AsString().trimmed(),
        QStringLiteral("A-5501"));
    EXPECT_EQ(data.apidet.RecordCount(), 1);
    EXPECT_EQ(data.apintrans.RecordCount(), 1);
    // Typing 0, 0, 0, 0, 0, 2 finds the second order; Delete forgets the text.
    for (const QChar key : QStringLiteral("000002"))
        data.TypeSearchKey(key);
    EXPECT_EQ(data.poh.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("000002"));
    EXPECT_FALSE(data.TypeSearchKey(u' '));
    data.ClearSearch();
    EXPECT_TRUE(data.SearchText().isEmpty());
    // A header note still in edit is stored by Finish's posting.
    data.poh.Edit();
    data.poh.FieldByName(QStringLiteral("pohnote")).SetAsString(QStringLiteral("Call before delivery"));
    data.PostPendingEdits();
    // Reads through a second table, because data.poh could show the note from its own edit buffer
    // without its having been stored.
    TtbTable stored(&QZDM->KQDATA);
    stored.SetTableName(QStringLiteral("poheader"));
    stored.Open();
    ASSERT_TRUE(stored.FindKey({ QStringLiteral("000002") }));
    EXPECT_EQ(stored.FieldByName(QStringLiteral("pohnote")).AsString(), QStringLiteral("Call before delivery"));
}

TEST_F(InquiryDataTest, JobsSwitchBetweenOrdersAndLines)
{
    inquirytest::storeReceivedAndInvoicedOrder(company);
    OrdersByMasterData data(OrdersByMaster::Job, KQJCDM->JOBS1, QZDM->KQDATA);
    data.Open();
    const int length = CodeMasks.JobCodeLength;
    ASSERT_TRUE(data.TypeSearchKey(u'2', length));
    // The same filling as in JobSearchText, with the length taken from the company's mask;
    // std::max keeps the count of blanks from going negative for a job code longer than 10.
    EXPECT_EQ(data.SoughtText(), QString(std::max(0, 10 - length), u' ') + u'2');
    // The job is typed without its hyphen, as 241002, and found as 24-1002.
    for (const QChar key : QStringLiteral("41002"))
        ASSERT_TRUE(data.TypeSearchKey(key, length));
    EXPECT_EQ(data.Master.FieldByName(QStringLiteral("JOB")).AsString(), FormatJob(QStringLiteral("24-1002")));
    EXPECT_EQ(data.POHeader.RecordCount(), 0) << "the order's header names no job";
    data.Switch();
    EXPECT_TRUE(data.LineMode());
    // In line mode the lines are found by their own job, so the order appears here although its
    // header names none.
    ASSERT_EQ(data.PODetail.RecordCount(), 1);
    EXPECT_EQ(data.PODetail.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("000001"));
    data.Switch();
    EXPECT_FALSE(data.LineMode());
    // Switching back must tie lines and change order details to their order masters again;
    // otherwise they would not follow the order chosen.
    EXPECT_EQ(data.PODetail.MasterSource(), &data.dsPOHeader);
    EXPECT_EQ(data.POVarDet.MasterSource(), &data.dsPOVar);
}

}
