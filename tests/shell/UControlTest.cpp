// The settings window driven offscreen over a real data folder: pages by
// view, a refused OK, the folder picker, the settings lock and the location
// button, and the next order number it shows.

#include "shell/UControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "data/DocumentLocks.h"
#include "data/GridDefaults.h"
#include "data/JournalDesigns.h"
#include "data/OrderNumbering.h"
#include "data/PostingFlags.h"
#include "data/Sessions.h"
#include "data/UGFDM.h"
#include "data/host/KQGlobals.h"
#include "platform/db/Table.h"
#include "platform/report/PrinterService.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ui/Screenshot.h"
#include "shell/UGridDefaults.h"
#include "shell/UserRights.h"
#include "tests/shell/SettingsDataFolder.h"

using datafixture::AppendRecord;
using datafixture::FirstValue;

namespace {

// Each test drives a real settings form over its own folder, with scripted dialogs and a made-up
// printer list in place of the desktop's. The workstation object belongs to the fixture, and the
// global GFDM only points to it.
class ControlFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = settingstest::createDataFolder();
        // Some tests set this global to true and leave it so; every test therefore starts by
        // switching it off.
        SMPresent = false;
        AppendRecord(folder, QStringLiteral("control"),
            { { QStringLiteral("exporttextfile"), QStringLiteral("/exports/") },
                { QStringLiteral("macrofilelocation"), QStringLiteral("/macros/") } });
        // Order type 1 is in use with the counter at 12. Type 2 is not in use, but its assignment
        // method leaves the number and prefix entries open for editing, which the test of changing
        // the method relies on.
        AppendRecord(folder, QStringLiteral("poctrl"),
            { { QStringLiteral("usepo1"), true }, { QStringLiteral("ponextno"), 12 },
                { QStringLiteral("po2assignmeth"), 5 }, { QStringLiteral("po2nextno"), 40 } });
    }
    void TearDown() override
    {
        ForgetCommandRights();
        // The global pointer is cleared before the object it points to is destroyed below.
        GFDM = nullptr;
        QZDM.reset();
        workstation.reset();
    }

    // The data modules are created at the first call and kept for later ones, so a form opened
    // twice in a test sees the same session. A test that has to prepare something between creating
    // the modules and opening the form creates them itself beforehand.
    std::unique_ptr<TControlForm> openForm()
    {
        if (!QZDM)
            QZDM = std::make_unique<TQZDM>();
        if (!workstation) {
            workstation = std::make_unique<TGFDM>(folder);
            GFDM = workstation.get();
        }
        // The caller of the form claims the settings lock, not the constructor. An accepted OK
        // gives it up again, so a later opening has to claim it anew.
        EXPECT_TRUE(ControlSettingsEditor::ClaimLock(*workstation));
        return std::make_unique<TControlForm>(*QZDM, *workstation);
    }

    QVariant stored(const char* table, const char* field)
    {
        return FirstValue(folder, QLatin1String(table), QLatin1String(field));
    }

    // The search goes by object name and by widget type, so a control of the right name but
    // another class is reported as missing.
    template <class Widget> static Widget* control(TControlForm& form, const char* name)
    {
        auto* widget = form.findChild<Widget*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    ScriptedDialogService script;
    // The two printers here are what the fax list of the form offers.
    report::RecordingPrinterService printerList { { QStringLiteral("Office"), QStringLiteral("Fax Line") } };
    QString folder;
    std::unique_ptr<TGFDM> workstation;
};

TEST_F(ControlFormTest, ShowsThePagesOfTheView)
{
    auto form = openForm();
    EXPECT_EQ(form->VisiblePages(),
        (QStringList { QStringLiteral("PO Settings"), QStringLiteral("Subcontract Insurance Controls"),
            QStringLiteral("File Locations"), QStringLiteral("Grid Defaults"), QStringLiteral("Order Types"),
            QStringLiteral("Order Number Assignment"), QStringLiteral("Auto CO Options"),
            QStringLiteral("Report Sub-Menus"), QStringLiteral("PO Formats and Journals") }));
    // No host general ledger in this folder: the opening says so and goes on.
    EXPECT_EQ(script.messages(), QStringList { LedgerUnavailable });
    // No order is on file in this folder, so the stored 12 is still free and is shown as it
    // stands.
    EXPECT_EQ(control<QLineEdit>(*form, "ponextno")->text(), QStringLiteral("12"));
    EXPECT_EQ(control<QLineEdit>(*form, "po2nextno")->text(), QStringLiteral("40"));
    EXPECT_EQ(control<QComboBox>(*form, "faxname")->count(), 2);
    form->PageControl->setCurrentWidget(form->Page(QStringLiteral("Order Number Assignment")));
    CaptureForReview(*form, QStringLiteral("control-form-purchasing"));
    // The pages follow the view in force at the opening, so the first form is closed before
    // ModeKey changes.
    form.reset();

    ModeKey = QStringLiteral("INVENTORY");
    SMPresent = true;
    form = openForm();
    EXPECT_EQ(form->VisiblePages(),
        (QStringList { QStringLiteral("File Locations"), QStringLiteral("GL Stock Accounts"),
            QStringLiteral("Sernavo Interface Settings"), QStringLiteral("IV Journals"),
            QStringLiteral("SM Integration") }));
    CaptureForReview(*form, QStringLiteral("control-form-inventory"));
    // The script still holds the messages of both openings; apart from the ledger notice there
    // must be none.
    EXPECT_EQ(settingstest::withoutLedgerNotice(script.messages()), QStringList());
}

// Without a prefix the counter stays on the last number given: the page
// shows the number the next order gets, opening it claims and writes
// nothing, and saving it unchanged leaves the next draw where it was.
TEST_F(ControlFormTest, NextOrderNoIsTheNumberTheNextOrderGets)
{
    AppendRecord(
        folder, QStringLiteral("location"), { { QStringLiteral("location"), QStringLiteral("MAIN") } });
    // Orders 1 to 5 are put on file so that the counter value 5, set below, is a number already
    // given.
    for (int number = 1; number <= 5; ++number)
        AppendRecord(folder, QStringLiteral("poheader"),
            { { QStringLiteral("ponumber"), FormatOrderSequence(number) } });
    // The modules are created here and not by openForm, because the counter has to be changed and
    // the session registered before the form opens.
    QZDM = std::make_unique<TQZDM>();
    {
        // The table lives only in this block, so it is gone before the form opens.
        TtbTable poctrl(&QZDM->KQDATA);
        poctrl.SetTableName(QStringLiteral("poctrl"));
        poctrl.Open();
        poctrl.Edit();
        poctrl.FieldByName(QStringLiteral("ponextno")).SetAsInteger(5);
        poctrl.Post();
    }
    workstation = std::make_unique<TGFDM>(folder);
    GFDM = workstation.get();
    RegisterSession(*workstation, QStringLiteral("JSMITH"));

    auto form = openForm();
    // The counter says 5 and order 5 exists, so the page shows 6.
    EXPECT_EQ(control<QLineEdit>(*form, "ponextno")->text(), QStringLiteral("6"));
    // The 6 is worked out for display only: the file still says 5, and no session holds a claim on
    // 000006.
    EXPECT_EQ(stored("poctrl", "ponextno").toLongLong(), 5);
    EXPECT_EQ(workstation->ClaimHolder(DocumentType::PurchaseOrder, QStringLiteral("000006")), std::nullopt);

    // Once a location is on file, OK refuses a blank default location, so one is chosen before
    // saving.
    form->Editor().SetDefaultLocation(QStringLiteral("MAIN"));
    form->OKBtnClick();
    ASSERT_EQ(form->result(), QDialog::Accepted);
    // The first draw after saving gets the number the page showed, so neither showing nor saving
    // has used it up.
    EXPECT_EQ(NextOrderNumber(1, false), QStringLiteral("000006"));
}

TEST_F(ControlFormTest, ChoosingAnotherMethodClearsAndLocksTheNumbering)
{
    auto form = openForm();
    auto* method = control<QComboBox>(*form, "po2assignmeth");
    auto* next = control<QLineEdit>(*form, "po2nextno");
    auto* prefix = control<QLineEdit>(*form, "po2prefix");
    EXPECT_TRUE(prefix->isEnabled());
    // The number entry already holds 40; the prefix gets a text as well, so that clearing both can
    // be seen.
    prefix->setText(QStringLiteral("BL"));
    method->setCurrentIndex(1);
    // The two texts are joined so that one check covers both: "40" and "BL" must both be gone.
    EXPECT_EQ(next->text() + prefix->text(), QString());
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(prefix->isEnabled());
}

TEST_F(ControlFormTest, ARefusedOkShowsItsPageAndSavesNothing)
{
    AppendRecord(
        folder, QStringLiteral("location"), { { QStringLiteral("location"), QStringLiteral("MAIN") } });
    auto form = openForm();
    // The form is really shown, so that isVisible below can tell whether the refused OK left it
    // open.
    form->show();
    // This change is valid on its own. It must still not be stored while another entry is refused.
    control<QCheckBox>(*form, "usepo2")->setChecked(true);
    // A prefix without separator and increment is a half-filled setup, which OK refuses.
    control<QLineEdit>(*form, "po1prefix")->setText(QStringLiteral("AB"));
    form->Editor().SetDefaultLocation(QStringLiteral("MAIN"));
    form->OKBtnClick();
    EXPECT_EQ(settingstest::withoutLedgerNotice(script.messages()),
        QStringList { QStringLiteral("Prefix, Separator and the Increment must all either be setup or all "
                                     "blank.\rThis is not a valid configuration.") });
    // The refusal brings the page with the wrong entry to the front.
    EXPECT_EQ(form->PageControl->tabText(form->PageControl->currentIndex()),
        QStringLiteral("Order Number Assignment"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(stored("poctrl", "usepo2").toBool(), false);
    EXPECT_EQ(stored("control", "defaultlocation").toString(), QString());

    // With the prefix gone all three parts are blank, which is allowed. The tick and the location
    // entered before the refusal are still in the form and are stored now.
    control<QLineEdit>(*form, "po1prefix")->clear();
    form->OKBtnClick();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(stored("poctrl", "usepo2").toBool(), true);
    EXPECT_EQ(stored("control", "defaultlocation").toString(), QStringLiteral("MAIN"));
    // An accepted OK also gives up the settings lock.
    EXPECT_FALSE(PostingFlagSet(*workstation, PostingFlag::DataFolderSettings));
}

TEST_F(ControlFormTest, ACancelledFolderPickerChangesNothing)
{
    auto form = openForm();
    QPushButton* button = control<QPushButton>(*form, "exporttextfileBtn");
    // An empty answer in the script stands for a picker closed without a choice.
    script.folder(std::nullopt);
    button->click();
    // Browse state means that the click did not even begin an edit of the record.
    EXPECT_EQ(QZDM->Control.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(
        QZDM->Control.FieldByName(QStringLiteral("exporttextfile")).AsString(), QStringLiteral("/exports/"));

    // A chosen folder waits for OK: Cancel leaves the stored one.
    script.folder(QStringLiteral("/data/out"));
    button->click();
    // The slash at the end is added by the form: the picker returned /data/out.
    EXPECT_EQ(
        QZDM->Control.FieldByName(QStringLiteral("exporttextfile")).AsString(), QStringLiteral("/data/out/"));
    // Cancel drops the pending edit, so the file keeps /exports/. No location is on file in this
    // test, so closing without a default one is allowed.
    form->reject();
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(stored("control", "exporttextfile").toString(), QStringLiteral("/exports/"));
    // The picker starts in the company folder, not in the folder the entry holds.
    EXPECT_EQ(script.shown().back().startFolder, QStringLiteral("/company/"));
}

TEST_F(ControlFormTest, TheLockHeldElsewhereRefusesTheCommand)
{
    // openForm is avoided here because it would claim the lock itself. Execute takes just a
    // parent, so the global modules have to be in place before the call.
    QZDM = std::make_unique<TQZDM>();
    workstation = std::make_unique<TGFDM>(folder);
    GFDM = workstation.get();
    // A second workstation object over the same folder plays the other user.
    TGFDM other(folder);
    ASSERT_TRUE(ClaimPostingFlag(other, PostingFlag::DataFolderSettings));
    EXPECT_FALSE(TControlForm::Execute(nullptr));
    // The lock message stands alone without the ledger notice that every opening gives, so the
    // form was not opened.
    EXPECT_EQ(script.messages(),
        QStringList {
            QStringLiteral("You cannot access \"Data Folder Settings\" at this time. Another user is "
                           "currently accessing it.") });
}

TEST_F(ControlFormTest, TheLocationButtonNeedsTheRightAndRefreshesTheList)
{
    auto form = openForm();
    QPushButton* button = control<QPushButton>(*form, "LocationBtn");
    // No right has been recorded yet, so the click ends in a message.
    button->click();
    EXPECT_EQ(settingstest::withoutLedgerNotice(script.messages()),
        QStringList { QStringLiteral("Your security settings do not allow the creation of new locations") });

    // The right is the user's right to Setup > Location, in either view.
    RecordCommandRight(QStringLiteral("ic11"), true);
    // The callback stands in for the location window: it adds one location, as a user would, and
    // returns.
    form->OpenLocationMaintenance = [this](QWidget*) {
        AppendRecord(
            folder, QStringLiteral("location"), { { QStringLiteral("location"), QStringLiteral("YARD") } });
    };
    button->click();
    // The list has to be read again after the callback, or YARD would not be in it.
    EXPECT_EQ(control<QComboBox>(*form, "LocationPicker")->count(), 1);

    // With a location on file, closing without a default one is refused on
    // the page that holds it; so is OK.
    form->PageControl->setCurrentWidget(form->Page(QStringLiteral("Order Types")));
    form->reject();
    EXPECT_EQ(script.messages().last(), QStringLiteral("Default Stock Location can not be blank"));
    EXPECT_EQ(form->PageControl->currentWidget(), form->Page(QStringLiteral("File Locations")));
    form->PageControl->setCurrentWidget(form->Page(QStringLiteral("Order Types")));
    form->OKBtnClick();
    // Closing and OK refuse the same blank entry in slightly different words, so each message is
    // checked by itself.
    EXPECT_EQ(script.messages().last(), QStringLiteral("The Default Stock Location can not be blank."));
    EXPECT_EQ(form->PageControl->currentWidget(), form->Page(QStringLiteral("File Locations")));
    // Both refusals leave the form open, and the lock stays claimed with it.
    EXPECT_TRUE(PostingFlagSet(*workstation, PostingFlag::DataFolderSettings));
}

TEST_F(ControlFormTest, EachOpeningFillsTheBlankMailTextsAndCaptionsOnly)
{
    // The two spaces before "your" belong to the default text, and the comparison below is exact.
    const QString approval = QStringLiteral("Order No. %P for %V requires  your approval");
    const QString readyToCommit
        = QStringLiteral("Order No. %P for %V has been approved and is ready to commit");
    auto form = openForm();
    // The form is cancelled, and the texts are on file all the same: they are filled in at the
    // opening and do not wait for OK.
    form->reject();
    form.reset();
    EXPECT_EQ(stored("poemail", "poappoval").toString(), approval);
    EXPECT_EQ(stored("poemail", "pocommit").toString(), readyToCommit);
    EXPECT_EQ(stored("sysdesc", "itemcoden").toString(), QStringLiteral("Item Code"));
    EXPECT_EQ(stored("sysdesc", "instype1").toString(), QStringLiteral("General"));

    // The user's own texts stay; an emptied one is filled again.
    for (auto [table, field, value] : { std::tuple { &QZDM->PoMail, "poappoval", "Please approve %P" },
             std::tuple { &QZDM->PoMail, "pocommit", "" },
             std::tuple { &QZDM->sysdesc, "itemcoden", "Part No" } }) {
        table->Open();
        table->First();
        table->Edit();
        table->FieldByName(QLatin1String(field)).SetAsString(QLatin1String(value));
        table->Post();
        // Each table is posted and closed, so the next opening reads these values from the file.
        table->Close();
    }
    form = openForm();
    // The captions filled at the first opening name the insurance lists at the next.
    QStringList insuranceCaptions;
    // The stored caption "General" becomes the label "General Insurance", so all labels of the
    // page are gathered and searched for it.
    for (const QLabel* label :
        form->Page(QStringLiteral("Subcontract Insurance Controls"))->findChildren<QLabel*>())
        insuranceCaptions << label->text();
    EXPECT_TRUE(insuranceCaptions.contains(QStringLiteral("General Insurance")))
        << insuranceCaptions.join(", ").toStdString();
    form->reject();
    EXPECT_EQ(stored("poemail", "poappoval").toString(), QStringLiteral("Please approve %P"));
    EXPECT_EQ(stored("poemail", "pocommit").toString(), readyToCommit);
    EXPECT_EQ(stored("sysdesc", "itemcoden").toString(), QStringLiteral("Part No"));
    // The second opening filled in the existing record and added no other.
    EXPECT_EQ(datafixture::RecordCount(folder, QStringLiteral("poemail")), 1);
}

TEST_F(ControlFormTest, AJournalDesignChosenOnEitherPageIsStoredForItsKind)
{
    // A location must be available, because OK insists on a default one once a location is on
    // file.
    AppendRecord(
        folder, QStringLiteral("location"), { { QStringLiteral("location"), QStringLiteral("MAIN") } });
    auto form = openForm();
    // The form is captured by reference, so the helper also works on the second form that is later
    // put into the same variable.
    const auto field = [&](const char* name) { return control<QLineEdit>(*form, name); };
    // Blank designs show their defaults; kinds without one stay blank.
    EXPECT_EQ(field("pojrn7")->text(), QStringLiteral("PO Order Receipt.crs"));
    EXPECT_EQ(field("pojrn8")->text(), QStringLiteral("PO Subcontract payment.crs"));
    EXPECT_EQ(field("pojrn5")->text(), QString());
    EXPECT_EQ(field("ivjrn13")->text(), QStringLiteral("IV Receipts Posting Journal.crs"));

    // The scripted answer is a full path, but only the file name is kept as the design, here
    // "Custom PO.crs".
    script.openFile(QStringLiteral("/somewhere/Report/Custom PO.crs"));
    control<QPushButton>(*form, "pojrn1Btn")->click();
    EXPECT_EQ(script.shown().back().filter, QStringLiteral("Crystal Reports (*.crs)|*.crs"));
    EXPECT_EQ(script.shown().back().startFolder, ReportFolder);
    script.openFile(QStringLiteral("/somewhere/Report/Requisition.crs"));
    // The button on the purchasing page fills the entry ivjrn26: both pages share one design for
    // kind 26.
    control<QPushButton>(*form, "pojrn26Btn")->click();
    EXPECT_EQ(field("ivjrn26")->text(), QStringLiteral("Requisition.crs"));
    // A picker closed without a choice leaves the design of kind 2 blank.
    script.openFile(std::nullopt);
    control<QPushButton>(*form, "pojrn2Btn")->click();
    form->Editor().SetDefaultLocation(QStringLiteral("MAIN"));
    form->OKBtnClick();
    ASSERT_EQ(form->result(), QDialog::Accepted);
    form.reset();
    // Saving leaves one record for each journal kind, including those without a design.
    EXPECT_EQ(datafixture::RecordCount(folder, QStringLiteral("sysjrnls")), JournalKindCount);
    EXPECT_EQ(JournalDesign(workstation->sysjrnls, 1), QStringLiteral("Custom PO.crs"));
    EXPECT_EQ(JournalDesign(workstation->sysjrnls, 2), QString());
    EXPECT_EQ(JournalDesign(workstation->sysjrnls, 5), QString());
    EXPECT_EQ(JournalDesign(workstation->sysjrnls, 26), QStringLiteral("Requisition.crs"));

    // In the Inventory view the requisition format comes from its own page.
    ModeKey = QStringLiteral("inventory");
    form = openForm();
    EXPECT_EQ(field("pojrn1")->text(), QStringLiteral("Custom PO.crs"));
    script.openFile(QStringLiteral("/somewhere/Report/Receipts.crs"));
    control<QPushButton>(*form, "ivjrn13Btn")->click();
    field("ivjrn26")->setText(QStringLiteral("Stores Requisition.crs"));
    // The default location was stored by the first OK, so it need not be chosen again.
    form->OKBtnClick();
    ASSERT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(JournalDesign(workstation->sysjrnls, 13), QStringLiteral("Receipts.crs"));
    EXPECT_EQ(JournalDesign(workstation->sysjrnls, 26), QStringLiteral("Stores Requisition.crs"));
    // A save in the Inventory view keeps the design chosen earlier in the Purchasing view.
    EXPECT_EQ(JournalDesign(workstation->sysjrnls, 1), QStringLiteral("Custom PO.crs"));
}

TEST_F(ControlFormTest, GridDefaultsAreSavedWhenThePageIsLeftAndWhenClosingOnIt)
{
    auto form = openForm();
    form->PageControl->setCurrentWidget(form->Page(QStringLiteral("Grid Defaults")));
    QListWidget* columns = form->GridDefaultsPage->ColumnList;
    // Returns null for a label that is not in the list, which the assertion below checks before
    // the entry is used.
    const auto entry = [&](const QString& label) {
        const QList<QListWidgetItem*> found = columns->findItems(label, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    };
    ASSERT_NE(entry(QStringLiteral("Item Code")), nullptr);
    entry(QStringLiteral("Item Code"))->setCheckState(Qt::Checked);
    // The file is read anew at each call, so the helper shows what has been saved and not what is
    // ticked.
    const auto savedKeys
        = [&] { return GridDefaultKeys(TIniFile(GridDefaultsFileName(folder)), EntryGrid::PODetail); };
    // The tick alone writes nothing.
    EXPECT_EQ(savedKeys(), QStringList());

    form->PageControl->setCurrentWidget(form->Page(QStringLiteral("PO Settings")));
    // Ticking Item Code alone saves location along with it; after Item Code is unticked below,
    // neither is saved.
    EXPECT_EQ(savedKeys(), (QStringList { QStringLiteral("itemcode"), QStringLiteral("location") }));

    // Coming back reads the file; closing on the page saves it.
    form->PageControl->setCurrentWidget(form->Page(QStringLiteral("Grid Defaults")));
    EXPECT_EQ(entry(QStringLiteral("Item Code"))->checkState(), Qt::Checked);
    entry(QStringLiteral("Item Code"))->setCheckState(Qt::Unchecked);
    // Cancel saves the grid defaults too, so they do not depend on OK as the other settings do.
    form->reject();
    EXPECT_EQ(savedKeys(), QStringList());
}

TEST_F(ControlFormTest, F4PressesTheButtonOfTheFocusedEntry)
{
    auto form = openForm();
    form->show();
    // The key works on the entry that has the focus, and Qt gives focus only in an active window.
    // The events are processed so that the focus has arrived before the key is sent.
    QApplication::setActiveWindow(form.get());
    form->PageControl->setCurrentWidget(form->Page(QStringLiteral("PO Formats and Journals")));
    auto* design = control<QLineEdit>(*form, "pojrn9");
    design->setFocus();
    QCoreApplication::processEvents();
    script.openFile(QStringLiteral("/somewhere/Invoice.crs"));
    QTest::keyClick(design, Qt::Key_F4);
    EXPECT_EQ(design->text(), QStringLiteral("Invoice.crs"));
    // The scripted answer was used up, so the key really opened the picker.
    EXPECT_EQ(script.pendingSteps(), 0);

    // The macro entries answer F4 in the Inventory view only.
    form->PageControl->setCurrentWidget(form->Page(QStringLiteral("File Locations")));
    auto* macro = control<QLineEdit>(*form, "jcdcmacro");
    macro->setFocus();
    QCoreApplication::processEvents();
    // The picker of the first half is already in the list, so only the growth after this point
    // counts. The view is Purchasing, and F4 must not open another one.
    const std::size_t shownBefore = script.shown().size();
    QTest::keyClick(macro, Qt::Key_F4);
    EXPECT_EQ(script.shown().size(), shownBefore);
}

// A tick counts at once: the boxes that depend on it open or close in the
// same visit, before anything is stored.
TEST_F(ControlFormTest, TickingABoxOpensItsDependentBoxesAtOnce)
{
    ModeKey = QStringLiteral("INVENTORY");
    SMPresent = true;
    // SetUp does not reset these two globals, so the test keeps their values and puts them back at
    // the end.
    const bool jobCost = JCPresent;
    const bool categories = StdCategoriesExist;
    JCPresent = StdCategoriesExist = true;
    auto form = openForm();
    form->show();
    struct Case {
        const char* box;
        std::vector<const char*> dependants;
    };
    // Each box is listed with everything that must open and close with it, entries as well as
    // their buttons.
    const Case cases[] = {
        { "snjiissues", { "sndefaultjcc", "sndefaultjccBtn", "sndefaultcat", "sndefaultcatBtn" } },
        { "syncsm", { "syncsmlocs", "smclearing", "smclearingBtn" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        auto* box = control<QCheckBox>(*form, c.box);
        // The loop below expects the first key press to tick the box, so it has to start unticked.
        ASSERT_FALSE(box->isChecked());
        // The space key toggles the box: the first press ticks it and the second clears it, so
        // opening and closing are both tested.
        for (const bool ticked : { true, false }) {
            box->setFocus();
            // A key press takes the same path as a user's tick, which setting the box from code
            // might not.
            QTest::keyClick(box, Qt::Key_Space);
            EXPECT_EQ(box->isChecked(), ticked);
            // The dependants are entries and buttons, so they are looked up by their common base
            // class.
            for (const char* name : c.dependants)
                EXPECT_EQ(control<QWidget>(*form, name)->isEnabled(), ticked) << name;
        }
    }
    JCPresent = jobCost;
    StdCategoriesExist = categories;
}

}
