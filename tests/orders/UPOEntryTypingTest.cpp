// A clerk typing into "Enter Orders" with the keyboard only: real key events
// on the window's controls, on the sample company with its default columns.

#include "orders/forms/UPOEntry.h"

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/forms/UAddIVItem.h"
#include "data/forms/UItemLookup.h"
#include "data/host/forms/UJobLookup.h"
#include "platform/core/Errors.h"
#include "platform/db/Field.h"
#include "platform/os/RecordingDesktopLauncher.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ScriptedDialogService.h"
#include "shell/UserRights.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/GridKeys.h"
#include "tests/support/TypedHeaderJobs.h"

namespace {

// What a key or keys refused, or nothing.
QString refusalOf(const std::function<void()>& keys)
{
    try {
        keys();
    } catch (const EAbort&) {
        return QStringLiteral("(aborted)");
    } catch (const Exception& e) {
        return e.message();
    }
    return {};
}

class POEntryTypingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        area.resize(1400, 900);
        area.show();
        QApplication::setActiveWindow(&area);
        window = qobject_cast<TPOEntry*>(OpenPOEntry(area));
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        if (window)
            window->Data().PODetail.Cancel();
        if (window)
            window->close();
        ForgetCommandRights();
        EXPECT_EQ(script.failures(), QStringList());
    }

    QTableView& view() { return window->PODetailGrid->View(); }
    TDataSet& lines() { return window->Data().PODetail; }
    QString line(const char* field) { return lines().FieldByName(QLatin1String(field)).AsString(); }
    QWidget* focused() { return QApplication::focusWidget(); }
    QString cellText(int row, const char* field)
    {
        const int column = window->PODetailGrid->Model().ColumnOf(QLatin1String(field));
        return window->PODetailGrid->Model().index(row, column).data().toString();
    }

    // F11 where the window opened with the focus (the order number), the
    // vendor typed where F11 put it (its box), then a click into the grid:
    // the order is stored and its first line started.
    void startOrder(const QString& vendor)
    {
        ASSERT_EQ(focused(), window->PONumber);
        press(Qt::Key_F11);
        ASSERT_EQ(focused(), window->Vendor);
        QTest::keyClicks(window->Vendor, vendor);
        QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, view().visualRect(view().model()->index(0, 0)).center());
        ASSERT_EQ(lines().State(), TDataSetState::dsInsert);
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { gridkeys::Press(key, modifiers); }

    void tabTo(const char* field)
    {
        ASSERT_TRUE(gridkeys::TabTo(*window->PODetailGrid, QLatin1String(field))) << field;
    }

    // Types text into the current cell as a clerk does.
    void typeText(const QString& text)
    {
        ASSERT_EQ(focused(), &view());
        gridkeys::Type(text);
    }

    void typeInto(const char* field, const QString& text)
    {
        tabTo(field);
        typeText(text);
    }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QMdiArea area;
    TPOEntry* window = nullptr;
};

// The README's first order, typed with the keys its walk-through names: each
// line's cells in the grid's order with Tab, Down to store it and start the
// next. What was typed is what is stored, and the stored lines keep showing
// while the next is typed.
TEST_F(POEntryTypingTest, TheReadmeOrderTypedWithTheKeysIsStoredAsTyped)
{
    startOrder(QStringLiteral("ACME"));
    using Cell = std::pair<const char*, QString>;
    const std::vector<std::vector<Cell>> order {
        { { "itemcode", "ANCHOR-1/2" }, { "location", "MAIN" }, { "origqtyordered", "12" } },
        { { "job", "24-1002" }, { "costcode", "06-10-100" }, { "category", "MAT" },
            { "description", "2x6x10 SPF framing lumber" }, { "origqtyordered", "120" }, { "unitrate", "6.85" } },
        { { "equipment", "EXC-002" }, { "equipcostcode", "01-20" }, { "itemcode", "GREASE-EP2" },
            { "origqtyordered", "2" } },
        { { "glaccount", "01-10-55000.00" }, { "description", "Safety signs and barricade tape" },
            { "origextendedvalue", "150" } },
    };
    const DataSetModel& model = window->PODetailGrid->Model();
    for (std::size_t row = 0; row < order.size(); ++row) {
        SCOPED_TRACE(row);
        std::vector<Cell> cells = order[row];
        std::sort(cells.begin(), cells.end(),
            [&](const Cell& a, const Cell& b) { return model.ColumnOf(a.first) < model.ColumnOf(b.first); });
        for (const auto& [field, text] : cells) {
            typeInto(field, text);
            // The cell is left the way the clerk goes on: Tab.
            press(Qt::Key_Tab);
            // The stored lines still show while this one is typed.
            for (std::size_t stored = 0; stored < row; ++stored)
                EXPECT_FALSE(cellText(int(stored), "origqtyordered").isEmpty()) << stored << " " << field;
        }
        EXPECT_EQ(script.messages(), QStringList());
        press(Qt::Key_Down);
        EXPECT_EQ(lines().RecordCount(), int(row) + 1);
    }
    EXPECT_EQ(cellText(0, "itemcode"), QStringLiteral("ANCHOR-1/2"));
    EXPECT_EQ(window->Data().POHeader.FieldByName(QStringLiteral("poorigamount")).AsFloat(), 1316.0);
    EXPECT_EQ(window->OrderTotal->text(), QStringLiteral("1316.00"));

    lines().Cancel();
    QStringList stored;
    for (lines().First(); !lines().Eof(); lines().Next())
        stored << QStringLiteral("%1|%2|%3|%4|%5")
                      .arg(line("itemcode"), line("job").trimmed(), line("equipment").trimmed(),
                          line("description"),
                          QString::number(lines().FieldByName(QStringLiteral("origextendedvalue")).AsFloat()));
    EXPECT_EQ(stored,
        QStringList({ QStringLiteral("ANCHOR-1/2|||Wedge Anchor 1/2 x 4-1/4 in|216"),
            QStringLiteral("|241002||2x6x10 SPF framing lumber|822"),
            QStringLiteral("GREASE-EP2||EXC002|EP2 Lithium Grease, 14 oz cartridge|128"),
            QStringLiteral("|||Safety signs and barricade tape|150") }));
    lines().First();
    EXPECT_EQ(line("location"), QStringLiteral("MAIN"));
}

// A refused value leaves the grid sound: the cell keeps the focus and its
// old value, and everything typed after it is stored.
TEST_F(POEntryTypingTest, AfterARefusalEveryEditIsStored)
{
    startOrder(QStringLiteral("ACME"));
    typeInto("itemcode", QStringLiteral("ANCHOR-1/2"));
    press(Qt::Key_Tab);
    const QString location = line("location");
    typeInto("location", QStringLiteral("NOWHERE"));
    EXPECT_EQ(refusalOf([this] { press(Qt::Key_Tab); }),
        QStringLiteral("Location NOWHERE Code does not exist!"));
    EXPECT_EQ(window->PODetailGrid->SelectedField(), QStringLiteral("location"));
    EXPECT_EQ(focused(), &view());
    EXPECT_EQ(line("location"), location);

    // Every key that leaves a cell stores what was typed into it.
    for (const auto key : { Qt::Key_Tab, Qt::Key_Return }) {
        SCOPED_TRACE(key);
        typeInto("origqtyordered", key == Qt::Key_Tab ? QStringLiteral("12") : QStringLiteral("7"));
        press(key);
        EXPECT_EQ(line("origqtyordered"), key == Qt::Key_Tab ? QStringLiteral("12") : QStringLiteral("7"));
    }
    press(Qt::Key_Down);
    EXPECT_EQ(lines().RecordCount(), 1);
    typeInto("origqtyordered", QStringLiteral("120"));
    press(Qt::Key_Tab);
    typeInto("description", QStringLiteral("Rebar"));
    press(Qt::Key_Tab);
    EXPECT_EQ(lines().RecordCount(), 2);
    lines().Cancel();
    lines().Last();
    EXPECT_EQ(line("description"), QStringLiteral("Rebar"));
    EXPECT_EQ(line("origqtyordered"), QStringLiteral("120"));
}

// Typing into a list or code cell replaces the text it shows; a code that
// names nothing is refused and the cell keeps its code.
TEST_F(POEntryTypingTest, TypingIntoAListCellReplacesItsText)
{
    startOrder(QStringLiteral("ACME"));
    lines().FieldByName(QStringLiteral("location")).SetAsString(QStringLiteral("MAIN"));
    lines().FieldByName(QStringLiteral("glaccount")).SetAsString(QStringLiteral("01-10-51000.00"));
    struct Case {
        const char* field;
        const char* typed;
        QString stored; // the field afterwards
        QString refusal;
    };
    const Case cases[] = {
        { "location", "SHOP", QStringLiteral("SHOP"), {} },
        { "location", "main", QStringLiteral("MAIN"), {} },
        { "glaccount", "01-10-55000.00", FormatGLAccount(QStringLiteral("01-10-55000.00")), {} },
        { "glaccount", "01-10-59999.00", FormatGLAccount(QStringLiteral("01-10-55000.00")),
            QStringLiteral("Account %1 does not exist!").arg(FormatGLAccount(QStringLiteral("01-10-59999.00"))) },
        { "location", "NOWHERE", QStringLiteral("MAIN"), QStringLiteral("Location NOWHERE Code does not exist!") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        typeInto(c.field, QLatin1String(c.typed));
        EXPECT_EQ(refusalOf([this] { press(Qt::Key_Tab); }), c.refusal);
        EXPECT_EQ(line(c.field), c.stored);
    }
}

// The description cell leaves with Tab and Enter like every other cell;
// Ctrl+Enter starts a new line in it.
TEST_F(POEntryTypingTest, TheDescriptionCellLeavesWithTabAndEnter)
{
    startOrder(QStringLiteral("ACME"));
    window->PODetailGrid->SetSelected(
        { QStringLiteral("description\t30\tDescription"), QStringLiteral("origqtyordered\t10\tQuantity") });
    const int description = window->PODetailGrid->Model().ColumnOf(QStringLiteral("description"));
    for (const auto key : { Qt::Key_Tab, Qt::Key_Return }) {
        SCOPED_TRACE(key);
        typeInto("description", QStringLiteral("Rebar"));
        QWidget* editor = focused();
        ASSERT_TRUE(qobject_cast<QPlainTextEdit*>(editor) != nullptr || qobject_cast<QTextEdit*>(editor) != nullptr);
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_1);
        QTest::keyClick(editor, key);
        EXPECT_EQ(focused(), &view());
        EXPECT_EQ(view().currentIndex().column(), description + 1);
        EXPECT_EQ(line("description").simplified(), QStringLiteral("Rebar 1"));
    }
}

// A code typed into a masked code cell shows as typed, not spread across the
// mask's separators; the stored code is its key.
TEST_F(POEntryTypingTest, CodeCellsShowTheCodeAsTyped)
{
    startOrder(QStringLiteral("ACME"));
    struct Case {
        const char* field;
        const char* typed;
        QString stored;
    };
    const Case cases[] = {
        { "job", "24-1002", FormatJob(QStringLiteral("24-1002")) },
        { "costcode", "06-10-100", FormatCostCode(QStringLiteral("06-10-100")) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        typeInto(c.field, QLatin1String(c.typed));
        auto* editor = qobject_cast<QLineEdit*>(focused());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->displayText(), QLatin1String(c.typed));
        QTest::keyClick(editor, Qt::Key_Tab);
        EXPECT_EQ(line(c.field), c.stored);
    }
    lines().Cancel();
    lines().Append();
    typeInto("equipment", QStringLiteral("EXC-002"));
    auto* editor = qobject_cast<QLineEdit*>(focused());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->displayText(), QStringLiteral("EXC-002"));
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(line("equipment"), FormatEquipment(QStringLiteral("EXC-002")));
}

// F4 in the Job cell of a line being typed: the picker opens on what was
// typed there, and the job picked (Enter in "Search For", or OK) goes into
// the line, which keeps its quantity; the grid goes on taking keys.
TEST_F(POEntryTypingTest, TheJobPickedWithF4GoesIntoTheLineBeingTyped)
{
    startOrder(QStringLiteral("ACME"));
    for (const bool byEnter : { true, false }) {
        SCOPED_TRACE(byEnter);
        typeInto("origqtyordered", QStringLiteral("5"));
        typeInto("job", QStringLiteral("2410"));
        QString offered;
        gridkeys::InNextDialog([&offered, byEnter](QDialog& dialog) {
            auto* picker = qobject_cast<TJobLookup*>(&dialog);
            ASSERT_NE(picker, nullptr);
            offered = picker->SearchEdit->text();
            picker->SearchEdit->setFocus();
            picker->SearchEdit->selectAll();
            QTest::keyClicks(picker->SearchEdit, QStringLiteral("241002"));
            if (byEnter)
                QTest::keyClick(picker->SearchEdit, Qt::Key_Return);
            else
                QTest::mouseClick(picker->OKBtn, Qt::LeftButton);
        });
        press(Qt::Key_F4);
        // The window comes back to the front as the window manager brings it.
        QApplication::setActiveWindow(&area);
        QApplication::processEvents();
        EXPECT_EQ(offered, QStringLiteral("2410"));
        EXPECT_EQ(lines().State(), TDataSetState::dsInsert);
        EXPECT_EQ(line("job"), FormatJob(QStringLiteral("24-1002")));
        EXPECT_EQ(line("origqtyordered"), QStringLiteral("5"));
        EXPECT_EQ(focused(), &view());
        EXPECT_EQ(window->PODetailGrid->SelectedField(), QStringLiteral("job"));
        // The rest of the line in the grid's order, each cell left with Tab.
        std::vector<std::pair<const char*, const char*>> rest { { "costcode", "06-10-100" }, { "category", "MAT" },
            { "description", "Lumber" }, { "unitrate", "6.85" } };
        const DataSetModel& model = window->PODetailGrid->Model();
        std::sort(rest.begin(), rest.end(),
            [&model](const auto& a, const auto& b) { return model.ColumnOf(a.first) < model.ColumnOf(b.first); });
        for (const auto& [field, text] : rest) {
            typeInto(field, QLatin1String(text));
            press(Qt::Key_Tab);
        }
        press(Qt::Key_Down);
        EXPECT_EQ(script.messages(), QStringList());
    }
    lines().Cancel();
    QStringList stored;
    for (lines().First(); !lines().Eof(); lines().Next())
        stored << line("job").trimmed() + QLatin1Char('|') + line("origqtyordered") + QLatin1Char('|')
                + line("description");
    EXPECT_EQ(stored, QStringList(2, QStringLiteral("241002|5|Lumber")));
}

// The README's keys between lines: Down stores the line and starts the
// next one in the column the cursor was in; Tab past the last column
// stores it and starts the next one in the first column.
TEST_F(POEntryTypingTest, DownKeepsTheColumnAndTabPastTheLastStartsAtTheFirst)
{
    startOrder(QStringLiteral("ACME"));
    typeInto("itemcode", QStringLiteral("ANCHOR-1/2"));
    press(Qt::Key_Tab);
    typeInto("origqtyordered", QStringLiteral("12"));
    press(Qt::Key_Tab);
    const QString column = window->PODetailGrid->SelectedField();
    press(Qt::Key_Down);
    EXPECT_EQ(lines().RecordCount(), 1);
    EXPECT_EQ(lines().State(), TDataSetState::dsInsert);
    EXPECT_EQ(window->PODetailGrid->SelectedField(), column);

    typeInto("itemcode", QStringLiteral("STUD-2X4"));
    press(Qt::Key_Tab);
    typeInto("origqtyordered", QStringLiteral("5"));
    press(Qt::Key_Tab);
    const int last = view().model()->columnCount() - 1;
    for (int step = 0; step < 60 && view().currentIndex().column() != last; ++step)
        press(Qt::Key_Tab);
    ASSERT_EQ(view().currentIndex().column(), last);
    press(Qt::Key_Tab);
    EXPECT_EQ(lines().RecordCount(), 2);
    EXPECT_EQ(lines().State(), TDataSetState::dsInsert);
    EXPECT_EQ(view().currentIndex().column(), 0);
}

// F4 on Job, the code typed with the keys as the picker opens (the focus
// in "Search For") and Enter: the highlighted job goes into the line.
TEST_F(POEntryTypingTest, TheJobPickerTakesTheTypedCodeAndEnter)
{
    startOrder(QStringLiteral("ACME"));
    for (const char* typed : { "24-1002", "241002" }) {
        SCOPED_TRACE(typed);
        tabTo("job");
        gridkeys::InNextDialog([typed](QDialog& dialog) {
            ASSERT_NE(qobject_cast<TJobLookup*>(&dialog), nullptr);
            gridkeys::Type(QLatin1String(typed));
            gridkeys::Press(Qt::Key_Return);
        });
        press(Qt::Key_F4);
        QApplication::setActiveWindow(&area);
        QApplication::processEvents();
        EXPECT_EQ(line("job"), FormatJob(QStringLiteral("24-1002")));
        lines().Cancel();
        lines().Append();
    }
}

// The order's job on the Defaults page is shown as the host shows it and
// takes the code typed with or without its separator, or picked with F4.
TEST_F(POEntryTypingTest, TheDefaultsJobShowsAndTakesTheHostForm)
{
    startOrder(QStringLiteral("ACME"));
    lines().Cancel();
    QTest::keyClick(window, Qt::Key_L, Qt::AltModifier);
    ASSERT_EQ(window->Pages->currentIndex(), 1);
    TField& job = window->Data().POHeader.FieldByName(QStringLiteral("job"));
    for (const testsupport::TypedHeaderJob& c : testsupport::kTypedHeaderJobs) {
        SCOPED_TRACE(c.typed);
        window->Job->setFocus();
        window->Job->selectAll();
        QTest::keyClicks(window->Job, QLatin1String(c.typed));
        press(Qt::Key_Tab);
        EXPECT_EQ(job.AsString(), QLatin1String(c.stored));
        EXPECT_EQ(window->Job->text(), QLatin1String(c.shown));
    }
    window->Job->setFocus();
    EXPECT_EQ(window->Job->text(), QStringLiteral("24-1002"));
    gridkeys::InNextDialog([](QDialog& dialog) {
        ASSERT_NE(qobject_cast<TJobLookup*>(&dialog), nullptr);
        gridkeys::Type(QStringLiteral("241003"));
        gridkeys::Press(Qt::Key_Return);
    });
    QTest::keyClick(window->Job, Qt::Key_F4);
    QApplication::setActiveWindow(&area);
    QApplication::processEvents();
    EXPECT_EQ(job.AsString(), FormatJob(QStringLiteral("24-1003")));
    EXPECT_EQ(window->Job->text(), QStringLiteral("24-1003"));
    EXPECT_EQ(script.messages(), QStringList());
}

// F4 on Item and a code typed that no item has, as the guide's NAIL-16D:
// Enter offers "New Item", and the line takes the new item at the price
// given there, not the rate of the anchors chosen before; a code Acme does
// not sell leaves the picker open and the line as it was.
TEST_F(POEntryTypingTest, TheItemPickerOffersANewCodeAndTheLineTakesItsPrice)
{
    // A clerk who may add items (the item master's right), in a window
    // opened with that right.
    RecordCommandRight(QStringLiteral("po8"), true);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window = qobject_cast<TPOEntry*>(OpenPOEntry(area));
    ASSERT_NE(window, nullptr);
    QApplication::setActiveWindow(&area);
    QApplication::processEvents();
    window->PONumber->setFocus();
    startOrder(QStringLiteral("ACME"));
    const auto pick = [this](const QString& typed, const std::function<void(QDialog&)>& then) {
        tabTo("itemcode");
        gridkeys::InNextDialog([typed, then](QDialog& dialog) {
            ASSERT_NE(qobject_cast<TItemLookup*>(&dialog), nullptr);
            gridkeys::Type(typed);
            gridkeys::Press(Qt::Key_Return);
            then(dialog);
        });
        press(Qt::Key_F4);
        QApplication::setActiveWindow(&area);
        QApplication::processEvents();
    };
    const auto nothingMore = [](QDialog&) {};
    typeInto("origqtyordered", QStringLiteral("4"));
    press(Qt::Key_Tab);
    pick(QStringLiteral("ANCH"), nothingMore);
    EXPECT_EQ(line("itemcode"), QStringLiteral("ANCHOR-1/2"));
    EXPECT_EQ(lines().FieldByName(QStringLiteral("unitrate")).AsFloat(), 18.0);

    // Not Acme's: Enter leaves the picker open, Esc closes it.
    pick(QStringLiteral("CEMENT-94"), [](QDialog& dialog) {
        EXPECT_TRUE(dialog.isVisible());
        gridkeys::Press(Qt::Key_Escape);
    });
    EXPECT_EQ(line("itemcode"), QStringLiteral("ANCHOR-1/2"));

    script.answer(DialogButton::Ok, QStringLiteral("Item NAIL-16D does not exist. Would you like to add it?"));
    bool offered = false;
    pick(QStringLiteral("NAIL-16D"), [&offered](QDialog&) {
        gridkeys::InNextDialog([&offered](QDialog& dialog) {
            auto* newItem = qobject_cast<TAddIVItem*>(&dialog);
            ASSERT_NE(newItem, nullptr);
            offered = true;
            EXPECT_EQ(newItem->Item->text(), QStringLiteral("NAIL-16D"));
            newItem->Description->setText(QStringLiteral("16d Common Nail, 50 lb box"));
            newItem->MostRecentCost->setText(QStringLiteral("42.50"));
            newItem->OKClick();
        });
    });
    EXPECT_TRUE(offered);
    EXPECT_EQ(line("itemcode"), QStringLiteral("NAIL-16D"));
    EXPECT_EQ(line("description"), QStringLiteral("16d Common Nail, 50 lb box"));
    EXPECT_EQ(lines().FieldByName(QStringLiteral("unitrate")).AsFloat(), 42.5);
    EXPECT_EQ(lines().FieldByName(QStringLiteral("origextendedvalue")).AsFloat(), 170.0);
}

// A vendor the host lacks is offered to the host's vendor entry once, when
// the clerk leaves the box: maximising the window is no leaving.
TEST_F(POEntryTypingTest, AnUnknownVendorIsRefusedOnceNotOnMaximise)
{
    const bool mayAdd = MayAddVendors;
    MayAddVendors = true;
    QStringList offered;
    window->Data().AddVendor = [&offered](const QString& vendor) {
        offered << vendor;
        throw EAbort();
    };
    window->Vendor->setFocus();
    QTest::keyClick(window->Vendor, Qt::Key_F11);
    window->Vendor->setFocus();
    QTest::keyClicks(window->Vendor, QStringLiteral("NOBODY"));
    auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    ASSERT_NE(frame, nullptr);
    refusalOf([frame] {
        frame->showMaximized();
        QApplication::processEvents();
    });
    refusalOf([] { QApplication::processEvents(); });
    EXPECT_EQ(offered, QStringList());
    window->Vendor->setFocus();
    refusalOf([this] { QTest::keyClick(window->Vendor, Qt::Key_Tab); });
    refusalOf([] { QApplication::processEvents(); });
    EXPECT_EQ(offered, QStringList { QStringLiteral("NOBODY") });
    MayAddVendors = mayAdd;
    script.answerEvery(QStringLiteral("cancel the current order"), DialogButton::Yes);
}

}

namespace {

// Under advanced approval, Finish after the approval request says nothing
// when nothing was changed: the grid's empty new line is no change, and
// the focus Finish moves from the Defaults page starts no line.
TEST_F(POEntryTypingTest, FinishAfterTheApprovalRequestSaysNothing)
{
    UseAdvancedApproval = true;
    const auto reset = qScopeGuard([] { UseAdvancedApproval = false; });
    RecordingDesktopLauncher launcher;
    startOrder(QStringLiteral("ACME"));
    typeInto("description", QStringLiteral("Rebar"));
    press(Qt::Key_Tab);
    typeInto("origextendedvalue", QStringLiteral("150"));
    press(Qt::Key_Down);
    ASSERT_EQ(lines().State(), TDataSetState::dsInsert) << "the grid's empty new line";
    // Approval ID MARIA typed on the Defaults page.
    window->Pages->setCurrentIndex(1);
    auto* approver = window->findChild<TDBEdit*>(QStringLiteral("approvalID"));
    ASSERT_NE(approver, nullptr);
    approver->setFocus();
    QTest::keyClicks(approver, QStringLiteral("MARIA"));
    QApplication::processEvents();
    script.answer(DialogButton::Yes, QStringLiteral("Send email for approval?"));
    window->ApprovalsAction->trigger();
    QApplication::processEvents();
    ASSERT_EQ(window->Data().POHeader.FieldByName(QStringLiteral("approvalstate")).AsInteger(), 1);
    const QPointer<TPOEntry> finished = window;
    window->FinishAction->trigger();
    QApplication::processEvents();
    EXPECT_EQ(script.messages(), QStringList { QStringLiteral("Send email for approval?") });
    EXPECT_TRUE(finished.isNull() || !finished->isVisible()) << "the window closed";
    window = nullptr;
}

// The order is committed from the keyboard: Alt+C with the line's last cell
// still being typed stores the line as typed (an account line whose only
// figure is the value in that cell, no description) and commits the order,
// and the button then reads Uncommit.
TEST_F(POEntryTypingTest, AltCCommitsTheOrderWithTheLineBeingTyped)
{
    startOrder(QStringLiteral("ACME"));
    typeInto("glaccount", QStringLiteral("01-10-55000.00"));
    press(Qt::Key_Tab);
    typeInto("origextendedvalue", QStringLiteral("150"));
    script.answer(DialogButton::Yes, QStringLiteral("Commit the order?"));
    press(Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(script.messages(), QStringList { QStringLiteral("Commit the order?") });
    TDataSet& header = window->Data().POHeader;
    EXPECT_EQ(header.FieldByName(QStringLiteral("postatus")).AsInteger(), 2);
    EXPECT_EQ(header.FieldByName(QStringLiteral("poorigamount")).AsFloat(), 150.0);
    EXPECT_EQ(window->CommitAction->text(), QStringLiteral("Unco&mmit"));
    EXPECT_EQ(lines().RecordCount(), 1);
}

}
