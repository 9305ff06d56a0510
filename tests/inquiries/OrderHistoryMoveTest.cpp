// The move of finished orders to history without a display, on the sample
// company with orders written straight into its files: which orders qualify
// for the trial run and the move, the history records equal to the live
// ones field by field, an order that fails left whole and live while the
// run goes on, and a move killed for real in the middle of an order.

#include "inquiries/OrderHistoryMove.h"


#include <QDate>
#include <QMap>

#include <gtest/gtest.h>

#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Field.h"
#include "tests/inquiries/HistoryRows.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/orders/StoredRows.h"

namespace {

using storedrows::appendStored;

// finishedOrder dates its orders 1 December 2026, two weeks before this day, so the date holds an
// order back only where a case changes it.
const QDate moveCutoff(2026, 12, 15);
// The number of the latest send to job cost. Orders and change orders sent in run 5 have to wait,
// those of runs 3 and 4 may move.
constexpr int lastSendRun = 5;

using historyrows::Record;
using historyrows::recordsOf;

class OrderHistoryMoveTest : public ::testing::Test {
public:
    // Stores the last send run in the control file, where the move has to find it; the sequences
    // given to the test orders are measured against it.
    void SetUp() override
    {
        TtbTable control(&QZDM->KQDATA);
        control.SetTableName(QStringLiteral("control"));
        const TableScope scope(control);
        control.First();
        control.Edit();
        control.FieldByName(QStringLiteral("kqcmpostseq")).SetAsInteger(lastSendRun);
        control.Post();
    }
    // The armed failure is static state, not part of the fixture, so it is cleared here, also
    // after a failed test, before it can hit the writes of the next one.
    void TearDown() override { FaultInjection::Clear(); }

    // A complete order sent to job cost in an earlier run, dated before the
    // cut-off, changed by `values`.
    void finishedOrder(const QString& order, const QVariantMap& values = {})
    {
        // These defaults meet every condition of the move: status 5, committed, sent in run 3,
        // dated before the cut-off and no change orders. A case therefore has to name just the
        // value that it changes.
        QVariantMap header { { "ponumber", order }, { "postatus", 5 }, { "committed", true },
            { "postedtokq", true }, { "popostsequence", 3 }, { "podate", QDate(2026, 12, 1) },
            { "lastvarno", 0 }, { "supplier", "ACME" }, { "supname", "Acme Supply" },
            { "porevisedamt", 1316.0 } };
        // QVariantMap::insert replaces the value of an existing key, so the caller's values win
        // over the defaults.
        for (auto it = values.begin(); it != values.end(); ++it)
            header.insert(it.key(), it.value());
        appendStored("poheader", header);
    }

    // The change order number is right-justified to five places: n = 1 is stored as "    1". Rows
    // of povardet have to carry the same text to belong to it. The committed mark and the status
    // follow from `sent`.
    void changeOrder(const QString& order, int n, bool sent, bool voided, int sequence)
    {
        appendStored("povar",
            { { "ponumber", order }, { "povarno", QStringLiteral("%1").arg(n, 5) }, { "postedtokq", sent },
                { "voided", voided }, { "popostsequence", sequence }, { "committed", sent },
                { "postatus", sent ? 2 : 1 }, { "povardate", QDate(2026, 12, 5) },
                { "povaramount", -16.0 } });
    }

    // The line number is the key by which notes and attachments are tied to a line, so tests give
    // different numbers to all their lines. The place within the order is its last two digits:
    // 9101 becomes poline 1.
    void line(const QString& order, int lineNo, const QVariantMap& values = {})
    {
        QVariantMap fields { { "ponumber", order }, { "polineno", lineNo }, { "poline", lineNo % 100 },
            { "revqtyordered", 4.0 }, { "qtyrecd", 4.0 }, { "revextendedvalue", 617.28 },
            { "valuereceived", 617.28 }, { "completed", true }, { "shortdescription", "Anchor" } };
        for (auto it = values.begin(); it != values.end(); ++it)
            fields.insert(it.key(), it.value());
        appendStored("podetail", fields);
    }

    // Looks at the header alone; lines and change orders have to be checked separately.
    bool isLive(const QString& order) { return !recordsOf("poheader", "ponumber", order).empty(); }
    bool inHistory(const QString& order) { return !recordsOf("histpoh", "ponumber", order).empty(); }

    OrderEntryCompany company;
};

// One order and what is expected of it. The trial run and the move have separate expectations
// because they can differ, as they do for Q-NOLASTVAR.
struct QualifyingCase {
    const char* order;
    QVariantMap header;
    // Change orders: sent, voided, send run.
    std::vector<std::tuple<bool, bool, int>> changeOrders;
    bool listedByTrial;
    bool moved;
};

TEST_F(OrderHistoryMoveTest, TheTrialRunAndTheMoveTakeTheOrdersThatQualify)
{
    // Each case changes what its name points to. The cut-off day itself still qualifies, the day
    // after does not. For the send run the limit is excluded: 5 stays, 4 moves. One unsent change
    // order holds back the whole order even beside a sent one, but a voided one need not have been
    // sent.
    const QualifyingCase cases[] = {
        { "Q-COMPLETE", {}, {}, true, true },
        { "Q-VOID", { { "postatus", 6 } }, {}, true, true },
        { "Q-PARTIAL", { { "postatus", 4 } }, {}, false, false },
        { "Q-UNCOMMIT", { { "committed", false } }, {}, false, false },
        { "Q-UNSENT", { { "postedtokq", false } }, {}, false, false },
        { "Q-LASTRUN", { { "popostsequence", lastSendRun } }, {}, false, false },
        { "Q-ONCUTOFF", { { "podate", moveCutoff } }, {}, true, true },
        { "Q-AFTERCUT", { { "podate", moveCutoff.addDays(1) } }, {}, false, false },
        { "Q-CO2UNSENT", { { "lastvarno", 2 } }, { { true, false, 3 }, { false, false, 0 } }, false, false },
        { "Q-COVOIDED", { { "lastvarno", 1 } }, { { false, true, 0 } }, true, true },
        { "Q-COLASTRUN", { { "lastvarno", 2 } }, { { true, false, 3 }, { true, false, lastSendRun } }, false,
            false },
        { "Q-COSENT", { { "lastvarno", 2 } }, { { true, false, 3 }, { true, false, 4 } }, true, true },
        // The trial run looks at change orders only through lastvarno.
        { "Q-NOLASTVAR", {}, { { false, false, 0 } }, true, false },
    };
    // All orders are stored before the single run, so those that qualify and those that do not lie
    // side by side in the files.
    for (const QualifyingCase& c : cases) {
        finishedOrder(QLatin1String(c.order), c.header);
        int n = 0;
        for (const auto& [sent, voided, sequence] : c.changeOrders)
            changeOrder(QLatin1String(c.order), ++n, sent, voided, sequence);
    }
    OrderHistoryMove move(QZDM->KQDATA);
    move.PreProcess(moveCutoff);
    // The list is copied before the transfer, because Orders() afterwards tells which orders that
    // run moved.
    const QStringList listed = move.Orders();
    move.TransferToHistory(moveCutoff);
    for (const QualifyingCase& c : cases) {
        SCOPED_TRACE(c.order);
        EXPECT_EQ(listed.contains(QLatin1String(c.order)), c.listedByTrial);
        EXPECT_EQ(inHistory(QLatin1String(c.order)), c.moved);
        // A header is either live or in history: an order that moved must be gone from the live
        // file and one that did not must still be there.
        EXPECT_EQ(isLive(QLatin1String(c.order)), !c.moved);
    }
    // An order that does not qualify is not reported as left live. That holds for Q-NOLASTVAR as
    // well, although the trial run listed it.
    EXPECT_TRUE(move.LeftLiveOrders().empty());
}

TEST_F(OrderHistoryMoveTest, HistoryRecordsHoldTheLiveValuesFieldByField)
{
    // The values are chosen to show loss on the way: amounts such as 1234.56 and 0.07 have no
    // exact binary form, and the note of 2047 characters has to arrive whole.
    finishedOrder(QStringLiteral("H-1"),
        { { "lastvarno", 1 }, { "poorigamount", 1234.56 }, { "taxtotal", 0.07 }, { "pouser3", 2.5 },
            { "pohnote", QString(2047, u'n') }, { "podesc", "Anchors for level 2" } });
    line(QStringLiteral("H-1"), 9101,
        { { "valuethistran", 12.34 }, { "taxamount", 0.07 }, { "smwoid", "SM12345678" } });
    line(QStringLiteral("H-1"), 9102, { { "revextendedvalue", 698.72 }, { "description", "Second line" } });
    // Notes and attachments are stored here by line number without an order number, so the move
    // has to reach them through the order's lines.
    appendStored("podetnt", { { "polineno", 9101 }, { "polinenote", "Deliver to gate 3" } });
    appendStored("podtatch", { { "polineno", 9102 }, { "attachment", "/plans/level2.pdf" } });
    changeOrder(QStringLiteral("H-1"), 1, true, false, 4);
    // The number is typed out with four blanks, the same text that changeOrder stores for 1.
    appendStored("povardet",
        { { "ponumber", "H-1" }, { "povarno", "    1" }, { "polineno", 9101 }, { "qtyordered", -1.0 },
            { "unitrate", 154.32 }, { "extendedvalue", -154.32 }, { "taxamount", -0.01 } });

    // A live file, its history file and the field and value that find the order's records in both.
    struct Pair {
        const char* live;
        const char* history;
        const char* field;
        QVariant value;
    };
    const Pair pairs[] = {
        { "poheader", "histpoh", "ponumber", "H-1" },
        { "podetail", "histpod", "ponumber", "H-1" },
        { "podetnt", "hstpodnt", "polineno", 9101 },
        { "podtatch", "hstpodat", "polineno", 9102 },
        { "povar", "hstpovar", "ponumber", "H-1" },
        { "povardet", "hstpovd", "ponumber", "H-1" },
    };
    // The live records have to be read before the run, which deletes them. The position in this
    // list is the position in `pairs`, and the loop after the move relies on that.
    std::vector<std::vector<Record>> before;
    for (const Pair& p : pairs)
        before.push_back(recordsOf(p.live, p.field, p.value));

    OrderHistoryMove move(QZDM->KQDATA);
    move.TransferToHistory(moveCutoff);
    EXPECT_EQ(move.MovedOrders(), 1);
    EXPECT_EQ(move.MovedChangeOrders(), 1);
    EXPECT_EQ(
        move.TransferMessage(), QStringLiteral("1 Orders were transferred to history and 1 Change Orders"));

    for (std::size_t i = 0; i < std::size(pairs); ++i) {
        const Pair& p = pairs[i];
        SCOPED_TRACE(p.history);
        EXPECT_TRUE(recordsOf(p.live, p.field, p.value).empty());
        historyrows::expectHistoryHoldsLive(before[i], recordsOf(p.history, p.field, p.value));
    }
    const std::vector<Record> header = recordsOf("histpoh", "ponumber", "H-1");
    // Compared without a tolerance: the amounts are copied, not calculated, so even the last bit
    // has to agree.
    EXPECT_EQ(header.at(0).value("poorigamount").toDouble(), 1234.56);
    EXPECT_EQ(header.at(0).value("taxtotal").toDouble(), 0.07);
}

// A way to make the move of order F-1 fail, and a piece of text that the reported reason must
// contain.
struct FailureCase {
    const char* name;
    // Arms the failure before the run.
    std::function<void()> arm;
    const char* reasonPart;
};

class OrderHistoryMoveFailure : public OrderHistoryMoveTest,
                                public ::testing::WithParamInterface<FailureCase> { };

// GoogleTest finds this function by the type of its argument and uses it to show the parameter;
// without it the struct would be printed as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

// The first order has two lines with a note and an attachment and a change
// order; the failure hits it; the second order moves.
TEST_P(OrderHistoryMoveFailure, TheOrderStaysWholeAndLiveAndTheRunGoesOn)
{
    finishedOrder(QStringLiteral("F-1"), { { "lastvarno", 1 }, { "pohnote", QString(100, u'x') } });
    line(QStringLiteral("F-1"), 9201);
    line(QStringLiteral("F-1"), 9202);
    appendStored("podetnt", { { "polineno", 9201 }, { "polinenote", "note" } });
    appendStored("podtatch", { { "polineno", 9202 }, { "attachment", "/a.pdf" } });
    changeOrder(QStringLiteral("F-1"), 1, true, false, 4);
    appendStored("povardet", { { "ponumber", "F-1" }, { "povarno", "    1" }, { "polineno", 9201 } });
    finishedOrder(QStringLiteral("F-2"));
    line(QStringLiteral("F-2"), 9301);

    // The files whose records carry the order number; the note and the attachment are counted by
    // line number further down.
    const char* files[][2] = { { "poheader", "ponumber" }, { "podetail", "ponumber" },
        { "povar", "ponumber" }, { "povardet", "ponumber" } };
    std::vector<std::size_t> liveBefore;
    for (const auto& [file, field] : files)
        liveBefore.push_back(recordsOf(file, field, "F-1").size());

    OrderHistoryMove move(QZDM->KQDATA);
    // Armed after all rows are stored and counted: an injected failure would otherwise hit the
    // test's own writes, and the long note needs the header of F-1 to exist. The long note changes
    // a field and not the number of records, so the counts taken before still hold.
    GetParam().arm();
    move.TransferToHistory(moveCutoff);

    // Every live file must have as many records of F-1 as before, including those the move had
    // already deleted when it failed.
    for (std::size_t i = 0; i < std::size(files); ++i)
        EXPECT_EQ(recordsOf(files[i][0], files[i][1], "F-1").size(), liveBefore[i]) << files[i][0];
    EXPECT_EQ(recordsOf("podetnt", "polineno", 9201).size(), 1u);
    EXPECT_EQ(recordsOf("podtatch", "polineno", 9202).size(), 1u);
    // Nothing of F-1 may remain in history, although the injected failure comes after its lines
    // were copied there.
    for (const char* history : { "histpoh", "histpod", "hstpovar", "hstpovd" })
        EXPECT_TRUE(recordsOf(history, "ponumber", "F-1").empty()) << history;
    EXPECT_TRUE(recordsOf("hstpodnt", "polineno", 9201).empty());
    EXPECT_TRUE(recordsOf("hstpodat", "polineno", 9202).empty());

    EXPECT_TRUE(inHistory(QStringLiteral("F-2")));
    EXPECT_EQ(move.MovedOrders(), 1);
    // The change order of F-1 is not counted, since its order did not move.
    EXPECT_EQ(move.MovedChangeOrders(), 0);
    EXPECT_EQ(move.Orders(), QStringList { QStringLiteral("F-2") });
    // Asserted, because the next lines read the first entry and would go out of range on an empty
    // list.
    ASSERT_EQ(move.LeftLiveOrders().size(), 1u);
    EXPECT_EQ(move.LeftLiveOrders().at(0).document, QStringLiteral("F-1"));
    EXPECT_TRUE(move.LeftLiveOrders().at(0).reason.contains(QLatin1String(GetParam().reasonPart)))
        << move.LeftLiveOrders().at(0).reason.toStdString();
    EXPECT_TRUE(move.TransferMessage().contains(QStringLiteral("F-1 was left live: ")));
    const QStringList log = move.JournalLines(moveCutoff, QStringLiteral("/data/"));
    // The journal ends with the order left live, under the same wording as the message. The moved
    // order F-2 stands third from the end, with one line between them.
    EXPECT_EQ(log.last(), QStringLiteral("F-1 was left live: ") + move.LeftLiveOrders().at(0).reason);
    EXPECT_TRUE(log.at(log.size() - 3).startsWith(QStringLiteral("F-2    ")));
}

const FailureCase failureCases[] = {
    // The fifth write: the second line's attachment and both lines are in
    // history and gone from the live files, the header is being copied.
    { "InjectedWrite", [] { FaultInjection::FailAtWrite(5); }, "Injected write failure" },
    // A header note longer than the history's note holds is refused, not cut.
    { "HeaderNoteTooLongForHistory",
        [] {
            TtbTable header(&QZDM->KQDATA);
            OpenTableOn(header, "poheader", "ponumber");
            // A failed assertion here leaves just this function, not the test that called it, so
            // the test would go on with the header unchanged.
            ASSERT_TRUE(header.FindKey({ "F-1" }));
            header.Edit();
            // The live note takes 3000 characters, well over the 2047 that are shown above to move
            // whole. The reason has to name the field.
            header.FieldByName(QStringLiteral("pohnote")).SetAsString(QString(3000, u'n'));
            header.Post();
        },
        "pohnote" },
};

// The case's name becomes the last part of the test's name, so names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Failures, OrderHistoryMoveFailure, ::testing::ValuesIn(failureCases),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A move killed for real in the middle of its second order (SIGKILL in a
// child process on the same company): the first order is in history whole,
// the second live whole, and the next move takes it.
TEST_F(OrderHistoryMoveTest, AKillInTheMiddleOfAnOrderLeavesItLiveWhole)
{
    for (const QString& order : { QStringLiteral("K-1"), QStringLiteral("K-2") }) {
        finishedOrder(order);
        // Separate ranges, 9401 to 9403 and 9501 to 9503, keep the line numbers of the two orders
        // apart.
        const int base = order == QLatin1String("K-1") ? 9400 : 9500;
        for (int i = 1; i <= 3; ++i)
            line(order, base + i);
    }
    // K-1 takes four writes (its three lines copied by one and deleted by
    // another, the header copied and deleted); the kill falls on the third
    // of K-2.
    historyrows::killMoveAtWrite(7, [] { OrderHistoryMove(QZDM->KQDATA).TransferToHistory(moveCutoff); });
    // A fatal failure inside the helper ends the helper alone; without this check the test would
    // go on as if the kill had taken place.
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(inHistory(QStringLiteral("K-1")));
    EXPECT_EQ(recordsOf("histpod", "ponumber", "K-1").size(), 3u);
    EXPECT_TRUE(recordsOf("podetail", "ponumber", "K-1").empty());
    EXPECT_TRUE(isLive(QStringLiteral("K-2")));
    // All three lines are live again although the killed run had deleted them, and their copies
    // are not in history: the unfinished order was undone as a whole.
    EXPECT_EQ(recordsOf("podetail", "ponumber", "K-2").size(), 3u);
    EXPECT_TRUE(recordsOf("histpod", "ponumber", "K-2").empty());
    EXPECT_FALSE(inHistory(QStringLiteral("K-2")));

    OrderHistoryMove rerun(QZDM->KQDATA);
    rerun.TransferToHistory(moveCutoff);
    // The new run takes K-2 alone; K-1 was complete before the kill and is not moved a second
    // time.
    EXPECT_EQ(rerun.Orders(), QStringList { QStringLiteral("K-2") });
    EXPECT_EQ(recordsOf("histpod", "ponumber", "K-2").size(), 3u);
}

}
