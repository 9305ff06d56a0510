// The requisition window on the sample company, driven offscreen: numbering,
// the number box, deleting requisitions and lines, sorting, the default
// columns, copying a line or a requisition and the category picker.
#include "requisitions/forms/URequ.h"
#include "requisitions/forms/UReqCopy.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMdiArea>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include "data/FolderSettings.h"
#include "data/GridDefaults.h"
#include "data/LockHandler.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "host/HostPrograms.h"
#include "host/HostTasks.h"
#include "host/tasks/VendorEntryTask.h"
#include "data/host/UKQJCDM.h"
#include "data/host/forms/UCategoryLookup.h"
#include "data/host/forms/UJobLookup.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/os/RecordingDesktopLauncher.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/ScriptedDialogService.h"
#include "requisitions/forms/UREQDetailZoom.h"
#include "requisitions/forms/URequPickers.h"
#include "shell/TaskWindows.h"
#include "tests/requisitions/RequisitionWindowFixture.h"
#include "tests/support/GridKeys.h"

namespace {

using RequisitionWindowTest = RequisitionWindowFixture;

TEST_F(RequisitionWindowTest, OpensOnceOnANewRequisitionWithTheUsersRights)
{
    company.setUser({ { QStringLiteral("reqallowpo"), false }, { QStringLiteral("reqallowissue"), true } });
    TRequisition& window = open();
    EXPECT_EQ(OpenRequisition(area), &window);
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Requisition"));
    // The window opens on a new requisition, waiting for its number.
    EXPECT_EQ(window.DM().ReqHeader.State(), TDataSetState::dsInsert);
    EXPECT_FALSE(window.Tools->actions().contains(window.CreateOrderAction));
    EXPECT_TRUE(window.Tools->actions().contains(window.CreateIssueAction));
}

// NextReqNumber and the headers on file give the number; the counter is the
// number taken + 1.
// A clerk's keys in the line grid: a click into the empty grid starts a
// line; Down keeps a new line without a description on it, and stores one
// with its description and starts the next. The job picker shows the host's
// codes as the host writes them.
TEST_F(RequisitionWindowTest, AClickStartsALineAndDownStoresItOnceItHasADescription)
{
    area.show();
    TRequisition& window = open();
    window.NewReqClick();
    const QString number = window.DM().ReqHeader.FieldByName(QStringLiteral("requisitionno")).AsString();
    QApplication::setActiveWindow(&area);
    TDBGrid& grid = *window.ReqGrid;
    gridkeys::Click(grid, 0, QStringLiteral("job"));
    TDataSet& lines = window.DM().ReqDetail;
    ASSERT_EQ(lines.State(), TDataSetState::dsInsert) << "the click started a line";
    ASSERT_TRUE(gridkeys::TypeInto(grid, QStringLiteral("origqtyordered"), QStringLiteral("5")));
    gridkeys::Press(Qt::Key_Tab);
    gridkeys::Press(Qt::Key_Down);
    EXPECT_EQ(lines.State(), TDataSetState::dsInsert);
    EXPECT_EQ(grid.SelectedField(), QStringLiteral("description"));
    lines.FieldByName(QStringLiteral("description")).SetAsString(QStringLiteral("Anchors for the deck"));
    grid.View().setFocus();
    gridkeys::Press(Qt::Key_Down);
    EXPECT_EQ(rowCount("reqdetail"), 1) << "Down stored the line";
    EXPECT_EQ(lines.State(), TDataSetState::dsInsert) << "and started the next";
    lines.Cancel();

    int shown = 0;
    window.RunDialog = [&shown](QDialog& dialog) {
        if (auto* picker = qobject_cast<TJobLookup*>(&dialog)) {
            ++shown;
            QStringList codes;
            for (int row = 0; row < picker->Grid->Model().rowCount(); ++row)
                codes << gridkeys::CellText(*picker->Grid, row, QStringLiteral("JOB")).trimmed();
            EXPECT_TRUE(codes.contains(QStringLiteral("24-1002"))) << codes.join(u',').toStdString();
        }
        return int(QDialog::Rejected);
    };
    gridkeys::Click(grid, 0, QStringLiteral("job"));
    window.LineColumnF4();
    EXPECT_EQ(shown, 1);

    // The job typed with the keys as the picker opens, and Enter, go into the line.
    window.RunDialog = [](QDialog& dialog) {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("241002"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        return dialog.result();
    };
    window.LineColumnF4();
    EXPECT_EQ(lines.FieldByName(QStringLiteral("job")).AsString(), FormatJob(QStringLiteral("24-1002")));
    lines.Cancel();
    EXPECT_FALSE(number.isEmpty());
}

TEST_F(RequisitionWindowTest, NumbersTheNextFreeRequisition)
{
    const struct {
        int counter;
        QStringList existing;
        const char* number;
        int counterAfter;
    } cases[] = {
        { 0, {}, "000001", 2 },
        { 0, { QStringLiteral("000001"), QStringLiteral("000002") }, "000003", 4 },
        { 1234567, {}, "234567", 1234568 },
    };
    TRequisition& window = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        clearRequisitions();
        setCounter(c.counter);
        for (const QString& number : c.existing)
            addHeader(number);
        window.NewReqClick();
        EXPECT_EQ(header("requisitionno").AsString(), QLatin1String(c.number));
        EXPECT_EQ(window.DM().ReqHeader.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(window.ReqLst->text(), QLatin1String(c.number));
        EXPECT_EQ(counter(), c.counterAfter);
    }
}

// The counter record is held from its read to its save: while another
// workstation holds it, New waits (and asks after the silent retries); the
// number drawn afterwards follows what that workstation stored.
TEST_F(RequisitionWindowTest, NewWaitsForTheCounterAnotherWorkstationHolds)
{
    TRequisition& window = open();
    setCounter(5);
    TtbTable other(&QZDM->KQDATA);
    other.SetTableName(QStringLiteral("reqctrl"));
    other.Open();
    other.Edit();
    LockRetryCount = kMaxSilentLockRetries;
    script.answer(DialogButton::Cancel, QStringLiteral("is currently in use by another user"));
    EXPECT_ANY_THROW(window.NewReqClick());
    EXPECT_EQ(headerCount(), 0);
    other.FieldByName(QStringLiteral("NextReqNumber")).SetAsInteger(9);
    other.Post();
    window.NewReqClick();
    EXPECT_EQ(header("requisitionno").AsString(), QStringLiteral("000009"));
    EXPECT_EQ(counter(), 10);
}

// Leaving the number box finds a requisition, or offers to add the number.
TEST_F(RequisitionWindowTest, TheNumberBoxFindsOrAddsARequisition)
{
    addHeader(QStringLiteral("R100"));
    TRequisition& window = open();
    window.ReqLst->setText(QStringLiteral("r100"));
    window.ReqLstExit();
    EXPECT_EQ(header("requisitionno").AsString(), QStringLiteral("R100"));

    script.answer(
        DialogButton::No, QStringLiteral("This requsition does not exist.  Do you want to add it?"));
    window.ReqLst->setText(QStringLiteral("R200"));
    window.ReqLstExit();
    EXPECT_EQ(window.ReqLst->text(), QStringLiteral("R100"));

    script.answer(DialogButton::Yes, QStringLiteral("This requsition does not exist."));
    window.ReqLst->setText(QStringLiteral("R200"));
    window.ReqLstExit();
    EXPECT_EQ(header("requisitionno").AsString(), QStringLiteral("R200"));
    EXPECT_EQ(header("postatus").AsInteger(), 1);
    EXPECT_EQ(window.DM().ReqHeader.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(headerCount(), 2);

    // An emptied box shows the requisition again.
    const qsizetype messages = script.messages().size();
    window.ReqLst->setText(QString());
    window.ReqLstExit();
    EXPECT_EQ(window.ReqLst->text(), QStringLiteral("R200"));
    EXPECT_EQ(script.messages().size(), messages);
}

// The number box left blank looks nothing up and says nothing, whether the
// clerk clicks into another box or on the buttons that move between
// requisitions: a number is needed only to store lines under it.
TEST_F(RequisitionWindowTest, LeavingTheNumberBoxBlankSaysNothing)
{
    area.resize(1100, 700);
    area.show();
    QApplication::setActiveWindow(&area);
    TRequisition& window = open();
    QApplication::processEvents();
    window.ReqLst->setFocus();
    QTest::mouseClick(window.Description, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), window.Description);
    window.ReqLst->setFocus();
    // The first, previous, next and last buttons.
    for (int move = 2; move < 6; ++move) {
        QTest::mouseClick(window.Tools->widgetForAction(window.Tools->actions().at(move)), Qt::LeftButton);
        QApplication::processEvents();
    }
    EXPECT_EQ(script.messages(), QStringList());
}

// Typing a unit into the unit cell replaces the unit shown.
TEST_F(RequisitionWindowTest, TypingAUnitReplacesTheUnitShown)
{
    area.resize(1100, 700);
    area.show();
    QApplication::setActiveWindow(&area);
    TRequisition& window = open();
    window.NewReqClick();
    TDataSet& lines = window.DM().ReqDetail;
    lines.Append();
    lines.FieldByName(QStringLiteral("itemcode")).SetAsString(QStringLiteral("CEMENT-94"));
    ASSERT_EQ(lines.FieldByName(QStringLiteral("unitofmeasure")).AsString(), QStringLiteral("PLT"));
    window.ReqGrid->SetSelectedField(QStringLiteral("unitofmeasure"));
    QTableView& view = window.ReqGrid->View();
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_B);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("AG"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("unitofmeasure")).AsString(), QStringLiteral("BAG"));
    lines.Cancel();
}

// A number typed into the open list that no requisition has is offered as a
// new requisition; No leaves the current one shown.
TEST_F(RequisitionWindowTest, ANumberTypedIntoTheListOffersANewRequisition)
{
    addHeader(QStringLiteral("R100"));
    TRequisition& window = open();
    window.ReqLst->setText(QStringLiteral("R100"));
    window.ReqLstExit();
    const QString question = QStringLiteral("This Requisition does not exist.  Do you want to add it?");
    for (const DialogButton answer : { DialogButton::No, DialogButton::Yes }) {
        window.ReqLst->DropDown();
        QTest::keyClicks(&window.ReqLst->DropDownGrid().View(), QStringLiteral("q7"));
        script.answer(answer, question);
        QTest::keyClick(&window.ReqLst->DropDownGrid().View(), Qt::Key_Return);
        EXPECT_EQ(window.ReqLst->text(), answer == DialogButton::Yes ? QStringLiteral("Q7") : QStringLiteral("R100"));
    }
    EXPECT_EQ(header("requisitionno").AsString(), QStringLiteral("Q7"));
    EXPECT_EQ(headerCount(), 2);
}

TEST_F(RequisitionWindowTest, ARequisitionWithCompletedLinesIsNotDeleted)
{
    TRequisition& window = open();
    startRequisition(window, QStringLiteral("R1"));
    addLine(QStringLiteral("R1"), 1, { { "Source", 5 }, { "completed", true } });
    addLine(QStringLiteral("R1"), 2, {});
    window.DM().ReqDetail.Refresh();
    window.DM().UpdateHeaderStatus();
    EXPECT_EQ(header("Status").AsString(), QStringLiteral("Partially Complete"));
    window.VoidPOClick();
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("There are completed lines on this requisition and it cannot be deleted"));
    EXPECT_EQ(headerCount(), 1);
    EXPECT_EQ(rowCount("reqdetail"), 2);
}

// The header, its lines and their notes and file links go together, or a
// failure leaves every one of them.
TEST_F(RequisitionWindowTest, DeletingARequisitionTakesItsLinesAndNotesInOneStep)
{
    TRequisition& window = open();
    startRequisition(window, QStringLiteral("R1"));
    for (int line = 1; line <= 3; ++line) {
        addLine(QStringLiteral("R1"), line, {});
        addNote(line);
    }
    window.DM().ReqDetail.Refresh();

    script.answer(DialogButton::Yes, QStringLiteral("Do you want to permanently delete this requisition "));
    FaultInjection::FailAtWrite(4);
    EXPECT_THROW(window.VoidPOClick(), EDatabaseError);
    FaultInjection::Clear();
    EXPECT_EQ(headerCount(), 1);
    EXPECT_EQ(rowCount("reqdetail"), 3);
    EXPECT_EQ(rowCount("reqdetnote"), 3);
    EXPECT_EQ(rowCount("reqdetattach"), 3);
    EXPECT_EQ(window.DM().ReqDetail.RecordCount(), 3);

    script.answer(DialogButton::Yes, QStringLiteral("Do you want to permanently delete this requisition "));
    window.VoidPOClick();
    EXPECT_EQ(headerCount(), 0);
    EXPECT_EQ(rowCount("reqdetail"), 0);
    EXPECT_EQ(rowCount("reqdetnote"), 0);
    EXPECT_EQ(rowCount("reqdetattach"), 0);
}

TEST_F(RequisitionWindowTest, DeletingSelectedLinesKeepsCompletedOnesAndWarnsOnce)
{
    TRequisition& window = open();
    startRequisition(window, QStringLiteral("R1"));
    for (int line = 1; line <= 4; ++line) {
        addLine(QStringLiteral("R1"), line, { { "completed", line == 2 } });
        addNote(line);
    }
    TDataSet& lines = window.DM().ReqDetail;
    lines.Refresh();
    std::vector<TBookmark> selected;
    for (lines.First(); !lines.Eof() && selected.size() < 3; lines.Next())
        selected.push_back(lines.GetBookmark());
    window.DM().DeleteLines(selected);
    EXPECT_EQ(laterMessages(),
        QStringList { QStringLiteral("Some lines were not deleted as they have been completed.") });
    EXPECT_EQ(rowCount("reqdetail"), 2);
    EXPECT_EQ(rowCount("reqdetnote"), 2);
    EXPECT_EQ(rowCount("reqdetattach"), 2);

    // The current line alone: a completed one is refused.
    ASSERT_TRUE(lines.Locate(QStringLiteral("Reqlineno"), line(2)));
    try {
        window.DM().DeleteLines({});
        ADD_FAILURE() << "a completed line was deleted";
    } catch (const Exception& error) {
        EXPECT_EQ(
            error.message(), QStringLiteral("This line has been completed and therefore cannot be deleted."));
    }
    EXPECT_EQ(rowCount("reqdetail"), 2);
}

// A descending sort numbers the last line of the ascending order first; the
// order is stored and shows again when the window is opened anew.
TEST_F(RequisitionWindowTest, ADescendingVendorSortSurvivesReopening)
{
    {
        TRequisition& window = open();
        startRequisition(window, QStringLiteral("R1"));
        const char* vendors[] = { "200", "100", "300", "150" };
        for (int i = 0; i < 4; ++i)
            addLine(QStringLiteral("R1"), i + 1, { { "vendor", QLatin1String(vendors[i]) } });
        window.DM().ReqDetail.Refresh();
        window.SortLines(QStringLiteral("vendor"), 2);
        EXPECT_EQ(shownVendors(window), (QStringList { "300", "200", "150", "100" }));
        EXPECT_EQ(header("retrule").AsString(), QStringLiteral("UP"));
        // Not a sortable column: nothing happens.
        window.SortLines(QStringLiteral("origqtyordered"), 1);
        EXPECT_EQ(shownVendors(window), (QStringList { "300", "200", "150", "100" }));
        close(window);
    }
    TRequisition& reopened = open();
    reopened.ReqLst->setText(QStringLiteral("R1"));
    reopened.ReqLstExit();
    EXPECT_EQ(shownVendors(reopened), (QStringList { "300", "200", "150", "100" }));
}

// A sort that fails is rolled back, said, and the window shows the stored state.
TEST_F(RequisitionWindowTest, AFailedSortIsShownAndTheLinesReadAgain)
{
    TRequisition& window = open();
    startRequisition(window, QStringLiteral("R1"));
    for (int i = 0; i < 3; ++i)
        addLine(QStringLiteral("R1"), i + 1, { { "vendor", QString::number(300 - i * 100) } });
    window.DM().ReqDetail.Refresh();
    FaultInjection::FailAtWrite(3);
    window.SortLines(QStringLiteral("vendor"), 1);
    FaultInjection::Clear();
    ASSERT_FALSE(script.messages().isEmpty());
    EXPECT_TRUE(script.messages().last().startsWith(QStringLiteral("The lines could not be sorted")));
    EXPECT_EQ(header("retrule").AsString().trimmed(), QString());
    EXPECT_EQ(shownVendors(window), (QStringList { "300", "200", "100" }));
}

// Without a layout of the user's the PO.ini section "reqDetail" chooses the
// columns; "Reset Columns" forgets the layout and goes back to them.
TEST_F(RequisitionWindowTest, DefaultColumnsComeFromPOiniAndResetColumnsReturnsToThem)
{
    {
        TIniFile ini(GridDefaultsFileName(DataFolder));
        ini.EraseSection(QStringLiteral("reqDetail"));
        for (const char* key : { "vendor", "itemcode", "origqtyordered", "taxamount" })
            ini.WriteString(QStringLiteral("reqDetail"), QLatin1String(key), QLatin1String(key));
    }
    TRequisition& window = open();
    QStringList expected
        = { "Source", "LineError", "GenPo", "GenIssue", "vendor", "itemcode", "origqtyordered" };
    if (TaxInUse())
        expected << QStringLiteral("taxamount");
    QStringList defaults = columnFields(window);
    defaults.sort();
    expected.sort();
    EXPECT_EQ(defaults, expected);

    window.DM().ReqDetail.FieldByName(QStringLiteral("job")).SetVisible(true);
    window.DM().ReqDetail.FieldByName(QStringLiteral("vendor")).SetVisible(false);
    window.ReqGrid->SetSelected({});
    window.ReqGrid->SaveLayout();
    window.ResetColumns1Click();
    QStringList reset = columnFields(window);
    reset.sort();
    EXPECT_EQ(reset, expected);
}

// A vendor the host lacks, typed into a line's vendor cell by a user who may
// add vendors, starts the host's vendor entry once; the cell keeps the code,
// so that back from the host, with the vendor added there, Tab takes it
// without its being typed again. The host's window taking the focus and
// giving it back is no leaving of the cell: it starts no second entry.
TEST_F(RequisitionWindowTest, AVendorAddedFromTheVendorCellKeepsItsCode)
{
    {
        TIniFile ini(GridDefaultsFileName(DataFolder));
        ini.EraseSection(QStringLiteral("reqDetail"));
        for (const char* key : { "vendor", "description" })
            ini.WriteString(QStringLiteral("reqDetail"), QLatin1String(key), QLatin1String(key));
    }
    const bool mayAdd = MayAddVendors;
    const QString credential = UserCredential;
    const auto restore = qScopeGuard([mayAdd, credential] {
        MayAddVendors = mayAdd;
        UserCredential = credential;
    });
    MayAddVendors = true;
    // The sample's DEMO signed in, as the host's vendor entry is started for him.
    UserCredential = QStringLiteral("Tr0wel&Level");
    RecordingDesktopLauncher launcher;
    area.show();
    TRequisition& window = open();
    window.NewReqClick();
    QApplication::setActiveWindow(&area);
    TDBGrid& grid = *window.ReqGrid;
    gridkeys::Click(grid, 0, QStringLiteral("vendor"));
    ASSERT_TRUE(gridkeys::TypeInto(grid, QStringLiteral("vendor"), QStringLiteral("460")));
    EXPECT_THROW(gridkeys::Press(Qt::Key_Tab), EAbort);
    ASSERT_EQ(launcher.requests().size(), 1u) << "the host's vendor entry";
    EXPECT_TRUE(launcher.requests().at(0).arguments.contains(QStringLiteral("460")));
    TDataSet& lines = window.DM().ReqDetail;
    EXPECT_TRUE(lines.FieldByName(QStringLiteral("vendor")).AsString().trimmed().isEmpty());
    auto* cell = qobject_cast<QLineEdit*>(gridkeys::Focused());
    ASSERT_NE(cell, nullptr) << "the vendor cell is still being typed";
    EXPECT_EQ(grid.SelectedField(), QStringLiteral("vendor"));
    EXPECT_EQ(cell->text().trimmed(), QStringLiteral("460"));
    QWidget hostWindow;
    hostWindow.show();
    // A second entry started would end the step silently (EAbort).
    EXPECT_NO_THROW(QApplication::setActiveWindow(&hostWindow));
    QApplication::processEvents();
    EXPECT_EQ(launcher.requests().size(), 1u) << "the host's window took the focus";
    QApplication::setActiveWindow(&area);
    QApplication::processEvents();
    EXPECT_EQ(launcher.requests().size(), 1u) << "the focus came back";
    ASSERT_EQ(gridkeys::Focused(), cell) << "the vendor cell is still being typed";

    // The clerk adds the vendor at the host's vendor entry the program started.
    struct VendorEntered final : HostTaskUi {
        std::optional<HostVendorDetails> enterNewVendor(const QString&) override
        {
            return HostVendorDetails { QStringLiteral("Willamette Rebar Co"), QStringLiteral("5 Steel Way"),
                QString(), QStringLiteral("Albany"), QStringLiteral("OR"), QStringLiteral("97321"),
                QStringLiteral("(541) 555-0199"), 1 };
        }
    } clerk;
    const LaunchRequest& started = launcher.requests().at(0);
    ASSERT_EQ(runHostTask(HostPrograms::program(HostModule::AccountsPayable), started.arguments,
                  started.workingFolder, &clerk)
                  .exitCode,
        HostTaskExit::Done);
    gridkeys::Press(Qt::Key_Tab);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("vendor")).AsString(), FormatVendor(QStringLiteral("460")));
    EXPECT_EQ(launcher.requests().size(), 1u);
    lines.Cancel();
}

// A copied ordered line is an open line with a number of its own and every
// other stored value of the line, its row number included.
TEST_F(RequisitionWindowTest, ACopiedOrderedLineIsOpenWithANewLineNumber)
{
    TRequisition& window = open();
    startRequisition(window, QStringLiteral("R1"));
    addLine(QStringLiteral("R1"), 4,
        { { "vendor", QStringLiteral("200") }, { "linestatus", 2 }, { "Source", 5 }, { "completed", true },
            { "ponumber", QStringLiteral("PO-77") }, { "origqtyordered", 12.0 },
            { "description", QStringLiteral("Wedge anchors") } });
    TDataSet& lines = window.DM().ReqDetail;
    lines.Refresh();
    const int original = lines.FieldByName(QStringLiteral("Reqlineno")).AsInteger();
    window.CopylineClick();
    EXPECT_EQ(laterMessages(), QStringList());
    EXPECT_EQ(rowCount("reqdetail"), 2);
    const int copy = lines.FieldByName(QStringLiteral("Reqlineno")).AsInteger();
    EXPECT_NE(copy, original);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("linestatus")).AsInteger(), 1);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("Source")).AsInteger(), 3);
    EXPECT_FALSE(lines.FieldByName(QStringLiteral("completed")).AsBoolean());
    EXPECT_EQ(lines.FieldByName(QStringLiteral("ponumber")).AsString(), QString());
    EXPECT_EQ(lines.FieldByName(QStringLiteral("ReqRowNo")).AsInteger(), 4);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("description")).AsString(), QStringLiteral("Wedge anchors"));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("origqtyordered")).AsFloat(), 12.0);
}

// The category picker's job view is filtered by the line's codes as quoted
// values: a quote in the extra is sought as it is.
TEST_F(RequisitionWindowTest, TheCategoryPickerTakesAQuoteInTheExtraAsText)
{
    TRequisition& window = open();
    startRequisition(window, QStringLiteral("R1"));
    addLine(QStringLiteral("R1"), 1,
        { { "job", QStringLiteral("24-1002") }, { "extra", QStringLiteral("A' or '1'='1") },
            { "costcode", QStringLiteral("06-10-100") } });
    window.DM().ReqDetail.Refresh();
    bool shown = false;
    window.RunDialog = [&](QDialog& dialog) {
        auto* picker = qobject_cast<TCategoryLookup*>(&dialog);
        EXPECT_NE(picker, nullptr);
        if (picker != nullptr) {
            shown = true;
            EXPECT_TRUE(picker->Categories.Active());
            EXPECT_TRUE(picker->Categories.IsEmpty());
        }
        return int(QDialog::Rejected);
    };
    window.Pickers().LookupCategory();
    EXPECT_TRUE(shown);
    EXPECT_EQ(window.DM().ReqDetail.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(window.DM().ReqDetail.FieldByName(QStringLiteral("category")).AsString(), QString());
}

// "Edit Item" opens the item master registered with the main window on the
// line's item, then resolves the line's item again (the line in edit state,
// to be stored).
TEST_F(RequisitionWindowTest, EditItemOpensTheItemMasterAndResolvesTheLineAgain)
{
    TRequisition& window = open();
    startRequisition(window, QStringLiteral("R1"));
    addLine(QStringLiteral("R1"), 1,
        { { "itemcode", QStringLiteral("STUD-2X4") }, { "location", QStringLiteral("MAIN") },
            { "origqtyordered", 10.0 } });
    window.DM().ReqDetail.Refresh();
    QString subject;
    RegisterRecordWindow(QStringLiteral("TItemMaster"), [&subject](QWidget* owner, const QString& item) -> QWidget* {
        subject = item;
        auto* master = new QDialog(owner);
        master->setObjectName(QStringLiteral("ItemMaster"));
        return master;
    });
    QString opened;
    window.RunDialog = [&](QDialog& dialog) {
        opened = dialog.objectName();
        return int(QDialog::Accepted);
    };
    window.EditItemClick();
    RegisterRecordWindow(QStringLiteral("TItemMaster"), {});
    EXPECT_EQ(opened, QStringLiteral("ItemMaster"));
    EXPECT_EQ(subject, QStringLiteral("STUD-2X4"));
    TDataSet& lines = window.DM().ReqDetail;
    EXPECT_EQ(lines.State(), TDataSetState::dsEdit);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("unitofmeasure")).AsString(), QStringLiteral("EA"));
    lines.Post();
}

TEST_F(RequisitionWindowTest, TheVendorPickerNeedsARequisitionNumber)
{
    TRequisition& window = open();
    window.RunDialog = [](QDialog&) {
        ADD_FAILURE() << "the picker opened";
        return int(QDialog::Rejected);
    };
    window.ReqLst->setText(QString());
    window.Pickers().LookupVendor();
    EXPECT_EQ(script.messages(), QStringList { QStringLiteral("Requisition number cannot be blank.") });
}

// Reorder at the main yard, as docs/guide/requisitions.md walks through it: a new
// requisition at the location chosen gets a line for each sample item under
// its minimum; declining the new one needs a numbered current one with a
// location; cancelling the lookup adds nothing.
TEST_F(RequisitionWindowTest, ReorderAddsLinesForTheItemsUnderTheirMinimum)
{
    const QString question
        = QStringLiteral("Do you want to create a new requisition for the reorder details");
    TRequisition& window = open();
    script.answer(DialogButton::No, question);
    window.ReorderAction->trigger();
    EXPECT_EQ(script.messages().last(), QStringLiteral("Requisition Number can not be blank"));
    EXPECT_EQ(headerCount(), 0);

    startRequisition(window, QStringLiteral("R1"));
    window.DM().ReqHeader.Edit();
    header("stocklocation").SetAsString(QString());
    window.DM().ReqHeader.Post();
    script.answer(DialogButton::No, question);
    window.ReorderAction->trigger();
    EXPECT_EQ(script.messages().last(), QStringLiteral("The stock location cannot be blank."));
    EXPECT_EQ(rowCount("reqdetail"), 0);

    script.answer(DialogButton::Yes, question);
    window.ReorderAction->trigger();
    EXPECT_NE(header("requisitionno").AsString(), QStringLiteral("R1"));
    EXPECT_EQ(headerCount(), 2);
    EXPECT_EQ(rowCount("reqdetail"), 0);

    window.RunDialog = [](QDialog& dialog) {
        EXPECT_TRUE(QZDM->Locations.Locate(QStringLiteral("location"), QStringLiteral("MAIN")));
        dialog.accept();
        return dialog.result();
    };
    script.answer(DialogButton::Yes, question);
    window.ReorderAction->trigger();
    EXPECT_EQ(header("stocklocation").AsString(), QStringLiteral("MAIN"));
    EXPECT_TRUE(header("podesc").AsString().startsWith(QStringLiteral("Min_Max Reorder Requisition ")));
    TDataSet& lines = window.DM().ReqDetail;
    EXPECT_EQ(lines.RecordCount(), 2);
    for (const auto& [item, quantity] : { std::pair { "PLY-3/4", 40.0 }, std::pair { "STUD-2X4", 200.0 } }) {
        ASSERT_TRUE(lines.Locate(QStringLiteral("itemcode"), QLatin1String(item))) << item;
        EXPECT_DOUBLE_EQ(lines.FieldByName(QStringLiteral("origqtyordered")).AsFloat(), quantity) << item;
        EXPECT_EQ(lines.FieldByName(QStringLiteral("GenPo")).AsInteger(), 1) << item;
    }
    EXPECT_TRUE(window.Gauge->isHidden());
}

}

namespace {

class RequisitionZoomTest : public RequisitionWindowFixture {
protected:
    // The host's bought-out flag of the lumber line's category (or its cost
    // code without categories).
    static int storedBoughtOut(bool byCategory)
    {
        TtbTable& shared = byCategory ? KQJCDM->CATEGORIES : KQJCDM->costcodes;
        TtbTable codes(shared.Database());
        codes.SetTableName(shared.TableName());
        codes.SetIndexFieldNames(
            byCategory ? QStringLiteral("CJOB;CEXTRA;CPHASE;CAT") : QStringLiteral("PJOB;PEXTRA;PHASE"));
        codes.Open();
        QVariantList key = { FormatJob(QStringLiteral("24-1002")), QString(),
            FormatCostCode(QStringLiteral("06-10-100")) };
        if (byCategory)
            key << QStringLiteral("MAT");
        EXPECT_TRUE(codes.FindKey(key));
        return codes.FieldByName(byCategory ? QStringLiteral("CBTOUT") : QStringLiteral("PBTOUT"))
            .AsInteger();
    }

    // Opens the zoom on the current line; step runs on it while it is shown.
    void zoom(TRequisition& window, const std::function<void(TREQDetailZoom&)>& step)
    {
        bool shown = false;
        window.RunDialog = [&](QDialog& dialog) {
            auto* zoom = qobject_cast<TREQDetailZoom*>(&dialog);
            EXPECT_NE(zoom, nullptr);
            if (zoom == nullptr)
                return int(QDialog::Rejected);
            shown = true;
            step(*zoom);
            return zoom->result();
        };
        window.ReqGridIButtonClick();
        EXPECT_TRUE(shown);
    }
};

TEST_F(RequisitionZoomTest, ALineWithoutSubjectsShowsNoPage)
{
    TRequisition& window = open();
    startRequisition(window, QStringLiteral("R1"));
    addLine(QStringLiteral("R1"), 1, { { "description", QStringLiteral("Site sign") } });
    window.DM().ReqDetail.Refresh();
    zoom(window, [](TREQDetailZoom& zoom) {
        for (auto page : { TPODetailZoom::JobInfo, TPODetailZoom::ItemInfo, TPODetailZoom::AlternInfo,
                 TPODetailZoom::LocInfo, TPODetailZoom::ItemSet, TPODetailZoom::EquipInfo })
            EXPECT_FALSE(zoom.PageShown(page)) << page;
        zoom.OKClick();
    });
}

// Two clicks on "Bought Out" write nothing; one click writes the state the
// box shows, into the category or, without categories, the cost code.
TEST_F(RequisitionZoomTest, BoughtOutIsWrittenOnlyWhenTheBoxWasChanged)
{
    TRequisition& window = open();
    startRequisition(window, QStringLiteral("R1"));
    addLine(QStringLiteral("R1"), 1,
        { { "job", FormatJob(QStringLiteral("24-1002")) },
            { "costcode", FormatCostCode(QStringLiteral("06-10-100")) },
            { "category", QStringLiteral("MAT") }, { "description", QStringLiteral("Framing lumber") } });
    window.DM().ReqDetail.Refresh();
    zoom(window, [](TREQDetailZoom& zoom) {
        EXPECT_TRUE(zoom.PageShown(TPODetailZoom::JobInfo));
        zoom.BoughtOut->click();
        zoom.BoughtOut->click();
        zoom.OKClick();
    });
    EXPECT_EQ(storedBoughtOut(true), 0);

    const bool categories = StdCategoriesExist;
    StdCategoriesExist = false;
    zoom(window, [](TREQDetailZoom& zoom) {
        EXPECT_FALSE(zoom.BoughtOut->isChecked());
        zoom.BoughtOut->click();
        zoom.OKClick();
    });
    EXPECT_EQ(storedBoughtOut(false), 1);
    zoom(window, [](TREQDetailZoom& zoom) {
        EXPECT_TRUE(zoom.BoughtOut->isChecked());
        zoom.BoughtOut->click();
        zoom.OKClick();
    });
    StdCategoriesExist = categories;
    EXPECT_EQ(storedBoughtOut(false), 0);
    EXPECT_EQ(storedBoughtOut(true), 0);
}

}

// "Co&py" without a number is refused; with one it offers the other
// requisitions, and the dialog copies the chosen one onto the job typed.
TEST_F(RequisitionWindowTest, CopyTakesTheChosenRequisitionOntoTheJobTyped)
{
    TRequisition& window = open();
    window.CopyAction->trigger();
    EXPECT_EQ(
        script.messages().last(), QStringLiteral("Please create a new requisition before attempting copy."));

    addHeader(QStringLiteral("R2"));
    addLine(QStringLiteral("R2"), 1,
        { { "job", QStringLiteral("24-1001") }, { "description", QStringLiteral("Rebar") },
            { "origqtyordered", 5.0 } });
    startRequisition(window, QStringLiteral("R1"));
    script.answer(DialogButton::No, QStringLiteral("Would you like to reprice items while copying?"));
    bool copyShown = false;
    window.RunDialog = [&](QDialog& dialog) {
        if (auto* copy = qobject_cast<TReqCopy*>(&dialog)) {
            copyShown = true;
            EXPECT_EQ(copy->SourceNo->text(), QStringLiteral("R2"));
            copy->CopyJobLst->setText(QStringLiteral("nowhere"));
            EXPECT_FALSE(copy->CopyJobLstExit());
            copy->CopyJobLst->setText(QStringLiteral("24-1002"));
            copy->BitBtn1Click();
            return copy->result();
        }
        EXPECT_TRUE(window.DM().ReqHLookup.Locate(QStringLiteral("requisitionno"), QStringLiteral("R2"), {}));
        return int(QDialog::Accepted);
    };
    window.CopyAction->trigger();
    EXPECT_TRUE(copyShown);
    EXPECT_TRUE(laterMessages().contains(QStringLiteral("Job does not exist!")));
    TDataSet& lines = window.DM().ReqDetail;
    lines.First();
    ASSERT_FALSE(lines.IsEmpty());
    EXPECT_EQ(lines.FieldByName(QStringLiteral("requisitionno")).AsString(), QStringLiteral("R1"));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("description")).AsString(), QStringLiteral("Rebar"));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("job")).AsString().trimmed(),
        FormatJob(QStringLiteral("24-1002")).trimmed());
}
