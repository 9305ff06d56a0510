// Posting flags between real workstations: a claimed flag refuses the
// others until released, an empty USERPOST gets its record, of two
// workstations claiming at the same moment exactly one wins, and a flag
// whose program was killed is free for the next workstation at once, while
// others stay signed in.

#include "data/PostingFlags.h"

#include <gtest/gtest.h>

#include "data/Sessions.h"
#include "data/UGFDM.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/data/GfdmPeer.h"
#include "tests/data/GfdmTestFolder.h"
#include "tests/support/TestSupport.h"

using gfdmtest::Peer;

namespace {

class PostingFlagsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::freshDir(QStringLiteral("flags"));
        gfdmtest::createWorkstationFiles(folder);
        module = std::make_unique<TGFDM>(folder);
        RegisterSession(*module, QStringLiteral("ann"));
    }
    void TearDown() override { UnregisterSession(*module); }

    // post<flag> as stored, whoever set it.
    int storedFlag(int flag)
    {
        TtbTable flags(&module->GFDATA);
        flags.SetTableName(QStringLiteral("userpost"));
        flags.Open();
        flags.First();
        return flags.FieldByName(QStringLiteral("post%1").arg(flag)).AsInteger();
    }

    QString folder;
    std::unique_ptr<TGFDM> module;
    ScriptedDialogService script;
};

TEST_F(PostingFlagsTest, AFlagSetElsewhereRefusesUntilReleased)
{
    EXPECT_FALSE(PostingFlagSet(*module, PostingFlag::SendOrders));
    Peer peer(folder);
    ASSERT_EQ(peer.ask(QStringLiteral("register bob")), QStringLiteral("bob"));
    // USERPOST is empty: the first claim creates its record.
    ASSERT_EQ(peer.ask(QStringLiteral("flag-claim 1")), QStringLiteral("WON"));
    EXPECT_TRUE(PostingFlagSet(*module, PostingFlag::SendOrders));
    EXPECT_FALSE(PostingFlagSet(*module, PostingFlag::SendInvoices));
    EXPECT_FALSE(ClaimPostingFlag(*module, PostingFlag::SendOrders));
    // Releasing is for the holder: bob's claim stays.
    ReleasePostingFlag(*module, PostingFlag::SendOrders);
    EXPECT_TRUE(PostingFlagSet(*module, PostingFlag::SendOrders));

    EXPECT_THROW(RefuseWhilePosting(*module, { PostingFlag::SendOrders, PostingFlag::SendInvoices },
                     PostingInProgressMessage()),
        EAbort);
    EXPECT_EQ(script.messages(),
        QStringList {
            QStringLiteral("Posting to accounting is currently in progress. Please try again shortly.") });

    ASSERT_EQ(peer.ask(QStringLiteral("flag-release 1")), QStringLiteral("OK"));
    RefuseWhilePosting(*module, { PostingFlag::SendOrders }, PostingInProgressMessage());
    EXPECT_TRUE(ClaimPostingFlag(*module, PostingFlag::SendOrders));
    EXPECT_EQ(peer.ask(QStringLiteral("flag-claim 1")), QStringLiteral("SET"));
    TtbTable& flags = module->Locks;
    flags.Open();
    EXPECT_EQ(flags.RecordCount(), 1);
}

TEST_F(PostingFlagsTest, OfTwoSimultaneousClaimsExactlyOneWins)
{
    Peer bob(folder);
    Peer cid(folder);
    ASSERT_EQ(bob.ask(QStringLiteral("register bob")), QStringLiteral("bob"));
    ASSERT_EQ(cid.ask(QStringLiteral("register cid")), QStringLiteral("cid"));
    for (int round = 0; round < 25; ++round) {
        const QString command = QStringLiteral("flag-claim %1").arg(PostingFlag::DataFolderSettings);
        bob.tell(command);
        cid.tell(command);
        const QStringList answers { bob.answer(), cid.answer() };
        EXPECT_EQ(answers.count(QStringLiteral("WON")), 1)
            << "round " << round << ": " << answers.join(u' ').toStdString();
        EXPECT_EQ(answers.count(QStringLiteral("SET")), 1)
            << "round " << round << ": " << answers.join(u' ').toStdString();
        Peer& winner = answers.at(0) == QLatin1String("WON") ? bob : cid;
        ASSERT_EQ(winner.ask(QStringLiteral("flag-release %1").arg(PostingFlag::DataFolderSettings)),
            QStringLiteral("OK"));
    }
}

// Each flag held by a program that is killed while bob stays signed in: the
// next workstation to look finds it free, clears it and claims it at once.
TEST_F(PostingFlagsTest, AFlagOfAKilledProgramIsFreeAtOnceWhileOthersStayIn)
{
    Peer stays(folder);
    ASSERT_EQ(stays.ask(QStringLiteral("register bob")), QStringLiteral("bob"));
    for (int flag = 1; flag <= PostingFlag::Count; ++flag) {
        SCOPED_TRACE(flag);
        {
            Peer killed(folder);
            const QString session = QStringLiteral("cid%1").arg(flag);
            ASSERT_EQ(killed.ask(QStringLiteral("register ") + session), session);
            ASSERT_EQ(killed.ask(QStringLiteral("flag-claim %1").arg(flag)), QStringLiteral("WON"));
            EXPECT_EQ(stays.ask(QStringLiteral("flag-claim %1").arg(flag)), QStringLiteral("SET"));
            killed.kill();
        }
        ASSERT_EQ(storedFlag(flag), 1);
        EXPECT_FALSE(PostingFlagSet(*module, flag));
        EXPECT_EQ(storedFlag(flag), 0) << "cleared by the workstation that found it";
        RefuseWhilePosting(*module, { flag }, PostingInProgressMessage());
        ASSERT_TRUE(ClaimPostingFlag(*module, flag));
        EXPECT_EQ(stays.ask(QStringLiteral("flag-claim %1").arg(flag)), QStringLiteral("SET"));
        ReleasePostingFlag(*module, flag);
    }
    EXPECT_TRUE(script.messages().isEmpty());
}

}
