/*
 * Shows a field's text in a plain or a rich-text editor and writes it back through the field
 * binding. A change to the document starts an edit of the record unless ShowField is making it,
 * which showing_ marks.
 */
#include "platform/ui/DBMemo.h"

#include <QFocusEvent>

#include "platform/db/Field.h"
#include "platform/ui/RichText.h"

TDBMemo::TDBMemo(QWidget* parent)
    : QPlainTextEdit(parent)
{
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (!showing_)
            StartEdit();
    });
    EditingChanged();
}

void TDBMemo::ShowField()
{
    // setPlainText emits contentsChanged before it returns; without the flag, merely moving to
    // another record would start an edit.
    showing_ = true;
    const TField* field = Field();
    setPlainText(field ? field->AsString() : QString());
    showing_ = false;
}

void TDBMemo::EditingChanged() { setReadOnly(!link().CanModify()); }

void TDBMemo::WriteField() { Field()->SetAsString(toPlainText()); }

bool TDBMemo::event(QEvent* event)
{
    KeyComing(*event);
    return QPlainTextEdit::event(event);
}

void TDBMemo::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    FocusLeft(*this, *event);
}

TDBRichEdit::TDBRichEdit(QWidget* parent)
    : QTextEdit(parent)
{
    // contentsChanged also reports formatting, so making a word bold starts an edit just as typing
    // does.
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (!showing_)
            StartEdit();
    });
    EditingChanged();
}

void TDBRichEdit::ShowField()
{
    showing_ = true;
    const TField* field = Field();
    LoadStoredText(*document(), field ? field->AsString() : QString());
    showing_ = false;
}

void TDBRichEdit::EditingChanged() { setReadOnly(!link().CanModify()); }

// Requires a field, since its size is passed to the conversion.
void TDBRichEdit::WriteField() { Field()->SetAsString(StoredRichTextFor(*document(), Field()->Size())); }

bool TDBRichEdit::event(QEvent* event)
{
    KeyComing(*event);
    return QTextEdit::event(event);
}

void TDBRichEdit::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    FocusLeft(*this, *event);
}
