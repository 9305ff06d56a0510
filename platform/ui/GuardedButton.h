#pragma once
// A tool-bar button whose click runs its step guarded (GuardedStep.h): the
// buttons of the batch, journal and import windows, each named for tests.

#include <functional>

#include <QString>

class QBoxLayout;
class QPushButton;
class QWidget;

// Adds a push button captioned caption (object name name, not a default
// button) to row with owner as parent.
QPushButton* AddGuardedButton(
    QBoxLayout& row, QWidget* owner, const QString& caption, const char* name, std::function<void()> step);
