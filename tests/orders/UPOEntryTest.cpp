#include "orders/forms/UPOEntry.h"

#include <QFile>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QHeaderView>
#include <QTableView>

#include <gtest/gtest.h>

#include <QDate>

#include "platform/db/FormatSettings.h"

#include "data/TableScope.h"
#include "data/GridDefaults.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "data/MailTexts.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/GridLayoutStore.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

class POEntryWindowTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }

    int lockRows()
    {
        const TableScope locks(GFDM->UserLocks);
        return GFDM->UserLocks.RecordCount();
    }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QMdiArea area;
};

TEST_F(POEntryWindowTest, F11StartsANewOrderThatIsStoredAndReleasedOnClose)
{
    area.resize(900, 640);
    area.show();
    QWidget* opened = OpenPOEntry(area);
    auto* window = qobject_cast<TPOEntry*>(opened);
    ASSERT_NE(window, nullptr);
    // One instance: opening again brings the same window.
    EXPECT_EQ(OpenPOEntry(area), opened);
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Enter Orders"));
    EXPECT_TRUE(window->Data().HeaderInserting());
    EXPECT_EQ(window->Pages->currentIndex(), 0);

    QTest::keyClick(window->PONumber, Qt::Key_F11);
    ASSERT_TRUE(window->Data().NewOrderMode);
    const QString number = window->Data().AssignedOrderNumber;
    EXPECT_EQ(window->PONumber->text(), number);
    EXPECT_FALSE(window->NewBtn->isEnabled());

    window->Data().POHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("200"));
    window->Data().POHeader.FieldByName(QStringLiteral("podesc")).SetAsString(QStringLiteral("Footing concrete"));
    window->Data().POHeader.Post();
    EXPECT_TRUE(window->NewBtn->isEnabled());
    EXPECT_EQ(lockRows(), 1);
    CaptureForReview(*window, QStringLiteral("po-entry"));
    {
        const TableScope orders(QZDM->POH);
        ASSERT_TRUE(QZDM->POH.FindKey({ number }));
        EXPECT_EQ(QZDM->POH.FieldByName(QStringLiteral("supplier")).AsString(), FormatVendor(QStringLiteral("200")));
        EXPECT_EQ(QZDM->POH.FieldByName(QStringLiteral("supname")).AsString(),
            QStringLiteral("Cascade Ready-Mix Concrete"));
        EXPECT_EQ(QZDM->POH.FieldByName(QStringLiteral("postatus")).AsInteger(), 1);
    }

    // The header note, chosen in the Note Selection, opens stamped with the
    // date and time of this sitting.
    QStringList shown;
    window->RunDialog = [&shown](QDialog& dialog) {
        shown << dialog.windowTitle();
        return int(QDialog::Accepted);
    };
    window->NotesClick();
    EXPECT_EQ(shown, (QStringList { QStringLiteral("Note Selection"), QStringLiteral("Order Note (F2 to Close)") }));
    const QString note = window->Data().POHeader.FieldByName(QStringLiteral("pohnote")).AsString();
    EXPECT_TRUE(note.startsWith(QDate::currentDate().toString(FormatSettings::ShortDateFormat()))) << note.toStdString();
    window->Data().POHeader.Post();

    // The totals bar switched off is remembered.
    window->SwitchTotalsBar();
    EXPECT_TRUE(window->TotalsBar->isHidden());
    QTest::keyClick(window->PONumber, Qt::Key_F3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(POEntryOpen.IsOpen());
    EXPECT_EQ(lockRows(), 0);
    EXPECT_FALSE(POEntryData::TotalsBarSetting());
}


// The company's default line columns (PO.ini) as the grid of a new window
// shows them, in the company's words; "Reset Columns" returns to them after
// the user changed the layout, and carry-down marks do not outlive the window.
TEST_F(POEntryWindowTest, NewWindowShowsTheCompanyDefaultLineColumns)
{
    // This company's own defaults, instead of the sample's.
    QFile::remove(GridDefaultsFileName(company.dataFolder));
    {
        TIniFile ini(GridDefaultsFileName(company.dataFolder));
        for (const char* key : { "job", "costcode", "itemcode", "origqtyordered", "unitrate", "origextendedvalue",
                 "nosuchfield" })
            ini.WriteString(QStringLiteral("PODetail"), QLatin1String(key), QLatin1String(key));
    }
    area.resize(1000, 640);
    area.show();
    auto* window = qobject_cast<TPOEntry*>(OpenPOEntry(area));
    ASSERT_NE(window, nullptr);
    TDBGrid& grid = *window->PODetailGrid;
    auto fieldsShown = [&grid] {
        QStringList fields;
        for (const GridColumn& column : grid.Columns())
            fields << column.fieldName;
        return fields;
    };
    auto titleOf = [&grid](const QString& fieldName) {
        for (const GridColumn& column : grid.Columns())
            if (column.fieldName == fieldName)
                return column.title;
        return QString();
    };
    const QStringList defaults = fieldsShown();
    // Listed fields in the grid's field order; the unknown key is ignored and
    // the description is part of every layout.
    EXPECT_EQ(defaults,
        QStringList({ "origqtyordered", "unitrate", "origextendedvalue", "job", "costcode", "itemcode",
            "description" }));
    EXPECT_EQ(titleOf(QStringLiteral("job")), JobTerm);
    EXPECT_EQ(titleOf(QStringLiteral("costcode")), CostCodeTerm);
    EXPECT_EQ(titleOf(QStringLiteral("origqtyordered")), QStringLiteral("Quantity"));
    EXPECT_EQ(window->Data().PODetail.FieldByName(QStringLiteral("job")).EditMask(), CodeMasks.JobEditMask);
    EXPECT_TRUE(GridLayoutExists(grid.LayoutKey()));
    CaptureForReview(*window, QStringLiteral("po-entry-default-columns"));

    // Marking the cost code marks its family; the marks are in the titles.
    window->LineTitleClick(QStringLiteral("costcode"));
    EXPECT_EQ(titleOf(QStringLiteral("job")), QStringLiteral("*") + JobTerm);

    // The user's own layout, then "Reset Columns".
    grid.SetSelected({ QStringLiteral("description\t30\tDescription") });
    grid.SaveLayout();
    window->ResetColumnsClick();
    EXPECT_EQ(fieldsShown(), defaults);

    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* again = qobject_cast<TPOEntry*>(OpenPOEntry(area));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Data().PODetail.FieldByName(QStringLiteral("job")).DisplayLabel(), JobTerm);
    again->close();
}

// Every column the order grid offers shows when the company's defaults name
// it: the grid takes its offer and the defaults from one list.
TEST_F(POEntryWindowTest, EveryOfferedLineColumnShowsByTheCompanyDefaults)
{
    std::vector<OfferedColumn> offered = OfferedColumns(EntryGrid::PODetail);
    WithdrawMissingFeatures(offered, { TaxInUse(), ExtrasInUse, StdCategoriesExist, JCPresent, EQPresent });
    QFile::remove(GridDefaultsFileName(company.dataFolder));
    {
        TIniFile ini(GridDefaultsFileName(company.dataFolder));
        for (const OfferedColumn& column : offered)
            ini.WriteString(QStringLiteral("PODetail"), column.fieldName, column.label);
    }
    area.resize(1000, 640);
    area.show();
    auto* window = qobject_cast<TPOEntry*>(OpenPOEntry(area));
    ASSERT_NE(window, nullptr);
    QStringList shown;
    for (const GridColumn& column : window->PODetailGrid->Columns())
        shown << column.fieldName.toLower();
    QStringList missing;
    for (const OfferedColumn& column : offered)
        if (!shown.contains(column.fieldName.toLower()))
            missing << column.fieldName;
    EXPECT_EQ(missing, QStringList());
    EXPECT_GT(offered.size(), 20U);
    window->close();
}

// The captions the company may change read the same before the company's
// texts are first stored (a new company has none) and after the settings
// editor has stored them.
TEST_F(POEntryWindowTest, CaptionsReadTheSameBeforeAndAfterTheCompanysTextsAreStored)
{
    area.resize(1000, 640);
    area.show();
    const auto captions = [this] {
        auto* window = qobject_cast<TPOEntry*>(OpenPOEntry(area));
        EXPECT_NE(window, nullptr);
        QStringList shown { window->Data().PODetail.FieldByName(QStringLiteral("itemcode")).DisplayLabel() };
        for (const QLabel* label : window->findChildren<QLabel*>())
            if (label->buddy() != nullptr || label->text() == QLatin1String("Requisition"))
                shown << label->text();
        shown.sort();
        CloseMdiChild(*window);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return shown;
    };
    {
        const TableScope texts(QZDM->sysdesc);
        ASSERT_TRUE(QZDM->sysdesc.IsEmpty()) << "a company that has stored no texts yet";
    }
    const QStringList before = captions();
    EXPECT_TRUE(before.contains(QStringLiteral("Item Code")));
    EXPECT_TRUE(before.contains(QStringLiteral("Requisition")));
    FillCompanyTextDefaults(QZDM->sysdesc, QZDM->PoMail);
    EXPECT_EQ(captions(), before);
}

class POEntryClosingTest : public POEntryWindowTest {
protected:
    void SetUp() override
    {
        company.appendOrder(
            { { "ponumber", QStringLiteral("000501") }, { "supplier", FormatVendor(QStringLiteral("200")) },
                { "postatus", 1 }, { "potype", QStringLiteral("1") }, { "committed", false } });
        area.resize(900, 640);
        area.show();
        QApplication::setActiveWindow(&area);
        window = qobject_cast<TPOEntry*>(OpenPOEntry(area));
        ASSERT_NE(window, nullptr);
        window->Data().GoLast();
    }

    QString storedField(const char* field)
    {
        const TableScope orders(QZDM->POH);
        return QZDM->POH.FindKey({ QStringLiteral("000501") })
            ? QZDM->POH.FieldByName(QLatin1String(field)).AsString()
            : QString();
    }

    // Types text into the header control of field, as the user does.
    void typeInto(const char* field, const QString& text)
    {
        auto* edit = QLatin1String(field) == QLatin1String("supplier")
            ? window->Vendor
            : window->findChild<TDBEdit*>(QLatin1String(field));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, text);
    }

    void closeBox()
    {
        MdiFrameOf(window)->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TPOEntry* window = nullptr;
};

// The close box ends the window as Finish does: a header being edited is
// stored, and a refused post keeps the window open with its message.
TEST_F(POEntryClosingTest, CloseBoxStoresTheEditedHeader)
{
    ASSERT_EQ(window->PONumber->text(), QStringLiteral("000501"));
    typeInto("supplier", QString());
    closeBox();
    EXPECT_EQ(script.messages(), QStringList { QStringLiteral("Vendor code cannot be blank.") });
    ASSERT_TRUE(POEntryOpen.IsOpen());
    EXPECT_EQ(area.subWindowList().size(), 1);
    window->Data().POHeader.Cancel();

    typeInto("podesc", QStringLiteral("Footing forms"));
    closeBox();
    EXPECT_FALSE(POEntryOpen.IsOpen());
    EXPECT_EQ(storedField("podesc"), QStringLiteral("Footing forms"));
    EXPECT_EQ(lockRows(), 0);
}

// Finish closes the child window with its frame: nothing is left in the
// area's window list.
TEST_F(POEntryClosingTest, FinishLeavesNoWindowBehind)
{
    typeInto("podesc", QStringLiteral("Footing forms"));
    window->FinishClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(POEntryOpen.IsOpen());
    EXPECT_EQ(area.subWindowList().size(), 0);
    EXPECT_EQ(storedField("podesc"), QStringLiteral("Footing forms"));
}

// New after an edit of the order shown stores the edit and starts the new
// order; when the edit is refused, its message says why no order starts.
TEST_F(POEntryClosingTest, NewAfterAHeaderEditStoresItAndStartsTheOrder)
{
    typeInto("supplier", QString());
    QTest::keyClick(window->PONumber, Qt::Key_F11);
    EXPECT_EQ(script.messages(), QStringList { QStringLiteral("Vendor code cannot be blank.") });
    EXPECT_FALSE(window->Data().NewOrderMode);
    window->Data().POHeader.Cancel();

    typeInto("podesc", QStringLiteral("Footing forms"));
    QTest::keyClick(window->PONumber, Qt::Key_F11);
    EXPECT_TRUE(window->Data().NewOrderMode);
    EXPECT_TRUE(window->Data().HeaderInserting());
    EXPECT_EQ(storedField("podesc"), QStringLiteral("Footing forms"));
}

// Maximising the window while the cursor is in an empty order number is no
// exit from the box; leaving it is, and the refusal shows once.
TEST_F(POEntryClosingTest, MaximisingIsNoExitFromTheOrderNumber)
{
    window->Data().POHeader.Append();
    window->PONumber->setFocus();
    window->PONumber->clear();
    QApplication::processEvents();
    MdiFrameOf(window)->showMaximized();
    QApplication::processEvents();
    MdiFrameOf(window)->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(script.messages(), QStringList());
    window->PONumber->setFocus();
    QTest::keyClick(window->PONumber, Qt::Key_Tab);
    EXPECT_EQ(script.messages(), QStringList { QStringLiteral("Order number cannot be blank.") });
    window->Data().POHeader.Cancel();
}

// At its default size the window shows the header pages, the whole tool
// bar and a few lines below them.
TEST_F(POEntryClosingTest, DefaultSizeLeavesRoomForLines)
{
    QApplication::processEvents();
    // The default size, widened where the window's controls need more and,
    // at this first opening, for the line grid's columns as far as the area
    // allows.
    const QSize opened = MdiFrameOf(window)->size();
    const QSize least = QSize(671, 422).expandedTo(MdiFrameOf(window)->minimumSizeHint());
    EXPECT_EQ(opened.height(), least.height());
    EXPECT_GE(opened.width(), least.width());
    EXPECT_LE(MdiFrameOf(window)->geometry().right(), area.viewport()->width());
    QTableView& lines = window->PODetailGrid->View();
    EXPECT_GE(lines.viewport()->height(), 3 * lines.verticalHeader()->defaultSectionSize());
    for (QAction* action : window->Tools->actions())
        EXPECT_TRUE(window->Tools->widgetForAction(action)->isVisible()) << action->text().toStdString();
    CaptureForReview(*window, QStringLiteral("po-entry-default-size"));
    window->Pages->setCurrentIndex(1);
    CaptureForReview(*window, QStringLiteral("po-entry-default-size-defaults"));
}

// A maximised window comes back maximised.
TEST_F(POEntryClosingTest, MaximisedStateIsRestored)
{
    MdiFrameOf(window)->showMaximized();
    window->FinishClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(POEntryOpen.IsOpen());
    auto* again = qobject_cast<TPOEntry*>(OpenPOEntry(area));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(MdiFrameOf(again)->isMaximized());
    again->FinishClick();
}

}
