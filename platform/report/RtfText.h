#pragma once
// The plain text of a rich-text (RTF) note, for reports that print notes kept
// as rich text: paragraphs become line breaks, tabs blanks, escaped
// characters their characters; formatting, font and colour tables, pictures
// and other hidden groups are left out. Text that is not RTF is returned as
// it is.

#include <QString>

namespace report {

QString rtfToPlainText(const QString& text);

}
