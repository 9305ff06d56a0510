#pragma once
// TDBDateEdit: a date bound to a field, typed in the program's short date format
// (FormatSettings) or picked from a calendar (F4 or the button). A blank field
// shows empty; deleting the whole text blanks the field. The date goes into the
// field when the control is left and on Enter.

#include <QDateEdit>

#include "platform/ui/FieldBinding.h"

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
