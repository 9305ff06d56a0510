#pragma once
// Rich text as the program stores it in memo fields (line descriptions, notes):
// Qt's HTML form, as the rich-text editors write it. A stored text that is not
// in that form is plain text, which every editor and report also accepts, so
// plain and rich descriptions live side by side in the same field.

#include <QString>

class QTextDocument;

// True when text is stored rich text (it begins, after white space, with an
// HTML document type or an <html> element).
bool IsStoredRichText(const QString& text);

// Loads a stored text, rich or plain, into document.
void LoadStoredText(QTextDocument& document, const QString& text);

// The stored form of document's rich text: compact HTML ("<html><body>...").
QString StoredRichText(const QTextDocument& document);

// StoredRichText for a field of maximumLength characters (0: no limit).
// Throws Exception when it does not fit: cutting it would lose the end of the
// text and break its markup.
QString StoredRichTextFor(const QTextDocument& document, int maximumLength);

// The plain text of a stored text: its paragraphs separated by "\n"; a plain
// text is returned unchanged.
QString PlainTextOf(const QString& text);
