#include "platform/ui/DBDateEdit.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>

#include "platform/core/Errors.h"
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
    calendarWidget()->installEventFilter(this);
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
    // The calendar's pop-up takes the focus without the date being left.
    if (typed_ && event->reason() != Qt::PopupFocusReason) {
        try {
            TakeTyped();
        } catch (...) {
            QDateEdit::focusOutEvent(event);
            throw;
        }
    }
    QDateEdit::focusOutEvent(event);
    FocusLeft(*this, *event);
}

void TDBDateEdit::EndTyping()
{
    typed_.reset();
    if (partsCheck_ != nullptr)
        lineEdit()->setValidator(partsCheck_);
    partsCheck_ = nullptr;
}

void TDBDateEdit::TakeTyped()
{
    const QString typed = *typed_;
    EndTyping();
    const QDate read = typed.trimmed().isEmpty() ? blankDate : FormatSettings::ReadTypedDate(typed);
    const bool valid = read.isValid() && read >= blankDate;
    if (valid)
        setDate(read);
    // The typed text gives way to the date, also when the date is the one
    // the box had; a text that is no date leaves the box's date as it was.
    lineEdit()->setText(date() == blankDate ? specialValueText() : date().toString(displayFormat()));
    if (!valid)
        throw Exception(QStringLiteral("'%1' is not a valid date").arg(typed.trimmed()));
}

void TDBDateEdit::ShowTyped()
{
    // The box's own check of each part would turn a date half typed back
    // into the last one: the text is read when the box is left.
    const QSignalBlocker quiet(lineEdit());
    if (lineEdit()->validator() != nullptr) {
        partsCheck_ = lineEdit()->validator();
        lineEdit()->setValidator(nullptr);
    }
    lineEdit()->setText(*typed_);
    lineEdit()->setCursorPosition(int(typed_->size()));
}

void TDBDateEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const QString text = event->text();
    const bool typing = !isReadOnly() && text.size() == 1
        && (text.front().isDigit() || QStringLiteral("/-.").contains(text.front()))
        && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    if (typing) {
        typed_ = typed_.value_or(QString()) + text;
        ShowTyped();
        return;
    }
    const bool clearing = (key == Qt::Key_Delete || key == Qt::Key_Backspace)
        && ((typed_ && typed_->isEmpty()) || lineEdit()->selectedText() == lineEdit()->text());
    if (clearing && !isReadOnly()) {
        EndTyping();
        setDate(blankDate);
        return;
    }
    if (typed_ && key == Qt::Key_Backspace) {
        typed_->chop(1);
        ShowTyped();
        return;
    }
    if (typed_ && key == Qt::Key_Escape) {
        EndTyping();
        ShowField();
        return;
    }
    if (key == Qt::Key_F4 && !isReadOnly()) {
        // F4 opens the calendar as the list controls open their lists.
        DropDownCalendar(*this);
        return;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        // Tab leaves the box, as it leaves every other box; the date is
        // taken on the way out.
        event->accept();
        QWidget::focusNextPrevChild(key == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (typed_)
            TakeTyped();
        link().UpdateRecord();
    }
    QDateEdit::keyPressEvent(event);
}

bool TDBDateEdit::eventFilter(QObject* watched, QEvent* event)
{
    // A blank box has no date to open its calendar on: it opens on today,
    // without that choosing a date.
    if (watched == calendarWidget() && event->type() == QEvent::Show && !Value().isValid()) {
        const QSignalBlocker quiet(calendarWidget());
        calendarWidget()->setSelectedDate(QDate::currentDate());
    }
    return QDateEdit::eventFilter(watched, event);
}

bool TDBDateEdit::event(QEvent* event)
{
    KeyComing(*event);
    return QDateEdit::event(event);
}
