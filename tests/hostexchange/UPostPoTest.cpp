// "Send Purchase Orders to Job Cost" on the sample company, offscreen: the
// window claims the orders' posting flag (a second opening is refused), Post
// sends the README's order with the Auto Import offer enabled, the host's
// Job Cost is started and the window closes with its flag released; a send
// that fails inside its transaction writes no file, starts nothing and
// leaves the window open; an order held back is named after the completion;
// another workstation holding the flag keeps the window from opening.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "data/host/KQGlobals.h"
#include "host/HostInstallation.h"
#include "hostexchange/ImportFiles.h"
#include "hostexchange/forms/UPostPo.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/FormatSettings.h"
#include "platform/os/RecordingDesktopLauncher.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/data/GfdmPeer.h"
#include "tests/hostexchange/SendFixture.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/CaptionFit.h"

namespace {

// Each test starts with order 1001 in the database, no export file, and the window already open
// and holding its flag. The window is watched through a QPointer, so a test sees it close when the
// pointer turns null. A test that needs the flag free, or a second window, must first get rid of
// this one.
class UPostPoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sendfixture::appendReadmeOrder(QStringLiteral("1001"), 9001);
        // The date format is shared by the whole process, so it is set here for each test, from
        // the style the host's installation gives for this company folder.
        FormatSettings::SetShortDateFormat(sendfixture::dateFormatOfStyle(
            HostInstallation::fromRegistry()->dateStyle(company.sample.companyFolder)));
        // A file left by an earlier run would make the check that a failed send writes nothing
        // meaningless.
        QFile::remove(file());
        window = qobject_cast<TPostPO*>(CreatePostPO(nullptr));
        ASSERT_NE(window, nullptr);
        // Answers the offer without a dialog, leaving its bool argument as it was. The copy of the
        // messages is taken at the moment of the call, which lets a test prove what had been said
        // by then. The lambda captures the fixture, so the window must not outlive it.
        window->OfferAutoImport = [this](const QStringList&, bool&) {
            ++offers;
            messagesAtImport = script.messages();
            return true;
        };
        window->show();
    }
    void TearDown() override
    {
        // Null when the test's send already closed the window, and deleting null does nothing.
        // Otherwise the window goes here, while the members its callback uses still exist.
        delete window.data();
        EXPECT_EQ(script.failures(), QStringList());
    }
    QString file() const { return ImportFiles::Path(ExportFileFolder, QStringLiteral("JCCommit.TXT")); }
    // No event loop runs between the steps of a test, so a window that closes by deferred deletion
    // would stay alive. This carries out the pending deletions at once; call it after a click or
    // key that may close the window, before looking at the pointer.
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Declared first, so it is built before the dialogs, launcher and window pointer and destroyed
    // after them.
    OrderEntryCompany company;
    ScriptedDialogService script;
    RecordingDesktopLauncher launcher;
    QPointer<TPostPO> window;
    int offers = 0;
    // The messages shown before the host's import was started.
    QStringList messagesAtImport;
};

TEST_F(UPostPoTest, SendsTheReadmeOrderAndStartsJobCost)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Send Purchase Orders to Job Cost"));
    EXPECT_TRUE(window->CommitPO->isChecked());
    EXPECT_TRUE(window->Scope->isChecked());
    EXPECT_EQ(window->ExpDestination->text(), ExportFileFolder);
    EXPECT_TRUE(PostingFlagSet(*GFDM, PostingFlag::SendOrders));
    // Another opening while the flag is held (another workstation's, as far
    // as the claim can tell) is refused and creates nothing.
    EXPECT_THROW(CreatePostPO(nullptr), EAbort);
    EXPECT_EQ(script.messages().last(), PostingFlagRefusal(PostingFlag::SendOrders));
    EXPECT_EQ(CutTexts(*window), QStringList()) << "the destination folder shows whole";
    CaptureForReview(*window, QStringLiteral("send-orders-sample-order"));

    // The confirmation is expected once, while the never-commit question is answered however often
    // it comes.
    script.answer(DialogButton::Yes, QStringLiteral("Are you sure you want to send your purchase orders to "));
    script.answerEvery(QStringLiteral("set to never commit"), DialogButton::Yes);
    QTest::mouseClick(window->Post, Qt::LeftButton);
    settle();

    EXPECT_TRUE(window.isNull()) << "the window closes after the send";
    EXPECT_FALSE(PostingFlagSet(*GFDM, PostingFlag::SendOrders));
    EXPECT_EQ(script.messages().last(), QStringLiteral("Update to accounting complete"));
    EXPECT_EQ(offers, 1);
    // Told before the host's import starts, whose windows would hide it.
    EXPECT_TRUE(messagesAtImport.contains(QStringLiteral("Update to accounting complete")));
    QFile sent(file());
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    // Splitting at LF leaves the CR on each line and an empty piece after the last one: 1 C line +
    // 4 CI lines + 1 empty piece = 6.
    const QList<QByteArray> lines = sent.readAll().split('\n');
    ASSERT_EQ(lines.size(), 6) << "one C and four CI lines, each ended by CR LF";
    EXPECT_TRUE(lines[0].startsWith("C,1001,2,\"Framing and site supplies\",ACME,"));
    EXPECT_TRUE(lines[0].endsWith(",\r"));
    ASSERT_EQ(launcher.requests().size(), 1u);
    EXPECT_TRUE(launcher.requests()[0].target.endsWith(QStringLiteral("/kqjc")));
    EXPECT_EQ(launcher.requests()[0].arguments,
        (QStringList { "mti", "7045", HostUserID, UserCredential }));
    EXPECT_TRUE(sendfixture::value("control", "kqcmpostseq", QVariant(), "autoimport").toBool());
    // The launcher only recorded the request, so no import has run yet. Running it here shows that
    // the host accepts the file as written.
    const HostTaskResult imported = sendfixture::importCommitments(company.sample.companyFolder);
    EXPECT_EQ(imported.exitCode, HostTaskExit::Done) << imported.message.toStdString();
}

TEST_F(UPostPoTest, ASendWithNothingNewSaysSoAlone)
{
    // Both sends of this test ask, so the answer has to stay in force for the second window too.
    script.answerEvery(QStringLiteral("Are you sure you want to send your purchase orders to "), DialogButton::Yes);
    script.answerEvery(QStringLiteral("set to never commit"), DialogButton::Yes);
    QTest::mouseClick(window->Post, Qt::LeftButton);
    settle();
    ASSERT_TRUE(window.isNull());
    // The host's import has taken the order: nothing is left to send.
    ASSERT_EQ(sendfixture::importCommitments(company.sample.companyFolder).exitCode, HostTaskExit::Done);

    // Possible only because the first window released the flag when it closed. This window does
    // not get the OfferAutoImport callback from SetUp.
    window = qobject_cast<TPostPO*>(CreatePostPO(nullptr));
    ASSERT_NE(window, nullptr);
    window->show();
    // The script keeps the messages of both sends; this index cuts off those of the first.
    const qsizetype before = script.messages().size();
    QTest::mouseClick(window->Post, Qt::LeftButton);
    settle();
    EXPECT_TRUE(window.isNull());
    const QStringList said = script.messages().mid(before);
    EXPECT_EQ(said.last(), QStringLiteral("There were no Orders to send to Job Cost."));
    EXPECT_FALSE(said.contains(QStringLiteral("Update to accounting complete")));
    // QFile gives size 0 for an empty file and for an absent one, so either satisfies this.
    EXPECT_EQ(QFile(file()).size(), 0);
}

// An order whose vendor code the file cannot carry is named after the
// completion; the README's order went.
TEST_F(UPostPoTest, AHeldBackOrderIsNamedAfterTheCompletion)
{
    // Added after SetUp opened the window, yet the send must still find it: the orders are read at
    // Post, not at opening. The quote inside the supplier code is what holds it back.
    sendfixture::append("poheader", { { "ponumber", "1002" }, { "potype", "1" }, { "supplier", "AC\"ME" },
        { "postatus", 2 }, { "podate", QDate::currentDate() }, { "committed", true } });
    script.answer(DialogButton::Yes, QStringLiteral("Are you sure you want to send your purchase orders to "));
    script.answerEvery(QStringLiteral("set to never commit"), DialogButton::Yes);
    QTest::mouseClick(window->Post, Qt::LeftButton);
    settle();

    EXPECT_TRUE(window.isNull());
    const QStringList messages = script.messages();
    // Guards the index size - 2 below, which would be out of range with fewer than two messages.
    ASSERT_GE(messages.size(), 2);
    EXPECT_EQ(messages[messages.size() - 2], QStringLiteral("Update to accounting complete"));
    EXPECT_TRUE(messages.last().startsWith(QStringLiteral("The following orders were not sent")));
    EXPECT_TRUE(messages.last().endsWith(QStringLiteral(
        "The C record of order 1002 cannot be sent: the value \"AC\"ME\" holds a comma, a double quote or a "
        "line break.")))
        << messages.last().toStdString();
    QFile sent(file());
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    EXPECT_TRUE(sent.readAll().startsWith("C,1001,"));
}

TEST_F(UPostPoTest, RolledBackSendWritesNothingAndStaysOpen)
{
    script.answer(DialogButton::Yes, QStringLiteral("Are you sure you want to send your purchase orders to "));
    script.answerEvery(QStringLiteral("set to never commit"), DialogButton::Yes);
    // Armed right before the click and cleared right after it, ahead of any assertion that could
    // leave the test, so neither the fixture's own writes nor the next test meets the fault.
    FaultInjection::FailAtWrite(3);
    QTest::mouseClick(window->Post, Qt::LeftButton);
    FaultInjection::Clear();
    settle();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(script.messages().last().startsWith(
        QStringLiteral("An error occurred and your database has been rolled back.\n")));
    EXPECT_FALSE(QFile::exists(file()));
    EXPECT_TRUE(launcher.requests().empty());
    EXPECT_EQ(offers, 0);
    // The sequence number is part of the rolled back transaction, so it still reads 0.
    EXPECT_EQ(sendfixture::value("control", "kqcmpostseq", QVariant(), "kqcmpostseq").toInt(), 0);
    // The flag belongs to the open window, not to the send: it outlasts the failure and is freed
    // only once F3 has closed the window.
    EXPECT_TRUE(PostingFlagSet(*GFDM, PostingFlag::SendOrders));
    QTest::keyClick(window, Qt::Key_F3);
    settle();
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(PostingFlagSet(*GFDM, PostingFlag::SendOrders));
}

}

namespace {

TEST_F(UPostPoTest, AnotherWorkstationsFlagKeepsTheWindowShut)
{
    // The window from SetUp holds the flag itself and would make the peer's claim fail.
    delete window.data();
    ASSERT_FALSE(PostingFlagSet(*GFDM, PostingFlag::SendOrders));
    gfdmtest::Peer other(company.dataFolder);
    ASSERT_EQ(other.ask(QStringLiteral("register ANN")), QStringLiteral("ANN"));
    // WON means the peer took the flag; a claim on a flag already held is answered SET. The 1 is
    // the number of SendOrders, as the refusal below confirms.
    ASSERT_EQ(other.ask(QStringLiteral("flag-claim 1")), QStringLiteral("WON"));
    EXPECT_THROW(CreatePostPO(nullptr), EAbort);
    EXPECT_EQ(script.messages().last(), PostingFlagRefusal(PostingFlag::SendOrders));
    ASSERT_EQ(other.ask(QStringLiteral("flag-release 1")), QStringLiteral("OK"));
    // The same call succeeds once the peer has let go, so the refusal came from the flag alone.
    window = qobject_cast<TPostPO*>(CreatePostPO(nullptr));
    EXPECT_NE(window, nullptr);
}

}
