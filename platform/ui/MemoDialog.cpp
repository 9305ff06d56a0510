/*
 * Edits one text in one of two editors: the constructor creates either richEdit_ or memo_, the
 * other stays null, and the methods branch on that. The text goes in by SetText and comes out by
 * Text; accepting or rejecting the dialog hands nothing back by itself.
 */
#include "platform/ui/MemoDialog.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "platform/ui/RichText.h"

TMemoDialog::TMemoDialog(const QString& caption, bool richText, int maxLength, QWidget* parent)
    : QDialog(parent)
    , maxLength_(maxLength)
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    if (richText) {
        richEdit_ = new QTextEdit(this);
        richEdit_->setAcceptRichText(true);
        layout->addWidget(richEdit_);
    } else {
        memo_ = new QPlainTextEdit(this);
        // setPlainText emits textChanged too, so a plain text loaded by SetText is also cut to the
        // limit. The rich editor has no such check while typing; its length is tested in Text.
        connect(memo_, &QPlainTextEdit::textChanged, this, &TMemoDialog::keepWithinLimit);
        layout->addWidget(memo_);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    (richEdit_ ? static_cast<QWidget*>(richEdit_) : memo_)->installEventFilter(this);
    resize(420, 260);
}

void TMemoDialog::SetText(const QString& text)
{
    if (richEdit_)
        LoadStoredText(*richEdit_->document(), text);
    else
        memo_->setPlainText(PlainTextOf(text));
}

QString TMemoDialog::Text() const
{
    if (richEdit_)
        return StoredRichTextFor(*richEdit_->document(), maxLength_);
    return memo_->toPlainText();
}

void TMemoDialog::SetReadOnly(bool readOnly)
{
    if (richEdit_)
        richEdit_->setReadOnly(readOnly);
    else
        memo_->setReadOnly(readOnly);
}

bool TMemoDialog::ReadOnly() const { return richEdit_ ? richEdit_->isReadOnly() : memo_->isReadOnly(); }

bool TMemoDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sits on the editor, so it sees F2 before the editor does; returning true keeps
    // the key from it.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TMemoDialog::keepWithinLimit()
{
    // A limit of 5 turns "abcdefg" into "abcde"; zero or less means no limit. Only the plain
    // editor is connected to this slot, so memo_ is set.
    if (maxLength_ <= 0 || memo_->toPlainText().size() <= maxLength_)
        return;
    // Typing or pasting past the limit loses what overflows, as a
    // length-limited edit does; the caret stays at the end.
    const QSignalBlocker quiet(memo_);
    // Without the blocker this call would emit textChanged and enter the slot again.
    memo_->setPlainText(memo_->toPlainText().left(maxLength_));
    memo_->moveCursor(QTextCursor::End);
}
