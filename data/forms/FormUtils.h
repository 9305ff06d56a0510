#pragma once
// Shared helpers that need the window layer: rich-text conversion.

#include <QString>

// The plain text of a stored rich text (a plain text comes back unchanged).
QString RichTextToPlain(const QString& richText);
