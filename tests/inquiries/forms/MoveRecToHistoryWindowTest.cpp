// "Move Receipts and Invoices To History" driven offscreen on the sample
// company: the trial run's journal and the move's dated log byte for byte
// (a 15-character invoice number shows 7 characters, then 10), each opened
// through the desktop launcher; a journal asked for before any run.

#include "inquiries/forms/UMoveRecToHistory.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "data/FolderSettings.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "platform/db/FormatSettings.h"
#include "platform/os/RecordingDesktopLauncher.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/inquiries/forms/MoveDialogTesting.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/orders/StoredRows.h"

namespace movereceiptswindowtest {

using storedrows::appendStored;

using movedialogtesting::clickBox;
using movedialogtesting::fileBytes;

// Stores one posted receipt and one posted invoice that refers to it, the least that gives a
// journal with a line of each kind.
class MoveRecToHistoryWindowTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // The journals print dates in this format, so it is fixed here for the byte comparison to
        // hold on any machine.
        FormatSettings::SetShortDateFormat(QStringLiteral("MM/dd/yyyy"));
        TtbTable control(&QZDM->KQDATA);
        control.SetTableName(QStringLiteral("control"));
        const TableScope scope(control);
        control.First();
        control.Edit();
        // The invoice below has postingsequence 3, under this 5, and both runs are expected to
        // count it.
        control.FieldByName(QStringLiteral("kqappostseq")).SetAsInteger(5);
        control.Post();
        appendStored("recheader",
            { { "recnumber", "R-1234" }, { "recdate", QDate(2026, 12, 2) }, { "posted", true }, { "type", 2 },
                { "supplier", "ACME" }, { "vendorname", "Acme Supply" }, { "reference", "DKT-1" } });
        appendStored("apinhead",
            { { "supplier", "ACME" }, { "invoiceno", "ABCDEFGHIJKLMNO" }, { "invdate", QDate(2026, 12, 3) },
                { "posted", true }, { "postingsequence", 3 }, { "description", "Anchors" },
                { "vendorname", "Acme Supply" } });
        // Ties the invoice to receipt R-1234.
        appendStored("apindetail",
            { { "supplier", "ACME" }, { "invoiceno", "ABCDEFGHIJKLMNO" }, { "receiptno", "R-1234" } });
    }
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }

    // The heading both journals share, down to the column titles. The title must end in a blank,
    // because today's date follows it directly.
    QString journalHead(const QString& title) const
    {
        return CompanyName + QStringLiteral("\r\n") + title
            + QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy")) + QStringLiteral("\r\nDatafolder ")
            + DataFolder
            + QStringLiteral("\r\n \r\nInvoice No.  Rec. No.  Description/Ref  Vendor     Vendor Name   Date"
                             "\r\n \r\n");
    }

    ScriptedDialogService script;
    OrderEntryCompany company;
    RecordingDesktopLauncher launcher;
    // Holds the launcher declared above it. Being declared later it is destroyed first, so the
    // launcher outlives its installation.
    DesktopLauncherInstallation installed { launcher };
};

TEST_F(MoveRecToHistoryWindowTest, TheJournalsOfTheTrialRunAndTheMoveOpenThroughTheLauncher)
{
    TMoveRecToHistory dialog(QZDM->KQDATA);
    dialog.show();
    // Both rows, dated December 2 and 3, fall before this date.
    dialog.CutoffDate->setDate(QDate(2026, 12, 15));
    QTest::mouseClick(dialog.Printjnl, Qt::LeftButton);
    EXPECT_EQ(script.messages().last(), QStringLiteral("Nothing To print"));

    // The answer has to be scripted before the click on start, which asks the question.
    script.answer(DialogButton::Yes,
        QStringLiteral("This process will simulate moving receipts and invoices to history to allow you to "
                       "print a preprocess journal.\nAre you sure you want to continue?"));
    clickBox(*dialog.TrialRun);
    QTest::mouseClick(dialog.Starttfr, Qt::LeftButton);
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("1 Receipts and 1 Invoices meet the transfer to history criteria."));
    QTest::mouseClick(dialog.Printjnl, Qt::LeftButton);
    const QString preProcess = QDir(DataFolder).filePath(QStringLiteral("PREINVHST.TXT"));
    // The invoice column is blank on a receipt's line. The same text is expected in both journals,
    // where only the invoice line differs.
    const QString receiptLine
        = QStringLiteral("             R-1234    DKT-1         ACME         Acme Supply            12/02/2026\r\n");
    EXPECT_EQ(QString::fromUtf8(fileBytes(preProcess)),
        journalHead(QStringLiteral("PreprocessTransfer Receipts  &  Invoices  To History "))
            + QStringLiteral("ABCDEFG             Anchors                ACME           Acme Supply            "
                             "12/03/2026\r\n")
            + receiptLine);
    // One request in all, so the click made before any run opened nothing.
    ASSERT_EQ(launcher.requests().size(), 1u);
    EXPECT_EQ(launcher.requests().at(0).target, preProcess);

    script.answer(DialogButton::Yes,
        QStringLiteral("This process will permanently move receipts and invoices to history.\n"
                       "Are you sure you want to continue?"));
    // The second click on the box takes the trial mark off again, so this start is the real move.
    clickBox(*dialog.TrialRun);
    QTest::mouseClick(dialog.Starttfr, Qt::LeftButton);
    // The same counts as in the trial, which shows that the trial left both rows where they were.
    EXPECT_EQ(script.messages().last(), QStringLiteral("1 Receipts were transferred to history and 1 Invoices"));
    QTest::mouseClick(dialog.Printjnl, Qt::LeftButton);
    const QDate today = QDate::currentDate();
    // Month and day go in without leading zeros: March 5, 2026 would give InvToHst352026.TXT.
    const QString log = QDir(DataFolder).filePath(
        QStringLiteral("InvToHst%1%2%3.TXT").arg(today.month()).arg(today.day()).arg(today.year()));
    // Besides the longer invoice number, the invoice line here ends in a blank after the date,
    // which the trial's line does not have.
    EXPECT_EQ(QString::fromUtf8(fileBytes(log)),
        journalHead(QStringLiteral("Transfer Receipts  &  Invoices  To History "))
            + QStringLiteral("ABCDEFGHIJ             Anchors                ACME           Acme Supply            "
                             "12/03/2026 \r\n")
            + receiptLine);
    ASSERT_EQ(launcher.requests().size(), 2u);
    EXPECT_EQ(launcher.requests().at(1).target, log);
    QTest::mouseClick(dialog.SpeedButton1, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
}

}
