#include "platform/ui/MdiWindows.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QTextEdit>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include "platform/ui/DBGrid.h"

namespace {

const char* const keptSizeProperty = "qzKeptSize";

// What a grid of form needs beyond its width to show all its columns.
int missingColumnWidth(const QWidget& form)
{
    int missing = 0;
    for (const TDBGrid* grid : form.findChildren<TDBGrid*>()) {
        if (!grid->isVisibleTo(&form))
            continue;
        const QTableView& view = const_cast<TDBGrid*>(grid)->View();
        missing = std::max(missing, view.horizontalHeader()->length() - view.viewport()->width());
    }
    return missing;
}

// Maximising or restoring a child window hides it for a moment, which passes
// the focus on; restoring drops it altogether, and the keys typed next go
// nowhere. The field the user was in gets it back once the change is done.
class FocusKeeper final : public QObject {
public:
    explicit FocusKeeper(QMdiSubWindow& frame)
        : QObject(&frame)
        , frame_(frame)
    {
        frame.installEventFilter(this);
        connect(&frame, &QMdiSubWindow::windowStateChanged, this, &FocusKeeper::GiveBack);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Seen before the frame acts on the change.
        if (event->type() == QEvent::WindowStateChange
            && !static_cast<QWindowStateChangeEvent*>(event)->isOverride()) {
            QWidget* focused = QApplication::focusWidget();
            field_ = frame_.isAncestorOf(focused) ? focused : nullptr;
        }
        return false;
    }

private:
    void GiveBack()
    {
        const QPointer<QWidget> field = std::exchange(field_, nullptr);
        const QMdiArea* area = frame_.mdiArea();
        if (field && field->isVisible() && !field->hasFocus() && area && area->activeSubWindow() == &frame_)
            field->setFocus(Qt::OtherFocusReason);
    }

    QMdiSubWindow& frame_;
    QPointer<QWidget> field_;
};

// The control form opens with: the one it chose while it was built, else the
// first of its tab order that takes typing.
QWidget* openingField(QWidget& form)
{
    if (QWidget* chosen = form.focusWidget(); chosen && chosen != &form)
        return chosen;
    for (QWidget* next = form.nextInFocusChain(); next && next != &form; next = next->nextInFocusChain())
        if (form.isAncestorOf(next) && next->isVisibleTo(&form) && next->isEnabled()
            && (next->focusPolicy() & Qt::TabFocus) && TakesTyping(*next))
            return next;
    return nullptr;
}

}

bool TakesTyping(const QWidget& widget)
{
    if (const auto* box = qobject_cast<const QLineEdit*>(&widget))
        return !box->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(&widget))
        return !text->isReadOnly();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(&widget))
        return !text->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(&widget) != nullptr
        || qobject_cast<const QComboBox*>(&widget) != nullptr
        || qobject_cast<const QAbstractItemView*>(&widget) != nullptr;
}

QMdiSubWindow* AddMdiChild(QMdiArea& area, QWidget* form)
{
    if (QMdiSubWindow* frame = MdiFrameOf(form))
        return frame;
    form->setAttribute(Qt::WA_DeleteOnClose);
    // The frame takes its size from the form's size hint; a form given a
    // size (its placement restored, say) keeps it.
    const std::optional<QSize> given
        = form->testAttribute(Qt::WA_Resized) ? std::optional<QSize>(form->size()) : std::nullopt;
    // A window that closes hands the front to the one used before it (the
    // control window that opened an entry window), not to the one opened
    // first, whose commands would then answer the keys meant for the other.
    area.setActivationOrder(QMdiArea::ActivationHistoryOrder);
    QMdiSubWindow* frame = area.addSubWindow(form);
    if (given && form->sizeHint().isValid())
        frame->resize(frame->sizeHint() - form->sizeHint() + *given);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWindowTitle(form->windowTitle());
    QObject::connect(form, &QWidget::windowTitleChanged, frame, &QWidget::setWindowTitle);
    // A form that closes or is deleted on its own (rather than through
    // CloseMdiChild) would leave its empty frame behind, still taking clicks.
    // Queued: the frame may be the one deleting the form.
    QObject::connect(form, &QObject::destroyed, frame, &QWidget::close, Qt::QueuedConnection);
    // A click on the active child's frame (its title bar, a button there, its
    // border) leaves the focus where it is: taking it, even for the moment the
    // frame takes to hand it back, makes the field the user is in run its exit
    // (checks, messages) and swallows the keys typed next. A frame not yet
    // active takes the focus on a click, which is what activates it.
    QObject::connect(&area, &QMdiArea::subWindowActivated, frame, [frame](const QMdiSubWindow* active) {
        frame->setFocusPolicy(active == frame ? Qt::TabFocus : Qt::StrongFocus);
    });
    new FocusKeeper(*frame);
    return frame;
}

QWidget* ShowMdiChild(QMdiArea& area, QWidget* form)
{
    QMdiSubWindow* frame = AddMdiChild(area, form);
    // Shown and activated, a child window gives the focus to the first
    // control of its tab order, often a tool bar's first button, where F11
    // and the typing that follows would go nowhere.
    const QPointer<QWidget> field = openingField(*form);
    form->show();
    // A window opens at least as large as its controls need, so that none of
    // its captions is cut, but never beyond the area it opens in.
    QSize size = frame->size().expandedTo(frame->minimumSizeHint());
    if (area.isVisible())
        size = size.boundedTo(area.viewport()->size());
    frame->resize(size);
    if (frame->windowState() & Qt::WindowMaximized) {
        frame->showMaximized();
    } else {
        frame->show();
        if (!form->property(keptSizeProperty).toBool()) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const int room = area.viewport()->width() - frame->width();
            if (const int missing = std::min(missingColumnWidth(*form), room); missing > 0)
                frame->resize(frame->width() + missing, frame->height());
        }
        // Whole inside the area: a window placed beside another, or where it
        // stood in a larger main window, moves in as far as its size needs.
        if (area.isVisible()) {
            const QSize spare = area.viewport()->size() - frame->size();
            frame->move(std::clamp(frame->x(), 0, std::max(0, spare.width())),
                std::clamp(frame->y(), 0, std::max(0, spare.height())));
        }
    }
    area.setActiveSubWindow(frame);
    if (field && field->isVisible() && !field->hasFocus())
        field->setFocus(Qt::OtherFocusReason);
    return form;
}

void KeepPlacedSize(QWidget& form) { form.setProperty(keptSizeProperty, true); }

void KeepTitleWhole(QWidget& window)
{
    // A title bar's picture and its three buttons, with the bar's margins.
    constexpr int titleBarRoom = 160;
    QFont font = window.font();
    font.setBold(true);
    const int needed = QFontMetrics(font).horizontalAdvance(window.windowTitle()) + titleBarRoom;
    window.setMinimumWidth(std::max(window.minimumWidth(), needed));
}

bool CloseMdiChild(QWidget& form)
{
    if (QMdiSubWindow* frame = MdiFrameOf(&form))
        return frame->close();
    return form.close();
}

QMdiArea* MdiAreaOf(QWidget* owner)
{
    if (owner == nullptr)
        return nullptr;
    if (auto* area = qobject_cast<QMdiArea*>(owner))
        return area;
    return owner->findChild<QMdiArea*>();
}

QMdiSubWindow* MdiFrameOf(const QWidget* form)
{
    return form ? qobject_cast<QMdiSubWindow*>(form->parentWidget()) : nullptr;
}

const QWidget* WindowFrameOf(const QWidget& widget)
{
    const QWidget* w = &widget;
    while (qobject_cast<const QMdiSubWindow*>(w) == nullptr && !w->isWindow() && w->parentWidget() != nullptr)
        w = w->parentWidget();
    return w;
}

void BringWindowToFront(QWidget& window)
{
    if (QMdiSubWindow* frame = MdiFrameOf(&window)) {
        if (frame->isMinimized())
            frame->showNormal();
        if (QMdiArea* area = frame->mdiArea())
            area->setActiveSubWindow(frame);
        frame->raise();
        return;
    }
    if (window.isMinimized())
        window.showNormal();
    window.raise();
    window.activateWindow();
}

bool SingleWindowSlot::BringToFront() const
{
    if (window_.isNull())
        return false;
    BringWindowToFront(*window_);
    return true;
}
