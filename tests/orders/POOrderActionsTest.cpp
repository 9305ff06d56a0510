/*
 * Runs POOrderActions against real tables in a fresh folder, with scripted replies standing in for
 * dialogs. The fixture seeds two orders and opens the header and line tables on order 100; a test
 * then queues its replies, calls CommitOrder or DeleteOrder and compares the stored rows with the
 * seeded ones. Stored values are read through a separate database object, so the checks don't
 * depend on what the shared tables have buffered. User, approval mode and host module are globals,
 * set before the action runs. Commit and uncommit share one entry point, and the order's state
 * decides which happens.
 */
#include "orders/POOrderActions.h"

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "data/DocumentLocks.h"
#include "data/FolderSettings.h"
#include "data/UGFDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Table.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tables/TableMap.h"
#include "tests/data/DataFixture.h"
#include "tests/orders/OrderTables.h"
#include "tests/data/host/HostLedgerFixture.h"
#include "tests/support/TestSupport.h"

using datafixture::FixtureRecord;
using datafixture::RecordCount;

namespace {

const QString postingRolledBack
    = QStringLiteral("An error occurred during posting and the database has been rolled back.");

// Keeps the tables, flags and dialog script alive across several actions, so a test can commit an
// order and then uncommit it on the same open tables.
class OrderActionsTest : public ::testing::Test {
protected:
    // The order matters: the folder and its rows must exist before the tables are opened on order
    // 100, and the globals are reset here because an earlier test may have changed them.
    void SetUp() override
    {
        folder = testsupport::freshDir(QStringLiteral("orders")) + QLatin1Char('/');
        datafixture::CreateEmptyDataFolder(folder);
        DataFolder = folder;
        UserID = QStringLiteral("BUYER");
        SessionUserName = QStringLiteral("BUYER-1");
        UseAdvancedApproval = false;
        JCPresent = false;
        KQJCDM = nullptr;
        // The numbers are chosen to tell the results apart. The item starts with 3 on order, so
        // adding the line's 120 units gives 123, while adding the 12 boxes would give 15. No
        // itemlocs row is seeded, so a commit has to create it. Order 200 is a bystander whose
        // line id 7 lies between 5 and 9, which shows up any action that strays outside order 100.
        datafixture::AppendRecords(folder,
            {
                { "users", { { "userid", "BUYER" }, { "poapplmt", 5000 }, { "pocommitlmt", 5000 } } },
                { "itmmastr", { { "itemcode", "BOX1" }, { "stockinguom", "EA" }, { "quantityonorder", 3 } } },
                { "poheader",
                    { { "ponumber", "100" }, { "potype", "1" }, { "postatus", 1 }, { "podate", QDate(2026, 3, 10) },
                        { "poorigamount", 300 } } },
                // A stock line of 12 boxes of 10, then a job line; ids with a gap.
                { "podetail",
                    { { "polineno", 5 }, { "ponumber", "100" }, { "itemcode", "BOX1" }, { "location", "MAIN" },
                        { "origqtyordered", 12 }, { "unitofmeasure", "BOX" }, { "conversionfactor", 10 },
                        { "unitsinsum", 120 }, { "origextendedvalue", 240 }, { "description", "Boxes" } } },
                { "podetail",
                    { { "polineno", 9 }, { "ponumber", "100" }, { "job", "J1" }, { "costcode", "100" },
                        { "origextendedvalue", 60 }, { "description", "Labour" } } },
                { "poheader", { { "ponumber", "200" }, { "potype", "1" }, { "postatus", 1 } } },
                { "podetail", { { "polineno", 7 }, { "ponumber", "200" }, { "description", "Other" } } },
            });
        gfdm = std::make_unique<TGFDM>(folder);
        database.SetDirectory(folder);
        OpenOrderTables(header, lines, QStringLiteral("100"));
    }
    // Both are global state that would leak into the next test. KQJCDM may also point at a local
    // object of the test body, which is already destroyed when this runs.
    void TearDown() override
    {
        FaultInjection::Clear();
        KQJCDM = nullptr;
    }

    // Builds a new object per call, so anything carried from one action to the next must live in
    // the tables, the flags or the files, not in POOrderActions itself.
    POOrderActions actions(POOrderHooks hooks = {})
    {
        return POOrderActions(database, header, lines, flags, *gfdm, std::move(hooks));
    }

    // Writes through the same header table the actions use, so they see the new values without a
    // reread. The table must be positioned on the order to change; the values are posted together.
    void setHeader(const QVariantMap& values)
    {
        header.Edit();
        for (auto it = values.begin(); it != values.end(); ++it)
            header.FieldByName(it.key()).SetValue(it.value());
        header.Post();
    }

    // A stored value, read through a table of its own.
    QVariant stored(const char* file, const char* keyFields, const QVariantList& key, const char* field)
    {
        // A missing row gives an invalid QVariant, which converts to 0 or false. Checks that must
        // tell a missing row from a stored zero therefore have to test isValid().
        TtbDatabase reader;
        reader.SetDirectory(folder);
        TtbTable table(&reader);
        table.SetTableName(QLatin1String(file));
        table.SetIndexFieldNames(QLatin1String(keyFields));
        table.Open();
        return table.FindKey(key) ? table.FieldByName(QLatin1String(field)).Value() : QVariant();
    }
    double onOrder() { return stored("itmmastr", "itemcode", { "BOX1" }, "quantityonorder").toDouble(); }
    // Returned as a QVariant, unlike onOrder(), because the location row may not exist yet and a
    // rollback has to leave it absent rather than zero.
    QVariant onOrderAtMain() { return stored("itemlocs", "itemcode;location", { "BOX1", "MAIN" }, "qtyonorder"); }
    // Gives 0 for a line that has not been numbered; commit numbering starts at 1.
    int lineNumber(int lineId) { return stored("podetail", "polineno", { lineId }, "poline").toInt(); }
    int orderStatus() { return stored("poheader", "ponumber", { "100" }, "postatus").toInt(); }

    QString folder;
    std::unique_ptr<TGFDM> gfdm;
    // Must stay declared before header and lines: they are constructed with its address, and
    // members are destroyed in reverse order.
    TtbDatabase database;
    TtbTable header { &database };
    TtbTable lines { &database };
    // Shared with the actions by the fixture, so a test can check after the call that the busy
    // flags were cleared.
    POEntryFlags flags;
    ScriptedDialogService script;
};

TEST_F(OrderActionsTest, CommitMovesQuantitiesNumbersLinesAndReleasesTheLock)
{
    // Replies are queued before the action, since the dialog is answered while CommitOrder is
    // still running.
    script.answer(DialogButton::Yes, QStringLiteral("Commit the order?"));
    EXPECT_EQ(actions().CommitOrder(), POOrderActions::Outcome::Committed);

    EXPECT_EQ(script.messages(), QStringList { QStringLiteral("Commit the order?") });
    // 3 already on order plus 12 boxes of 10 makes 123 in stocking units.
    EXPECT_EQ(onOrder(), 123);
    EXPECT_EQ(onOrderAtMain().toDouble(), 120);
    // Numbers follow the order of the lines and close the gap: ids 5 and 9 become 1 and 2.
    EXPECT_EQ(lineNumber(5), 1);
    EXPECT_EQ(lineNumber(9), 2);
    EXPECT_EQ(orderStatus(), 2);
    EXPECT_TRUE(stored("poheader", "ponumber", { "100" }, "committed").toBool());
    EXPECT_EQ(stored("poheader", "ponumber", { "100" }, "committedby").toString(), QStringLiteral("BUYER"));
    // The header was seeded without a job; J1 comes from the second line, as the first line is a
    // stock line with no job.
    EXPECT_EQ(stored("poheader", "ponumber", { "100" }, "job").toString(), QStringLiteral("J1"));
    EXPECT_EQ(RecordCount(folder, QStringLiteral("userlocks")), 0);
    EXPECT_FALSE(flags.Committing);
    // Takes the status from the open header table, so it also proves that the table shows the
    // committed state and not only the file.
    EXPECT_EQ(POOrderActions::CommitCaption(header.FieldByName(QStringLiteral("postatus")).AsInteger()),
        QStringLiteral("Unco&mmit"));

    // Uncommit of an order never sent to the host puts everything back.
    script.answer(DialogButton::Yes, QStringLiteral("Do you want to cancel the commit?"));
    EXPECT_EQ(actions().CommitOrder(), POOrderActions::Outcome::Uncommitted);
    EXPECT_EQ(onOrder(), 3);
    // Passes whether the location row is kept at zero or removed, because a missing row also
    // converts to 0.
    EXPECT_EQ(onOrderAtMain().toDouble(), 0);
    EXPECT_EQ(orderStatus(), 1);
    EXPECT_FALSE(stored("poheader", "ponumber", { "100" }, "committed").toBool());
    EXPECT_EQ(RecordCount(folder, QStringLiteral("userlocks")), 0);
}

TEST_F(OrderActionsTest, FailureOnItemLocationsRollsEveryFileBackAndRereadsTheOrder)
{
    // The window claimed the order when it was edited, so the commit's claim
    // writes nothing: write 1 is the item, write 2 the item location row.
    ASSERT_FALSE(gfdm->ClaimDocument(DocumentType::PurchaseOrder, QStringLiteral("100")));
    script.answer(DialogButton::Yes, QStringLiteral("Commit the order?"));
    // Set after the claim, so that the claim's own write is not counted. The item has then been
    // updated when the second write fails, which gives the rollback something to undo.
    FaultInjection::FailAtWrite(2);
    // A failed commit is reported as an outcome with a message, whereas a failed delete lets the
    // database exception through.
    EXPECT_EQ(actions().CommitOrder(), POOrderActions::Outcome::RolledBack);

    EXPECT_EQ(script.messages().last(), postingRolledBack);
    EXPECT_EQ(onOrder(), 3);
    // The row was new in this transaction, so after the rollback it must be absent, not present
    // with zero.
    EXPECT_FALSE(onOrderAtMain().isValid());
    EXPECT_EQ(lineNumber(5), 0);
    EXPECT_EQ(orderStatus(), 1);
    // orderStatus() reads the file; this reads the open table, which would still show the commit's
    // values if it were not reread.
    EXPECT_EQ(header.FieldByName(QStringLiteral("postatus")).AsInteger(), 1);
    EXPECT_FALSE(header.FieldByName(QStringLiteral("committed")).AsBoolean());
    // Browse state shows that no half-finished edit is left in either table for a later Post to
    // write.
    EXPECT_EQ(header.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(lines.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(RecordCount(folder, QStringLiteral("userlocks")), 0);
}

TEST_F(OrderActionsTest, RulesRefuseOrAskBeforeAnythingIsWritten)
{
    // One row per rule. The header values are laid over a valid pending order, so a case names
    // just the fields that make it fail. The answers are queued in the order the questions are
    // expected.
    struct Case {
        const char* name;
        QVariantMap header;
        const char* user;
        bool advancedApproval;
        const char* lineAccount;
        std::vector<std::pair<DialogButton, QString>> answers;
        QString refusal; // empty: the commit is declined by a question
    };
    // The user's two limits are both 5000, so 6000 exceeds them. In the blanket case of 900
    // against 6000 it is the blanket amount that breaks the limit, as 900 alone would pass. The
    // marked line is the one refusal that comes after a Yes, so lines are checked once the user
    // has confirmed; the other refusals need no reply.
    const std::vector<Case> cases = {
        { "zero value asks", { { "poorigamount", 0 } }, "BUYER", false, "",
            { { DialogButton::Cancel, "This order has a zero value.  Are you sure you want to commit it?" } }, {} },
        { "unit rate order of zero value", { { "poorigamount", 0 }, { "potype", "3" } }, "BUYER", false, "",
            { { DialogButton::No, "Commit the order?" } }, {} },
        { "blanket of zero value", { { "poorigamount", 0 }, { "potype", "2" }, { "blanketamt", 1000 } }, "BUYER",
            false, "", { { DialogButton::No, "Commit the order?" } }, {} },
        { "blanket exceeded", { { "poorigamount", 1100 }, { "potype", "2" }, { "blanketamt", 1000 } }, "BUYER", false,
            "", {}, "You are exceeding the blanket order value." },
        { "blanket above the limit", { { "poorigamount", 900 }, { "potype", "2" }, { "blanketamt", 6000 } }, "BUYER",
            false, "", { { DialogButton::Cancel, "exceeds your approval limit.\nDo you wish to request approval now ?" } },
            {} },
        { "above the approval limit", { { "poorigamount", 6000 } }, "BUYER", false, "",
            { { DialogButton::Cancel, "You cannot commit this order as it exceeds your approval limit." } }, {} },
        { "approved above the commitment limit", { { "poorigamount", 6000 }, { "approvalstate", 3 } }, "BUYER", true,
            "", {}, "You cannot commit this order as it exceeds your commitment limit." },
        { "advanced approval not ready", { { "approvalstate", 1 } }, "BUYER", true, "", {},
            "This order cannot be committed because the approval status of this order is not \"Ready to Commit\"" },
        { "no current user", {}, "", false, "", {},
            "There is no current user, so this order cannot be committed." },
        { "voided", { { "voided", true } }, "BUYER", false, "", {}, "Order has been voided and cannot be committed" },
        { "blank date", { { "podate", QDate() } }, "BUYER", false, "", {}, "Date cannot be blank." },
        { "line marked", {}, "BUYER", false, "ERROR", { { DialogButton::Yes, "Commit the order?" } },
            "You cannot commit this PO as it has an error on one of the lines." },
    };
    // Must list each header field that a case overrides. A field left out would keep its value
    // from one case and change the result of the next.
    const QVariantMap pending { { "potype", "1" }, { "poorigamount", 300 }, { "blanketamt", 0 },
        { "approvalstate", 0 }, { "voided", false }, { "podate", QDate(2026, 3, 10) } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setHeader(pending);
        setHeader(c.header);
        // The mark goes on the last line, so the check has to look beyond the first one. The
        // account is written in each case, with an empty text clearing it.
        lines.Last();
        lines.Edit();
        lines.FieldByName(QStringLiteral("glaccount")).SetAsString(QLatin1String(c.lineAccount));
        lines.Post();
        UserID = QLatin1String(c.user);
        UseAdvancedApproval = c.advancedApproval;
        for (const auto& [reply, text] : c.answers)
            script.answer(reply, text);
        QStringList shownColumns;
        POOrderHooks hooks;
        // Captures the local list by reference, so the list has to outlive the action that calls
        // the hook.
        hooks.ShowLineColumn = [&](const QString& field) { shownColumns << field; };
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(actions(hooks).CommitOrder(), POOrderActions::Outcome::Declined);
        } else {
            try {
                actions(hooks).CommitOrder();
                // Reached only if CommitOrder returns instead of throwing.
                ADD_FAILURE() << "no refusal";
            } catch (const Exception& error) {
                EXPECT_EQ(error.message(), c.refusal);
            }
        }
        // Without this a case could pass although its question was never asked.
        EXPECT_EQ(script.pendingSteps(), 0);
        // Only the marked line asks for a column to be shown, and it must be the column that holds
        // the mark.
        EXPECT_EQ(shownColumns, QLatin1String(c.lineAccount).isEmpty() ? QStringList()
                                                                       : QStringList { QStringLiteral("glaccount") });
        // Seeded values throughout: neither a refusal nor a declined question may leave a
        // quantity, status, line number or lock behind.
        EXPECT_EQ(onOrder(), 3);
        EXPECT_EQ(orderStatus(), 1);
        EXPECT_EQ(lineNumber(5), 0);
        EXPECT_EQ(RecordCount(folder, QStringLiteral("userlocks")), 0);
    }
}

TEST_F(OrderActionsTest, UncommitRefusedWhileTheHostHoldsTheCommitment)
{
    const QString company = createJobCostLedger();
    TtbDatabase jcm;
    jcm.SetDirectory(company + QStringLiteral("PVData/master_JCM"));
    {
        // The inner scope closes this table before the host module is built on the same database.
        TtbTable commitments(&jcm);
        commitments.SetTableName(
            tables::hostTableName(company, QStringLiteral("MASTER_JCM_R12"), QStringLiteral("owner-r12")));
        commitments.Open();
        commitments.Append();
        // The host keys the order by its justified code, so a plain "100" would not be the same
        // key.
        commitments.FieldByName(QStringLiteral("SUB")).SetAsString(RightJustifyCode12(QStringLiteral("100")));
        commitments.Post();
    }
    FixtureSession session;
    // The callback turns any message from the host module into a test failure.
    TKQJCDM jobCost(jcm, session, company, [](const QString& message) { ADD_FAILURE() << message.toStdString(); });
    KQJCDM = &jobCost;
    JCPresent = true;
    script.answer(DialogButton::Yes, QStringLiteral("Commit the order?"));
    ASSERT_EQ(actions().CommitOrder(), POOrderActions::Outcome::Committed);
    // Marks the order as posted by hand, since nothing is sent to the host here. The sequence is 4
    // so that its later reset to 0 can be seen.
    setHeader({ { "postedtokq", true }, { "popostsequence", 4 } });

    script.answer(DialogButton::Yes, QStringLiteral("Do you want to cancel the commit?"));
    try {
        actions().CommitOrder();
        ADD_FAILURE() << "uncommitted";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(),
            QStringLiteral("Order has been posted to accounting, cannot cancel commit.\rIf you need to uncommit this "
                           "PO then you must delete it from Job Cost first."));
    }
    // The refusal leaves the whole commitment standing: status 2 and the 120 units still on order.
    // The lock is released although the action ended in an exception.
    EXPECT_EQ(orderStatus(), 2);
    EXPECT_EQ(onOrder(), 123);
    EXPECT_EQ(RecordCount(folder, QStringLiteral("userlocks")), 0);

    // Removed from the host: a warning, then the commit is cancelled.
    jobCost.COMMITMENTS.Close();
    {
        TtbTable commitments(&jcm);
        commitments.SetTableName(
            tables::hostTableName(company, QStringLiteral("MASTER_JCM_R12"), QStringLiteral("owner-r12")));
        commitments.Open();
        commitments.First();
        commitments.Delete();
    }
    // The replies are used in this order: first the question, then the warning that the host no
    // longer has the order.
    script.answer(DialogButton::Yes, QStringLiteral("Do you want to cancel the commit?"))
        .answer(DialogButton::Ok, QStringLiteral("has either been deleted or has yet to be imported"));
    EXPECT_EQ(actions().CommitOrder(), POOrderActions::Outcome::Uncommitted);
    EXPECT_EQ(orderStatus(), 1);
    // Cancelling also clears the posting marks, so the order no longer counts as sent.
    EXPECT_FALSE(stored("poheader", "ponumber", { "100" }, "postedtokq").toBool());
    EXPECT_EQ(stored("poheader", "ponumber", { "100" }, "popostsequence").toInt(), 0);
    EXPECT_EQ(onOrder(), 3);
}

TEST_F(OrderActionsTest, DeleteRemovesTheOrderAndEveryDependentRowInOneTransaction)
{
    std::vector<FixtureRecord> dependents;
    for (const char* order : { "100", "200" })
        for (const char* file : { "poheadsd", "pohmisc", "pohatch" })
            dependents.push_back({ QLatin1String(file), { { "ponumber", order } } });
    for (int lineId : { 5, 7 })
        for (const char* file : { "podetnt", "podtatch", "podetscr" })
            dependents.push_back({ QLatin1String(file), { { "polineno", lineId } } });
    datafixture::AppendRecords(folder, dependents);
    const char* const files[]
        = { "poheader", "podetail", "poheadsd", "pohmisc", "pohatch", "podetnt", "podtatch", "podetscr" };

    // A committed order is turned away with a message and no question, so no reply is queued.
    setHeader({ { "committed", true } });
    EXPECT_EQ(actions().DeleteOrder(), POOrderActions::Outcome::Declined);
    EXPECT_EQ(script.messages().last(), QStringLiteral("This order has been committed and cannot be deleted"));
    setHeader({ { "committed", false } });

    // A failure half-way leaves every row where it was.
    script.answer(DialogButton::Yes, QStringLiteral("Are you sure you want to delete this order?"));
    // Order 100 owns nine rows: the header, two lines and six dependents. The fifth write
    // therefore fails with some work done and some still to do.
    FaultInjection::FailAtWrite(5);
    EXPECT_THROW(actions().DeleteOrder(), EDatabaseError);
    // podetail holds three rows, ids 5, 9 and 7; the other files hold two. The std::string makes
    // the comparison one of text, not of pointers.
    for (const char* file : files)
        EXPECT_EQ(RecordCount(folder, QLatin1String(file)), file == std::string("podetail") ? 3 : 2) << file;
    EXPECT_EQ(header.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("100"));

    script.answer(DialogButton::Yes, QStringLiteral("Are you sure you want to delete this order?"));
    EXPECT_EQ(actions().DeleteOrder(), POOrderActions::Outcome::Deleted);
    // One row is left per file, that of order 200; podetail goes from three to one because both
    // lines of order 100 are removed.
    for (const char* file : files)
        EXPECT_EQ(RecordCount(folder, QLatin1String(file)), 1) << file;
    EXPECT_FALSE(stored("poheader", "ponumber", { "100" }, "ponumber").isValid());
    // With its record gone, the header table stands on a new, unsaved record.
    EXPECT_EQ(header.State(), TDataSetState::dsInsert);
    EXPECT_FALSE(flags.Deleting);
}

}
