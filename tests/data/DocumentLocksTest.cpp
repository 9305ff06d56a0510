// Document claims between real workstations: refusal with the holder's
// session name, release, an unclaimed or foreign claim left alone, two
// workstations claiming one document at the same moment, and the claims of
// a workstation that was killed.

#include "data/DocumentLocks.h"

#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include "data/Sessions.h"
#include "data/UGFDM.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/data/GfdmPeer.h"
#include "tests/data/GfdmTestFolder.h"
#include "tests/support/TestSupport.h"

using gfdmtest::Peer;

namespace {

// This process plays workstation ANN, and each Peer is a further one on the same folder. The files
// are created before the module opens on them, and ANN is registered at once because claims are
// kept under a session's name.
class DocumentLocksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::freshDir(QStringLiteral("claims"));
        gfdmtest::createWorkstationFiles(folder);
        module = std::make_unique<TGFDM>(folder);
        RegisterSession(*module, QStringLiteral("ANN"));
    }

    // Counts all rows of the claims file, those of dead sessions included, so a test can tell a
    // replaced claim from an added one.
    int claimCount()
    {
        module->UserLocks.Open();
        const int count = module->UserLocks.RecordCount();
        module->UserLocks.Close();
        return count;
    }

    QString folder;
    std::unique_ptr<TGFDM> module;
    ScriptedDialogService script;
};

TEST_F(DocumentLocksTest, AnotherSessionsClaimRefusesWithItsNameUntilReleased)
{
    Peer bob(folder);
    ASSERT_EQ(bob.ask(QStringLiteral("register BOB")), QStringLiteral("BOB"));
    // The peer takes the document type as a number; 5 is matched by DocumentType::Requisition
    // below.
    ASSERT_EQ(bob.ask(QStringLiteral("claim 5 R100")), QStringLiteral("CLAIMED"));

    // The document is asked for as "r100" and still meets the claim on "R100". LockDocument
    // reports the holder in a message and then throws, whereas ClaimDocument returns the holder's
    // name.
    EXPECT_THROW(module->LockDocument(
                     DocumentType::Requisition, QStringLiteral("r100"), QStringLiteral("Requisition")),
        EAbort);
    EXPECT_EQ(script.messages(),
        QStringList {
            QStringLiteral("The current Requisition is being processed on another workstation by user "
                           "BOB.\nYou cannot commit it at this time.") });

    // Releasing what this session never claimed leaves Bob's claim.
    module->UnlockDocument(DocumentType::Requisition, QStringLiteral("R100"));
    EXPECT_EQ(claimCount(), 1);

    ASSERT_EQ(bob.ask(QStringLiteral("unlock 5 R100")), QStringLiteral("OK"));
    module->LockDocument(DocumentType::Requisition, QStringLiteral("R100"), QStringLiteral("Requisition"));
    // Claiming again under the same session is neither refused nor stored twice, so the count
    // stays at 1. Claims are not counted up either: the single unlock below removes it.
    module->LockDocument(DocumentType::Requisition, QStringLiteral("R100"), QStringLiteral("Requisition"));
    EXPECT_EQ(claimCount(), 1);
    EXPECT_EQ(bob.ask(QStringLiteral("claim 5 R100")), QStringLiteral("HELD ANN"));

    module->UnlockDocument(DocumentType::Requisition, QStringLiteral("R100"));
    EXPECT_EQ(claimCount(), 0);
    // The one message is from the refusal at the start; neither unlocking nor claiming again said
    // anything.
    EXPECT_EQ(script.messages().size(), 1);
}

// The holder of a claim, for a run that writes no claim itself: a running
// session's (this one's too), not a dead session's. Asking writes nothing.
TEST_F(DocumentLocksTest, ClaimHolderNamesOnlyARunningSession)
{
    Peer bob(folder);
    ASSERT_EQ(bob.ask(QStringLiteral("register BOB")), QStringLiteral("BOB"));
    ASSERT_EQ(bob.ask(QStringLiteral("claim 1 P2")), QStringLiteral("CLAIMED"));
    ASSERT_EQ(module->ClaimDocument(DocumentType::PurchaseOrder, QStringLiteral("P1")), std::nullopt);
    // Written straight into the file, so there is a claim by GHOST but no session of that name.
    gfdmtest::appendRows(folder, QStringLiteral("userlocks"),
        { QStringLiteral("userid"), QStringLiteral("doctype"), QStringLiteral("docid") },
        { { QStringLiteral("GHOST"), DocumentType::PurchaseOrder, QStringLiteral("P3") } });
    const std::pair<const char*, std::optional<QString>> cases[] = {
        { "P1", QStringLiteral("ANN") },
        { "p2", QStringLiteral("BOB") },
        { "P3", std::nullopt },
        { "P9", std::nullopt },
    };
    for (const auto& [number, holder] : cases)
        EXPECT_EQ(module->ClaimHolder(DocumentType::PurchaseOrder, QLatin1String(number)), holder) << number;
    // The type is part of the claim: P2 is held as an order, so a receipt of the same number is
    // free.
    EXPECT_EQ(module->ClaimHolder(DocumentType::Receipt, QStringLiteral("P2")), std::nullopt);
    // P1, P2 and the dead claim on P3 are all still there, so asking has neither added a row nor
    // cleared one.
    EXPECT_EQ(claimCount(), 3);
}

TEST_F(DocumentLocksTest, OfTwoSimultaneousClaimsExactlyOneWins)
{
    Peer bob(folder);
    Peer cid(folder);
    ASSERT_EQ(bob.ask(QStringLiteral("register BOB")), QStringLiteral("BOB"));
    ASSERT_EQ(cid.ask(QStringLiteral("register CID")), QStringLiteral("CID"));
    for (int round = 0; round < 25; ++round) {
        // A new number for each round, so no claim has to be released between rounds.
        const QString command = QStringLiteral("claim 1 P%1").arg(round);
        // Both commands go out before either answer is read, which lets the two processes compete.
        // Using ask() would finish one claim before the other began.
        bob.tell(command);
        cid.tell(command);
        const QString bobAnswer = bob.answer();
        const QString cidAnswer = cid.answer();
        const bool bobWon = bobAnswer == QLatin1String("CLAIMED");
        // The loser must name the winner. If both won, the other answer would be CLAIMED instead
        // of HELD BOB and fail here; if neither won, the check after this one fails.
        EXPECT_EQ(
            bobWon ? cidAnswer : bobAnswer, bobWon ? QStringLiteral("HELD BOB") : QStringLiteral("HELD CID"))
            << "round " << round << ": " << QString(bobAnswer + u' ' + cidAnswer).toStdString();
        EXPECT_TRUE(bobWon || cidAnswer == QLatin1String("CLAIMED"))
            << QString(bobAnswer + u' ' + cidAnswer).toStdString();
    }
    // One row for each of the 25 rounds, so no losing claim was left behind.
    EXPECT_EQ(claimCount(), 25);
}

TEST_F(DocumentLocksTest, DocumentIdsAndTheBlankReceipt)
{
    // Both parts are trimmed before they are joined with a hyphen: "  1042 " and " 3" give
    // "1042-3".
    EXPECT_EQ(
        ChangeOrderDocumentId(QStringLiteral("  1042 "), QStringLiteral(" 3")), QStringLiteral("1042-3"));
    EXPECT_EQ(SupplierInvoiceDocumentId(QStringLiteral("ACME "), QStringLiteral(" INV-7 ")),
        QStringLiteral("ACME-INV-7"));
    // An id of blanks is not claimed. The result is the same as for a successful claim, so the row
    // count is what shows that nothing was stored.
    EXPECT_EQ(module->ClaimDocument(DocumentType::Receipt, QStringLiteral("   ")), std::nullopt);
    EXPECT_EQ(claimCount(), 0);
}

TEST_F(DocumentLocksTest, ClaimsOfASessionThatIsGoneAreFreeAtOnce)
{
    Peer bob(folder);
    ASSERT_EQ(bob.ask(QStringLiteral("register BOB")), QStringLiteral("BOB"));
    ASSERT_EQ(bob.ask(QStringLiteral("claim 1 P1")), QStringLiteral("CLAIMED"));
    ASSERT_EQ(bob.ask(QStringLiteral("claim 1 P2")), QStringLiteral("CLAIMED"));
    EXPECT_EQ(
        module->ClaimDocument(DocumentType::PurchaseOrder, QStringLiteral("P1")), QStringLiteral("BOB"));
    // Session names are matched without regard to case.
    EXPECT_TRUE(SessionIsAlive(*module, QStringLiteral("bob")));
    EXPECT_TRUE(SessionIsAlive(*module, QStringLiteral("ANN")));

    // Bob ends without unlocking, so his two claims stay in the file while his session no longer
    // counts as alive.
    bob.kill();
    EXPECT_FALSE(SessionIsAlive(*module, QStringLiteral("BOB")));
    // The same call named BOB as holder a moment ago. No result now means that the claim has
    // passed to ANN.
    EXPECT_EQ(module->ClaimDocument(DocumentType::PurchaseOrder, QStringLiteral("P1")), std::nullopt);
    // LockDocument takes over a dead claim as well, without a question or a message.
    module->LockDocument(DocumentType::PurchaseOrder, QStringLiteral("P2"), QStringLiteral("order"));
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(u'|').toStdString();
    // A claim left by a session that never registered, or that was removed.
    gfdmtest::appendRows(folder, QStringLiteral("userlocks"),
        { QStringLiteral("userid"), QStringLiteral("doctype"), QStringLiteral("docid") },
        { { QStringLiteral("GHOST"), DocumentType::Receipt, QStringLiteral("R9") } });
    EXPECT_EQ(module->ClaimDocument(DocumentType::Receipt, QStringLiteral("R9")), std::nullopt);

    // The claims are this session's now, once each.
    Peer cid(folder);
    ASSERT_EQ(cid.ask(QStringLiteral("register CID")), QStringLiteral("CID"));
    // A third live workstation is refused in ANN's name, which proves the takeovers were stored in
    // the shared file and not just remembered by this module.
    for (const char* document : { "1 P1", "1 P2", "3 R9" })
        EXPECT_EQ(cid.ask(QStringLiteral("claim ") + QLatin1String(document)), QStringLiteral("HELD ANN"))
            << document;
    // Three documents and three rows: each dead claim was replaced, not joined by a second one.
    EXPECT_EQ(claimCount(), 3);
}
}
