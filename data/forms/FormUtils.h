#pragma once
// Shared helpers that need the window layer: the text-only buttons of the
// tool bars of the send and move dialogs.

#include <QString>

class QToolBar;
class QToolButton;

// Adds a button showing only text to bar.
QToolButton* AddTextToolButton(QToolBar& bar, const QString& text);
