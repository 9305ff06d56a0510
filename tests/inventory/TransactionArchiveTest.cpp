/*
 * Checks how TransactionArchive::Move takes stock transactions out of ictrans and into ictranhist,
 * and how ArchiveSelectionFormula words a choice of kinds and jobs as a report filter. The fixture
 * empties the files that take part; tests then append rows through transaction(), build options
 * through with(), call move() and count or compare what the files hold. They work on the database
 * behind QZDM, so a row left by one step is seen by the next. The formula test touches no file and
 * needs no fixture.
 */
#include "inventory/TransactionArchive.h"

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"
#include "tests/support/TestSupport.h"

using receipttests::appendRow;
using receipttests::dumpFile;

namespace {

// Serves both as the default date of the test rows and as the cutoff in the options, so a default
// row lies exactly on the limit and its move shows that the cutoff day itself is included.
const QDate cutoff(2026, 11, 30);
// The leading blanks are part of the job number: the same padded text has to stand in the row, in
// the chosen jobs and in the status map for them to match.
const QString openJob = QStringLiteral("   24-1002");
const QString closedJob = QStringLiteral("   24-1003");

void emptyFile(const char* file)
{
    TtbTable rows(&QZDM->KQDATA);
    rows.SetTableName(QLatin1String(file));
    rows.Open();
    // There is no Next() because Delete() leaves the cursor on the following row; stepping as well
    // would skip every second row.
    for (rows.First(); !rows.Eof();)
        rows.Delete();
}

// Appends a stock transaction and returns its counter.
int transaction(const QVariantMap& values)
{
    // With these defaults a row moves without any option set: type 13 needs none, it is marked as
    // sent and it is dated on the cutoff. A test therefore names just the values that matter to
    // it.
    QVariantMap row { { "itemcode", QStringLiteral("ANCHOR") }, { "location", QStringLiteral("MAIN") },
        { "kqupdate", QStringLiteral("T") }, { "date", cutoff }, { "transactiontype", 13 } };
    // insert() replaces the value of a key that is already there, so the caller's values win over
    // the defaults.
    for (auto it = values.begin(); it != values.end(); ++it)
        row.insert(it.key(), it.value());
    appendRow("ictrans", row);
    TtbTable rows(&QZDM->KQDATA);
    rows.SetTableName(QStringLiteral("ictrans"));
    rows.Open();
    // The counter is given when the row is stored, so it is read back from the last row of the
    // file; this holds as long as the newest row sorts last.
    rows.Last();
    return rows.FieldByName(QStringLiteral("counter")).AsInteger();
}

int fileRows(const char* file)
{
    TtbTable rows(&QZDM->KQDATA);
    rows.SetTableName(QLatin1String(file));
    rows.Open();
    return rows.RecordCount();
}

class TransactionArchiveTest : public ::testing::Test {
protected:
    // Starts each test with no rows, so that the counts below are exact. The receipt and invoice
    // files are emptied too, because a row there that names a transaction's counter keeps that
    // transaction from moving.
    TransactionArchiveTest()
    {
        emptyFile("ictrans");
        emptyFile("ictranhist");
        emptyFile("rectrans");
        emptyFile("apintrans");
    }
    // Returns the number of rows moved, which the tests compare with the row counts of both files.
    int move(const inventory::ArchiveOptions& options)
    {
        return inventory::TransactionArchive(QZDM->KQDATA).Move(options, jobs);
    }

    OrderEntryCompany company;
    // Status 3 is the one that counts as closed; the formula test expects the same number. A job
    // missing from this map is not held back, as the case of the job unknown to the host shows.
    inventory::HostJobStatuses jobs { { openJob, 2 }, { closedJob, 3 } };
};

// One row put alone into ictrans, the options it is moved with, and whether it should leave.
struct MoveCase {
    const char* name;
    QVariantMap row;
    inventory::ArchiveOptions options;
    bool moves;
};

// Leaves the other options at their defaults. Among these onlyClosedJobs is on, which is why
// closedOnly below doesn't set it and anyStatus has to switch it off.
inventory::ArchiveOptions with(std::function<void(inventory::ArchiveOptions&)> change)
{
    inventory::ArchiveOptions options;
    options.cutoff = cutoff;
    change(options);
    return options;
}

TEST_F(TransactionArchiveTest, MovesByKindSentFlagCutoffAndJob)
{
    const auto none = with([](auto&) {});
    const auto receipts = with([](auto& o) { o.itemReceipts = true; });
    // Chooses all five kinds but no job, so the job issues tried with it must still stay.
    const auto everything = with([](auto& o) {
        o.itemReceipts = o.otherIssues = o.physicalAdjustments = o.itemTransfers = o.itemSales = true;
    });
    const auto closedOnly = with([](auto& o) { o.jobs = { openJob, closedJob }; });
    const auto anyStatus = with([](auto& o) {
        o.jobs = { openJob };
        o.onlyClosedJobs = false;
    });
    const std::vector<MoveCase> cases {
        { "receipt chosen", { { "transactiontype", 1 } }, receipts, true },
        { "other receipt reads as receipt", { { "transactiontype", 5 } }, receipts, true },
        { "receipt not chosen", { { "transactiontype", 1 } }, none, false },
        { "receipt after cutoff", { { "transactiontype", 1 }, { "date", cutoff.addDays(1) } }, receipts, false },
        { "receipt not sent", { { "transactiontype", 1 }, { "kqupdate", QStringLiteral("F") } }, everything,
            false },
        { "service usage without options", { { "transactiontype", 13 } }, none, true },
        { "service usage not sent", { { "transactiontype", 13 }, { "kqupdate", QStringLiteral("F") } }, none,
            false },
        { "physical, receipt adjustment, writeoff", { { "transactiontype", 9 } }, everything, true },
        { "issue to account", { { "transactiontype", 4 } }, everything, true },
        { "equipment issue", { { "transactiontype", 11 } }, everything, true },
        { "transfer in", { { "transactiontype", 7 } }, everything, true },
        { "billing job issue", { { "transactiontype", 12 } }, everything, true },
        { "job issue, no job chosen", { { "transactiontype", 2 }, { "job", closedJob } }, everything, false },
        { "job issue, no job chosen, any status", { { "transactiontype", 2 }, { "job", closedJob } },
            with([](auto& o) { o.onlyClosedJobs = false; }), false },
        { "closed chosen job", { { "transactiontype", 2 }, { "job", closedJob } }, closedOnly, true },
        { "open chosen job, only closed", { { "transactiontype", 2 }, { "job", openJob } }, closedOnly, false },
        { "open chosen job, any status", { { "transactiontype", 2 }, { "job", openJob } }, anyStatus, true },
        { "job not chosen", { { "transactiontype", 2 }, { "job", closedJob } }, anyStatus, false },
        { "job unknown to the host", { { "transactiontype", 2 }, { "job", QStringLiteral("   99-0001") } },
            with([](auto& o) { o.jobs = { QStringLiteral("   99-0001") }; }), true },
        { "blank job moves with any job chosen", { { "transactiontype", 2 }, { "job", QString() } }, closedOnly,
            true },
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A row that was refused in the case before is still in the file and would spoil the
        // counts of this one.
        emptyFile("ictrans");
        transaction(c.row);
        EXPECT_EQ(move(c.options), c.moves ? 1 : 0);
        EXPECT_EQ(fileRows("ictrans"), c.moves ? 0 : 1);
    }
    // The history is not emptied between cases, so it holds one row for each of the twelve cases
    // that move.
    EXPECT_EQ(fileRows("ictranhist"), 12);
}

TEST_F(TransactionArchiveTest, HistoryRowCarriesTheLiveFields)
{
    transaction({ { "transactiontype", 2 }, { "batch", 0 }, { "job", closedJob }, { "cost", -12.345678 },
        { "quantity", -3.0 }, { "debitac", QStringLiteral("5100-00") }, { "creditac", QStringLiteral("1400-00") },
        { "kqpostseq", 17 }, { "emwoid", QStringLiteral("WO-1") }, { "srcecurrratedate", QDate(2026, 11, 2) },
        { "ictrannote", QStringLiteral("left on site") } });
    ASSERT_EQ(move(with([](auto& o) { o.jobs = { closedJob }; })), 1);
    TtbTable history(&QZDM->KQDATA);
    history.SetTableName(QStringLiteral("ictranhist"));
    history.Open();
    history.First();
    const auto field = [&](const char* name) -> TField& { return history.FieldByName(QLatin1String(name)); };
    // A batch of 0 is stored as 1 in the history.
    EXPECT_EQ(field("batch").AsInteger(), 1);
    EXPECT_EQ(field("job").AsString(), closedJob);
    // The cost is rounded to four decimals: -12.345678 becomes -12.3457.
    EXPECT_DOUBLE_EQ(field("cost").AsFloat(), -12.3457);
    EXPECT_DOUBLE_EQ(field("quantity").AsFloat(), -3.0);
    // Some fields change their names on the way: debitac arrives as glaccount, kqpostseq as
    // postingseq and srcecurrratedate as srcecurrdate.
    EXPECT_EQ(field("glaccount").AsString(), QStringLiteral("5100-00"));
    EXPECT_EQ(field("postingseq").AsInteger(), 17);
    EXPECT_EQ(field("srcecurrdate").AsDate(), QDate(2026, 11, 2));
    EXPECT_EQ(field("datestamp").AsDate(), QDate::currentDate());
    EXPECT_EQ(field("ictrannote").AsString(), QStringLiteral("left on site"));
    // The work order id was filled in the live row and is expected not to be carried over.
    EXPECT_TRUE(field("emwoid").AsString().isEmpty());
}

TEST_F(TransactionArchiveTest, RowsOfLiveReceiptsAndInvoicesStayUntilTheyAreInHistory)
{
    // Physical adjustments are chosen as well, so that the type 9 row is held back by its receipt
    // alone and not by its kind.
    const auto receipts = with([](auto& o) { o.itemReceipts = o.physicalAdjustments = true; });
    const int received = transaction({ { "transactiontype", 1 } });
    const int confirmed = transaction({ { "transactiontype", 9 } });
    const int invoiced = transaction({ { "transactiontype", 1 } });
    transaction({ { "transactiontype", 1 } });
    // One receipt row holds two transactions, one through each of its id fields. Together with the
    // invoiced one that keeps three of the four rows, so a single row moves.
    appendRow("rectrans", { { "ictranid", received }, { "ictranidconf", confirmed } });
    appendRow("apintrans", { { "ictransid", invoiced } });
    EXPECT_EQ(move(receipts), 1);
    EXPECT_EQ(fileRows("ictrans"), 3);
    // The receipt and the invoice moved to their history files.
    emptyFile("rectrans");
    emptyFile("apintrans");
    EXPECT_EQ(move(receipts), 3);
    EXPECT_EQ(fileRows("ictrans"), 0);
}

TEST_F(TransactionArchiveTest, AFailureAtAnyWriteMovesNothing)
{
    for (int type : { 1, 3, 13, 6, 13 })
        transaction({ { "transactiontype", type } });
    // An unsent row stays in all of the moves; it accounts for the one row left at the end.
    transaction({ { "transactiontype", 1 }, { "kqupdate", QStringLiteral("F") } });
    const QString live = dumpFile("ictrans");
    const auto all = with([](auto& o) { o.itemReceipts = o.physicalAdjustments = o.itemTransfers = true; });
    // Every write of the move: one insert of the five history rows, then
    // one delete of the five live ones.
    for (int write = 1; write <= 2; ++write) {
        SCOPED_TRACE(write);
        // Failing write 2 is the telling case: the history rows are already inserted by then, and
        // the empty history afterwards proves that they were rolled back.
        FaultInjection::FailAtWrite(write);
        EXPECT_THROW(move(all), std::exception);
        FaultInjection::Clear();
        EXPECT_EQ(dumpFile("ictrans"), live);
        EXPECT_EQ(fileRows("ictranhist"), 0);
    }
    // With the fault cleared the same call moves the five rows, so the failed attempts left
    // nothing that blocks a later one.
    EXPECT_EQ(move(all), 5);
    EXPECT_EQ(fileRows("ictrans"), 1);
}

TEST(TransactionArchiveFormula, NamesTheChosenKindsAndJobs)
{
    const auto options = [](std::function<void(inventory::ArchiveOptions&)> change) {
        inventory::ArchiveOptions o;
        // A month and day of one digit show that the formula writes them without leading zeros.
        o.cutoff = QDate(2026, 3, 9);
        change(o);
        return o;
    };
    // The last bracket opened here is closed at the end of each expected text that uses it.
    const QString start = QStringLiteral("({ictrans.date} <= Date(2026,3,9)) and (");
    // Without a kind or a job the formula is empty, whatever onlyClosedJobs says. A quote inside a
    // job number is doubled, so A"B is written as "A""B".
    const struct {
        inventory::ArchiveOptions options;
        QString formula;
    } cases[] {
        { options([](auto&) {}), QString() },
        { options([](auto& o) { o.onlyClosedJobs = false; }), QString() },
        { options([](auto& o) { o.jobs = { QStringLiteral("   24-1002"), QStringLiteral("A\"B") }; }),
            start
                + "(({ictrans.transactiontype} = 2.00) and {ictrans.job} in [\"   24-1002\",\"A\"\"B\"] and "
                  "({MASTER_JCM_R1.JStatus} = 3.00)))" },
        { options([](auto& o) {
             o.jobs = { QStringLiteral("J1") };
             // Dropping this condition removes the JStatus part from the job clause, and itemSales
             // adds the types 8 and 12.
             o.onlyClosedJobs = false;
             o.itemSales = true;
         }),
            start
                + "(({ictrans.transactiontype} = 2.00) and {ictrans.job} in [\"J1\"]) or "
                  "{ictrans.transactiontype} = 8.00 or {ictrans.transactiontype} = 12.00)" },
        { options([](auto& o) { o.otherIssues = o.physicalAdjustments = o.itemTransfers = o.itemReceipts = true; }),
            start
                + "{ictrans.transactiontype} = 4.00  or {ictrans.transactiontype} = 11.00 or "
                  "{ictrans.transactiontype} = 3.00  or {ictrans.transactiontype} = 9.00  or "
                  "{ictrans.transactiontype} = 10.00 or {ictrans.transactiontype} = 6.00 or "
                  "{ictrans.transactiontype} = 7.00 or {ictrans.transactiontype} = 1.00 OR "
                  "{ictrans.transactiontype} = 5.00)" },
    };
    // The texts are compared character for character, including the double blanks and the one
    // upper-case OR.
    for (const auto& c : cases)
        EXPECT_EQ(inventory::ArchiveSelectionFormula(c.options), c.formula);
}

}
