#pragma once
// The part every data-aware control shares: its data source, its field and its
// own read-only switch, over a FieldDataLink. A control derives from its Qt
// widget first and from FieldBinding second, and answers three calls: show the
// field, follow the editing state, write the user's change into the field.

#include <QString>

#include "platform/ui/FieldDataLink.h"

class QFocusEvent;
class QEvent;
class QWidget;
class TDataSource;
class TField;

class FieldBinding {
public:
    virtual ~FieldBinding() = default;
    FieldBinding(const FieldBinding&) = delete;
    FieldBinding& operator=(const FieldBinding&) = delete;

    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* source);
    QString DataField() const { return link_.FieldName(); }
    void SetDataField(const QString& name) { link_.SetFieldName(name); }
    TField* Field() const { return link_.Field(); }
    // Read-only regardless of the field (the field's own read-only state and
    // a read-only data set also make the control read-only).
    bool ReadOnly() const { return link_.ControlReadOnly; }
    void SetReadOnly(bool readOnly);
    // Writes a pending change into the field now (FieldDataLink::UpdateRecord).
    void UpdateRecord() { link_.UpdateRecord(); }
    // Drops a pending change and shows the field's value again, as Esc does
    // (FieldDataLink::Reset); a rule may call it while the change is being
    // written, to refuse it and show what stands.
    void DropChange() { link_.Reset(); }

protected:
    FieldBinding();

    // Shows the field's value (or nothing without a field).
    virtual void ShowField() = 0;
    // The control becomes editable or read-only (link().CanModify()).
    virtual void EditingChanged() = 0;
    // Writes the control's value into Field(), which exists.
    virtual void WriteField() = 0;

    FieldDataLink& link() { return link_; }
    const FieldDataLink& link() const { return link_; }
    // The user begins a change: puts the data set into edit state (see
    // FieldDataLink::Edit) without showing the field again meanwhile, so the
    // change stays in the control, and marks it pending. When the field
    // cannot be changed the control shows the field again and false returns.
    bool StartEdit();
    // For a choice made by the user: StartEdit, then writes it at once.
    void ChoiceMade();
    // The focus left control: a pending change goes into the field, unless
    // only another window or a menu took the focus, or the window passed it
    // on by a Tab nobody pressed (while it is maximised or restored; it gives
    // the focus back at once). When the field refuses the change, the
    // control takes the focus back (the user corrects it) and the refusal
    // propagates to the application's handler.
    void FocusLeft(QWidget& control, const QFocusEvent& event);
    // Whether the focus left by a Tab or Shift+Tab the user did not press.
    bool UnpressedTab(const QFocusEvent& event) const;
    // Called first from the control's event(). A Tab press is noted (see
    // FocusLeft). A function key (F1, help, aside) is about to run a command
    // of the window (its ShortcutOverride comes before any command sees the
    // key): a pending change goes into the field first, so the command acts
    // on what was typed; when the field refuses it the key is kept from the
    // command and the refusal propagates.
    void KeyComing(QEvent& event);

private:
    FieldDataLink link_;
    bool startingEdit_ = false;
    bool tabPressed_ = false;
};
