#include "platform/ui/RichText.h"

#include <QRegularExpression>
#include <QTextDocument>

#include "platform/core/Errors.h"

bool IsStoredRichText(const QString& text)
{
    // Every description a rule copies or sends passes here: no copy of the text.
    qsizetype first = 0;
    while (first < text.size() && text[first].isSpace())
        ++first;
    const QStringView start = QStringView(text).mid(first);
    return start.startsWith(u"<!DOCTYPE HTML", Qt::CaseInsensitive) || start.startsWith(u"<html", Qt::CaseInsensitive);
}

void LoadStoredText(QTextDocument& document, const QString& text)
{
    if (IsStoredRichText(text))
        document.setHtml(text);
    else
        document.setPlainText(text);
}

QString StoredRichText(const QTextDocument& document)
{
    // Memo fields are short, so what Qt writes for every document anyway
    // (document type, head, style sheet, default font) and its default
    // paragraph margins are left out; reading fills in the same defaults.
    static const QRegularExpression head(QStringLiteral("^<!DOCTYPE[^>]*>\\s*|<head>.*</head>"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression bodyStyle(QStringLiteral("<body style=\"[^\"]*\">"));
    static const QRegularExpression defaultMargins(QStringLiteral(
        " style=\" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; "
        "text-indent:0px;\""));
    QString html = document.toHtml();
    html.remove(head);
    html.replace(bodyStyle, QStringLiteral("<body>"));
    html.remove(defaultMargins);
    return html;
}

QString StoredRichTextFor(const QTextDocument& document, int maximumLength)
{
    const QString stored = StoredRichText(document);
    if (maximumLength > 0 && stored.size() > maximumLength)
        throw Exception(QStringLiteral("The formatted text is too long to be stored: at most %1 characters, "
                                       "formatting included.")
                            .arg(maximumLength));
    return stored;
}

QString PlainTextOf(const QString& text)
{
    if (!IsStoredRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}
