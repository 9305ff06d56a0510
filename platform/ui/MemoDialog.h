#pragma once
// TMemoDialog: the modal editor of a long text (a line description, a note):
// a memo of plain text or, for stored rich text, a rich-text editor. F2 or OK
// closes it keeping the text; Cancel or Esc leave the caller's text as it was.

#include <QDialog>

class QPlainTextEdit;
class QTextEdit;

class TMemoDialog final : public QDialog {
    Q_OBJECT
public:
    // caption: the dialog's title ("POLine Description (F2 to Close)");
    // richText: edit stored rich text (RichText.h) instead of plain text;
    // maxLength: the most characters the text may take (0: no limit); a
    // plain text is cut there as it is typed.
    TMemoDialog(const QString& caption, bool richText, int maxLength, QWidget* parent = nullptr);

    // Loads a stored text, rich or plain (a plain editor shows a rich text's
    // plain text).
    void SetText(const QString& text);
    // The text as it is to be stored: plain text, or compact rich text.
    // Throws Exception when rich text does not fit maxLength.
    QString Text() const;
    bool RichText() const { return richEdit_ != nullptr; }
    // Shows the text without letting it be changed.
    void SetReadOnly(bool readOnly);
    bool ReadOnly() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keepWithinLimit();

    QPlainTextEdit* memo_ = nullptr;
    QTextEdit* richEdit_ = nullptr;
    int maxLength_ = 0;
};
