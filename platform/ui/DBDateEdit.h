#pragma once
// TDBDateEdit: a date bound to a field, typed in the program's short date format
// (FormatSettings) or picked from a calendar (F4 or the button). A blank field
// shows empty; deleting the whole text blanks the field. The date goes into the
// field when the control is left and on Enter.
//
// Typing replaces the date as a whole and is read when the box is left (Tab,
// Enter, a click elsewhere) by FormatSettings::ReadTypedDate, whatever the box
// showed before, blank or not: the parts of a date are not typed one by one.
// Tab leaves the box. The calendar of a blank box opens on today.

#include <optional>

#include <QDateEdit>

#include "platform/ui/FieldBinding.h"

class QValidator;

// Opens the calendar of a date box with a calendar pop-up, as a click on its
// arrow does (F4 of the date boxes; the box itself has no key for it).
void DropDownCalendar(QDateEdit& edit);

class TDBDateEdit final : public QDateEdit, public FieldBinding {
    Q_OBJECT
public:
    explicit TDBDateEdit(QWidget* parent = nullptr);

    // The date shown; invalid when blank.
    QDate Value() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void ShowField() override;
    void EditingChanged() override;
    void WriteField() override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Takes what was typed as the box's date; throws Exception, the date
    // left as it was, when it reads as none.
    void TakeTyped();
    void ShowTyped();
    void EndTyping();

    bool showing_ = false;
    // The text being typed, while a date is typed.
    std::optional<QString> typed_;
    // The box's check of each part, set aside while a date is typed.
    const QValidator* partsCheck_ = nullptr;
};
