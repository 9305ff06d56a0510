/*
 * Drives the receipt window largely as a clerk would, against a sample company's tables, and
 * checks both what the controls show and what ends up stored. Orders, returns and receipt rows are
 * mostly appended straight to the tables, either before the window opens or followed by a Refresh
 * of the dataset that has to see them. Rows belonging to a receipt need its number, so the header
 * is posted before they are written. Dialogs don't wait for a user: a RunDialog function acts on
 * the dialog and returns its result, while messages go to the scripted dialog service. Tests that
 * change the tax settings put them back at the end.
 */
#include "receiving/forms/UPORec.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "data/FolderSettings.h"
#include "data/TableScope.h"
#include "data/forms/GridChoices.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "platform/db/FormatSettings.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "data/forms/UAttachments.h"
#include "data/forms/UPONoteSelect.h"
#include "receiving/forms/UDistributeTax.h"
#include "data/host/KQGlobals.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/forms/UVendorLookup.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Help.h"
#include "platform/ui/LookupDialog.h"
#include "receiving/forms/UPORecOrder.h"
#include "receiving/forms/UPORecPOList.h"
#include "receiving/forms/UPORecZoom.h"
#include "receiving/ReceiptDocuments.h"
#include "tests/receiving/ReceiptTestRows.h"
#include "tests/support/CaptionFit.h"
#include "tests/support/GridKeys.h"
#include "tests/support/GroupedFigures.h"
#include "returns/RAReturnTypes.h"
#include <QAction>
#include <QToolBar>
#include <QComboBox>
#include <QLocale>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QHeaderView>
#include <QTableView>
#include <QButtonGroup>
#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>

namespace {

using receipttests::appendRow;

// Tests that need a stored receipt to hang rows on start from openAcmeReceipt. The others build
// the window themselves, because they look at it before a vendor is set or need rows in the tables
// first.
class PORecWindowTest : public ::testing::Test {
protected:
    // Whatever the script noted as a failure during a test fails it here, so tests only have to
    // check the messages they are about.
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }
    // Counts the rows of the shared lock table whose doctype is 3. Each comparison adds 0 or 1, so
    // the result is the number of receipts claimed at that moment, whichever window claimed them.
    int receiptClaims()
    {
        // The scope object has a name so that it lives until the function returns, across the
        // whole walk of the table. An unnamed temporary would be gone at the end of its own line.
        const TableScope locks(GFDM->UserLocks);
        int count = 0;
        for (GFDM->UserLocks.First(); !GFDM->UserLocks.Eof(); GFDM->UserLocks.Next())
            count += GFDM->UserLocks.FieldByName(QStringLiteral("doctype")).AsInteger() == 3;
        return count;
    }
    // The window on a new receipt of ACME, stored.
    TPORec* openAcmeReceipt()
    {
        // The supplier is set in the dataset and not typed, which keeps tests about other things
        // independent of the vendor box. Posting matters: callers go on to append rows under
        // data.ReceiptNumber(), which has to be the number of a stored receipt by then.
        auto* window = new TPORec(&area);
        ShowMdiChild(area, window);
        PORecData& data = window->Data();
        data.RecHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
        data.RecHeader.Post();
        return window;
    }
    // Return after the text ends the entry as a clerk would. Checks that follow, such as the
    // vendor's name appearing beside its code, depend on the value having been taken over and not
    // just typed.
    void type(QWidget* control, const QString& text)
    {
        control->setFocus();
        QTest::keyClicks(control, text);
        QTest::keyClick(control, Qt::Key_Return);
    }

    // The order of these members counts. The script must exist before the installation that refers
    // to it, and on the way out the area, with the windows still in it, is destroyed before the
    // company whose tables those windows use.
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QMdiArea area;
};

// Follows one receipt through its life: pending, given a vendor, stored under a number by the next
// new receipt, found again with GoLast, claimed by an edit and released on closing.
TEST_F(PORecWindowTest, F11VendorAndDeliveredByStoreReceipt000001AndClosingReleasesIt)
{
    area.resize(900, 640);
    area.show();
    auto* window = new TPORec(&area);
    ShowMdiChild(area, window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Receipting"));
    EXPECT_EQ(window->Status->text(), QStringLiteral("Pending"));
    EXPECT_TRUE(window->Data().NewReceiptPending);

    // F11 on the new receipt keeps it, the vendor typed after it is its vendor.
    QTest::keyClick(window->Vendor, Qt::Key_F11);
    EXPECT_EQ(script.messages(), QStringList());
    // F11 on a receipt that is already new must not post it or start another one. The dataset is
    // still inserting and no message came up, so the vendor typed next lands on the same record.
    EXPECT_EQ(window->Data().RecHeader.State(), TDataSetState::dsInsert);
    type(window->Vendor, QStringLiteral("ACME"));
    EXPECT_EQ(window->VendorName->text(), QStringLiteral("Acme Lumber & Supply"));
    type(window->DeliveredBy, QStringLiteral("Dock crew"));
    // The next new receipt stores this one, numbered; its box is blank again.
    window->NewClick();
    EXPECT_EQ(window->ReceiptNo->text(), QString());
    // The window stands on a second, blank receipt now. GoLast leaves it for the only stored one,
    // which shows that the number was given on storing and that the typed text was saved with it.
    window->Data().GoLast();
    EXPECT_EQ(window->ReceiptNo->text(), QStringLiteral("000001"));
    EXPECT_EQ(window->DeliveredBy->text().trimmed(), QStringLiteral("Dock crew"));
    EXPECT_EQ(window->VendorName->text(), QStringLiteral("Acme Lumber & Supply"));
    EXPECT_EQ(window->ReceiptTotal->text(), QStringLiteral("0.00"));
    CaptureForReview(*window, QStringLiteral("receipting-first-receipt"));

    // The first change claims the receipt; closing the window releases it.
    window->Data().RecHeader.Edit();
    // Edit alone is enough for the claim. It is counted here before anything is posted, so the
    // check can't pass because of a later store.
    EXPECT_EQ(receiptClaims(), 1);
    window->Data().RecHeader.Cancel();
    window->FinishClick();
    // Deletions put off with deleteLater are normally carried out by the event loop, which doesn't
    // run between the lines of a test. They are delivered by hand so that the window is really
    // gone before the area and the claims are looked at.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_EQ(receiptClaims(), 0);
}

// With no receipt pending, the tool bar's steps keep a new receipt to type
// into, its Receipt Date still shown.
TEST_F(PORecWindowTest, StepsWithNoPendingReceiptKeepTheNewReceipt)
{
    auto* window = new TPORec(&area);
    ShowMdiChild(area, window);
    // The date is taken before the first step. Comparing with it afterwards catches a step that
    // blanks the date box although the dataset itself still holds a new record.
    const QDate shown = window->RecDate->Value();
    ASSERT_TRUE(shown.isValid());
    for (QAction* action : window->Tools->actions()) {
        // The tool bar has other actions too, and triggering those would do something else than
        // step. The four wanted ones are picked by caption.
        if (!QStringList { "First", "Prior", "Next", "Last" }.contains(action->text()))
            continue;
        SCOPED_TRACE(action->text().toStdString());
        action->trigger();
        // With no stored receipt to go to, a step must not leave the insert state. Falling back to
        // browsing would leave the clerk with no record to type into.
        EXPECT_EQ(window->Data().RecHeader.State(), TDataSetState::dsInsert);
        EXPECT_EQ(window->RecDate->Value(), shown);
    }
    EXPECT_EQ(script.messages(), QStringList());
    window->FinishClick();
}

}

namespace {

// Goes through the command in three stages: refused while the order line has no receipt line,
// closed without finishing, and finished with part of the tax moved to the liability.
TEST_F(PORecWindowTest, DistributeTaxesSplitsTheCurrentLineAndFinishWritesItsTotals)
{
    // Both settings outlast the window and the fixture, so their values are kept here and put back
    // at the end of the test.
    const bool taxInUse = TaxInUse();
    const int apTaxUse = APTaxUse();
    SetTaxInUse(true);
    SetAPTaxUse(3);
    area.resize(900, 640);
    auto* window = new TPORec(&area);
    ShowMdiChild(area, window);
    PORecData& data = window->Data();
    data.RecHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
    data.RecHeader.Post();
    // There are two order lines so that the command can be tried on one that gets a receipt line,
    // number 7, and on one that never does, number 8.
    appendRow("podetail", { { "ponumber", "N1" }, { "polineno", 7 }, { "poline", 1 } });
    appendRow("podetail", { { "ponumber", "N1" }, { "polineno", 8 }, { "poline", 2 } });
    appendRow("recdetail", { { "recnumber", data.ReceiptNumber() }, { "ponumber", "N1" } });
    data.RecDetail.Refresh();
    data.RecDetail.First();
    ASSERT_TRUE(data.PODetail.Locate(QStringLiteral("polineno"), 7));
    EXPECT_FALSE(window->DistributeTaxesOffered());
    window->DistributeTaxesClick();
    EXPECT_EQ(script.messages(),
        QStringList { QStringLiteral("You must receive against this line before you can adjust the taxes") });

    data.RecTrans.Append();
    const auto set = [&](const char* name, const QVariant& value) {
        data.RecTrans.FieldByName(QLatin1String(name)).SetValue(value);
    };
    set("receiptlineno", 5);
    set("recnumber", data.ReceiptNumber());
    set("ponumber", QStringLiteral("N1"));
    set("polineno", 7);
    set("description", QStringLiteral("Plywood 3/4 CDX"));
    set("taxgroup", QStringLiteral("ORT"));
    set("valuereceived", 100.0);
    set("taxamount", 7.5);
    data.RecTrans.Post();
    // The command looks at the current order line's receipt line, not at
    // whichever receipt line is current.
    EXPECT_TRUE(window->DistributeTaxesOffered());
    ASSERT_TRUE(data.PODetail.Locate(QStringLiteral("polineno"), 8));
    EXPECT_FALSE(window->DistributeTaxesOffered());
    window->DistributeTaxesClick();
    EXPECT_EQ(script.messages().size(), 2);
    ASSERT_TRUE(data.PODetail.Locate(QStringLiteral("polineno"), 7));
    // A receipt line alone isn't enough: with the setting at 1 the command is withdrawn for the
    // very line it was offered for a moment ago. It goes back to 3 because the dialog is opened
    // next.
    SetAPTaxUse(1);
    EXPECT_FALSE(window->DistributeTaxesOffered());
    SetAPTaxUse(3);

    // Closed with the close box: the rows are stored, the line's totals stay.
    window->RunDialog = [](QDialog& dialog) {
        dialog.reject();
        return 0;
    };
    window->DistributeTaxesClick();
    // After the close box the line's actual tax total is still 0. Totals are written by finishing,
    // not by opening the dialog or by the tax rows it stored.
    EXPECT_EQ(data.RecTrans.FieldByName(QStringLiteral("taxamountAC")).AsFloat(), 0);

    window->RunDialog = [&](QDialog& dialog) {
        auto& split = static_cast<TdistributeTax&>(dialog);
        EXPECT_EQ(split.LineDescription->text().trimmed(), QStringLiteral("Plywood 3/4 CDX"));
        // The receipt line carries 7.50 of tax. Setting 2.00 as liability on the first tax row
        // leaves 7.50 - 2.00 = 5.50 as actual tax, so the two footers must end in 5.50 and 2.00.
        data.RecTax.First();
        data.RecTax.Edit();
        data.RecTax.FieldByName(QStringLiteral("LiabilityTa")).SetAsFloat(2);
        data.RecTax.Post();
        EXPECT_TRUE(
            split.TaxGrid->ColumnFooter(QStringLiteral("ActualTax")).endsWith(QStringLiteral("5.50")));
        EXPECT_TRUE(
            split.TaxGrid->ColumnFooter(QStringLiteral("LiabilityTa")).endsWith(QStringLiteral("2.00")));
        CaptureForReview(dialog, QStringLiteral("distribute-taxes"));
        // The choice about prompting is made before FinishClick, which saves it along with the
        // split. It is read back below as NeverShow.
        split.DistributionControl->button(2)->setChecked(true);
        split.FinishClick();
        return dialog.result();
    };
    window->DistributeTaxesClick();
    // The receipt line is read again before its totals are checked, so that 5.50 and 2.00 are the
    // stored figures and not the ones the dialog worked with.
    data.RecTrans.Refresh();
    EXPECT_EQ(data.RecTrans.FieldByName(QStringLiteral("taxamountAC")).AsFloat(), 5.5);
    EXPECT_EQ(data.RecTrans.FieldByName(QStringLiteral("taxamountLB")).AsFloat(), 2);
    EXPECT_EQ(TaxDistribution::SavedPrompt(), TaxPrompt::NeverShow);
    window->FinishClick();
    SetTaxInUse(taxInUse);
    SetAPTaxUse(apTaxUse);
}

}

namespace {

// Stands in for the vendor picker. The real dialog hands its choice back in LookupVendorCode, so
// the function sets that, in the stored key format, and returns Accepted.
TEST_F(PORecWindowTest, TheVendorPickerFillsTheVendor)
{
    auto* window = new TPORec(&area);
    ShowMdiChild(area, window);
    window->RunDialog = [](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Vendor Lookup"));
        LookupVendorCode = FormatVendor(QStringLiteral("200"));
        return int(QDialog::Accepted);
    };
    area.show();
    window->VendorLstBtn->click();
    // The code is compared trimmed because the formatted key may carry padding. The name beside it
    // shows that the vendor was looked up and not only copied into the box.
    EXPECT_EQ(window->Vendor->text().trimmed(), QStringLiteral("200"));
    EXPECT_EQ(window->VendorName->text(), QStringLiteral("Cascade Ready-Mix Concrete"));
    // The picked vendor is still on an unposted record. Cancelling it first lets the window finish
    // without a receipt to store.
    window->Data().RecHeader.Cancel();
    window->FinishClick();
}

}

namespace {

// The order lines show their completion in the "Cpt^" column leading the
// default layout, a receipt line's note as a picture and the gross value.
TEST_F(PORecWindowTest, OrderLinesShowCompletionNotesAndGrossValue)
{
    TPORec* window = openAcmeReceipt();
    PORecData& data = window->Data();
    const QString receipt = data.ReceiptNumber();
    // One order line and what its completion cell must show. completed says that the line is done,
    // completedHere that this receipt did it, and only the two together give kLineCompletedHere.
    struct Case {
        int lineNo;
        bool completed, completedHere;
        int image;
    };
    const Case cases[] = { { 1, false, false, kLineNotComplete }, { 2, true, false, kLineCompletedEarlier },
        { 3, true, true, kLineCompletedHere } };
    // An extended value of 100.00 and a tax of 7.50 are given to each line, so the computed
    // GrossValue must be 107.50 whatever the line's completion.
    for (const Case& c : cases)
        appendRow("podetail",
            { { "ponumber", "G1" }, { "polineno", c.lineNo }, { "poline", c.lineNo },
                { "revextendedvalue", 100.0 }, { "taxamount", 7.5 } });
    // This row puts order G1 on the receipt. After the Refresh, First makes it the current
    // document, and PODetail then holds the lines of G1.
    appendRow("recdetail", { { "recnumber", receipt }, { "ponumber", "G1" } });
    data.RecDetail.Refresh();
    data.RecDetail.First();
    // A new or upgraded data folder keeps no receipt columns in PO.ini: the
    // default columns are captioned all the same.
    TIniFile(DataFolder + QStringLiteral("PO.ini")).EraseSection(QStringLiteral("POrecDetail"));
    window->ResetColumnsClick();
    const std::vector<GridColumn> columns = window->PODetailGrid->Columns();
    ASSERT_FALSE(columns.empty());
    EXPECT_EQ(RawGridTitles(*window), QStringList());
    EXPECT_EQ(columns.front().fieldName, QStringLiteral("CmpCB"));
    EXPECT_EQ(columns.front().title, QStringLiteral("Cpt^"));
    DataSetModel& model = window->PODetailGrid->Model();
    const int completion = model.ColumnOf(QStringLiteral("CmpCB"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lineNo);
        ASSERT_TRUE(data.PODetail.Locate(QStringLiteral("polineno"), c.lineNo));
        data.PODetail.Edit();
        data.PODetail.FieldByName(QStringLiteral("completed")).SetAsBoolean(c.completed);
        data.PODetail.FieldByName(QStringLiteral("completedthistran")).SetAsBoolean(c.completedHere);
        // The status is 2 for the third line and 3 for the other two. Only the third may therefore
        // show a picture once the "Note" column is up, which the end of the test checks.
        data.PODetail.FieldByName(QStringLiteral("linestatus")).SetAsInteger(c.lineNo == 3 ? 2 : 3);
        data.PODetail.Post();
        EXPECT_EQ(data.PODetail.FieldByName(QStringLiteral("CmpCB")).AsInteger(), c.image);
        EXPECT_EQ(data.PODetail.FieldByName(QStringLiteral("GrossValue")).AsFloat(), 107.5);
        const QModelIndex cell = model.index(c.lineNo - 1, completion);
        EXPECT_EQ(model.data(cell, Qt::DecorationRole).value<QIcon>().isNull(), c.image == kLineNotComplete);
    }
    // A receipt line's note shows as a picture in the "Note" column.
    window->PODetailGrid->SetSelected({ QStringLiteral("linestatus\t4\tNote") });
    // SetSelected has just replaced the columns, so the column number found earlier for the
    // completion cell no longer applies. The position of linestatus is asked for afresh.
    const int note = model.ColumnOf(QStringLiteral("linestatus"));
    EXPECT_TRUE(model.data(model.index(0, note), Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_FALSE(model.data(model.index(2, note), Qt::DecorationRole).value<QIcon>().isNull());
    window->FinishClick();
}

TEST_F(PORecWindowTest, NotesAndUncompleteOnTheOrderLines)
{
    TPORec* window = openAcmeReceipt();
    PORecData& data = window->Data();
    const QString receipt = data.ReceiptNumber();
    appendRow("podetail", { { "ponumber", "N1" }, { "polineno", 7 }, { "poline", 1 } });
    appendRow("podetail", { { "ponumber", "N1" }, { "polineno", 8 }, { "poline", 2 } });
    appendRow("recdetail", { { "recnumber", receipt }, { "ponumber", "N1" } });
    appendRow("rectrans",
        { { "receiptlineno", 9 }, { "recnumber", receipt }, { "ponumber", "N1" }, { "polineno", 7 },
            { "qtyreceived", 2.0 }, { "valuereceived", 10.0 } });
    data.RecDetail.Refresh();
    data.RecTrans.Refresh();
    data.RecDetail.First();
    ASSERT_TRUE(data.PODetail.Locate(QStringLiteral("polineno"), 7));

    // Each note is entered through the chooser, then the notes dialog.
    QStringList offered;
    const auto enterNote = [&](int choice, const char* field, const QString& text) {
        // The parameters are captured by value because this function stays in window->RunDialog
        // after enterNote has returned. The rest, such as offered, belongs to the test and
        // outlives it, so references do.
        window->RunDialog = [&, choice, field, text](QDialog& dialog) {
            if (auto* select = qobject_cast<TPONoteSelect*>(&dialog)) {
                offered.clear();
                for (int i = 0; i < select->Choices->count(); ++i)
                    offered << select->Choices->item(i)->text();
                select->Choices->setCurrentRow(choice);
                return int(QDialog::Accepted);
            }
            auto& notes = static_cast<TAttachments&>(dialog);
            offered << notes.windowTitle();
            TDataSet& table = *notes.NoteSource->DataSet();
            // Only a table that is merely browsing needs a new row. If the dialog has already put
            // it into insert or edit, another Append would leave the record the dialog is on.
            if (table.State() == TDataSetState::dsBrowse)
                table.Append();
            table.FieldByName(QLatin1String(field)).SetAsString(text);
            notes.OKClick();
            return notes.result();
        };
        window->NotesClick();
    };
    enterNote(0, "POLineNote", QStringLiteral("Check the splits"));
    EXPECT_EQ(offered,
        (QStringList { QStringLiteral("Order Line Note"), QStringLiteral("Receipt Line Note"),
            QStringLiteral("Order Line Note") }));
    // Adding the note also sets notesflag on the order line. The line must come back to browsing,
    // or the clerk would be left in a half-made edit, and the Refresh shows that the flag was
    // stored.
    EXPECT_EQ(data.PODetail.State(), TDataSetState::dsBrowse);
    data.PODetail.Refresh();
    EXPECT_TRUE(data.PODetail.FieldByName(QStringLiteral("notesflag")).AsBoolean());

    enterNote(1, "notes", QStringLiteral("Two boards cracked"));
    EXPECT_EQ(offered.last(), QStringLiteral("Receipt Line Attachments"));
    EXPECT_EQ(data.RecTrans.State(), TDataSetState::dsBrowse);
    data.RecTrans.Refresh();
    ASSERT_TRUE(data.RecTrans.Locate(QStringLiteral("receiptlineno"), 9));
    EXPECT_EQ(
        data.RecTrans.FieldByName(QStringLiteral("notes")).AsString(), QStringLiteral("Two boards cracked"));

    // The next sitting finds the note stamped with the date and time.
    QString shown;
    window->RunDialog = [&shown](QDialog& dialog) {
        if (auto* select = qobject_cast<TPONoteSelect*>(&dialog)) {
            select->Choices->setCurrentRow(1);
            return int(QDialog::Accepted);
        }
        auto& notes = static_cast<TAttachments&>(dialog);
        shown = notes.NoteSource->DataSet()->FieldByName(QStringLiteral("notes")).AsString();
        return int(QDialog::Rejected);
    };
    window->NotesClick();
    // The expected start is the note, a line break, today's date in the short format and a blank.
    // The time after it isn't compared because it depends on when the test runs.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Two boards cracked\n")
        + QDate::currentDate().toString(FormatSettings::ShortDateFormat()) + QLatin1Char(' ')))
        << shown.toStdString();

    // Only a line this receipt completed is reopened.
    const auto completion = [&]() -> QString {
        // Gives the two flags as two digits, completed first. "10" is a line completed by another
        // receipt, "11" one completed by this receipt and "00" an open line.
        return QString::number(data.PODetail.FieldByName(QStringLiteral("completed")).AsBoolean())
            + QString::number(data.PODetail.FieldByName(QStringLiteral("completedthistran")).AsBoolean());
    };
    data.PODetail.Edit();
    data.PODetail.FieldByName(QStringLiteral("completed")).SetAsBoolean(true);
    data.PODetail.Post();
    // The line is complete but not by this receipt, so the command must leave it alone and the
    // digits stay "10". The same call after completedthistran is set clears both flags.
    window->UncompleteClick();
    EXPECT_EQ(completion(), QStringLiteral("10"));
    data.PODetail.Edit();
    data.PODetail.FieldByName(QStringLiteral("completedthistran")).SetAsBoolean(true);
    data.PODetail.Post();
    window->UncompleteClick();
    EXPECT_EQ(data.PODetail.State(), TDataSetState::dsBrowse);
    // The flags are checked after reading the row again, which shows that reopening the line was
    // stored and not just shown.
    data.PODetail.Refresh();
    EXPECT_EQ(completion(), QStringLiteral("00"));

    // An order line not received on this receipt offers its own note only.
    ASSERT_TRUE(data.PODetail.Locate(QStringLiteral("polineno"), 8));
    enterNote(0, "POLineNote", QStringLiteral("Late"));
    EXPECT_EQ(
        offered, (QStringList { QStringLiteral("Order Line Note"), QStringLiteral("Order Line Note") }));
    window->FinishClick();
}

}

namespace {

// The fields come in the grid's own order, so comparing the result with a list checks the order of
// the columns as well as which ones are there.
QStringList columnFields(const TDBGrid& grid)
{
    QStringList fields;
    for (const GridColumn& column : grid.Columns())
        fields << column.fieldName;
    return fields;
}

// Opens the window twice. The first sets the panel, its width and the back-order choice, the
// second must come up with them, and then the setting is taken back.
TEST_F(PORecWindowTest, ExpressPanelOpensAsSetAndKeepsItsWidth)
{
    area.resize(1000, 640);
    area.show();
    auto* window = new TPORec(&area);
    ShowMdiChild(area, window);
    EXPECT_FALSE(window->ExpressGrid->isVisible());
    EXPECT_FALSE(window->ExpressPermAction->isChecked());
    window->ExpressBtnClick();
    EXPECT_TRUE(window->ExpressGrid->isVisible());
    // Opened first, the panel shows every column whole ("Value" too), which
    // takes it past its least width.
    const QTableView& view = window->ExpressGrid->View();
    // The header's length is the sum of the column widths. If it fits in the viewport, no column
    // is cut off and no sideways scrolling is needed.
    EXPECT_LE(view.horizontalHeader()->length(), view.viewport()->width());
    // The least width depends on the tax setting: 340 with tax in use and 275 without. The panel
    // must be wider than that, which shows that it was sized to its columns.
    EXPECT_GT(window->ExpressGrid->width(), TaxInUse() ? 340 : 275);
    window->OrderPanel->setSizes({ 500, 300 });
    // setSizes moves the splitter without sending splitterMoved, which Qt sends when the handle is
    // dragged. It is sent by hand so that the window learns of the new width, 300, as it would
    // from the clerk.
    Q_EMIT window->OrderPanel->splitterMoved(500, 1);
    // "Make Permanent" writes the setting from the mark the item had.
    window->ExpressPermAction->trigger();
    window->BackorderControl->setCurrentIndex(2);
    window->BackorderPermAction->trigger();
    window->FinishClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The settings are read once the first window is gone, so they can't come from its controls.
    // The second window then has to show the same three values.
    EXPECT_TRUE(PORecData::ExpressSetting());
    EXPECT_EQ(PORecData::BackorderSetting(), 2);
    EXPECT_EQ(PORecData::ExpressWidth(), 300);

    window = new TPORec(&area);
    ShowMdiChild(area, window);
    EXPECT_TRUE(window->ExpressGrid->isVisible());
    EXPECT_TRUE(window->ExpressPermAction->isChecked());
    EXPECT_EQ(window->ExpressGrid->width(), 300);
    EXPECT_EQ(window->BackorderControl->currentIndex(), 2);
    // A second trigger takes the mark off again. It changes only the setting: the panel is still
    // open, and it is the button's click below that hides it.
    window->ExpressPermAction->trigger();
    EXPECT_FALSE(PORecData::ExpressSetting());
    window->ExpressBtnClick();
    EXPECT_FALSE(window->ExpressGrid->isVisible());
    window->FinishClick();
}

// In a main window of a small screen, Maximize and then Restore leave the
// window inside the area with its tool bar in sight, and the express panel's
// button answers its key from the field the clerk is in.
TEST_F(PORecWindowTest, MaximizeAndRestoreKeepTheToolBarInSightAndTheExpressButtonHasAKey)
{
    area.resize(1000, 480);
    area.show();
    QApplication::setActiveWindow(&area);
    auto* window = new TPORec(&area);
    ShowMdiChild(area, window);
    QMdiSubWindow* frame = MdiFrameOf(window);
    ASSERT_NE(frame, nullptr);
    // Translates the widget's top left corner into the area's viewport and asks for the whole
    // rectangle to lie inside. A widget that is visible to Qt but partly pushed out of the area
    // fails this.
    const auto inArea = [this](const QWidget& widget) {
        return area.viewport()->rect().contains(
            QRect(widget.mapTo(area.viewport(), QPoint(0, 0)), widget.size()));
    };
    // The prefix of the name picks the action, so "maximized again" is treated like "maximized",
    // and "opened" changes nothing. Going round twice catches a restored size that is right only
    // the first time.
    for (const std::string state : { "opened", "maximized", "restored", "maximized again", "restored again" }) {
        SCOPED_TRACE(state);
        if (state.starts_with("maximized"))
            frame->showMaximized();
        else if (state.starts_with("restored"))
            frame->showNormal();
        // Resizing and layout are finished by events. Without handling them here the positions
        // below could still be those of the state before.
        QApplication::processEvents();
        EXPECT_TRUE(inArea(*frame)) << "the window reaches past the area";
        EXPECT_TRUE(window->Tools->isVisible());
        EXPECT_TRUE(inArea(*window->Tools)) << "the tool bar is out of sight";
    }
    window->Vendor->setFocus();
    // The key goes to the vendor box, not to the panel's button. The empty text afterwards shows
    // that the X worked as a shortcut and wasn't typed, and the second press closes the panel
    // again.
    QTest::keyClick(window->Vendor, Qt::Key_X, Qt::AltModifier);
    EXPECT_TRUE(window->ExpressGrid->isVisible());
    EXPECT_EQ(window->Vendor->text(), QString());
    QTest::keyClick(window->Vendor, Qt::Key_X, Qt::AltModifier);
    EXPECT_FALSE(window->ExpressGrid->isVisible());
    window->FinishClick();
}

// Puts three kinds of document on one receipt and makes each current in turn. Moving RecDetail is
// all the test does; the panel, the blanket figures, the commands and the express columns have to
// follow by themselves.
TEST_F(PORecWindowTest, TheDocumentChoosesThePanelTheBlanketBandAndTheExpressColumns)
{
    {
        // The return types are replaced before the window is built, which is when its box is
        // expected to hold them. The block also ends the life of this table object before the
        // window opens.
        TtbTable types(&QZDM->KQDATA);
        types.SetTableName(QStringLiteral("racode"));
        types.Open();
        // Deleting a row moves on to the next one, so repeating it until nothing is left empties
        // the table without stepping.
        while (!types.IsEmpty())
            types.Delete();
        for (const auto& [name, credit] :
            { std::pair { "DAMAGED", true }, std::pair { "WRONG ITEM", false } }) {
            types.Append();
            types.FieldByName(QStringLiteral("description")).SetAsString(QLatin1String(name));
            types.FieldByName(QStringLiteral("credit")).SetAsBoolean(credit);
            types.Post();
        }
    }
    appendRow("poheader",
        { { "ponumber", "B1" }, { "supplier", "ACME" }, { "potype", "2" }, { "blanketamt", 5000.0 },
            { "porevisedamt", 1250.5 } });
    area.resize(1000, 640);
    area.show();
    auto* window = new TPORec(&area);
    ShowMdiChild(area, window);
    PORecData& data = window->Data();
    ASSERT_EQ(window->ReturnTypeBox->count(), 2);
    // An entry is the caption, a tab and the type's number. "DAMAGED" is a credit type and gets "
    // - cr" added to its caption, while "WRONG ITEM" isn't and stays as it is.
    const QStringList codes = window->ReturnTypeBox->itemText(0).split(QLatin1Char('\t'));
    EXPECT_EQ(codes.first(), QStringLiteral("DAMAGED - cr"));
    EXPECT_EQ(
        window->ReturnTypeBox->itemText(1).section(QLatin1Char('\t'), 0, 0), QStringLiteral("WRONG ITEM"));
    // toInt gives 0 for a part that is missing or isn't a number, so a value other than 0 proves
    // that the entry carries a usable number after the tab.
    EXPECT_NE(codes.value(1).toInt(), 0);
    EXPECT_FALSE(window->BlanketBand->isVisible());

    data.RecHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
    data.RecHeader.Post();
    const QString receipt = data.ReceiptNumber();
    // B1 has type 2 and is the blanket order, R1 has type 5 and brings up the return panel, and S1
    // has type 4 and adds the percent column to the express panel.
    appendRow("recdetail", { { "recnumber", receipt }, { "ponumber", "B1" }, { "potype", 2 } });
    appendRow("recdetail", { { "recnumber", receipt }, { "ponumber", "R1" }, { "potype", 5 } });
    appendRow("recdetail", { { "recnumber", receipt }, { "ponumber", "S1" }, { "potype", 4 } });
    data.RecDetail.Refresh();
    // "Total" is the document's as ordered, not this receipt's: its hint says so.
    const DataSetModel& documents = window->Documents->Model();
    const int total = documents.ColumnOf(QStringLiteral("Total"));
    EXPECT_EQ(documents.headerData(total, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Total"));
    EXPECT_EQ(documents.headerData(total, Qt::Horizontal, Qt::ToolTipRole).toString(),
        QStringLiteral("Order Total Excluding Tax (a return authority: its amount)"));

    ASSERT_TRUE(data.RecDetail.Locate(QStringLiteral("ponumber"), QStringLiteral("B1")));
    EXPECT_TRUE(window->BlanketBand->isVisible());
    EXPECT_EQ(window->BlanketValue->text(), QStringLiteral("5000.00"));
    EXPECT_EQ(window->BlanketUsed->text(), QStringLiteral("1250.50"));
    // The balance is the blanket amount less the revised amount of the order: 5000.00 - 1250.50 =
    // 3749.50.
    EXPECT_EQ(window->BlanketBalance->text(), QStringLiteral("3749.50"));
    // Receiving everything is off for the blanket order, although it uses the same line panel as
    // S1, for which the command is on again below.
    EXPECT_FALSE(window->RecAllAction->isEnabled());
    EXPECT_EQ(window->LinePanels->currentWidget(), window->OrderPanel);

    ASSERT_TRUE(data.RecDetail.Locate(QStringLiteral("ponumber"), QStringLiteral("R1")));
    EXPECT_FALSE(window->BlanketBand->isVisible());
    EXPECT_EQ(window->LinePanels->currentWidget(), window->ReturnPanel);
    EXPECT_FALSE(window->ShowDetailAction->isEnabled());

    ASSERT_TRUE(data.RecDetail.Locate(QStringLiteral("ponumber"), QStringLiteral("S1")));
    EXPECT_EQ(window->LinePanels->currentWidget(), window->OrderPanel);
    EXPECT_TRUE(window->ShowDetailAction->isEnabled());
    EXPECT_TRUE(window->RecAllAction->isEnabled());
    EXPECT_TRUE(columnFields(*window->ExpressGrid).contains(QStringLiteral("PercentThisTran")));
    window->FinishClick();
}

// Covers the line menu, the help topic for the place the clerk is in, and a saved layout that is
// loaded again after the tax setting was turned off.
TEST_F(PORecWindowTest, OrderLineMenuHelpTopicsAndWithdrawnColumns)
{
    const bool taxInUse = TaxInUse();
    SetTaxInUse(true);
    area.resize(1000, 640);
    area.show();
    auto* window = new TPORec(&area);
    ShowMdiChild(area, window);
    // Each entry is a field name, a width and a caption separated by tabs. The layout is saved
    // with tax in use so that its middle column, the tax, is one the second window has to drop.
    window->PODetailGrid->SetSelected({ QStringLiteral("poline\t5\tLine"),
        QStringLiteral("taxamount\t9\tTax"), QStringLiteral("qtyrecd\t9\tReceived") });
    window->PODetailGrid->SaveLayout();

    // The signal is sent directly in place of a right click. The menu is hidden again at once, and
    // its actions can still be read afterwards.
    Q_EMIT window->PODetailGrid->View().customContextMenuRequested(QPoint(5, 5));
    window->LinePopup->hide();
    QStringList captions;
    for (const QAction* action : window->LinePopup->actions())
        captions << action->text();
    EXPECT_EQ(captions,
        (QStringList { "User Fields", "Edit Note", "Edit Detail", "Distribute Taxes", "(Un)Receive",
            "Uncomplete", "Reset Columns", "Export Grid", "Show/Hide Columns" }));

    PORecData& data = window->Data();
    data.RecHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
    data.RecHeader.Post();
    appendRow("podetail", { { "ponumber", "N1" }, { "polineno", 7 }, { "poline", 1 } });
    appendRow("recdetail", { { "recnumber", data.ReceiptNumber() }, { "ponumber", "N1" } });
    data.RecDetail.Refresh();
    data.RecDetail.First();
    QList<int> topics;
    // While this object lives, the topics asked for end up in the list instead of a help viewer.
    // It has to be made before the first HelpKey.
    const HelpViewerInstallation viewer([&topics](int topic) { topics << topic; });
    window->PODetailGrid->setFocus();
    window->PODetailGrid->SetSelectedField(QStringLiteral("qtyrecd"));
    window->HelpKey();
    window->PODetailGrid->SetSelectedField(QStringLiteral("poline"));
    window->HelpKey();
    window->Vendor->setFocus();
    window->HelpKey();
    // The topics are in the order of the key presses: the received quantity column has one of its
    // own, the line number column gives another, and the vendor box a third.
    EXPECT_EQ(topics, (QList<int> { 1354, 1300, 1321 }));
    window->FinishClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Without the tax interface the saved layout loses its tax column.
    SetTaxInUse(false);
    // The window is built after the setting changed because the saved columns are read as it comes
    // up. Of poline, taxamount and qtyrecd, only the first and last are left.
    window = new TPORec(&area);
    ShowMdiChild(area, window);
    EXPECT_EQ(columnFields(*window->PODetailGrid), (QStringList { "poline", "qtyrecd" }));
    window->FinishClick();
    SetTaxInUse(taxInUse);
}

}

namespace {

// Adds orders in the two ways the same command offers, depending on whether the receipt has a
// vendor. T2 comes through the lookup and brings its vendor, so the next call opens "PO List" for
// that vendor.
TEST_F(PORecWindowTest, OrdersComeFromThePOListOrTheOrderLookup)
{
    appendRow("poheader",
        { { "ponumber", "T1" }, { "supplier", "ACME" }, { "postatus", 2 }, { "committed", true },
            { "potype", "1" }, { "supname", "Acme Lumber & Supply" } });
    appendRow("podetail",
        { { "ponumber", "T1" }, { "polineno", 701 }, { "poline", 1 }, { "revqtyordered", 5.0 },
            { "description", "Studs" } });
    appendRow("poheader",
        { { "ponumber", "T2" }, { "supplier", "ACME" }, { "postatus", 4 }, { "committed", true },
            { "potype", "1" } });
    area.resize(1000, 640);
    area.show();
    auto* window = new TPORec(&area);
    ShowMdiChild(area, window);
    PORecData& data = window->Data();

    // Without a vendor: the lookup over every order that can be received.
    window->RunDialog = [&](QDialog& dialog) {
        auto& lookup = dynamic_cast<TLookupDialog&>(dialog);
        EXPECT_EQ(lookup.windowTitle(), QStringLiteral("Order Lookup"));
        // The lookup's current row is its answer. Locating T2 here and returning Accepted is all
        // it takes for that order to land on the receipt.
        TDataSet& orders = *lookup.Grid->DataSet();
        EXPECT_TRUE(orders.Locate(QStringLiteral("ponumber"), QStringLiteral("T2")));
        EXPECT_EQ(
            orders.FieldByName(QStringLiteral("Status")).AsString(), QStringLiteral("Partially Received"));
        return int(QDialog::Accepted);
    };
    window->AddOrdersClick();
    EXPECT_EQ(window->OrderBox->text(), QStringLiteral("T2"));
    // Nobody typed a vendor: it was taken from the chosen order. This is also what makes the next
    // AddOrdersClick take the other way.
    EXPECT_EQ(window->Vendor->text().trimmed(), QStringLiteral("ACME"));

    // With a vendor: "PO List", whose "&View Order " shows the order.
    window->RunDialog = [&](QDialog& dialog) {
        auto& list = dynamic_cast<TPORecPOList&>(dialog);
        // The button switches between orders and returns. On returns its caption offers the orders
        // and viewing an order is disabled, and the second click goes back to orders, which the
        // search below needs.
        list.ListReturnsClick();
        EXPECT_EQ(list.ListReturnsBtn->text(), QStringLiteral("List O&rders"));
        EXPECT_FALSE(list.ViewOrderBtn->isEnabled());
        list.ListReturnsClick();
        // Typing seeks the order; Backspace starts afresh.
        list.SearchKey(Qt::Key_T, QStringLiteral("T"));
        list.SearchKey(Qt::Key_2, QStringLiteral("2"));
        EXPECT_EQ(
            data.POHeader.FieldByName(QStringLiteral("ponumber")).AsString().trimmed(), QStringLiteral("T2"));
        list.SearchKey(Qt::Key_Backspace, QString());
        EXPECT_EQ(list.SearchText(), QString());
        EXPECT_TRUE(data.POHeader.Locate(QStringLiteral("ponumber"), QStringLiteral("T1")));
        // The list runs the order view through a RunDialog of its own. Setting it here leaves the
        // window's function, which is running at this moment, untouched.
        list.RunDialog = [](QDialog& view) {
            auto& order = dynamic_cast<TPORecOrder&>(view);
            EXPECT_EQ(order.OrderNumber->text(), QStringLiteral("T1"));
            EXPECT_EQ(order.Lines->DataSet()->RecordCount(), 1);
            EXPECT_TRUE(order.ResetColumns().first().startsWith(QStringLiteral("itemcode"))
                || order.ResetColumns().first().startsWith(QStringLiteral("description")));
            return int(QDialog::Rejected);
        };
        list.ViewOrderClick();
        list.OKClick();
        return list.result();
    };
    window->AddOrdersClick();
    // The receipt holds T2 from the lookup and T1 from the list. T1 was added last and is current,
    // so PODetail shows its single line.
    EXPECT_EQ(data.RecDetail.RecordCount(), 2);
    EXPECT_EQ(window->OrderBox->text(), QStringLiteral("T1"));
    EXPECT_EQ(data.PODetail.RecordCount(), 1);

    // Entering the order lines stores the vendor's order being edited.
    ASSERT_TRUE(data.POHeader.Locate(QStringLiteral("ponumber"), QStringLiteral("T1")));
    // The header is left in the middle of an edit on purpose. No Post follows in the test, so what
    // is found stored further down must have been posted by the window.
    data.POHeader.Edit();
    data.POHeader.FieldByName(QStringLiteral("supname")).SetAsString(QStringLiteral("Acme Timber"));
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    // Focus is put elsewhere first so that the grid really receives it afterwards. The area had to
    // be active before that, since Qt delivers focus changes to widgets of the active window.
    window->OrderBox->setFocus();
    window->PODetailGrid->View().setFocus();
    EXPECT_EQ(data.POHeader.State(), TDataSetState::dsBrowse);
    // A table object of its own reads the name from the table. The dataset being back in browse
    // state would not by itself show that the change was kept and not dropped.
    TtbTable orders(&QZDM->KQDATA);
    orders.SetTableName(QStringLiteral("poheader"));
    orders.Open();
    ASSERT_TRUE(orders.Locate(QStringLiteral("ponumber"), QStringLiteral("T1")));
    EXPECT_EQ(orders.FieldByName(QStringLiteral("supname")).AsString(), QStringLiteral("Acme Timber"));
    window->FinishClick();
}

}

namespace {

// "PO List" stays open on an order already on the receipt; a new order or
// return closes it, by "&OK" as by a double click.
TEST_F(PORecWindowTest, ThePOListClosesOnceANewOrderOrReturnIsAdded)
{
    appendRow("poheader",
        { { "ponumber", "T1" }, { "supplier", "ACME" }, { "postatus", 2 }, { "committed", true },
            { "potype", "1" } });
    appendRow("raheader", { { "ranumber", "R1" }, { "vendor", "ACME" }, { "status", 2 } });
    appendRow("raheader", { { "ranumber", "R2" }, { "vendor", "ACME" }, { "status", 2 } });
    auto* window = new TPORec(&area);
    ShowMdiChild(area, window);
    PORecData& data = window->Data();
    type(window->Vendor, QStringLiteral("ACME"));
    // An order on this receipt is in receipt: adding it again asks first.
    script.answerEvery(QStringLiteral("This order is currently on an unposted receipt."), DialogButton::Yes);
    // One visit to "PO List": which of its two lists to use, the document to take, the way of
    // confirming it, and whether the list is expected to close.
    struct Step {
        bool returns;
        const char* number;
        bool doubleClick;
        bool closes;
    };
    // T1 comes twice. The first time it is new and the list closes; the second time it is already
    // on the receipt and the list has to stay. The returns are confirmed once by "&OK" and once by
    // a double click.
    const Step steps[] = { { false, "T1", false, true }, { false, "T1", false, false },
        { true, "R1", false, true }, { true, "R2", true, true } };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.number);
        window->RunDialog = [&](QDialog& dialog) {
            auto& list = dynamic_cast<TPORecPOList&>(dialog);
            if (step.returns)
                list.ListReturnsClick();
            // The cast gives both sides of the conditional a common type. The two datasets are of
            // different purpose but are only searched through the base class here.
            TDataSet& rows = step.returns ? static_cast<TDataSet&>(data.RAHeader) : data.POHeader;
            EXPECT_TRUE(rows.Locate(QLatin1String(step.returns ? "ranumber" : "ponumber"),
                QLatin1String(step.number)));
            if (step.doubleClick)
                list.DoubleClick();
            else
                list.OKClick();
            EXPECT_EQ(list.result() == QDialog::Accepted, step.closes);
            return list.result();
        };
        window->AddOrdersClick();
        EXPECT_TRUE(data.RecDetail.Locate(QStringLiteral("ponumber"), QLatin1String(step.number)));
    }
    // Four visits leave three documents: T1, R1 and R2. Adding T1 again, even after a yes to the
    // question, must not make a second row of it.
    EXPECT_EQ(data.RecDetail.RecordCount(), 3);
    window->FinishClick();
}

TEST_F(PORecWindowTest, TheLineDetailTakesThisReceiptsQuantityUnderTheLineRules)
{
    appendRow("poheader",
        { { "ponumber", "T1" }, { "supplier", "ACME" }, { "postatus", 2 }, { "committed", true },
            { "potype", "1" } });
    appendRow("podetail",
        { { "ponumber", "T1" }, { "polineno", 801 }, { "poline", 1 }, { "revqtyordered", 10.0 },
            { "unitrate", 5.0 }, { "revextendedvalue", 50.0 }, { "unitsinsum", 10.0 },
            { "conversionfactor", 1.0 }, { "shortdescription", "Studs" } });
    area.resize(1000, 640);
    area.show();
    auto* window = new TPORec(&area);
    ShowMdiChild(area, window);
    PORecData& data = window->Data();
    // The vendor is only set here, not posted. Adding the order has to cope with a receipt that
    // isn't stored yet, which is the state a clerk would be in.
    data.RecHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
    ASSERT_TRUE(data.Documents().AddTypedOrder(QStringLiteral("T1")));
    window->BackorderControl->setCurrentIndex(1);
    window->RunDialog = [&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("PO Receipt Detail"));
        // The flag is up while the dialog runs and must be down again once ShowDetailClick
        // returns, whichever way the dialog ended.
        EXPECT_TRUE(data.ReceiptZoomOpen);
        auto* pages = dialog.findChild<QTabWidget*>();
        EXPECT_EQ(pages->tabText(pages->currentIndex()), QStringLiteral("Receipt Info"));
        TDBEdit* quantity = nullptr;
        // The box is found by the field it edits, so the test doesn't depend on the name or the
        // place of the control in the dialog.
        for (TDBEdit* edit : dialog.findChildren<TDBEdit*>())
            if (edit->DataField() == QLatin1String("qtythistran"))
                quantity = edit;
        // ASSERT_NE can't be used here, as it returns without a value and this function has to
        // return an int. The check is therefore repeated by hand before the pointer is used.
        EXPECT_NE(quantity, nullptr);
        if (quantity == nullptr)
            return int(QDialog::Rejected);
        quantity->setFocus();
        quantity->selectAll();
        QTest::keyClicks(quantity, QStringLiteral("4"));
        QTest::keyClick(quantity, Qt::Key_Return);
        return int(QDialog::Accepted);
    };
    data.PODetail.First();
    window->ShowDetailClick();
    EXPECT_FALSE(data.ReceiptZoomOpen);
    data.PODetail.First();
    EXPECT_EQ(data.PODetail.FieldByName(QStringLiteral("qtythistran")).AsFloat(), 4.0);
    EXPECT_EQ(data.PODetail.FieldByName(QStringLiteral("valuereceived")).AsFloat(), 20.0);
    // The quantity must also be on the receipt's own line. LocateReceiptLine goes from the current
    // order line to that line and fails if none was written.
    ASSERT_TRUE(data.LocateReceiptLine());
    EXPECT_EQ(data.RecTrans.FieldByName(QStringLiteral("qtyreceived")).AsFloat(), 4.0);
    window->FinishClick();
}

}

namespace {

// On a workstation whose locale groups digits the line detail shows its
// figures as every other window does, ungrouped with the locale's decimal
// mark: quantities and amounts to two decimals, the rate to four, the
// line's two taxes to the cent.
TEST_F(PORecWindowTest, TheLineDetailShowsItsFiguresUngroupedUnderAGroupingLocale)
{
    // The two tax settings are kept for the end of the test. The dialog only has its tax figures
    // to compare when the settings make it show them.
    const bool taxInUse = TaxInUse();
    const int apTaxUse = APTaxUse();
    SetTaxInUse(true);
    SetAPTaxUse(3);
    appendRow("poheader",
        { { "ponumber", "T2" }, { "supplier", "ACME" }, { "postatus", 2 }, { "committed", true },
            { "potype", "1" } });
    // The figures are large enough that grouping would show. They agree with each other too: 2000
    // at 1316.25 is 2632500.00 and 1000 received is 1316250.00.
    appendRow("podetail",
        { { "ponumber", "T2" }, { "polineno", 802 }, { "poline", 1 }, { "revqtyordered", 2000.0 },
            { "unitrate", 1316.25 }, { "revextendedvalue", 2632500.0 }, { "qtyrecd", 1000.0 },
            { "valuereceived", 1316250.0 }, { "qtythistran", 1.0 }, { "thistranunitrate", 1316.25 },
            { "valuethistran", 1316.25 }, { "conversionfactor", 1.0 }, { "shortdescription", "Studs" } });
    auto* window = openAcmeReceipt();
    PORecData& data = window->Data();
    ASSERT_TRUE(data.Documents().AddTypedOrder(QStringLiteral("T2")));
    // The tax of 1500.00 is already split into 1234.50 actual and 265.50 liability. The row is
    // added outside data.RecTrans, so that needs the Refresh before the line can be located.
    appendRow("rectrans",
        { { "receiptlineno", 9 }, { "recnumber", data.ReceiptNumber() }, { "ponumber", "T2" },
            { "polineno", 802 }, { "taxgroup", "ORT" }, { "taxamount", 1500.0 }, { "taxamountAC", 1234.5 },
            { "taxamountLB", 265.5 } });
    data.RecTrans.Refresh();
    data.PODetail.First();
    ASSERT_TRUE(data.LocateReceiptLine());
    struct Case {
        QLocale locale;
        // ordered, value, received, value, rate, value (this receipt's, started
        // afresh when the order was added), actual tax, liability
        QStringList shown;
    };
    const Case cases[] = {
        { testsupport::UsEnglish(),
            { "2000.00", "2632500.00", "1000.00", "1316250.00", "1316.2500", "0.00", "1234.50", "265.50" } },
        { testsupport::German(),
            { "2000,00", "2632500,00", "1000,00", "1316250,00", "1316,2500", "0,00", "1234,50", "265,50" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // The locale is the default for as long as this object lives. It comes before the dialog
        // so that the figures are formatted under it, and each round leaves the default as it
        // found it.
        const testsupport::DefaultLocale grouping(c.locale);
        TPORecZoom zoom(data, window);
        ASSERT_TRUE(zoom.TaxShown());
        EXPECT_EQ((QStringList { zoom.OrderedQuantity->text(), zoom.OrderedValue->text(),
                      zoom.ReceivedQuantity->text(), zoom.ReceivedValue->text(), zoom.Rate->text(),
                      zoom.Value->text(), zoom.ActualTax->text(), zoom.TaxLiability->text() }),
            c.shown);
        // Looks through the whole dialog and not just the eight figures above, so a grouped figure
        // in any other control of it is caught as well.
        EXPECT_EQ(testsupport::GroupedFigures(zoom.Dialog()), QStringList());
    }
    SetTaxInUse(taxInUse);
    SetAPTaxUse(apTaxUse);
    window->FinishClick();
}

}

namespace {

// One search text may be a receipt number or a vendor, and the search has to tell which. It is a
// static function working on any dataset, so no window is needed.
TEST_F(PORecWindowTest, TheReceiptListFindsNumbersAndRightJustifiedVendors)
{
    // Suppliers are stored right-justified in ten characters: seven blanks before "123", five
    // before "ACME2". Searching for the bare code only works if it is brought into the same form
    // first.
    appendRow("recheader", { { "recnumber", "000007" }, { "supplier", "       123" } });
    appendRow("recheader", { { "recnumber", "000008" }, { "supplier", "     ACME2" } });
    TtbTable receipts(&QZDM->KQDATA);
    receipts.SetTableName(QStringLiteral("recheader"));
    receipts.Open();
    EXPECT_TRUE(TPORec::SearchReceiptList(receipts, QStringLiteral("000008")));
    EXPECT_EQ(receipts.FieldByName(QStringLiteral("recnumber")).AsString(), QStringLiteral("000008"));
    EXPECT_TRUE(TPORec::SearchReceiptList(receipts, QStringLiteral("123")));
    EXPECT_EQ(receipts.FieldByName(QStringLiteral("recnumber")).AsString(), QStringLiteral("000007"));
    EXPECT_TRUE(TPORec::SearchReceiptList(receipts, QStringLiteral("ACME2")));
    EXPECT_EQ(receipts.FieldByName(QStringLiteral("recnumber")).AsString(), QStringLiteral("000008"));
    // A text that is neither a number nor a vendor in the list gives false, so the caller can tell
    // a miss from a hit.
    EXPECT_FALSE(TPORec::SearchReceiptList(receipts, QStringLiteral("ZZZ")));
}

TEST_F(PORecWindowTest, TheReceiptListGoesToItsFirstAndLastReceipt)
{
    // The receipts are there before the window opens. Three are used so that the first, the last
    // and a middle one are all different rows.
    for (const char* number : { "000011", "000012", "000013" })
        appendRow("recheader", { { "recnumber", number }, { "supplier", "ACME" } });
    area.resize(900, 640);
    area.show();
    auto* window = new TPORec(&area);
    ShowMdiChild(area, window);
    window->ReceiptNo->DropDown();
    // Finds a button of the list by its full caption, the ampersand included, and gives null if
    // there is none. The two assertions below check for that before the buttons are clicked.
    const auto button = [&](const QString& caption) {
        for (auto* candidate : window->ReceiptNo->findChildren<QPushButton*>())
            if (candidate->text() == caption)
                return candidate;
        // The cast is needed because the return type is deduced: both return statements must have
        // exactly the same type, and a plain nullptr has another.
        return static_cast<QPushButton*>(nullptr);
    };
    TDataSet& list = *window->ReceiptNo->DropDownGrid().DataSet();
    const auto current = [&] { return list.FieldByName(QStringLiteral("recnumber")).AsString(); };
    ASSERT_NE(button(QStringLiteral("Go To &Last")), nullptr);
    ASSERT_NE(button(QStringLiteral("Go To &First")), nullptr);
    button(QStringLiteral("Go To &Last"))->click();
    EXPECT_EQ(current(), QStringLiteral("000013"));
    button(QStringLiteral("Go To &First"))->click();
    EXPECT_EQ(current(), QStringLiteral("000011"));
    // The buttons only move through the list. It stays open afterwards, so the clerk can go on
    // looking before choosing.
    EXPECT_TRUE(window->ReceiptNo->IsDroppedDown());
    window->ReceiptNo->CloseUp(false);
    window->FinishClick();
}

}

#include "data/host/HostKeyFormat.h"
#include "receiving/ReceiptAddons.h"
#include "receiving/forms/UPORecAddons.h"
#include "receiving/forms/UPORecAltSup.h"
#include "tests/support/CaptionFit.h"
#include "tests/support/GridKeys.h"

namespace {

// Opens the addons of a receipt and, from there, the setup of another vendor for the charge. The
// two dialogs are nested, so the inner one's function is set from within the outer one's.
TEST_F(PORecWindowTest, AddonsOpenFromTheReceiptAndTakeAnAlternateVendor)
{
    area.resize(900, 640);
    area.show();
    auto* window = new TPORec(&area);
    ShowMdiChild(area, window);
    PORecData& data = window->Data();

    // A new receipt without a vendor opens nothing.
    int opened = 0;
    // Counts a call and then rejects, by way of the comma operator. It is there to show that it
    // isn't called: opened must still be 0 after the click.
    window->RunDialog = [&](QDialog&) { return ++opened, int(QDialog::Rejected); };
    window->AddonsClick();
    EXPECT_EQ(opened, 0);

    // Only the vendor is set and nothing is posted here. That the receipt has a number after
    // AddonsClick shows that the command stored the header itself, which the addon rows need for
    // their receiptno.
    data.RecHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
    window->RunDialog = [&](QDialog& dialog) {
        ++opened;
        auto& addons = dynamic_cast<TPORecAddons&>(dialog);
        EXPECT_EQ(addons.windowTitle(), QStringLiteral("PO Receipt Addons"));
        // The sample company's add-on columns: code, description, amount and prorate.
        EXPECT_EQ(addons.Grid->Columns().size(), 4u);
        addons.NewClick();
        data.RecAddons.FieldByName(QStringLiteral("addchgamt")).SetAsFloat(20);
        addons.RunDialog = [&](QDialog& setup) {
            auto& alternate = dynamic_cast<TPORecAltSup&>(setup);
            EXPECT_EQ(alternate.windowTitle(), QStringLiteral("Alternate Vendor Addon Setup"));
            QTest::keyClicks(alternate.Vendor, QStringLiteral("ACME"));
            // Accepting without an invoice number must be refused: the message comes up and the
            // result stays 0, which means the dialog wasn't closed. With a number the same call
            // goes through.
            alternate.done(QDialog::Accepted);
            EXPECT_EQ(script.messages().value(0), QStringLiteral("Invoice Number is required."));
            EXPECT_EQ(alternate.result(), 0);
            QTest::keyClicks(alternate.InvoiceNo, QStringLiteral("F-77"));
            alternate.done(QDialog::Accepted);
            return alternate.result();
        };
        addons.AddVendorClick();
        // After the vendor setup the new addon has its prorate at 1, without the test having set
        // it.
        EXPECT_EQ(data.RecAddons.FieldByName(QStringLiteral("addchgprorate")).AsInteger(), 1);
        addons.OKClick();
        return addons.result();
    };
    window->AddonsClick();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(data.ReceiptNumber().trimmed().isEmpty());
    // The addon is looked up in the table itself, to see that OKClick stored it with the invoice
    // number and under this receipt's number.
    TtbTable stored(&QZDM->KQDATA);
    stored.SetTableName(QStringLiteral("recaddchg"));
    stored.Open();
    ASSERT_EQ(stored.RecordCount(), 1);
    EXPECT_EQ(stored.FieldByName(QStringLiteral("altsupinvoice")).AsString(), QStringLiteral("F-77"));
    EXPECT_EQ(stored.FieldByName(QStringLiteral("receiptno")).AsString(), data.ReceiptNumber());
    EXPECT_EQ(ReceiptAddons::AddonColumnHelpContext(QStringLiteral("altsupacctdate")), 3415);

    // Cancel with a vendor and no invoice number clears the vendor.
    data.RecAddons.Edit();
    data.RecAddons.FieldByName(QStringLiteral("altsupinvoice")).Clear();
    // Built directly on the window's data instead of through the addons dialog, because only what
    // its rejection does to the current addon is of interest here.
    TPORecAltSup cancelled(data, window);
    cancelled.done(QDialog::Rejected);
    EXPECT_EQ(data.RecAddons.FieldByName(QStringLiteral("altsupcode")).AsString(), QString());
    data.RecAddons.Cancel();
    window->FinishClick();
}

// The guide's freight (docs/guide/receiving.md) typed with the keys: after
// New the code cell takes what is typed; in "Alternate Vendor Addon Setup"
// Tab from the vendor goes on to the invoice number.
TEST_F(PORecWindowTest, AddonsAreTypedWithTheKeys)
{
    area.resize(900, 640);
    area.show();
    auto* window = new TPORec(&area);
    ShowMdiChild(area, window);
    PORecData& data = window->Data();
    data.RecHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
    window->RunDialog = [&](QDialog& dialog) {
        auto& addons = dynamic_cast<TPORecAddons&>(dialog);
        // Key presses go to whatever has the focus, and that requires a dialog which is shown and
        // active. Its function alone doesn't do that, so both steps are made here, and again for
        // the inner dialog.
        addons.show();
        QApplication::setActiveWindow(&addons);
        QTest::mouseClick(addons.NewBtn, Qt::LeftButton);
        QApplication::processEvents();
        // Focus must be in the grid and on the code column right after New. Otherwise the keys
        // typed next would go to the button or into another cell.
        EXPECT_EQ(gridkeys::Focused(), &addons.Grid->View());
        EXPECT_EQ(addons.Grid->SelectedField(), QStringLiteral("addchgcode"));
        gridkeys::Type(QStringLiteral("FRT"));
        gridkeys::Press(Qt::Key_Tab);
        EXPECT_EQ(data.RecAddons.FieldByName(QStringLiteral("addchgcode")).AsString().trimmed(), QStringLiteral("FRT"));
        addons.RunDialog = [&](QDialog& setup) {
            auto& alternate = dynamic_cast<TPORecAltSup&>(setup);
            alternate.show();
            QApplication::setActiveWindow(&alternate);
            alternate.Vendor->setFocus();
            gridkeys::Type(QStringLiteral("BRIGHTON"));
            gridkeys::Press(Qt::Key_Tab);
            EXPECT_EQ(gridkeys::Focused(), alternate.InvoiceNo);
            gridkeys::Type(QStringLiteral("F-77"));
            EXPECT_EQ(CutCaptions(alternate), QStringList());
            // CutCaptions looks at the captions, so the typed vendor code is checked separately:
            // the box must be at least as wide as its text in the box's own font.
            EXPECT_GE(alternate.Vendor->width(),
                alternate.Vendor->fontMetrics().horizontalAdvance(alternate.Vendor->text()));
            CaptureForReview(alternate, QStringLiteral("alternate-vendor-addon"));
            alternate.done(QDialog::Accepted);
            return alternate.result();
        };
        addons.AddVendorClick();
        EXPECT_EQ(data.RecAddons.FieldByName(QStringLiteral("altsupinvoice")).AsString(), QStringLiteral("F-77"));
        // The amount is set after the setup has closed, on the same record. The addon must still
        // be open to changes at that point.
        data.RecAddons.FieldByName(QStringLiteral("addchgamt")).SetAsFloat(50);
        addons.OKClick();
        return addons.result();
    };
    window->AddonsClick();
    window->FinishClick();
}

// Needs no window or company: the editor works on a plain list of captions and the codes that go
// with them.
TEST(UpperCaseListEditor, TypedCodesAreHeldInUpperCase)
{
    auto list = std::make_shared<ListColumnEditor>(
        QStringList { QStringLiteral("ORT - Taxable") }, QStringList { QStringLiteral("ORT") }, true);
    UpperCaseListEditor editor(list);
    // Create is given no parent, so nobody else deletes the combo. The unique pointer does that at
    // the end of the test.
    std::unique_ptr<QWidget> widget(editor.Create(nullptr));
    auto* combo = qobject_cast<QComboBox*>(widget.get());
    ASSERT_NE(combo, nullptr);
    // The box is emptied first so that the typed text is all it holds. The code "ex1" isn't one of
    // the list's, and must be kept all the same, as "EX1".
    combo->setEditText(QString());
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("ex1"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("EX1"));
    EXPECT_EQ(editor.Value(combo), QStringLiteral("EX1"));
    editor.Load(combo, QStringLiteral("ORT"));
    // For an entry of the list the value is its code, "ORT", and not the caption "ORT - Taxable".
    EXPECT_EQ(editor.Value(combo), QStringLiteral("ORT"));
}

}

namespace {

// After Alt+X the keys alone reach the express panels: Tab from the order
// box passes through the documents and the lines beside the panel, a Tab
// each, to the panel's cells; the quantity typed there is the line's, and
// Tab past the panel's last cell goes on to the control after it.
TEST_F(PORecWindowTest, TabReachesTheExpressPanelsCellsAndGoesOn)
{
    appendRow("poheader",
        { { "ponumber", "T1" }, { "supplier", "ACME" }, { "postatus", 2 }, { "committed", true },
            { "potype", "1" } });
    appendRow("raheader", { { "ranumber", "RA1" }, { "vendor", "ACME" }, { "status", 2 } });
    // The number of a return type is looked up by its name, because it is whatever the sample
    // company's table holds and can't be written down here.
    const int damaged = ReturnTypeByName(ReadReturnTypes(QZDM->KQDATA), QStringLiteral("DAMAGED"));
    // Two lines are made for each document so that a quantity put on the wrong line shows. The
    // order lines get 801 and 802 as their polineno.
    for (int line = 1; line <= 2; ++line) {
        appendRow("podetail",
            { { "ponumber", "T1" }, { "polineno", 800 + line }, { "poline", line }, { "revqtyordered", 10.0 },
                { "unitrate", 5.0 }, { "revextendedvalue", 50.0 }, { "unitsinsum", 10.0 },
                { "conversionfactor", 1.0 }, { "shortdescription", "Studs" } });
        appendRow("radetail",
            { { "ralineno", line }, { "ranumber", "RA1" }, { "description", "Studs" }, { "quantity", 10 },
                { "rate", 2 }, { "amount", 20 }, { "racode", damaged }, { "account", "51000" } });
    }
    // What differs between the two express panels. Pointers to members are used for the grids
    // because each round builds a new window, so the grids themselves don't exist yet when the
    // table is written.
    struct Panel {
        const char* name;
        std::function<bool(ReceiptDocuments&)> add;
        TDBGrid* TPORec::*lines;
        TDBGrid* TPORec::*panel;
        const char* quantity;
        // The control Tab reaches past the panel's last cell.
        std::function<QWidget*(TPORec&)> after;
        TDataSet& (*lineSet)(PORecData&);
    };
    const Panel panels[] = {
        { "order", [](ReceiptDocuments& documents) { return documents.AddTypedOrder(QStringLiteral("T1")); },
            &TPORec::PODetailGrid, &TPORec::ExpressGrid, "qtythistran",
            [](TPORec& window) -> QWidget* { return &window.Lines->View(); },
            [](PORecData& data) -> TDataSet& { return data.PODetail; } },
        { "return authority", [](ReceiptDocuments& documents) { return documents.AddReturn(QStringLiteral("RA1")); },
            &TPORec::RADetailGrid, &TPORec::RAExpressGrid, "credqty",
            [](TPORec& window) -> QWidget* { return window.ReturnTypeBox; },
            [](PORecData& data) -> TDataSet& { return data.RADetail; } },
    };
    area.resize(1000, 640);
    area.show();
    QApplication::setActiveWindow(&area);
    for (const Panel& p : panels) {
        SCOPED_TRACE(p.name);
        TPORec* window = openAcmeReceipt();
        PORecData& data = window->Data();
        // Received without the back-order question.
        window->BackorderControl->setCurrentIndex(1);
        ASSERT_TRUE(p.add(data.Documents()));
        // The pointer to member picks this round's panel from the window just opened. The
        // parentheses are needed, as the dereference would otherwise be tried first.
        TDBGrid& panel = *(window->*p.panel);
        window->OrderBox->setFocus();
        gridkeys::Press(Qt::Key_X, Qt::AltModifier);
        ASSERT_TRUE(panel.isVisible());
        window->OrderBox->setFocus();
        // The grids the focus passes through, each once.
        std::vector<TDBGrid*> passed;
        // The limit of 20 turns a tab order that never reaches the panel into a failed check
        // instead of an endless loop.
        for (int tab = 0; tab < 20 && !panel.View().hasFocus(); ++tab) {
            gridkeys::Press(Qt::Key_Tab);
            for (TDBGrid* grid : window->findChildren<TDBGrid*>())
                if (grid->View().hasFocus())
                    passed.push_back(grid);
        }
        // The grids are noted after each Tab, so one that held the focus for two tabs would be in
        // the list twice. Comparing with the exact route therefore checks the order and the single
        // Tab for each.
        const std::vector<TDBGrid*> route { window->Documents, window->*p.lines, &panel };
        EXPECT_EQ(passed, route);
        ASSERT_TRUE(panel.View().hasFocus());
        // The line the panel stands on, as the lines beside it show.
        const int line = panel.Model().CurrentRow();
        // The current row was read before typing, because typing or tabbing on may move it. It
        // says which line the quantity belongs to.
        ASSERT_TRUE(gridkeys::TypeInto(panel, QLatin1String(p.quantity), QStringLiteral("4")));
        for (int tab = 0; tab < 40 && panel.isAncestorOf(gridkeys::Focused()); ++tab)
            gridkeys::Press(Qt::Key_Tab);
        EXPECT_EQ(gridkeys::Focused(), p.after(*window));
        TDataSet& lines = p.lineSet(data);
        QList<double> quantities;
        for (lines.First(); !lines.Eof(); lines.Next())
            quantities << lines.FieldByName(QLatin1String(p.quantity)).AsFloat();
        // Both lines start at 0 and only the one the panel stood on gets 4. If that is the first
        // line, the expected list is 4, 0.
        QList<double> expected { 0.0, 0.0 };
        expected[line] = 4.0;
        EXPECT_EQ(quantities, expected);
        window->FinishClick();
        // The finished window is deleted before the next round opens its own in the same area, so
        // the two don't exist side by side.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}
