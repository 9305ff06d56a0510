#include "platform/ui/RichText.h"

#include <QTextDocument>

bool IsStoredRichText(const QString& text)
{
    const QString start = text.trimmed().left(16);
    return start.startsWith(QLatin1String("<!DOCTYPE HTML"), Qt::CaseInsensitive)
        || start.startsWith(QLatin1String("<html"), Qt::CaseInsensitive);
}

void LoadStoredText(QTextDocument& document, const QString& text)
{
    if (IsStoredRichText(text))
        document.setHtml(text);
    else
        document.setPlainText(text);
}

QString StoredRichText(const QTextDocument& document) { return document.toHtml(); }

QString PlainTextOf(const QString& text)
{
    if (!IsStoredRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}
