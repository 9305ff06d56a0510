// Sessions of real workstations on one data folder: names id, id1, id2 and
// reuse, numbered names without a user id, the refusal past the hundredth,
// and the reset by the first workstation in.

#include "data/Sessions.h"

#include <gtest/gtest.h>

#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/data/GfdmPeer.h"
#include "tests/data/GfdmTestFolder.h"
#include "tests/support/TestSupport.h"

using gfdmtest::Peer;

namespace {

class SessionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::freshDir(QStringLiteral("sessions"));
        gfdmtest::createWorkstationFiles(folder);
    }

    void addSessions(const QStringList& names)
    {
        QList<QVariantList> rows;
        for (const QString& name : names)
            rows.append({ name });
        gfdmtest::appendRows(folder, QStringLiteral("usercurr"), { QStringLiteral("username") }, rows);
    }

    int rows(const QString& table)
    {
        TGFDM module(folder);
        TtbTable file(&module.GFDATA);
        file.SetTableName(table);
        file.Open();
        return file.RecordCount();
    }

    QString folder;
    ScriptedDialogService script;
};

TEST_F(SessionsTest, ProgramsOfOneUserGetNumberedNamesAndAFreedNameIsTakenAgain)
{
    Peer first(folder), second(folder), third(folder), fourth(folder);
    EXPECT_EQ(first.ask(QStringLiteral("register ann")), QStringLiteral("ann"));
    EXPECT_EQ(second.ask(QStringLiteral("register ANN")), QStringLiteral("ANN1"));
    EXPECT_EQ(third.ask(QStringLiteral("register ann")), QStringLiteral("ann2"));
    EXPECT_EQ(first.ask(QStringLiteral("unregister")), QStringLiteral("OK"));
    EXPECT_EQ(fourth.ask(QStringLiteral("register ann")), QStringLiteral("ann"));
    TGFDM module(folder);
    EXPECT_EQ(SessionCount(module), 3);
}

TEST_F(SessionsTest, WithoutAUserIdTheNextNumberIsTaken)
{
    Peer first(folder), second(folder);
    EXPECT_EQ(first.ask(QStringLiteral("register -")), QStringLiteral("2"));
    addSessions({ QStringLiteral("7"), QStringLiteral("X9") });
    EXPECT_EQ(second.ask(QStringLiteral("register -")), QStringLiteral("8"));
}

TEST_F(SessionsTest, RefusesASessionPastTheHundredthName)
{
    QStringList taken { QStringLiteral("ann") };
    for (int suffix = 1; suffix < kMaxSessionSuffix; ++suffix)
        taken << QStringLiteral("ann%1").arg(suffix);
    addSessions(taken);
    TGFDM module(folder);
    EXPECT_EQ(RegisterSession(module, QStringLiteral("ann")), QStringLiteral("ann100"));
    EXPECT_EQ(SessionUserName, QStringLiteral("ann100"));
    try {
        RegisterSession(module, QStringLiteral("ann"));
        FAIL() << "a 102nd session of one user was registered";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(),
            QStringLiteral(
                "All session names of user ann (ann to ann100) are in use. Close one of the programs "
                "running under this user id before starting another."));
    }
    EXPECT_EQ(SessionCount(module), 101);
}

TEST_F(SessionsTest, TheFirstWorkstationInClearsWhatCrashedProgramsLeft)
{
    {
        Peer crashed(folder);
        ASSERT_EQ(crashed.ask(QStringLiteral("register BOB")), QStringLiteral("BOB"));
        ASSERT_EQ(crashed.ask(QStringLiteral("claim 1 P7")), QStringLiteral("CLAIMED"));
        for (int flag = 1; flag <= PostingFlag::Count; ++flag)
            ASSERT_EQ(crashed.ask(QStringLiteral("flag-claim %1").arg(flag)), QStringLiteral("WON"));
        crashed.kill();
    }
    Peer first(folder);
    EXPECT_EQ(first.ask(QStringLiteral("reset")), QStringLiteral("FIRST"));
    EXPECT_EQ(rows(QStringLiteral("usercurr")), 0);
    EXPECT_EQ(rows(QStringLiteral("userlocks")), 0);
    {
        TGFDM module(folder);
        for (int flag = 1; flag <= PostingFlag::Count; ++flag)
            EXPECT_FALSE(PostingFlagSet(module, flag)) << "post" << flag;
    }
    ASSERT_EQ(first.ask(QStringLiteral("register ANN")), QStringLiteral("ANN"));
    ASSERT_EQ(first.ask(QStringLiteral("claim 1 P8")), QStringLiteral("CLAIMED"));

    // While the first is running, a second start resets nothing.
    Peer second(folder);
    EXPECT_EQ(second.ask(QStringLiteral("reset")), QStringLiteral("NOT-FIRST"));
    EXPECT_EQ(second.ask(QStringLiteral("register ANN")), QStringLiteral("ANN1"));
    EXPECT_EQ(rows(QStringLiteral("usercurr")), 2);
    EXPECT_EQ(rows(QStringLiteral("userlocks")), 1);
}

}
