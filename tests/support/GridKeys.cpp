/*
 * Plays a user's keys and clicks into a grid, a title bar or a dialog through Qt's test events,
 * and lets the event loop run after each one. Keys go to the widget that has the focus at that
 * moment, so the window must be active and something in it focused before Press or Type is called.
 * InNextDialog must be called before the code that opens the dialog, since a modal dialog holds
 * its caller until it ends. WindowManagerDialogs passes requests on to another dialog service,
 * taking the active state from the window first.
 */
#include "tests/support/GridKeys.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QStyleOptionTitleBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "platform/ui/DBGrid.h"

namespace gridkeys {

QWidget* Focused() { return QApplication::focusWidget(); }

void Press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    QApplication::processEvents();
}

bool TabTo(TDBGrid& grid, const QString& field)
{
    const int target = grid.Model().ColumnOf(field);
    if (target < 0)
        return false;
    QTableView& view = grid.View();
    // The direction is chosen anew at each step from where the last key led. The limit of 60 steps
    // ends the loop when the column is never reached.
    for (int step = 0; step < 60 && view.currentIndex().column() != target; ++step) {
        const bool back = view.currentIndex().column() > target;
        Press(back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    }
    return view.currentIndex().column() == target;
}

void Type(const QString& text)
{
    for (const QChar c : text) {
        // The focus is looked up again for each character because an earlier key may have moved it
        // into an editor. The text must be Latin-1, as toLatin1() turns other characters into 0.
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QApplication::processEvents();
    }
}

bool TypeInto(TDBGrid& grid, const QString& field, const QString& text)
{
    // The focus must be on the view itself; if it is on an editor or another control, nothing is
    // typed.
    if (!TabTo(grid, field) || Focused() != &grid.View())
        return false;
    Type(text);
    return true;
}

void Click(TDBGrid& grid, int row, const QString& field)
{
    QTableView& view = grid.View();
    const int column = std::max(0, grid.Model().ColumnOf(field));
    const QRect cell = view.visualRect(view.model()->index(row, column));
    // An empty grid has no cell yet: the click lands where its first row goes.
    const QPoint at = cell.isValid()
        ? cell.center()
        : QPoint(view.columnViewportPosition(column) + 4, view.verticalHeader()->defaultSectionSize() / 2);
    // Cell rectangles are in the viewport's coordinates, so the click is sent to the viewport and
    // not to the view.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
}

void ClickTitleBar(QMdiSubWindow& frame, QStyle::SubControl part)
{
    QStyleOptionTitleBar option;
    option.initFrom(&frame);
    option.titleBarFlags = frame.windowFlags();
    option.titleBarState = int(frame.windowState());
    option.rect = QRect(0, 0, frame.width(), frame.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &frame));
    const QPoint at = frame.style()->subControlRect(QStyle::CC_TitleBar, &option, part, &frame).center();
    // The frame knows the button under the pointer from the pointer's moves.
    QMouseEvent move(QEvent::MouseMove, at, frame.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&frame, &move);
    QTest::mouseClick(&frame, Qt::LeftButton, {}, at);
    QApplication::processEvents();
}

QString CellText(TDBGrid& grid, int row, const QString& field)
{
    return grid.Model().index(row, grid.Model().ColumnOf(field)).data().toString();
}

void InNextDialog(std::function<void(QDialog& dialog)> act)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible())
            return;
        // Stopped before act runs, because act may process events and a running timer would then
        // call it again. Deletion is deferred since this is the timer's own signal.
        poll->stop();
        poll->deleteLater();
        // In front, as the window manager puts a dialog that opens.
        QApplication::setActiveWindow(dialog);
        act(*dialog);
    });
    poll->start();
}

WindowManagerDialogs::WindowManagerDialogs(DialogService& answers, QWidget& window)
    : answers_(answers)
    , window_(&window)
{
}

void WindowManagerDialogs::away()
{
    QApplication::setActiveWindow(nullptr);
    // Queued, so the window returns only when events next run. The lambda holds its own QPointer
    // and not this object, so it may run after either the service or the window is gone.
    QTimer::singleShot(0, qApp, [window = window_] {
        if (window)
            QApplication::setActiveWindow(window);
    });
}

DialogButton WindowManagerDialogs::message(const MessageRequest& request)
{
    away();
    return answers_.message(request);
}

std::optional<QString> WindowManagerDialogs::inputText(const InputRequest& request)
{
    away();
    return answers_.inputText(request);
}

std::optional<QString> WindowManagerDialogs::chooseOpenFile(const FileRequest& request)
{
    away();
    return answers_.chooseOpenFile(request);
}

std::optional<QString> WindowManagerDialogs::chooseSaveFile(const FileRequest& request)
{
    away();
    return answers_.chooseSaveFile(request);
}

std::optional<QString> WindowManagerDialogs::chooseFolder(const FolderRequest& request)
{
    away();
    return answers_.chooseFolder(request);
}

bool WindowManagerDialogs::choosePrinter(PrinterChoice& choice)
{
    away();
    return answers_.choosePrinter(choice);
}

}
