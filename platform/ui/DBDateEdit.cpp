#include "platform/ui/DBDateEdit.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "platform/db/Field.h"
#include "platform/db/FormatSettings.h"

namespace {

// The lowest date stands for "no date" and shows as a blank.
const QDate blankDate(1752, 9, 14);

}

void DropDownCalendar(QDateEdit& edit)
{
    if (!edit.calendarPopup() || edit.isReadOnly())
        return;
    // The box finds its arrow as a combo box's: the same hit test here.
    QStyleOptionComboBox option;
    option.initFrom(&edit);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QPointF arrow
        = edit.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, &edit).center();
    QMouseEvent press(QEvent::MouseButtonPress, arrow, edit.mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QCoreApplication::sendEvent(&edit, &press);
    QMouseEvent release(
        QEvent::MouseButtonRelease, arrow, edit.mapToGlobal(arrow), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&edit, &release);
}

TDBDateEdit::TDBDateEdit(QWidget* parent)
    : QDateEdit(parent)
{
    setCalendarPopup(true);
    setMinimumDate(blankDate);
    setSpecialValueText(QStringLiteral(" "));
    setDisplayFormat(FormatSettings::ShortDateFormat());
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (!showing_)
            StartEdit();
    });
    EditingChanged();
}

QDate TDBDateEdit::Value() const { return date() == blankDate ? QDate() : date(); }

void TDBDateEdit::ShowField()
{
    showing_ = true;
    setDisplayFormat(FormatSettings::ShortDateFormat());
    const TField* field = Field();
    const QDate value = field ? field->AsDate() : QDate();
    setDate(value.isValid() ? value : blankDate);
    showing_ = false;
}

void TDBDateEdit::EditingChanged() { setReadOnly(!link().CanModify()); }

void TDBDateEdit::WriteField()
{
    TField* field = Field();
    if (Value().isValid())
        field->SetAsDate(Value());
    else
        field->Clear();
}

void TDBDateEdit::focusOutEvent(QFocusEvent* event)
{
    QDateEdit::focusOutEvent(event);
    FocusLeft(*this, *event);
}

void TDBDateEdit::keyPressEvent(QKeyEvent* event)
{
    const bool clearing = (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
        && lineEdit()->selectedText() == lineEdit()->text();
    if (clearing && !isReadOnly()) {
        setDate(blankDate);
        return;
    }
    if (event->key() == Qt::Key_F4 && !isReadOnly()) {
        // F4 opens the calendar as the list controls open their lists.
        DropDownCalendar(*this);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        link().UpdateRecord();
    QDateEdit::keyPressEvent(event);
}

bool TDBDateEdit::event(QEvent* event)
{
    KeyComing(*event);
    return QDateEdit::event(event);
}
