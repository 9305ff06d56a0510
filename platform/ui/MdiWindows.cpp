#include "platform/ui/MdiWindows.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

QMdiSubWindow* AddMdiChild(QMdiArea& area, QWidget* form)
{
    if (QMdiSubWindow* frame = MdiFrameOf(form))
        return frame;
    form->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* frame = area.addSubWindow(form);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWindowTitle(form->windowTitle());
    QObject::connect(form, &QWidget::windowTitleChanged, frame, &QWidget::setWindowTitle);
    // A form that closes or is deleted on its own (rather than through
    // CloseMdiChild) would leave its empty frame behind, still taking clicks.
    // Queued: the frame may be the one deleting the form.
    QObject::connect(form, &QObject::destroyed, frame, &QWidget::close, Qt::QueuedConnection);
    return frame;
}

QWidget* ShowMdiChild(QMdiArea& area, QWidget* form)
{
    QMdiSubWindow* frame = AddMdiChild(area, form);
    form->show();
    // A window opens at least as large as its controls need, so that none of
    // its captions is cut.
    frame->resize(frame->size().expandedTo(frame->minimumSizeHint()));
    if (frame->windowState() & Qt::WindowMaximized)
        frame->showMaximized();
    else
        frame->show();
    area.setActiveSubWindow(frame);
    return form;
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
