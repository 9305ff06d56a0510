/*
 * Checks how the print dialog chooses a report design, when it has an uncommitted order committed
 * first, and where the output goes. The fixture installs the designs, fills the form menu and
 * leaves one table cursor on order P-100, worth 500.00. Each dialog gets that cursor together with
 * a commit callback that changes the same record, so a test can follow an order from the click
 * through the question and the commit to the printed flag. Printer jobs, dialog answers and
 * commits are recorded in the fixture and add up over all dialogs of a test.
 */
#include "orders/forms/UPOEntryPrintDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "designs/Designs.h"
#include "platform/db/Table.h"
#include "platform/report/PrinterService.h"
#include "platform/report/window/ReportPreviewWindow.h"
#include "platform/ui/ScriptedDialogService.h"
#include "reports/UCRPEDM.h"
#include "shell/ReportModuleSetup.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

void append(TtbTable& table, const QVariantMap& values)
{
    // Opens the table on first use only, so the helper can be called repeatedly on one table.
    if (!table.Active())
        table.Open();
    table.Append();
    for (auto it = values.begin(); it != values.end(); ++it)
        table.FieldByName(it.key()).SetValue(it.value());
    table.Post();
}

class PrintDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The trailing slash matters: file names are appended directly to this path, as for
        // P-100.pdf below.
        reportFolder = testsupport::freshDir(QStringLiteral("designs")) + QLatin1Char('/');
        designs::InstallDesigns(reportFolder);
        CreateReportModule(owner);
        CRPEDM->Settings.ReportFolder = reportFolder;
        CRPEDM->Settings.PrintFileFolder = reportFolder;
        CRPEDM->Settings.FaxPrinterName = QStringLiteral("Fax");
        company.setOrderControl({ { "poformmenu", "Test Forms" }, { "subformmenu", "Test Sub Forms" } });
        TtbTable rmenu(&GFDM->GFDATA);
        rmenu.SetTableName(QStringLiteral("rmenu"));
        // The repeated purchase order row must be listed once. The groups "Bob's Forms" and "Bob"
        // differ only from the quote on, so a lookup that stopped at the quote would offer the
        // unit rate design in place of the fax design.
        for (const auto& [name, group] : std::vector<std::pair<const char*, const char*>> {
                 { "PO Purchase Order.crs", "Test Forms" }, { "PO Blanket Order.crs", "Test Forms" },
                 { "PO Purchase Order.crs", "Test Forms" }, { "PO Subcontract Order.crs", "Test Sub Forms" },
                 { "PO Order Fax.crs", "Bob's Forms" }, { "PO Unit Rate Order.crs", "Bob" } })
            append(rmenu, { { "rname", name }, { "rdesc", name }, { "menugroup", group } });
        // The sample company holds the shipped designs of the order journal kinds.
        company.appendOrder({ { "ponumber", "P-100" }, { "potype", "1" }, { "postatus", 1 },
            { "supplier", "ACME" }, { "supemail", "orders@acme.example" }, { "poorigamount", 500.0 } });
        header.SetTableName(QStringLiteral("poheader"));
        header.SetIndexFieldNames(QStringLiteral("ponumber"));
        header.Open();
        ASSERT_TRUE(header.FindKey({ QStringLiteral("P-100") }));
    }
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }

    // The order entry Commit: commits the order, or leaves it as it was.
    std::function<void()> commit(bool stands)
    {
        // Counts the call before looking at the outcome, so a refused commit is counted too. The
        // callback returns nothing, which leaves the order record as the only sign of whether the
        // commit stood.
        return [this, stands] {
            ++commits;
            if (!stands)
                return;
            header.Edit();
            header.FieldByName(QStringLiteral("committed")).SetAsBoolean(true);
            header.FieldByName(QStringLiteral("postatus")).SetAsInteger(2);
            header.Post();
        };
    }

    bool printed()
    {
        // Reads the row again first, so the answer is the stored flag and not a value the cursor
        // still holds from before the print.
        header.Refresh();
        return header.FieldByName(QStringLiteral("printed")).AsBoolean();
    }

    report::RecordingPrinterService printers { { "Office", "Fax" }, "Office" };
    ScriptedDialogService script;
    OrderEntryCompany company;
    QObject owner;
    QString reportFolder;
    // The initializer dereferences QZDM while the fixture is being constructed, so QZDM has to
    // exist by then. Declared after company, the table is also destroyed before it.
    TtbTable header { &QZDM->KQDATA };
    int commits = 0;
};

// The list offers the company's menu group of the order's type; the design
// is the user's own or the company's journal design of the type; the user's
// flags of the type and podesignchg together allow another.
TEST_F(PrintDialogTest, DesignChoiceFollowsTheTypeTheUserAndTheMenuGroup)
{
    struct Case {
        const char* name;
        const char* potype;
        QVariantMap user;
        QVariantMap control;
        QStringList designs;
        QString design;
        bool changeAllowed;
    };
    // Applied before the user values of a case, as the cases share one user record: otherwise the
    // Mine.crs of the second case would still be the design in later purchase order cases.
    const QVariantMap flagsOff { { "podesignchg", false }, { "podesign2chg", false },
        { "podesign3chg", false }, { "podesign4chg", false }, { "poformat1", "" } };
    // Type 1 needs podesignchg alone; the others also need their own flag. Type 3 has podesign3chg
    // but not podesignchg, and type 4 the reverse, so both come out false, while type 2 with both
    // flags comes out true.
    const std::vector<Case> cases {
        { "journal design of a purchase order", "1", { { "podesignchg", true } }, {},
            { "PO Purchase Order.crs", "PO Blanket Order.crs" }, "PO Purchase Order.crs", true },
        { "the user's own design", "1", { { "podesignchg", true }, { "poformat1", "Mine.crs" } }, {},
            { "PO Purchase Order.crs", "PO Blanket Order.crs" }, "Mine.crs", true },
        { "blanket kind 24", "2", { { "podesignchg", true }, { "podesign2chg", true } }, {},
            { "PO Purchase Order.crs", "PO Blanket Order.crs" }, "PO Blanket Order.crs", true },
        { "unit rate flag without podesignchg", "3", { { "podesign3chg", true } }, {},
            { "PO Purchase Order.crs", "PO Blanket Order.crs" }, "PO Unit Rate Order.crs", false },
        { "subcontract group and kind 5", "4", { { "podesignchg", true } }, {},
            { "PO Subcontract Order.crs" }, "PO Subcontract Order.crs", false },
        { "an empty group", "1", { { "podesignchg", true } }, { { "poformmenu", "" } }, {},
            "PO Purchase Order.crs", true },
        { "a group holding a quote", "1", { { "podesignchg", true } }, { { "poformmenu", "Bob's Forms" } },
            { "PO Order Fax.crs" }, "PO Purchase Order.crs", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        company.setUser(flagsOff);
        company.setUser(c.user);
        // Puts the usual group back before the case's own control values, since the empty group or
        // Bob's Forms would otherwise last into the next round.
        company.setOrderControl({ { "poformmenu", "Test Forms" } });
        company.setOrderControl(c.control);
        header.Edit();
        header.FieldByName(QStringLiteral("potype")).SetAsString(QLatin1String(c.potype));
        header.Post();
        TPOEntryPrintDialog dialog(nullptr, header, commit(true));
        QStringList listed;
        for (int i = 0; i < dialog.DesignList->count(); ++i)
            listed << dialog.DesignList->itemText(i);
        EXPECT_EQ(listed, c.designs);
        // The current design need not be among the listed ones: Mine.crs is in no menu group, and
        // the empty group still shows the purchase order design. The list and the text are
        // therefore compared separately.
        EXPECT_EQ(dialog.DesignList->currentText(), c.design);
        // No button has been clicked yet, so building the dialog is enough to hand the design to
        // the report module.
        EXPECT_EQ(CRPEDM->ReportDesignName, c.design);
        EXPECT_EQ(dialog.DesignList->isEnabled(), c.changeAllowed);
        EXPECT_EQ(dialog.NewDesignButton->isEnabled(), c.changeAllowed);
    }
}

// Outside the dialog (Process Pending Orders) a fax takes the fax design and
// everything else the user's design or the journal design of the type.
TEST_F(PrintDialogTest, UserOrderFormatPrefersTheUserAndTheFaxDesign)
{
    orders::UserPrintOptions user;
    // Slot 0 belongs to type 1; the other slots stay as constructed.
    user.formats[0] = QStringLiteral("Mine.crs");
    EXPECT_EQ(orders::UserOrderFormat(false, QStringLiteral("1"), user, GFDM->sysjrnls),
        QStringLiteral("Mine.crs"));
    // An unknown type falls back to slot 0 as well.
    EXPECT_EQ(orders::UserOrderFormat(false, QStringLiteral("x"), user, GFDM->sysjrnls),
        QStringLiteral("Mine.crs"));
    // Type 3 has no design of the user's own here, so the journal's design is taken rather than
    // the one in slot 0.
    EXPECT_EQ(orders::UserOrderFormat(false, QStringLiteral("3"), user, GFDM->sysjrnls),
        QStringLiteral("PO Unit Rate Order.crs"));
    // Type 1 has Mine.crs set, yet the fax design wins.
    EXPECT_EQ(orders::UserOrderFormat(true, QStringLiteral("1"), user, GFDM->sysjrnls),
        QStringLiteral("PO Order Fax.crs"));
}

// Who may print an uncommitted order, and what a refused commit stops.
TEST_F(PrintDialogTest, UncommittedOrdersAreCommittedBeforeTheyGoOut)
{
    // printucpo: printed without committing.
    company.setUser({ { "printucpo", true }, { "poapplmt", 0.0 } });
    {
        // The limit of 0.00 is far below the order's 500.00, so this passes only because printucpo
        // skips both the check and the commit.
        TPOEntryPrintDialog dialog(nullptr, header, commit(true));
        dialog.PrintClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(printers.jobs().size(), 1u);
    EXPECT_TRUE(printed());
    EXPECT_EQ(commits, 0);

    // Above the limit: refused with nothing printed.
    company.setUser({ { "printucpo", false }, { "poapplmt", 499.99 } });
    // The print above set the flag; it is cleared so that the later checks of printed() start from
    // false.
    header.Edit();
    header.FieldByName(QStringLiteral("printed")).SetAsBoolean(false);
    header.Post();
    {
        TPOEntryPrintDialog dialog(nullptr, header, commit(true));
        dialog.PrintClick();
        // Fax goes through the same limit as Print: 500.00 exceeds 499.99, and the job count
        // further down is still 1 after both clicks.
        dialog.FaxClick();
        EXPECT_EQ(script.messages().last(),
            QStringLiteral("You cannot commit this purchase order as it exceeds your approval limit"));
    }
    // Preview never commits and needs no check.
    {
        // The user still has the limit of 499.99 that stopped Print and Fax.
        TPOEntryPrintDialog dialog(nullptr, header, commit(true));
        dialog.PreviewClick();
        EXPECT_TRUE(CRPEDM->PreviewWindow() != nullptr);
        CRPEDM->PreviewWindow()->close();
    }
    EXPECT_EQ(commits, 0);
    EXPECT_EQ(printers.jobs().size(), 1u);

    // Within the limit: Cancel stops, a commit that does not stand stops.
    company.setUser({ { "poapplmt", 500.0 } });
    {
        // The limit now equals the order amount, and an equal amount is allowed: the dialog asks
        // its question instead of refusing.
        TPOEntryPrintDialog dialog(nullptr, header, commit(false));
        // Answers have to be queued before the click, because the question is put and answered
        // inside PrintClick.
        script.answer(DialogButton::Cancel, QStringLiteral("Printing it will automatically commit it."));
        dialog.PrintClick();
        EXPECT_EQ(commits, 0);
        // The same dialog can be tried again after Cancel. This time the callback runs but leaves
        // the order uncommitted, so the dialog neither prints nor closes as accepted.
        script.answer(DialogButton::Ok, QStringLiteral("Printing it will automatically commit it."));
        dialog.PrintClick();
        EXPECT_EQ(commits, 1);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(printers.jobs().size(), 1u);
    EXPECT_FALSE(printed());

    // A commit that stands lets the print go on.
    {
        TPOEntryPrintDialog dialog(nullptr, header, commit(true));
        script.answer(DialogButton::Ok, QStringLiteral("Printing it will automatically commit it."));
        dialog.PrintClick();
    }
    // One call that did not stand plus one that did; the second job is the first one printed since
    // the printucpo case.
    EXPECT_EQ(commits, 2);
    EXPECT_EQ(printers.jobs().size(), 2u);
    EXPECT_TRUE(printed());
}

// A user without a USERS record prints without any check; the fax design
// goes out unless one was chosen; Print to file writes the chosen type.
TEST_F(PrintDialogTest, NoUserRecordFaxDesignAndFileOutput)
{
    {
        // The inner block destroys this table object before the dialog is built.
        TtbTable users(&GFDM->GFDATA);
        users.SetTableName(QStringLiteral("users"));
        users.Open();
        ASSERT_TRUE(users.Locate(QStringLiteral("userid"), UserID, loCaseInsensitive));
        users.Delete();
    }
    TPOEntryPrintDialog dialog(nullptr, header, commit(true));
    // The order is still uncommitted, but with no user record neither a limit nor the commit
    // question applies, and the fax goes straight to the printer named in FaxPrinterName.
    dialog.FaxClick();
    EXPECT_EQ(CRPEDM->ReportDesignName, QStringLiteral("PO Order Fax.crs"));
    ASSERT_EQ(printers.jobs().size(), 1u);
    EXPECT_EQ(printers.jobs()[0].job.printerName, QStringLiteral("Fax"));
    EXPECT_EQ(commits, 0);

    // An explicit choice now outranks the fax design that the same dialog used a moment ago.
    dialog.DesignChosen(QStringLiteral("PO Blanket Order.crs"));
    dialog.FaxClick();
    EXPECT_EQ(CRPEDM->ReportDesignName, QStringLiteral("PO Blanket Order.crs"));

    const QString file = reportFolder + QStringLiteral("P-100.pdf");
    dialog.PrintToFile->setChecked(true);
    EXPECT_TRUE(dialog.FileTypes->isEnabled());
    // The list holds the file types, no empty entry after them.
    ASSERT_EQ(dialog.FileTypes->count(), 9);
    EXPECT_EQ(dialog.FileTypes->itemText(8), QStringLiteral("PDF"));
    dialog.FileTypes->setCurrentIndex(dialog.FileTypes->findText(QStringLiteral("PDF")));
    // Supplies the path for the save prompt that PrintClick raises when printing to a file.
    script.saveFile(file);
    dialog.PrintClick();
    EXPECT_TRUE(QFileInfo(file).size() > 0);
    EXPECT_TRUE(printed());
    // Both jobs are the faxes; the PDF adds none.
    EXPECT_EQ(printers.jobs().size(), 2u);
}

// "Print Order" runs modally; its preview is the window the user then works
// in, not one blocked behind the dialog. Closed, the dialog is back in front.
TEST_F(PrintDialogTest, ThePreviewIsUsableWhileTheDialogIsOpen)
{
    TPOEntryPrintDialog dialog(nullptr, header, commit(true));
    // Modal with show() rather than exec(), which would block here until the dialog closed.
    dialog.setModal(true);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    dialog.PreviewClick();
    report::ReportPreviewWindow* preview = CRPEDM->PreviewWindow();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    // Qt blocks input to windows behind the active modal one, so the preview has to become the
    // active modal widget itself to be usable.
    EXPECT_EQ(QApplication::activeModalWidget(), preview);
    preview->close();
    // Objects released with deleteLater wait for an event loop, which this test does not run, so
    // pending deletions are carried out here before the dialog is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
}

}
