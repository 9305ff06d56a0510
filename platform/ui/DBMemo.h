#pragma once
// Memo and rich-text edits bound to a field. The memo edits plain text; the
// rich-text edit loads stored rich text (RichText.h), or plain text, and stores
// rich text. Both write the field when left, and before the record is posted.

#include <QPlainTextEdit>
#include <QTextEdit>

#include "platform/ui/FieldBinding.h"

class TDBMemo final : public QPlainTextEdit, public FieldBinding {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void ShowField() override;
    void EditingChanged() override;
    void WriteField() override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool showing_ = false;
};

class TDBRichEdit final : public QTextEdit, public FieldBinding {
    Q_OBJECT
public:
    explicit TDBRichEdit(QWidget* parent = nullptr);

    // The plain text of what is shown.
    QString PlainText() const { return toPlainText(); }

protected:
    bool event(QEvent* event) override;
    void ShowField() override;
    void EditingChanged() override;
    void WriteField() override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool showing_ = false;
};
