#pragma once
// Shared helpers that need the window layer: rich-text conversion, the
// text-only buttons of the tool bars of the send and move dialogs.

#include <QString>

class QToolBar;
class QToolButton;

// The plain text of a stored rich text (a plain text comes back unchanged).
QString RichTextToPlain(const QString& richText);

// Adds a button showing only text to bar.
QToolButton* AddTextToolButton(QToolBar& bar, const QString& text);
