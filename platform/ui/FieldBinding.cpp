/*
 * Ties a control's show, follow and write calls to its field link and decides when a user's change
 * begins, is written or is dropped. StartEdit marks the change pending; leaving the control,
 * pressing a function key or making a choice then writes it through the link.
 */
#include "platform/ui/FieldBinding.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

FieldBinding::FieldBinding()
{
    // Starting the edit re-reads the record; the user's change in the
    // control must survive that.
    link_.OnDataChange = [this] {
        if (!startingEdit_)
            ShowField();
    };
    link_.OnEditingChange = [this] { EditingChanged(); };
    link_.OnUpdateData = [this] { WriteField(); };
}

void FieldBinding::SetDataSource(TDataSource* source)
{
    link_.SetDataSource(source);
    ShowField();
    EditingChanged();
}

void FieldBinding::SetReadOnly(bool readOnly)
{
    link_.ControlReadOnly = readOnly;
    EditingChanged();
}

bool FieldBinding::StartEdit()
{
    bool editing = false;
    startingEdit_ = true;
    try {
        editing = link_.Edit();
    } catch (...) {
        // Cleared before showing the field, so that later data changes reach the control again.
        startingEdit_ = false;
        ShowField();
        throw;
    }
    startingEdit_ = false;
    if (!editing) {
        ShowField();
        return false;
    }
    // Must follow Edit(): a data change reported while the edit starts clears the pending mark.
    link_.SetModified();
    return true;
}

void FieldBinding::ChoiceMade()
{
    if (!StartEdit())
        return;
    try {
        link_.UpdateRecord();
    } catch (...) {
        // A refused choice is dropped at once, whereas refused typing stays pending in FocusLeft
        // for correction.
        link_.Reset();
        throw;
    }
}

void FieldBinding::FocusLeft(QWidget& control, const QFocusEvent& event)
{
    const bool unpressedTab = UnpressedTab(event);
    // Reset before the early return, so one Tab press accounts for one loss of focus only.
    tabPressed_ = false;
    if (event.reason() == Qt::ActiveWindowFocusReason || event.reason() == Qt::PopupFocusReason || unpressedTab)
        return;
    try {
        link_.UpdateRecord();
    } catch (...) {
        // Deferred to the event loop so the current focus change can finish first; with control as
        // context, the call lapses if the control is destroyed.
        QTimer::singleShot(0, &control, [&control] { control.setFocus(); });
        throw;
    }
}

bool FieldBinding::UnpressedTab(const QFocusEvent& event) const
{
    return (event.reason() == Qt::TabFocusReason || event.reason() == Qt::BacktabFocusReason) && !tabPressed_;
}

void FieldBinding::KeyComing(QEvent& event)
{
    if (event.type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent&>(event).key();
        tabPressed_ = key == Qt::Key_Tab || key == Qt::Key_Backtab;
        return;
    }
    if (event.type() != QEvent::ShortcutOverride)
        return;
    const int key = static_cast<QKeyEvent&>(event).key();
    if (key < Qt::Key_F2 || key > Qt::Key_F35 || !link_.IsModified())
        return;
    try {
        link_.UpdateRecord();
    } catch (...) {
        // Accepting the override makes Qt deliver the key to the control instead of triggering the
        // shortcut.
        event.accept();
        throw;
    }
}
