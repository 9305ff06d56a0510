// The lock handler: status 84 retried silently up to the limit, then asked
// about; every other failure shown or passed on, never swallowed; and a
// record held by a real second process retried until it is free.

#include "data/LockHandler.h"

#include <gtest/gtest.h>

#include "data/UGFDM.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/data/GfdmPeer.h"
#include "tests/data/GfdmTestFolder.h"
#include "tests/support/TestSupport.h"

using gfdmtest::Peer;

namespace {

// The scripted answers are tied to this text. The word "users" in it is the name the tests pass to
// the handler.
const QString inUseQuestion
    = QStringLiteral("The users is currently in use by another user do you wish to retry\n"
                     "If there are no other users logged on then you should log off and restart purchasing");

// Opens a users table holding the one user ANN, with scripted answers in place of a person at the
// dialogs.
class LockHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::freshDir(QStringLiteral("locks"));
        gfdmtest::createWorkstationFiles(folder);
        gfdmtest::appendRows(
            folder, QStringLiteral("users"), { QStringLiteral("userid") }, { { QStringLiteral("ANN") } });
        module = std::make_unique<TGFDM>(folder);
        module->Users.Open();
        // The count is global, so one left by an earlier test would bring the question too soon.
        LockRetryCount = 0;
    }

    QString folder;
    std::unique_ptr<TGFDM> module;
    ScriptedDialogService script;
};

TEST_F(LockHandlerTest, DecidesByTheEngineStatusNotTheText)
{
    struct Case {
        const char* name;
        int status;
        const char* text;
        bool showError;
        TDataAction action;
        // Only status 84 adds to the count. The third case has 84 in its text but status 5, and
        // must fail without a retry.
        int retries;
        bool shown;
    };
    const Case cases[] = {
        { "locked record", 84, "Record in use", false, TDataAction::daRetry, 1, false },
        { "locked, show flag set", 84, "Record in use", true, TDataAction::daRetry, 1, false },
        { "84 inside 1845", 5, "Duplicate key 1845", false, TDataAction::daFail, 0, false },
        { "other error, shown", 5, "Duplicate key", true, TDataAction::daAbort, 0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LockRetryCount = 0;
        // Messages pile up over the cases, so each case compares the count before and after.
        const int shownBefore = int(script.messages().size());
        module->Users.Edit();
        const TDataAction action = HandleLockedRecord(EDatabaseError(QLatin1String(c.text), c.status),
            module->Users, QStringLiteral("order line"), c.showError, false);
        EXPECT_EQ(action, c.action);
        EXPECT_EQ(LockRetryCount, c.retries);
        EXPECT_EQ(int(script.messages().size()) - shownBefore, c.shown ? 1 : 0);
        if (c.shown) {
            EXPECT_EQ(script.messages().last(),
                QStringLiteral("An error has occurred when posting this order line.\n%1\n Please Close this "
                               "screen and Retry.  Please contact support is it persists.")
                    .arg(QLatin1String(c.text) + QStringLiteral(" (status 5)")));
            // After showing the error the handler has itself cancelled the edit. In the other
            // cases the edit is still open, and the test cancels it so that the next case can
            // start one.
            EXPECT_EQ(module->Users.State(), TDataSetState::dsBrowse);
        } else {
            module->Users.Cancel();
        }
    }
}

TEST_F(LockHandlerTest, AsksAfterTheLastSilentRetryAndStartsCountingAgain)
{
    const EDatabaseError locked(QStringLiteral("in use"), BtrieveStatus::RecordInUse);
    // One below the limit: this failure brings the count up to the limit and is still retried
    // without a question. The next one asks.
    LockRetryCount = kMaxSilentLockRetries - 1;
    EXPECT_EQ(HandleLockedRecord(locked, module->Users, QStringLiteral("users"), false, true),
        TDataAction::daRetry);
    EXPECT_EQ(LockRetryCount, kMaxSilentLockRetries);
    EXPECT_TRUE(script.messages().isEmpty());

    script.answer(DialogButton::Ok, inUseQuestion);
    EXPECT_EQ(HandleLockedRecord(locked, module->Users, QStringLiteral("users"), false, true),
        TDataAction::daRetry);
    EXPECT_EQ(LockRetryCount, 0);

    // The Ok above set the count back to 0, so it is raised again to reach the question. Cancel
    // aborts, and it clears the count too.
    LockRetryCount = kMaxSilentLockRetries;
    script.answer(DialogButton::Cancel, inUseQuestion);
    EXPECT_EQ(HandleLockedRecord(locked, module->Users, QStringLiteral("users"), false, false),
        TDataAction::daAbort);
    EXPECT_EQ(LockRetryCount, 0);
    // No answer is left over, so the question really was asked both times.
    EXPECT_EQ(script.pendingSteps(), 0);
}

TEST_F(LockHandlerTest, AFailureThatIsNotALockReachesTheCaller)
{
    // A duplicate user id fails in the engine with status 5: the handler
    // without its show flag passes it on instead of aborting silently.
    module->Users.Append();
    module->Users.FieldByName(QStringLiteral("userid")).SetAsString(QStringLiteral("ANN"));
    try {
        module->Users.Post();
        // FAIL returns from the test and throws nothing, so the catch below sees only what Post
        // raised.
        FAIL() << "a duplicate user was posted";
    } catch (const EDatabaseError& error) {
        EXPECT_EQ(error.status(), BtrieveStatus::DuplicateKey);
    }
    EXPECT_TRUE(script.messages().isEmpty());
}

TEST_F(LockHandlerTest, UsersRulesAndApprovalLimits)
{
    module->Users.Append();
    // Spaces alone count as blank. The refused row stays open after the failed Post, so it is
    // cancelled before the next edit.
    module->Users.FieldByName(QStringLiteral("userid")).SetAsString(QStringLiteral("  "));
    try {
        module->Users.Post();
        FAIL() << "a blank user id was posted";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(), QStringLiteral("User ID cannot be blank."));
    }
    module->Users.Cancel();

    TField& prefix = module->Users.FieldByName(QStringLiteral("poprefix"));
    module->Users.Edit();
    prefix.SetAsString(QStringLiteral("ra"));
    EXPECT_EQ(prefix.AsString(), QStringLiteral("ra"));
    try {
        // The prefix is refused on assignment, before any Post, and only in capitals: "ra" above
        // is accepted.
        prefix.SetAsString(QStringLiteral("RA"));
        FAIL() << "the prefix RA was accepted";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(), QStringLiteral("\"RA\" is reserved for Return Authorizations."));
    }
    module->Users.Cancel();

    // Starting from 7 proves that the load writes all three limits. An unknown user gets 0 and
    // does not keep the limits loaded before.
    POApprovalLimit = COApprovalLimit = POCommitLimit = 7;
    module->LoadUserApprovalLimits(QStringLiteral("NOBODY"));
    EXPECT_EQ(POApprovalLimit, 0.0);
    EXPECT_EQ(COApprovalLimit, 0.0);
    EXPECT_EQ(POCommitLimit, 0.0);
}

TEST_F(LockHandlerTest, RetriesARecordHeldByAnotherWorkstationUntilItIsFree)
{
    script.answerEvery(QStringLiteral("is currently in use by another user"), DialogButton::Ok);
    Peer peer(folder);
    // The peer must hold ANN before Edit runs, or there would be no lock to retry.
    ASSERT_EQ(peer.ask(QStringLiteral("hold-user ANN 400")), QStringLiteral("HOLDING"));
    module->Users.Refresh();
    ASSERT_TRUE(module->Users.FindKey({ QStringLiteral("ANN") }));
    module->Users.Edit();
    EXPECT_EQ(module->Users.State(), TDataSetState::dsEdit);
    // Silent retries leave the count above 0, but an answered question sets it back to 0, so
    // either sign alone could miss a retry.
    EXPECT_TRUE(LockRetryCount > 0 || script.messages().size() > 0);
    module->Users.FieldByName(QStringLiteral("poapplmt")).SetAsFloat(250);
    module->Users.Post();
    // The limit posted for ANN is found under "ann", so the case of the user id does not matter.
    module->LoadUserApprovalLimits(QStringLiteral("ann"));
    EXPECT_EQ(POApprovalLimit, 250.0);
}

}
