#include "platform/ui/DBGrid.h"
#include "platform/ui/HourglassCursor.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/Screenshot.h"

#include <functional>
#include <utility>

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "tests/support/GridKeys.h"
#include "tests/support/MdiHost.h"
#include "tests/support/TestSupport.h"

namespace {

struct HelperForm {
    QWidget window;
    QLineEdit* edit = new QLineEdit(&window);
    HelperForm() { (new QVBoxLayout(&window))->addWidget(edit); }
};

}

TEST(KeyPreview, BoundKeysReachTheWindowBeforeItsControls)
{
    HelperForm form;
    KeyPreview preview(&form.window);
    QStringList seen;
    preview.bind(
        Qt::Key_F3, [&] { seen << QStringLiteral("F3 released"); }, KeyMoment::Release);
    preview.bind(Qt::Key_F11, [&] { seen << QStringLiteral("F11"); });
    preview.bind(
        Qt::Key_F7, [&] { seen << QStringLiteral("shift F7"); }, KeyMoment::Press, Qt::ShiftModifier);

    QTest::keyPress(form.edit, Qt::Key_F3);
    EXPECT_EQ(seen, QStringList()) << "F3 acts on release only";
    QTest::keyRelease(form.edit, Qt::Key_F3);
    QTest::keyClick(form.edit, Qt::Key_F11);
    QTest::keyClick(form.edit, Qt::Key_F7); // without Shift: not bound
    QTest::keyClick(form.edit, Qt::Key_F7, Qt::ShiftModifier);
    EXPECT_EQ(seen, (QStringList { "F3 released", "F11", "shift F7" }));

    // Keys nobody bound reach the control.
    QTest::keyClicks(form.edit, QStringLiteral("ab"));
    EXPECT_EQ(form.edit->text(), QStringLiteral("ab"));

    // Another window is not previewed.
    HelperForm other;
    QTest::keyClick(other.edit, Qt::Key_F11);
    EXPECT_EQ(seen.size(), 3);
}

TEST(KeyPreview, ADeclinedKeyReachesTheFocusedControl)
{
    HelperForm form;
    KeyPreview preview(&form.window);
    int pickers = 0;
    bool hasPicker = false;
    preview.bindIf(Qt::Key_F4, [&] {
        if (hasPicker)
            ++pickers;
        return hasPicker;
    });
    int reachedEdit = 0;
    struct Counter : QObject {
        int& count;
        explicit Counter(int& c)
            : count(c)
        {
        }
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F4)
                ++count;
            return false;
        }
    } counter(reachedEdit);
    form.edit->installEventFilter(&counter);

    QTest::keyClick(form.edit, Qt::Key_F4);
    hasPicker = true;
    QTest::keyClick(form.edit, Qt::Key_F4);
    EXPECT_EQ(pickers, 1);
    EXPECT_EQ(reachedEdit, 1);
}

TEST(MdiWindows, ASingleInstanceWindowIsBroughtToTheFrontInsteadOfOpenedTwice)
{
    MdiHost host;
    QMdiArea* area = host.area;

    SingleWindowSlot slot;
    int created = 0;
    const auto choose = [&] {
        if (slot.BringToFront())
            return;
        ++created;
        auto* form = new QWidget;
        form->setWindowTitle(QStringLiteral("Purchase Order Entry"));
        slot.Set(ShowMdiChild(*area, form));
    };
    choose();
    ShowMdiChild(*area, new QWidget); // another window comes in front
    MdiFrameOf(slot.Window())->showMinimized();
    choose();

    EXPECT_EQ(created, 1);
    ASSERT_TRUE(slot.IsOpen());
    EXPECT_EQ(area->activeSubWindow(), MdiFrameOf(slot.Window()));
    EXPECT_FALSE(MdiFrameOf(slot.Window())->isMinimized());
    EXPECT_EQ(MdiFrameOf(slot.Window())->windowTitle(), QStringLiteral("Purchase Order Entry"));

    // Closing the window clears the flag; the next choice opens a new one.
    slot.Window()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(slot.IsOpen());
    choose();
    EXPECT_EQ(created, 2);
}

// However a child window's form goes, its frame goes with it: no empty frame
// is left to take the clicks meant for the windows behind it.
TEST(MdiWindows, AFormTakesItsFrameAlongHoweverItCloses)
{
    MdiHost host;
    QMdiArea* area = host.area;
    const std::pair<const char*, std::function<void(QWidget&)>> endings[] = {
        { "CloseMdiChild", [](QWidget& form) { CloseMdiChild(form); } },
        { "the form's own close", [](QWidget& form) { form.close(); } },
        { "deleted", [](QWidget& form) { delete &form; } },
    };
    for (const auto& [ending, end] : endings) {
        SCOPED_TRACE(ending);
        auto* form = new QWidget;
        ShowMdiChild(*area, form);
        ASSERT_EQ(area->subWindowList().size(), 1);
        end(*form);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(area->subWindowList().size(), 0);
    }
}

// A window that closes hands the front to the window used before it (the
// control window that opened it), not to the one opened first.
TEST(MdiWindows, AClosedWindowHandsTheFrontToTheWindowUsedBeforeIt)
{
    MdiHost host;
    QMdiArea* area = host.area;
    auto* transfers = new QWidget;
    ShowMdiChild(*area, transfers);
    auto* receipts = new QWidget;
    ShowMdiChild(*area, receipts);
    auto* other = new QWidget;
    ShowMdiChild(*area, other);
    area->setActiveSubWindow(MdiFrameOf(receipts));
    auto* entry = new QWidget;
    ShowMdiChild(*area, entry);
    CloseMdiChild(*entry);
    QCoreApplication::processEvents();
    EXPECT_EQ(area->activeSubWindow(), MdiFrameOf(receipts));
}

// A child window holds its form at the size the form was given, and opens
// wide enough for every column of its grid unless its size is the user's.
TEST(MdiWindows, AChildWindowOpensAtItsSizeAndWideEnoughForItsGrid)
{
    MdiHost host { 1200, 700 };
    QMdiArea* area = host.area;
    QStringList columns;
    for (int i = 0; i < 7; ++i)
        columns << QStringLiteral("f%1\t12\tColumn %1").arg(i);
    const auto gridForm = [&columns] {
        auto* form = new QWidget;
        auto* grid = new TDBGrid(form);
        grid->SetSelected(columns);
        (new QVBoxLayout(form))->addWidget(grid);
        form->resize(400, 300);
        return std::pair { form, grid };
    };

    auto* plain = new QWidget;
    plain->resize(333, 222);
    QMdiSubWindow* frame = AddMdiChild(*area, plain);
    EXPECT_EQ(frame->widget()->size(), QSize(333, 222)) << "the frame holds the size given";

    auto [widened, grid] = gridForm();
    ShowMdiChild(*area, widened);
    EXPECT_GE(grid->View().viewport()->width(), grid->View().horizontalHeader()->length());

    auto [kept, keptGrid] = gridForm();
    KeepPlacedSize(*kept);
    ShowMdiChild(*area, kept);
    EXPECT_LT(keptGrid->View().viewport()->width(), keptGrid->View().horizontalHeader()->length());
    EXPECT_EQ(kept->width(), 400);

    // Placed where a larger main window had room, or beside another window,
    // it is moved in whole; one larger than the area fills it from the corner.
    for (const QSize size : { QSize(500, 300), QSize(1500, 900) }) {
        auto* placed = new QWidget;
        placed->resize(size);
        QMdiSubWindow* placedFrame = AddMdiChild(*area, placed);
        placedFrame->move(900, 500);
        ShowMdiChild(*area, placed);
        EXPECT_TRUE(area->viewport()->rect().contains(placedFrame->geometry()))
            << placedFrame->geometry().x() << "," << placedFrame->geometry().y() << " "
            << placedFrame->width() << "x" << placedFrame->height();
    }
}

// Counts the times a widget loses the focus to a click elsewhere.
class ClickedAway final : public QObject {
public:
    explicit ClickedAway(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut
            && static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
            ++count;
        return false;
    }
};

// A click on the active child's frame (its maximise button, its caption)
// leaves the focus in the field the user is in: the field is not left, so
// its exit does not run, and the keys typed next reach it; restoring the
// window gives the focus back to it. A click on a child not yet active
// activates it, with the focus in its own field.
TEST(MdiWindows, AClickOnTheActiveChildsFrameLeavesTheFocusInItsField)
{
    MdiHost host;
    QMdiArea* area = host.area;
    QMainWindow& main = host.main;
    QApplication::setActiveWindow(&main);
    const auto showForm = [area] {
        auto* form = new QWidget;
        auto* edit = new QLineEdit(form);
        auto* layout = new QVBoxLayout(form);
        layout->addWidget(edit);
        layout->addWidget(new QLineEdit(form));
        ShowMdiChild(*area, form);
        edit->setFocus();
        return edit;
    };
    QLineEdit* behind = showForm();
    QLineEdit* front = showForm();
    ClickedAway left(*front);

    QMdiSubWindow* frame = MdiFrameOf(front->parentWidget());
    for (const QStyle::SubControl part : { QStyle::SC_TitleBarMaxButton, QStyle::SC_TitleBarLabel }) {
        gridkeys::ClickTitleBar(*frame, part);
        EXPECT_EQ(QApplication::focusWidget(), front);
    }
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_EQ(left.count, 0);
    gridkeys::Type(QStringLiteral("12"));
    EXPECT_EQ(front->text(), QStringLiteral("12"));

    // Restored (what the restore button runs): the field has the focus
    // again and takes the next keys.
    frame->showNormal();
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_EQ(QApplication::focusWidget(), front);
    EXPECT_EQ(left.count, 0);
    gridkeys::Type(QStringLiteral("3"));
    EXPECT_EQ(front->text(), QStringLiteral("123"));

    QMdiSubWindow* other = MdiFrameOf(behind->parentWidget());
    gridkeys::ClickTitleBar(*other, QStyle::SC_TitleBarLabel);
    EXPECT_EQ(area->activeSubWindow(), other);
    EXPECT_EQ(QApplication::focusWidget(), behind);
    EXPECT_EQ(left.count, 1) << "a click on another window leaves the field";
}

TEST(WindowHelpers, HourglassLastsForItsScope)
{
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    {
        HourglassCursor outer;
        {
            HourglassCursor inner;
            ASSERT_NE(QApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(WindowHelpers, WindowsRenderOffscreenToPng)
{
    HelperForm form;
    form.edit->setText(QStringLiteral("offscreen"));
    form.window.resize(240, 80);
    const QString folder = testsupport::freshDir(QStringLiteral("shots"));

    SaveWindowImage(form.window, folder + QStringLiteral("/form.png"));
    const QImage image(folder + QStringLiteral("/form.png"));
    EXPECT_EQ(image.size(), QSize(240, 80));

    qunsetenv("QZ_SCREENSHOT_DIR");
    EXPECT_EQ(CaptureForReview(form.window, QStringLiteral("form")), QString());
    qputenv("QZ_SCREENSHOT_DIR", (folder + QStringLiteral("/review")).toUtf8());
    EXPECT_EQ(
        CaptureForReview(form.window, QStringLiteral("form")), folder + QStringLiteral("/review/form.png"));
    qunsetenv("QZ_SCREENSHOT_DIR");
    EXPECT_FALSE(QImage(folder + QStringLiteral("/review/form.png")).isNull());
}
