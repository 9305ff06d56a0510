#include "platform/ui/FieldBinding.h"

#include <QFocusEvent>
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
        startingEdit_ = false;
        ShowField();
        throw;
    }
    startingEdit_ = false;
    if (!editing) {
        ShowField();
        return false;
    }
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
        link_.Reset();
        throw;
    }
}

void FieldBinding::FocusLeft(QWidget& control, const QFocusEvent& event)
{
    if (event.reason() == Qt::ActiveWindowFocusReason || event.reason() == Qt::PopupFocusReason)
        return;
    try {
        link_.UpdateRecord();
    } catch (...) {
        QTimer::singleShot(0, &control, [&control] { control.setFocus(); });
        throw;
    }
}
