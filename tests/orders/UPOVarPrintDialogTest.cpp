// "Print PO Variation" and the change order's "Vendor Details" on the
// sample company: the commit before an output, the limits of Fax and Email,
// the fax design, the change-order number handed to the design, the printed
// mark, and an alternate address taken into the order.

#include "orders/forms/UPOVarPrintDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "designs/Designs.h"
#include "orders/ChangeOrderRecords.h"
#include "orders/forms/UPOVarSupplierDetails.h"
#include "platform/core/Errors.h"
#include "platform/os/RecordingDesktopLauncher.h"
#include "platform/report/PrinterService.h"
#include "platform/ui/ScriptedDialogService.h"
#include "reports/UCRPEDM.h"
#include "shell/ReportModuleSetup.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/orders/StoredRows.h"
#include "tests/support/TestSupport.h"

namespace {

class ChangeOrderPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This flag is a global, so it is put back here in case a test run before this one left it
        // on.
        UseAdvancedApproval = false;
        const QString reportFolder = testsupport::freshDir(QStringLiteral("designs")) + QLatin1Char('/');
        designs::InstallDesigns(reportFolder);
        CreateReportModule(owner);
        CRPEDM->Settings.ReportFolder = reportFolder;
        CRPEDM->Settings.FaxPrinterName = QStringLiteral("Fax");
        // Answers the e-mail options with yes and opens no window, so EmailClick runs through to
        // the launcher.
        CRPEDM->EmailOptionsDialog = [](TCRPEDM&) { return true; };
        // The order limit of 1,000 lies between the order alone (800) and the order with change
        // order 3 (800 + 300 = 1,100). The tests rely on that gap.
        company.setUser({ { "poapplmt", 1000.0 }, { "printucpo", false }, { "povarapplmt", 5000.0 } });
        company.appendOrder({ { "ponumber", "V1" }, { "potype", "1" }, { "postatus", 2 },
            { "committed", true }, { "supplier", "ACME" }, { "supemail", "orders@acme.example" },
            { "poorigamount", 800.0 }, { "porevisedamt", 800.0 }, { "lastvarno", 3 } });
        // The number is stored as ChangeOrderNumberText writes it, padded with blanks in front. A
        // plain "3" in the key would not match what printed() looks for.
        storedrows::appendStored("povar",
            { { "ponumber", "V1" }, { "povarno", orders::ChangeOrderNumberText(3) }, { "postatus", 2 },
                { "committed", true }, { "povaramount", 300.0 } });
        storedrows::appendStored("povar",
            { { "ponumber", "V1" }, { "povarno", orders::ChangeOrderNumberText(4) }, { "postatus", 1 },
                { "povaramount", 50.0 } });
        data = std::make_unique<POVarData>(QZDM->KQDATA, view);
        data->Open();
        // Must be set before the order number is entered, as no real window is there to be
        // activated.
        data->WindowActive = true;
        data->OrderBoxExit(QStringLiteral("V1"));
    }
    void TearDown() override
    {
        // The data is closed before it is destroyed, and the script is checked last so that a
        // message raised while closing still counts.
        data->CloseDown();
        data.reset();
        EXPECT_EQ(script.failures(), QStringList());
    }
    // Reads the mark from the table, not from the open data. It is also false when the record is
    // missing, so a false result alone does not prove that the change order exists.
    bool printed(int changeOrder)
    {
        TtbTable table(&QZDM->KQDATA);
        table.SetTableName(QStringLiteral("povar"));
        table.SetIndexFieldNames(QStringLiteral("ponumber;povarno"));
        const TableScope scope(table);
        return table.FindKey({ QStringLiteral("V1"), orders::ChangeOrderNumberText(changeOrder) })
            && table.FieldByName(QStringLiteral("printed")).AsBoolean();
    }
    // The window's Commit as the dialog runs it; standing: whether it commits.
    std::function<void()> commit(bool standing)
    {
        // Every call is counted, including one that does not stand, so a test can tell "never
        // asked to commit" from "asked, but nothing was committed". The callback works on the
        // fixture's own data and must not outlive it.
        return [this, standing] {
            ++commits;
            if (!standing)
                return;
            // Sets the same two fields that the committed rows in SetUp carry, which is what the
            // dialog finds afterwards. Amounts and stock are not touched.
            data->POVar.Edit();
            data->POVar.FieldByName(QStringLiteral("committed")).SetAsBoolean(true);
            data->POVar.FieldByName(QStringLiteral("postatus")).SetAsInteger(2);
            data->POVar.Post();
        };
    }

    report::RecordingPrinterService printers { { "Office", "Fax" }, "Office" };
    RecordingDesktopLauncher launcher;
    ScriptedDialogService script;
    OrderEntryCompany company;
    QObject owner;
    // Declared before data, which is built on it, so that it is destroyed after it.
    POVarView view;
    // Held by pointer because it can be built only once SetUp has stored the rows.
    std::unique_ptr<POVarData> data;
    int commits = 0;
};

TEST_F(ChangeOrderPrintTest, CommittedChangeOrderPrintsFaxesAndMails)
{
    ASSERT_TRUE(data->ChooseChangeOrder(QStringLiteral("3")));
    {
        TPOVarPrintDialog dialog(nullptr, *data, commit(true));
        EXPECT_EQ(dialog.DesignList->currentText(), QStringLiteral("PO Change Order.crs"));
        EXPECT_EQ(dialog.DesignList->count(), 2);
        // Printing a committed change order asks nothing and marks it printed.
        dialog.PrintButton->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(TPOVarPrintDialog::OutputKind(), 2);
        // The design gets the change-order number as stored, blanks first.
        EXPECT_EQ(CRPEDM->Crpe1.ParamFields.value(QStringLiteral("CONumber")), QStringLiteral("    3"));
        EXPECT_EQ(CRPEDM->Crpe1.ParamFields.value(QStringLiteral("PONumber")), QStringLiteral("V1"));
    }
    EXPECT_EQ(printers.jobs().size(), 1u);
    EXPECT_TRUE(printed(3));
    EXPECT_EQ(script.messages(), QStringList());
    // The print changed the stored record, so the open data reads it again before the next dialog
    // works on it.
    data->POVar.Refresh();

    // 800 + 300 is above the user's 1,000: fax and e-mail are refused.
    {
        TPOVarPrintDialog dialog(nullptr, *data, commit(true));
        dialog.FaxClick();
        dialog.EmailClick();
        // One message for each of the two clicks. None came before them, as the check after the
        // print shows.
        EXPECT_EQ(script.messages(),
            QStringList(2,
                QStringLiteral("You cannot commit this purchase order as it exceeds your approval limit")));
    }
    EXPECT_EQ(printers.jobs().size(), 1u);
    EXPECT_TRUE(launcher.requests().empty());

    // Within the limit the fax takes the fax journal design, and e-mail marks nothing.
    company.setUser({ { "poapplmt", 1100.0 } });
    {
        // Takes back the mark left by the first print; otherwise the last check on printed(3)
        // could not show that fax and e-mail leave it alone. The flag is raised only around this
        // edit of a committed record.
        data->PrintingChangeOrder = true;
        data->POVar.Edit();
        data->POVar.FieldByName(QStringLiteral("printed")).SetAsBoolean(false);
        data->POVar.Post();
        data->PrintingChangeOrder = false;
    }
    {
        TPOVarPrintDialog dialog(nullptr, *data, commit(true));
        dialog.FaxClick();
        EXPECT_EQ(CRPEDM->ReportDesignName, QStringLiteral("PO Change Order Fax.crs"));
        EXPECT_EQ(dialog.DesignList->currentText(), QStringLiteral("PO Change Order Fax.crs"));
        // Stops the test here if the fax made no job, because the next line reads the second
        // entry. That the job got this far at a limit of 1,100 shows that a total equal to the
        // limit passes.
        ASSERT_EQ(printers.jobs().size(), 2u);
        EXPECT_EQ(printers.jobs()[1].job.printerName, QStringLiteral("Fax"));
    }
    {
        TPOVarPrintDialog dialog(nullptr, *data, commit(true));
        dialog.EmailClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(CRPEDM->EmailTo, QStringLiteral("orders@acme.example"));
    }
    EXPECT_FALSE(launcher.requests().empty());
    EXPECT_FALSE(printed(3));
    // Change order 3 was committed from the start, so none of the outputs had a reason to run the
    // commit.
    EXPECT_EQ(commits, 0);
}

TEST_F(ChangeOrderPrintTest, AnUncommittedChangeOrderGoesOutOnlyOnceCommitted)
{
    ASSERT_TRUE(data->ChooseChangeOrder(QStringLiteral("4")));
    const QString question
        = QStringLiteral("This order is not yet committed. Printing it will automatically commit it.");
    // Above the user's limit with the order alone: the print is refused.
    company.setUser({ { "poapplmt", 799.99 } });
    {
        // The order's 800.00 is one cent above 799.99. No answer is scripted, since the refusal is
        // expected before the question comes up.
        TPOVarPrintDialog dialog(nullptr, *data, commit(true));
        EXPECT_THROW(dialog.PrintClick(), Exception);
    }
    company.setUser({ { "poapplmt", 1000.0 } });
    {
        TPOVarPrintDialog dialog(nullptr, *data, commit(false));
        // Each answer is queued before the click that raises the question. Cancel must leave the
        // commit uncalled.
        script.answer(DialogButton::Cancel, question);
        dialog.PrintClick();
        EXPECT_EQ(commits, 0);
        // A commit that does not stand (refused or rolled back) sends nothing.
        script.answer(DialogButton::Ok, question);
        dialog.PrintClick();
        script.answer(DialogButton::Ok, question);
        dialog.EmailClick();
        // One call from the print and one from the e-mail, both answered with Ok; the cancelled
        // print added none.
        EXPECT_EQ(commits, 2);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(printers.jobs().size(), 0u);
    EXPECT_TRUE(launcher.requests().empty());
    {
        // The same question and answer, but now the commit changes the record, so the print goes
        // ahead: 800 + 50 is within the limit of 1,000.
        TPOVarPrintDialog dialog(nullptr, *data, commit(true));
        script.answer(DialogButton::Ok, question);
        dialog.PrintClick();
    }
    EXPECT_EQ(printers.jobs().size(), 1u);
    EXPECT_TRUE(printed(4));
}

TEST_F(ChangeOrderPrintTest, AnAlternateAddressBecomesTheOrdersVendorAddress)
{
    storedrows::appendStored("apvshipto",
        { { "vendorid", "ACME" }, { "shiptocode", "SPR" }, { "shiptoname", "Acme Springfield" },
            { "shiptoadd1", "100 Main St" }, { "shiptoadd2", "Dock 4" }, { "shiptocity", "Springfield" },
            { "shiptostate", "IL" }, { "shiptozip", "62701" }, { "shiptofax", "555-0101" },
            { "shiptophone", "555-0100" }, { "shiptoemail", "spr@acme.example" } });
    // A second vendor's address, there only to show that the list leaves it out.
    storedrows::appendStored(
        "apvshipto", { { "vendorid", "OTHER" }, { "shiptocode", "X" }, { "shiptoname", "Not Acme" } });
    TPOVarSupplierDetails details(*data);
    // Dropping the list down comes first, because the searches below look through the rows it
    // offers.
    details.AltAddLstDropDown();
    // The vendor's own addresses only.
    EXPECT_FALSE(details.ShipTo.Locate(QStringLiteral("shiptocode"), QStringLiteral("X")));
    // Finding the row stands for the user's pick: closing the list takes the address that ShipTo
    // is on.
    ASSERT_TRUE(details.ShipTo.Locate(QStringLiteral("shiptocode"), QStringLiteral("SPR")));
    details.AltAddLstCloseUp();
    TDataSet& header = data->poheader;
    // The address is only written into the open edit. Nothing is stored until the header is
    // posted, which the test does itself further down.
    EXPECT_EQ(header.State(), TDataSetState::dsEdit);
    EXPECT_EQ(header.FieldByName(QStringLiteral("supname")).AsString().trimmed(),
        QStringLiteral("Acme Springfield"));
    // City, state and zip are three fields of the address but share this one line of the order,
    // joined by blanks.
    EXPECT_EQ(header.FieldByName(QStringLiteral("supadd3")).AsString().trimmed(),
        QStringLiteral("Springfield IL 62701"));
    EXPECT_EQ(header.FieldByName(QStringLiteral("supemail")).AsString().trimmed(),
        QStringLiteral("spr@acme.example"));
    header.Post();
    // A second table on the same file shows that the address reached the stored order and not just
    // the header being edited.
    TtbTable stored(&QZDM->KQDATA);
    stored.SetTableName(QStringLiteral("poheader"));
    stored.SetIndexFieldNames(QStringLiteral("ponumber"));
    const TableScope scope(stored);
    ASSERT_TRUE(stored.FindKey({ QStringLiteral("V1") }));
    EXPECT_EQ(
        stored.FieldByName(QStringLiteral("supphone")).AsString().trimmed(), QStringLiteral("555-0100"));
}

}
