#pragma once
// TDBDateEdit: a date bound to a field, typed in the program's short date format
// (FormatSettings) or picked from a calendar (F4 or the button). A blank field
// shows empty; deleting the whole text blanks the field. The date goes into the
// field when the control is left and on Enter.

#include <QDateEdit>

#include "platform/ui/FieldBinding.h"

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
    void ShowField() override;
    void EditingChanged() override;
    void WriteField() override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool showing_ = false;
};
