#pragma once
// Shared helpers that need the window layer: rich-text conversion and the mail
// link.

#include <QString>
#include <QStringList>

// The plain text of a stored rich text (a plain text comes back unchanged).
QString RichTextToPlain(const QString& richText);

// Opens a new message in the user's mail program to address with subject and
// the body lines (joined by line breaks). Every part is percent-encoded in the
// "mailto:" link, so "&", "#", "%" or "?" in a name cannot break it. When the
// mail program cannot be opened, "Auto method failed." is shown.
void SendMailTo(const QString& address, const QString& subject, const QStringList& lines);
