// Posting flags between real workstations: a claimed flag refuses the
// others until released, an empty USERPOST gets its record, and of two
// workstations claiming at the same moment exactly one wins.

#include "data/PostingFlags.h"

#include <gtest/gtest.h>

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
    }

    QString folder;
    std::unique_ptr<TGFDM> module;
    ScriptedDialogService script;
};

TEST_F(PostingFlagsTest, AFlagSetElsewhereRefusesUntilReleased)
{
    EXPECT_FALSE(PostingFlagSet(*module, PostingFlag::SendOrders));
    Peer peer(folder);
    // USERPOST is empty: the first claim creates its record.
    ASSERT_EQ(peer.ask(QStringLiteral("flag-claim 1")), QStringLiteral("WON"));
    EXPECT_TRUE(PostingFlagSet(*module, PostingFlag::SendOrders));
    EXPECT_FALSE(PostingFlagSet(*module, PostingFlag::SendInvoices));
    EXPECT_FALSE(ClaimPostingFlag(*module, PostingFlag::SendOrders));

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
    for (int round = 0; round < 25; ++round) {
        const QString command = QStringLiteral("flag-claim %1").arg(PostingFlag::DataFolderSettings);
        bob.tell(command);
        cid.tell(command);
        const QStringList answers { bob.answer(), cid.answer() };
        EXPECT_EQ(answers.count(QStringLiteral("WON")), 1)
            << "round " << round << ": " << answers.join(u' ').toStdString();
        EXPECT_EQ(answers.count(QStringLiteral("SET")), 1)
            << "round " << round << ": " << answers.join(u' ').toStdString();
        ReleasePostingFlag(*module, PostingFlag::DataFolderSettings);
    }
}

}
