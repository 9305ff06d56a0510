// The change order's approval request and decision, its commit and the
// approval mails, without a display, on the sample company with orders and
// change orders written straight into its files.

#include "orders/POVarData.h"

#include <QDate>

#include <gtest/gtest.h>

#include "data/host/KQGlobals.h"
#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/PostingFlags.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "orders/ChangeOrderMails.h"
#include "orders/ChangeOrderRecords.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/orders/StoredRows.h"

namespace {

using orders::ChangeOrderNumberText;

const QString kAnchor = QStringLiteral("ANCHOR-1/2");
const QString kMain = QStringLiteral("MAIN");

// The total for the item over its locations. It is kept apart from the location's own quantity
// read below, and a commit has to move both by the same amount.
double anchorsOnOrder()
{
    return storedrows::storedValue("itmmastr", QStringLiteral("itemcode"), { kAnchor }, "quantityonorder")
        .toDouble();
}

double anchorsOnOrderAtMain()
{
    return storedrows::storedValue(
        "itemlocs", QStringLiteral("itemcode;location"), { kAnchor, kMain }, "qtyonorder")
        .toDouble();
}

QVariant orderField(const QString& order, const char* name)
{
    return storedrows::storedValue("poheader", QStringLiteral("ponumber"), { order }, name);
}

QVariant lineField(const QString& order, int lineNo, const char* name)
{
    return storedrows::storedValue("podetail", QStringLiteral("ponumber;polineno"), { order, lineNo }, name);
}

// The number goes through ChangeOrderNumberText because the key is stored as text.
QVariant changeOrderField(const QString& order, int changeOrder, const char* name)
{
    return storedrows::storedValue(
        "povar", QStringLiteral("ponumber;povarno"), { order, ChangeOrderNumberText(changeOrder) }, name);
}

// Fixture for the data side of the change order window, without the window itself. A test writes
// an order with order(), its change order with changeOrder() and row(), then calls open() and
// show() before it acts on data. Results are read back from the tables, apart from what data
// itself holds.
class ChangeOrderCommitTest : public ::testing::Test {
public:
    void SetUp() override
    {
        UseAdvancedApproval = false;
        SetTaxInUse(false);
        // The limits that the cases are built around: 1000.00 may still be committed, 1000.01 may
        // not.
        company.setUser(
            { { QStringLiteral("povarapplmt"), 1000.0 }, { QStringLiteral("pocommitlmt"), 1000.0 } });
    }
    void TearDown() override
    {
        // A test that stops before open() has no data to close. The data is closed and released
        // here while the company and its tables still exist, since members are destroyed only
        // after TearDown.
        if (data) {
            data->CloseDown();
            data.reset();
        }
        UseAdvancedApproval = false;
        // The user and the approval setting are globals that tests here change, so they are put
        // back for whatever runs next.
        UserID = QStringLiteral("DEMO");
        EXPECT_EQ(script.failures(), QStringList());
    }
    // A committed order with a stock line of 10 anchors (10 units on order)
    // worth 50.00 and a job line worth 100.00; header values in extra.
    void order(const QString& number, const QVariantMap& extra = {})
    {
        // The value of 150.00 is the sum of the two lines below, 50.00 and 100.00. The last number
        // of 1 matches the one change order that changeOrder() writes.
        QVariantMap header { { QStringLiteral("ponumber"), number },
            { QStringLiteral("supplier"), QStringLiteral("ACME") }, { QStringLiteral("postatus"), 2 },
            { QStringLiteral("committed"), true }, { QStringLiteral("potype"), QStringLiteral("1") },
            { QStringLiteral("porevisedamt"), 150.0 }, { QStringLiteral("revtaxtotal"), 0.0 },
            { QStringLiteral("lastvarno"), 1 } };
        // Values in extra replace the defaults of the same name, for instance potype 4 for a
        // subcontract.
        header.insert(extra);
        company.appendOrder(header);
        // The two lines take consecutive ids, stock line first. Right after this call nextLine_ -
        // 2 is therefore the stock line and nextLine_ - 1 the job line, which the tests rely on.
        line(number,
            { { QStringLiteral("itemcode"), kAnchor }, { QStringLiteral("location"), kMain },
                { QStringLiteral("revqtyordered"), 10.0 }, { QStringLiteral("unitsinsum"), 10.0 },
                { QStringLiteral("revextendedvalue"), 50.0 }, { QStringLiteral("poline"), 1 } });
        line(number,
            { { QStringLiteral("job"), QStringLiteral("24-1002") }, { QStringLiteral("revqtyordered"), 4.0 },
                { QStringLiteral("revextendedvalue"), 100.0 }, { QStringLiteral("poline"), 2 } });
    }
    int line(const QString& order, const QVariantMap& values)
    {
        QVariantMap line { { QStringLiteral("ponumber"), order }, { QStringLiteral("polineno"), nextLine_ },
            { QStringLiteral("conversionfactor"), 1.0 },
            { QStringLiteral("unitofmeasure"), QStringLiteral("EA") },
            { QStringLiteral("description"), QStringLiteral("Line %1").arg(nextLine_) } };
        line.insert(values);
        storedrows::appendStored("podetail", line);
        // Returns the id of the line just written, which a test needs when it adds a line beyond
        // the usual two.
        return nextLine_++;
    }
    // Pending change order 1 of order worth amount, with its header values in extra.
    void changeOrder(const QString& order, double amount, const QVariantMap& extra = {})
    {
        QVariantMap header { { QStringLiteral("ponumber"), order },
            { QStringLiteral("povarno"), ChangeOrderNumberText(1) }, { QStringLiteral("postatus"), 1 },
            { QStringLiteral("status"), 1 }, { QStringLiteral("povaramount"), amount },
            { QStringLiteral("povardate"), QDate(2026, 6, 1) } };
        header.insert(extra);
        storedrows::appendStored("povar", header);
    }
    // Quantity, units and value are changes to the line, not its new totals. Units are in stocking
    // units and quantity in the line's own unit, so five boxes of 10 are 5 and 50.
    void row(const QString& order, int lineNo, double quantity, double units, double value,
        const QVariantMap& extra = {})
    {
        QVariantMap row { { QStringLiteral("ponumber"), order },
            { QStringLiteral("povarno"), ChangeOrderNumberText(1) }, { QStringLiteral("polineno"), lineNo },
            { QStringLiteral("qtyordered"), quantity }, { QStringLiteral("qtyordinsum"), units },
            { QStringLiteral("extendedvalue"), value }, { QStringLiteral("convfactor"), 1.0 },
            { QStringLiteral("unitofmeasure"), QStringLiteral("EA") } };
        row.insert(extra);
        storedrows::appendStored("povardet", row);
    }
    void open()
    {
        // The data is opened after a test has written its orders. It is marked as the active
        // window because no real window is there to do so.
        data = std::make_unique<POVarData>(QZDM->KQDATA, view);
        data->Open();
        data->WindowActive = true;
    }
    void show(const QString& order)
    {
        // The order is entered first, as the change order is then chosen among those of that
        // order. A failed ASSERT leaves only this function; the test goes on after the call.
        data->OrderBoxExit(order);
        ASSERT_TRUE(data->ChooseChangeOrder(QStringLiteral("1")));
    }
    // Gives 0 for an order that was not entered in lines_, which only CommitCases fills.
    int firstLine(const QString& order) const { return lines_.value(order); }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    POVarView view;
    // Declared after the view, which it is built with, so it would also be destroyed before it.
    std::unique_ptr<POVarData> data;
    int nextLine_ = 9001;
    // Maps an order to its first line id. CommitCases also stores a key ending in "#nouser" here
    // to remember which order is to be committed without a user.
    QHash<QString, int> lines_;
};

// The script is given the question and the exact text, so a change of wording in the program has
// to be made here too.
const QString commitQuestion = QStringLiteral("Commit this change order?");
const QString committedMessage = QStringLiteral("Change Order committed successfully.");

// Works in two passes. The first writes an order and change order for each case and keeps the
// check that arrange returns; the second commits them one after another in a single open window
// and runs the check or compares the refusal.
TEST_F(ChangeOrderCommitTest, CommitCases)
{
    struct Case {
        const char* name;
        // Writes order "name" and its change order; returns the checks after the commit.
        std::function<std::function<void(const QString&, int)>(ChangeOrderCommitTest&, const QString&, int)>
            arrange;
        // The refusal, or empty when the commit goes through.
        QString refusal;
    };
    const Case cases[] = {
        { "ZeroValue",
            [](ChangeOrderCommitTest& t, const QString& o, int first) {
                // Only the quantity and rate change: the lines move, the header does not.
                t.changeOrder(o, 0);
                // Adds 2 to the job line's 4 and leaves its value at 100.00, so the line ends at 6
                // with a new rate.
                t.row(o, first + 1, 2, 2, 0);
                return std::function<void(const QString&, int)>([](const QString& o, int first) {
                    EXPECT_EQ(lineField(o, first + 1, "revqtyordered").toDouble(), 6.0);
                    // The line was worth 25.00 x 4 = 100.00, now spread over 6. The expression is
                    // left unrounded because the comparison is exact.
                    EXPECT_EQ(lineField(o, first + 1, "unitrate").toDouble(), 25.0 * 4 / 6);
                    EXPECT_EQ(orderField(o, "porevisedamt").toDouble(), 150.0);
                    EXPECT_EQ(orderField(o, "postatus").toInt(), 2);
                });
            },
            {} },
        { "CompletesTheOrder",
            [](ChangeOrderCommitTest& t, const QString& o, int first) {
                // Both lines received short; the change order brings both down to what came.
                for (int lineNo : { first, first + 1 }) {
                    TtbTable lines(&QZDM->KQDATA);
                    lines.SetTableName(QStringLiteral("podetail"));
                    lines.SetIndexFieldNames(QStringLiteral("ponumber;polineno"));
                    // Confines the use of the table to this pass of the loop, so it is finished
                    // before the next line is edited and before the change order is written.
                    const TableScope scope(lines);
                    lines.FindKey({ o, lineNo });
                    lines.Edit();
                    lines.FieldByName(QStringLiteral("valuereceived"))
                        .SetAsFloat(lineNo == first ? 40.0 : 90.0);
                    lines.FieldByName(QStringLiteral("unitsrecinsum"))
                        .SetAsFloat(lineNo == first ? 8.0 : 0.0);
                    lines.Post();
                }
                t.changeOrder(o, -20, { { QStringLiteral("taxtotal"), -1.5 } });
                t.row(o, first, -2, -2, -10);
                t.row(o, first + 1, 0, 0, -10);
                return std::function<void(const QString&, int)>([](const QString& o, int first) {
                    EXPECT_TRUE(lineField(o, first, "completed").toBool());
                    EXPECT_TRUE(lineField(o, first + 1, "completed").toBool());
                    // With no open line left, the commit itself takes the order to status 5.
                    EXPECT_EQ(orderField(o, "postatus").toInt(), 5);
                    // 150.00 - 20.00: the tax of -1.50 goes to the tax total and is not part of
                    // this value.
                    EXPECT_EQ(orderField(o, "porevisedamt").toDouble(), 130.0);
                    EXPECT_EQ(orderField(o, "revtaxtotal").toDouble(), -1.5);
                });
            },
            {} },
        { "NewLineReopensACompleteOrder",
            [](ChangeOrderCommitTest& t, const QString& o, int) {
                TtbTable headers(&QZDM->KQDATA);
                headers.SetTableName(QStringLiteral("poheader"));
                headers.SetIndexFieldNames(QStringLiteral("ponumber"));
                {
                    // The inner block ends the use of the header table before the new line and the
                    // change order are written.
                    const TableScope scope(headers);
                    headers.FindKey({ o });
                    headers.Edit();
                    headers.FieldByName(QStringLiteral("postatus")).SetAsInteger(5);
                    headers.Post();
                }
                const int added = t.line(o, { { QStringLiteral("description"), QStringLiteral("Added") } });
                t.changeOrder(o, 40);
                // The newpoline mark tells the commit that the line came with this change order,
                // not with the order.
                t.row(o, added, 1, 1, 40, { { QStringLiteral("newpoline"), true } });
                return std::function<void(const QString&, int)>([added](const QString& o, int) {
                    EXPECT_EQ(lineField(o, added, "poline").toInt(), 3);
                    EXPECT_FALSE(lineField(o, added, "completed").toBool());
                    // The added line has nothing received, so an order that was at 5 goes back to
                    // 4.
                    EXPECT_EQ(orderField(o, "postatus").toInt(), 4);
                    EXPECT_EQ(orderField(o, "porevisedamt").toDouble(), 190.0);
                });
            },
            {} },
        { "AtTheLimit",
            [](ChangeOrderCommitTest& t, const QString& o, int first) {
                // Exactly the limit set in SetUp, which shows that the limit itself is still
                // allowed.
                t.changeOrder(o, 1000);
                t.row(o, first + 1, 0, 0, 1000);
                return std::function<void(const QString&, int)>([](const QString& o, int) {
                    EXPECT_EQ(orderField(o, "porevisedamt").toDouble(), 1150.0);
                });
            },
            {} },
        { "NoUser",
            [](ChangeOrderCommitTest& t, const QString& o, int first) {
                t.changeOrder(o, 10);
                t.row(o, first + 1, 0, 0, 10);
                // Only marks the case: the first pass sees the empty user, notes it and restores
                // DEMO before the window opens. The empty function returned is not called, because
                // a refused case runs no check.
                UserID.clear();
                return std::function<void(const QString&, int)>();
            },
            QStringLiteral("There is no current user, so this change order cannot be committed.") },
        { "OverTheLimitInCommitment",
            [](ChangeOrderCommitTest& t, const QString& o, int first) {
                // One cent over the limit, with approval already requested. With no request made,
                // the window offers to make one instead of refusing, as the test with order P1
                // shows.
                t.changeOrder(o, 1000.01, { { QStringLiteral("approvalstate"), 1 } });
                t.row(o, first + 1, 0, 0, 1000.01);
                return std::function<void(const QString&, int)>();
            },
            QStringLiteral("You cannot commit this order as it exceeds your commitment limit.") },
        { "SubcontractReportingStatusPending",
            [](ChangeOrderCommitTest& t, const QString& o, int first) {
                // Nothing here sets the order type; the loop below recognises the case by its name
                // and makes the order a subcontract, type 4.
                t.changeOrder(o, 10);
                t.row(o, first + 1, 0, 0, 10);
                return std::function<void(const QString&, int)>();
            },
            QStringLiteral(
                "You cannot commit this change order because its reporting status is not approved.") },
        { "VoidedChangeOrder",
            [](ChangeOrderCommitTest& t, const QString& o, int first) {
                t.changeOrder(o, 10, { { QStringLiteral("voided"), true } });
                t.row(o, first + 1, 0, 0, 10);
                return std::function<void(const QString&, int)>();
            },
            QStringLiteral("Change Order has been voided and therefore cannot be committed") },
    };
    // Each case on an order of its own, all written before the window opens.
    int n = 0;
    // Runs parallel to cases: the check for order K3 is at index 2.
    std::vector<std::function<void(const QString&, int)>> checks;
    for (const Case& c : cases) {
        const QString o = QStringLiteral("K%1").arg(++n);
        // Taken before the order is written, when it is the id the stock line is about to get.
        // Afterwards nextLine_ - 2 would not do, because a case may add a third line.
        const int first = nextLine_;
        // The string_view makes this a comparison of text; comparing the two pointers would not
        // be. Renaming the case without changing this line would lose the order type.
        order(o,
            std::string_view(c.name) == "SubcontractReportingStatusPending"
                ? QVariantMap { { QStringLiteral("potype"), QStringLiteral("4") } }
                : QVariantMap {});
        checks.push_back(c.arrange(*this, o, first));
        lines_.insert(o, first);
        if (!UserID.isEmpty())
            continue;
        // The user has to be back before the next case is arranged and before the window is
        // opened. The mark kept in lines_ lets the second pass clear it again for this order
        // alone.
        UserID = QStringLiteral("DEMO");
        lines_.insert(o + QStringLiteral("#nouser"), 1);
    }
    open();
    // Counts again from 1, so the names K1, K2 and so on meet the orders written in the first
    // pass.
    n = 0;
    for (const Case& c : cases) {
        const QString o = QStringLiteral("K%1").arg(++n);
        SCOPED_TRACE(c.name);
        show(o);
        // Read for each case, since earlier commits in the same loop have moved the shared item.
        const double anchors = anchorsOnOrder();
        if (lines_.contains(o + QStringLiteral("#nouser")))
            UserID.clear();
        if (c.refusal.isEmpty()) {
            // Scripted only for cases that should commit. A refusal has to come before the
            // question, which would otherwise find no answer and count as a failure in TearDown.
            script.answer(DialogButton::Yes, commitQuestion);
            EXPECT_EQ(data->POCommitClick(), POVarData::CommitOutcome::Committed);
            EXPECT_EQ(script.messages().last(), committedMessage);
            EXPECT_EQ(changeOrderField(o, 1, "postatus").toInt(), 2);
            EXPECT_TRUE(changeOrderField(o, 1, "committed").toBool());
            EXPECT_EQ(changeOrderField(o, 1, "committedby").toString().trimmed(), UserID);
            checks[std::size_t(n - 1)](o, firstLine(o));
        } else {
            try {
                // Caught by hand rather than with EXPECT_THROW, because the exact message tells
                // which of the refusals was met.
                data->POCommitClick();
                ADD_FAILURE() << "committed";
            } catch (const Exception& e) {
                EXPECT_EQ(e.message(), c.refusal);
            }
            // A refusal leaves the change order pending and the stock as it was.
            EXPECT_EQ(changeOrderField(o, 1, "postatus").toInt(), 1);
            EXPECT_EQ(anchorsOnOrder(), anchors);
        }
        // Puts the user back after the case without one, so the next order is shown and committed
        // as DEMO.
        UserID = QStringLiteral("DEMO");
    }
}

TEST_F(ChangeOrderCommitTest, StockLinesMoveTheQuantitiesOnOrder)
{
    order(QStringLiteral("S1"));
    // The stock line, the first of the two that order() has just written.
    const int first = nextLine_ - 2;
    // A BOX of 10: five more boxes are 50 more units.
    changeOrder(QStringLiteral("S1"), 90);
    row(QStringLiteral("S1"), first, 5, 50, 90,
        { { QStringLiteral("convfactor"), 10.0 },
            { QStringLiteral("unitofmeasure"), QStringLiteral("BOX") } });
    open();
    show(QStringLiteral("S1"));
    const double item = anchorsOnOrder();
    const double atMain = anchorsOnOrderAtMain();
    script.answer(DialogButton::Yes, commitQuestion);
    ASSERT_EQ(data->POCommitClick(), POVarData::CommitOutcome::Committed);
    // Stock moves by the 50 units of the row, not by its 5 boxes, and by the same amount for the
    // item and for its location.
    EXPECT_EQ(anchorsOnOrder() - item, 50.0);
    EXPECT_EQ(anchorsOnOrderAtMain() - atMain, 50.0);
    // 10 units were on the line and 50 are added, while the quantity goes from 10 to 15.
    EXPECT_EQ(lineField(QStringLiteral("S1"), first, "unitsinsum").toDouble(), 60.0);
    EXPECT_EQ(lineField(QStringLiteral("S1"), first, "revqtyordered").toDouble(), 15.0);
    // The rate per box, not per stocking unit.
    EXPECT_EQ(lineField(QStringLiteral("S1"), first, "unitrate").toDouble(), 140.0 / 15);
    EXPECT_EQ(
        lineField(QStringLiteral("S1"), first, "unitofmeasure").toString().trimmed(), QStringLiteral("BOX"));
    // 150.00 + 90.00. The line itself is now worth 50.00 + 90.00 = 140.00, the value used for the
    // rate above.
    EXPECT_EQ(orderField(QStringLiteral("S1"), "porevisedamt").toDouble(), 240.0);
    // Committed: it is read-only now, and a second commit is refused.
    EXPECT_THROW(data->POVar.Edit(), Exception);
    // No answer is scripted for this second attempt, as it must be refused before the question.
    EXPECT_THROW(data->POCommitClick(), Exception);
}

// Lets the commit fail halfway, then checks in turn the tables, the data held for the window, and
// that the same change order can still be committed.
TEST_F(ChangeOrderCommitTest, AFailureOnTheStockRollsEverythingBackAndShowsWhatIsStored)
{
    order(QStringLiteral("F1"));
    const int first = nextLine_ - 2;
    changeOrder(QStringLiteral("F1"), 110);
    // The job line first (lines in line-id order), then the stock line.
    row(QStringLiteral("F1"), first + 1, 1, 1, 20);
    row(QStringLiteral("F1"), first, 2, 2, 90);
    open();
    show(QStringLiteral("F1"));
    const double item = anchorsOnOrder();
    const double atMain = anchorsOnOrderAtMain();
    script.answer(DialogButton::Yes, commitQuestion);
    // Writes: the change order, the stock line's item, then its location row.
    FaultInjection::FailAtWrite(3);
    // By the third write the change order and the item have already been changed, so the checks
    // below show that finished writes are undone and not only the failing one. The failure comes
    // back as an outcome, not as an exception.
    EXPECT_EQ(data->POCommitClick(), POVarData::CommitOutcome::RolledBack);
    // Cleared before the checks, so that no injected failure is left for the second commit.
    FaultInjection::Clear();
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("An error occurred during posting and your database has been rolled back."));
    EXPECT_EQ(changeOrderField(QStringLiteral("F1"), 1, "postatus").toInt(), 1);
    EXPECT_EQ(lineField(QStringLiteral("F1"), first, "revqtyordered").toDouble(), 10.0);
    EXPECT_EQ(lineField(QStringLiteral("F1"), first + 1, "revqtyordered").toDouble(), 4.0);
    EXPECT_EQ(anchorsOnOrder(), item);
    EXPECT_EQ(anchorsOnOrderAtMain(), atMain);
    EXPECT_EQ(orderField(QStringLiteral("F1"), "porevisedamt").toDouble(), 150.0);
    // The window shows the stored values, not the rolled-back ones.
    EXPECT_EQ(data->POVar.FieldByName(QStringLiteral("postatus")).AsInteger(), 1);
    EXPECT_FALSE(data->ChangeOrderCommitted());
    ASSERT_TRUE(data->podetail.Locate(QStringLiteral("polineno"), first + 1));
    EXPECT_EQ(data->podetail.FieldByName(QStringLiteral("revqtyordered")).AsFloat(), 4.0);
    EXPECT_EQ(data->poheader.FieldByName(QStringLiteral("porevisedamt")).AsFloat(), 150.0);
    // The stored change order commits afterwards.
    script.answer(DialogButton::Yes, commitQuestion);
    EXPECT_EQ(data->POCommitClick(), POVarData::CommitOutcome::Committed);
    // 150.00 + 110.00, added once: nothing of the failed attempt has remained in the order's
    // value.
    EXPECT_EQ(orderField(QStringLiteral("F1"), "porevisedamt").toDouble(), 260.0);
}

TEST_F(ChangeOrderCommitTest, SubcontractInsuranceAndReportingStatus)
{
    // Level 4 blocks a commit when the insurance is out of date, where 2 and 3 only ask. With
    // subapprvstatus at 1 a pending reporting status no longer refuses, unlike in the subcontract
    // case of CommitCases.
    company.setOrderControl({ { QStringLiteral("subins1"), 4 }, { QStringLiteral("subapprvstatus"), 1 } });
    order(QStringLiteral("I4"), { { QStringLiteral("potype"), QStringLiteral("4") } });
    const int first = nextLine_ - 2;
    // General liability expired before the change order's date.
    storedrows::appendStored("poheadsd",
        { { QStringLiteral("ponumber"), QStringLiteral("I4") },
            { QStringLiteral("sglco"), QStringLiteral("Insurer") },
            { QStringLiteral("sglpcy"), QStringLiteral("P-1") },
            { QStringLiteral("sglexpd"), QDate(2026, 5, 31) } });
    // Dated 1 June 2026 by default, one day after the policy's expiry on 31 May.
    changeOrder(QStringLiteral("I4"), 10);
    row(QStringLiteral("I4"), first + 1, 0, 0, 10);
    open();
    show(QStringLiteral("I4"));
    const QString general = QStringLiteral(
        "The General Insurance details for this subcontractor are either not complete or not up to date.");
    // No answer is scripted, because at this level the message leaves no choice and the commit is
    // simply declined.
    EXPECT_EQ(data->POCommitClick(), POVarData::CommitOutcome::Declined);
    EXPECT_EQ(script.messages().last(), general);
    EXPECT_EQ(changeOrderField(QStringLiteral("I4"), 1, "postatus").toInt(), 1);
    // Levels 2 and 3 warn: Cancel stops, OK goes on; with subapprvstatus 1 a
    // pending reporting status commits.
    for (int level : { 2, 3 }) {
        // Changed while the window stays open. The next commit already follows the new level, so
        // the control record is not only read when the window opens.
        company.setOrderControl({ { QStringLiteral("subins1"), level } });
        script.answer(DialogButton::Cancel, general);
        EXPECT_EQ(data->POCommitClick(), POVarData::CommitOutcome::Declined);
    }
    // Level 3 is still set from the last pass of the loop. The warning comes before the commit
    // question, and the answers are queued in that order.
    script.answer(DialogButton::Ok, general);
    script.answer(DialogButton::Yes, commitQuestion);
    EXPECT_EQ(data->POCommitClick(), POVarData::CommitOutcome::Committed);
}

TEST_F(ChangeOrderCommitTest, PostingToAccountingAndTheApprovalRegime)
{
    order(QStringLiteral("P1"));
    const int first = nextLine_ - 2;
    changeOrder(QStringLiteral("P1"), 1500);
    row(QStringLiteral("P1"), first + 1, 0, 0, 1500);
    open();
    show(QStringLiteral("P1"));
    // While the flag is held the commit stops with a message, before the limit of 1000 is looked
    // at: no answer is scripted for the limit question at this point.
    ASSERT_TRUE(ClaimPostingFlag(*GFDM, PostingFlag::SendOrders));
    EXPECT_EQ(data->POCommitClick(), POVarData::CommitOutcome::Declined);
    EXPECT_EQ(script.messages().last(), PostingInProgressMessage());
    // Has to be released, or the following attempts would be declined for the same reason.
    ReleasePostingFlag(*GFDM, PostingFlag::SendOrders);

    // Over the limit: the offer of a request; OK asks for approval and stops.
    script.answer(
        DialogButton::Ok, QStringLiteral("You cannot commit this order as it exceeds your approval limit."));
    script.answer(DialogButton::Yes, QStringLiteral("Send email for approval?"));
    // Declined even though OK was chosen: asking for approval replaces the commit. The change
    // order is now in approval state 1 and its mail waits in the queue.
    EXPECT_EQ(data->POCommitClick(), POVarData::CommitOutcome::Declined);
    EXPECT_EQ(changeOrderField(QStringLiteral("P1"), 1, "approvalstate").toInt(), 1);
    EXPECT_EQ(data->ApprovalMailQueue, QStringList { QStringLiteral("P1#    1") });

    // Advanced approval: not ready to commit is refused; Maria approves within her limit.
    UseAdvancedApproval = true;
    // State 1 means requested but not approved, which is not enough under advanced approval.
    EXPECT_THROW(data->POCommitClick(), Exception);
    // Takes the place of the approval dialog. The committer passed in is empty because none has
    // been chosen yet; the decision returned names BOB, who is checked for in commitID below.
    data->ApprovalDialog = [](const QString& commitID) {
        EXPECT_EQ(commitID, QString());
        return std::optional<orders::ApprovalDecision>({ true, QStringLiteral("BOB"), true });
    };
    // One cent short of the 1500.00 at stake, so the approval is refused; the next line sets
    // exactly the amount, which passes. The commit limit is raised along with it because 1000
    // would stop the later commit.
    company.setUser({ { QStringLiteral("povarapplmt"), 1499.99 } });
    EXPECT_THROW(data->SendApprvlClick(), Exception);
    company.setUser({ { QStringLiteral("povarapplmt"), 1500.0 }, { QStringLiteral("pocommitlmt"), 2000.0 } });
    data->SendApprvlClick();
    // The decision is left in the open edit, so it has to be posted before the stored fields are
    // read.
    data->POVar.Post();
    EXPECT_EQ(changeOrderField(QStringLiteral("P1"), 1, "approvalstate").toInt(), 3);
    EXPECT_EQ(
        changeOrderField(QStringLiteral("P1"), 1, "commitID").toString().trimmed(), QStringLiteral("BOB"));
    EXPECT_EQ(
        changeOrderField(QStringLiteral("P1"), 1, "approvedby").toString().trimmed(), QStringLiteral("DEMO"));
    // Still only the entry made when approval was requested.
    EXPECT_EQ(data->ApprovalMailQueue.size(), 1);
    script.answer(DialogButton::Yes, commitQuestion);
    EXPECT_EQ(data->POCommitClick(), POVarData::CommitOutcome::Committed);
    // Once the change order is committed the click brings a message and no longer opens the
    // approval.
    data->SendApprvlClick();
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("The approvals system only operates for pending change orders."));
}

}

namespace {

// Queues five entries and expects three mails: one for M2, one shared by M1 and M4, and one for
// M3. The addressee depends on the state: a request goes to the approver, a rejection to the
// operator.
TEST_F(ChangeOrderCommitTest, ApprovalMailsGoToEachChangeOrdersOwnAddressee)
{
    struct Queued {
        const char* order;
        int state;
        const char* approvalID;
        const char* operatorId;
    };
    const Queued queued[] = { { "M2", 1, "BOB", "" }, { "M1", 1, "MARIA", "" }, { "M3", 2, "", "NOBODY" },
        { "M4", 1, "maria", "" } };
    // The operator of M3 is not among the users, which leads to the recipient "Unknown". M4 names
    // its approver in lower case and must still reach the same address as M1.
    for (const Queued& q : queued) {
        order(QLatin1String(q.order));
        changeOrder(QLatin1String(q.order), 10,
            { { QStringLiteral("approvalstate"), q.state },
                { QStringLiteral("approvalID"), QLatin1String(q.approvalID) },
                { QStringLiteral("operator"), QLatin1String(q.operatorId) } });
    }
    // An entry is the order, "#" and the padded change order number. GONE has no change order on
    // file and is dropped without a mail.
    QStringList queue { QStringLiteral("M2#    1"), QStringLiteral("M1#    1"), QStringLiteral("M3#    1"),
        QStringLiteral("M4#    1"), QStringLiteral("GONE#    1") };
    TtbTable mailTexts(&QZDM->KQDATA);
    mailTexts.SetTableName(QStringLiteral("poemail"));
    const TableScope users(GFDM->Users);
    const std::vector<orders::AdviceMail> mails
        = orders::ComposeChangeOrderApprovalMails(queue, QZDM->KQDATA, GFDM->Users, mailTexts);
    // The queue is taken by reference and emptied, including the entry that gave no mail, so a
    // second call would not send the same advice again.
    EXPECT_TRUE(queue.isEmpty());
    ASSERT_EQ(mails.size(), 3u);
    EXPECT_EQ(mails[0].recipient, QStringLiteral("bob@harbourridge.example"));
    EXPECT_EQ(mails[0].subject, QStringLiteral("Change Order Approvals Advice"));
    // The two spaces before "your" are part of the expected text, which is compared exactly.
    EXPECT_EQ(mails[0].lines,
        QStringList {
            QStringLiteral("Change Order No. 1 on Order No. M2 for ACME requires  your approval") });
    // One mail for the two change orders whose approvers share the address, sorted.
    EXPECT_EQ(mails[1].recipient, QStringLiteral("maria@harbourridge.example"));
    EXPECT_EQ(mails[1].lines,
        (QStringList { QStringLiteral("Change Order No. 1 on Order No. M1 for ACME requires  your approval"),
            QStringLiteral("Change Order No. 1 on Order No. M4 for ACME requires  your approval") }));
    EXPECT_EQ(mails[2].recipient, QStringLiteral("Unknown"));
    EXPECT_EQ(mails[2].lines,
        QStringList { QStringLiteral("Change Order No. 1 on Order No. M3 for ACME has been rejected") });

    // The first "#" separates the two parts. A further one is removed from the number while its
    // leading spaces stay, so "  #3" becomes "  3".
    const orders::ChangeOrderMailEntry split = orders::SplitChangeOrderMailEntry(QStringLiteral("A1#  #3"));
    EXPECT_EQ(split.order, QStringLiteral("A1"));
    EXPECT_EQ(split.changeOrder, QStringLiteral("  3"));
}

}
