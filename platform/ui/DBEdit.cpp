/*
 * Shows a field in one of several forms, chosen in ShowField from the focus, the field's edit mask
 * and typedFreely_, and reads the text back in the matching form in WriteField. The first user
 * edit asks StartEdit for permission; from then on link().IsModified() guards the typed text, so
 * focus changes redraw the box only when nothing is pending.
 */
#include "platform/ui/DBEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include "platform/db/Field.h"
#include "platform/ui/PictureMask.h"

TDBEdit::TDBEdit(QWidget* parent)
    : QLineEdit(parent)
{
    // textEdited comes only from the user's edits, not from setText, so showing a value does not
    // start an edit.
    connect(this, &QLineEdit::textEdited, this, [this] { userEdited(); });
    EditingChanged();
}

void TDBEdit::SetPicture(const QString& picture)
{
    picture_ = picture;
    setValidator(picture.isEmpty() ? nullptr : new PictureValidator(picture, this));
}

void TDBEdit::SetCharCase(TEditCharCase charCase)
{
    charCase_ = charCase;
    ShowField();
}

QString TDBEdit::caseOf(const QString& text) const
{
    switch (charCase_) {
    case TEditCharCase::ecUpperCase:
        return text.toUpper();
    case TEditCharCase::ecLowerCase:
        return text.toLower();
    case TEditCharCase::ecNormal:
        break;
    }
    return text;
}

void TDBEdit::SetTypedFreely(bool typedFreely)
{
    typedFreely_ = typedFreely;
    ShowField();
}

void TDBEdit::ShowField()
{
    const TField* field = Field();
    mask_ = EditMask(field ? field->EditMask() : QString());
    showing_ = true;
    // Qt's input mask is set only while the user types into it; without the focus the box holds
    // the finished text.
    setInputMask(hasFocus() && !typedFreely_ ? mask_.QtInputMask() : QString());
    if (!field)
        clear();
    else if (!mask_.IsEmpty() && typedFreely_)
        setText(MaskedCodeText(field->EditMask(), field->AsString()));
    else if (!mask_.IsEmpty())
        setText(mask_.Display(field->AsString()));
    else
        setText(hasFocus() ? field->AsString() : field->DisplayText());
    // A masked code shows with its literals, longer than it is kept; a mask
    // given after the box was first bound must not leave the shorter limit.
    if (field && !mask_.IsEmpty())
        setMaxLength(int(mask_.Display(QString()).size()));
    else if (field && field->Size() > 0)
        setMaxLength(field->Size());
    showing_ = false;
}

void TDBEdit::EditingChanged() { setReadOnly(!link().CanModify()); }

void TDBEdit::userEdited()
{
    if (showing_ || !StartEdit())
        return;
    // setText puts the cursor at the end, so its place is restored; otherwise typing in the middle
    // of a word would jump to the end after a letter changed case.
    const QString cased = caseOf(text());
    if (cased != text()) {
        const int cursor = cursorPosition();
        setText(cased);
        setCursorPosition(cursor);
    }
}

void TDBEdit::WriteField()
{
    TField* field = Field();
    // Under an input mask text() drops the blank places, while displayText() keeps them, so each
    // character stays in its position for the mask to read.
    const QString value = mask_.IsEmpty() ? text()
        : typedFreely_                    ? mask_.TypedValue(text())
                                          : mask_.Value(displayText());
    field->SetAsString(value);
}

void TDBEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (!link().IsModified())
        ShowField();
}

void TDBEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    FocusLeft(*this, *event);
    // Redrawn after FocusLeft, so an unmodified box changes from its editing form to its display
    // form; text still pending stays as typed.
    if (!link().IsModified())
        ShowField();
}

void TDBEdit::keyPressEvent(QKeyEvent* event)
{
    // Esc is used up only when there is something to undo; otherwise it goes on to QLineEdit.
    if (event->key() == Qt::Key_Escape && link().IsModified()) {
        link().Reset();
        selectAll();
        return;
    }
    // Done before the base class emits returnPressed, so its handlers run after the update.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        link().UpdateRecord();
    QLineEdit::keyPressEvent(event);
}

bool TDBEdit::event(QEvent* event)
{
    KeyComing(*event);
    return QLineEdit::event(event);
}
