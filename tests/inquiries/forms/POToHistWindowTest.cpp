// "Move PO's & CO's To History" driven offscreen on the sample company: the
// trial run's journal and the move's dated log byte for byte (a 12-character
// order number shows 7 characters), each opened through the desktop
// launcher; the closing question; the single-workstation refusal.

#include "inquiries/forms/UPOToHist.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "data/FolderSettings.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "platform/db/FormatSettings.h"
#include "platform/os/RecordingDesktopLauncher.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/inquiries/forms/MoveDialogTesting.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/orders/StoredRows.h"

namespace {

using storedrows::appendStored;

// Only the real move asks this. The trial run is answered without a text, so giving the text with
// the answer tells the two apart.
const QString moveQuestion = QStringLiteral("This process will permanently move orders and change orders to "
                                            "history.\nAre you sure you want to continue?");

using movedialogtesting::clickBox;
using movedialogtesting::fileBytes;

// Seeds one order and one change order that both qualify for the move, so each test only has to
// choose a cutoff date and the way the window is used.
class POToHistWindowTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // The expected journals spell their dates as MM/dd/yyyy, and journalHead builds today's
        // date in the same form, so the format has to be set before a window writes anything.
        FormatSettings::SetShortDateFormat(QStringLiteral("MM/dd/yyyy"));
        TtbTable control(&QZDM->KQDATA);
        control.SetTableName(QStringLiteral("control"));
        const TableScope scope(control);
        control.First();
        control.Edit();
        // The order and the change order below carry the sequence numbers 3 and 4, both lower than
        // this 5.
        control.FieldByName(QStringLiteral("kqcmpostseq")).SetAsInteger(5);
        control.Post();
        // The number fills 12 characters, so the journal has to cut it to ABCDEFG. The amount
        // 1300.5 shows that two decimals are printed: 1300.50.
        appendStored("poheader",
            { { "ponumber", "ABCDEFGHIJ12" }, { "postatus", 5 }, { "committed", true },
                { "postedtokq", true }, { "popostsequence", 3 }, { "podate", QDate(2026, 12, 1) },
                { "lastvarno", 1 }, { "supplier", "ACME" }, { "supname", "Acme Supply" },
                { "porevisedamt", 1300.5 } });
        appendStored("podetail", { { "ponumber", "ABCDEFGHIJ12" }, { "polineno", 9901 }, { "poline", 1 } });
        // The change order number is stored right-aligned in five characters, yet the journal
        // prints it at the left edge as "1". Its negative amount checks the sign in the amount
        // column.
        appendStored("povar",
            { { "ponumber", "ABCDEFGHIJ12" }, { "povarno", "    1" }, { "postedtokq", true },
                { "committed", true }, { "popostsequence", 4 }, { "povardate", QDate(2026, 12, 5) },
                { "povaramount", -16.25 } });
    }
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }

    // Both journals share this heading. The date follows the title directly, so the caller's title
    // has to end with its own blank.
    QString journalHead(const QString& title) const
    {
        return title + QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy"))
            + QStringLiteral("\r\nDatafolder ") + DataFolder
            + QStringLiteral(
                "\r\n \r\nPO Number    PO Date    Amount       Vendor       Vendor Name\r\n \r\n");
    }

    ScriptedDialogService script;
    OrderEntryCompany company;
    // The installation below holds a reference to this launcher, so the launcher is declared first
    // and is destroyed after it.
    RecordingDesktopLauncher launcher;
    DesktopLauncherInstallation installed { launcher };
};

TEST_F(POToHistWindowTest, TheJournalsOfTheTrialRunAndTheMoveOpenThroughTheLauncher)
{
    TPOToHist dialog(QZDM->KQDATA);
    dialog.show();
    // The cutoff lies after both the order's date, 1 December, and the change order's, 5 December.
    dialog.CutoffDate->setDate(QDate(2026, 12, 15));

    script.answer(DialogButton::Yes);
    clickBox(*dialog.TrialRun);
    QTest::mouseClick(dialog.Starttfr, Qt::LeftButton);
    EXPECT_TRUE(script.messages().contains(
        QStringLiteral("PreProcess is now complete. You can now print your preprocess journal.\n"
                       "1 Orders meet the transfer to history criteria.")));
    QTest::mouseClick(dialog.Printjnl, Qt::LeftButton);
    const QString preProcess = QDir(DataFolder).filePath(QStringLiteral("PREPOHST.TXT"));
    EXPECT_EQ(QString::fromUtf8(fileBytes(preProcess)),
        journalHead(QStringLiteral("Preprocessing Transfer PO's & CO's To History "))
            + QStringLiteral("ABCDEFG   12/01/2026    1300.50      ACME           Acme Supply\r\n"
                             "1         12/05/2026    -16.25\r\n"));
    ASSERT_EQ(launcher.requests().size(), 1u);
    EXPECT_EQ(launcher.requests().at(0).target, preProcess);

    script.answer(DialogButton::Yes, moveQuestion);
    // This second click clears the box again, so the next start is the real move and asks the
    // question.
    clickBox(*dialog.TrialRun);
    QTest::mouseClick(dialog.Starttfr, Qt::LeftButton);
    EXPECT_TRUE(script.messages().contains(
        QStringLiteral("1 Orders were transferred to history and 1 Change Orders")));
    QTest::mouseClick(dialog.Printjnl, Qt::LeftButton);
    // Month and day go into the name without leading zeros: 5 March 2026 gives POTOHST352026.TXT.
    const QDate today = QDate::currentDate();
    const QString log
        = QDir(DataFolder)
              .filePath(
                  QStringLiteral("POTOHST%1%2%3.TXT").arg(today.month()).arg(today.day()).arg(today.year()));
    // The move's order line has three blanks between amount and vendor where the trial run's has
    // six, so the two expected texts can't share their rows.
    const QString logText = journalHead(QStringLiteral("Transfer PO's & CO's To History "))
        + QStringLiteral("ABCDEFG   12/01/2026    1300.50   ACME           Acme Supply\r\n"
                         "1         12/05/2026    -16.25\r\n");
    EXPECT_EQ(QString::fromUtf8(fileBytes(log)), logText);
    ASSERT_EQ(launcher.requests().size(), 2u);
    EXPECT_EQ(launcher.requests().at(1).target, log);

    // A second View Log writes the same file again; closing asks nothing.
    QFile::remove(log);
    QTest::mouseClick(dialog.Printjnl, Qt::LeftButton);
    EXPECT_EQ(QString::fromUtf8(fileBytes(log)), logText);
    QTest::mouseClick(dialog.SpeedButton1, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(POToHistWindowTest, ClosingAfterAMoveWithoutItsLogAsksFirst)
{
    TPOToHist dialog(QZDM->KQDATA);
    dialog.show();
    dialog.CutoffDate->setDate(QDate(2026, 12, 15));
    script.answer(DialogButton::Yes, moveQuestion);
    QTest::mouseClick(dialog.Starttfr, Qt::LeftButton);
    // The log has not been viewed since the move, so closing asks. No keeps the window open, and
    // the Yes further down lets the same button close it.
    script.answer(DialogButton::No,
        QStringLiteral(
            "You cannot print the transfer journal once you close.\nAre you sure you want to close?"));
    QTest::mouseClick(dialog.SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    script.answer(DialogButton::Yes);
    QTest::mouseClick(dialog.SpeedButton1, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(POToHistWindowTest, AnotherWorkstationInDisablesStartAndRefusesTheMove)
{
    {
        // The other session has to be stored before the window is shown, because the window is
        // expected to refuse as soon as it appears.
        TtbTable sessions(&GFDM->GFDATA);
        sessions.SetTableName(QStringLiteral("usercurr"));
        const TableScope scope(sessions);
        sessions.Append();
        sessions.FieldByName(QStringLiteral("username")).SetAsString(QStringLiteral("OTHER"));
        sessions.Post();
    }
    const QString refusal
        = QStringLiteral("There appears to be more than 1 user in Purchasing.\n"
                         "This archive operation needs to be performed as a single user operation.");
    TPOToHist dialog(QZDM->KQDATA);
    dialog.show();
    EXPECT_FALSE(dialog.Starttfr->isEnabled());
    EXPECT_EQ(script.messages(), QStringList { refusal });
    script.answer(DialogButton::Yes, moveQuestion);
    // Qt ignores mouse clicks on a disabled button, so the handler is called directly to reach its
    // own check.
    dialog.StarttfrClick();
    // One refusal comes from showing the window and one from the start.
    EXPECT_EQ(script.messages().count(refusal), 2);
    EXPECT_EQ(dialog.Move().MovedOrders(), 0);
    EXPECT_FALSE(dialog.Move().MoveHasRun());
}

}
