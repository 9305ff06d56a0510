#pragma once
// What a help request opens: F1 and a window's Help button open the help page
// of the walk-through of the window in front (shell/HelpPages writes one per
// walk-through of the user guide beside the help file), Help > Help Topics
// the help file itself, the guide's index; so does a request from a window
// without a walk-through, or one whose page the help folder lacks. Pages open
// through the desktop's browser.

#include <span>
#include <utility>

#include <QString>
#include <QStringList>

#include "platform/ui/Help.h"

class QWidget;

// The topic of the main window's "Help Topics": the help file's contents.
constexpr int HelpContentsContext = 10;

// The window classes with a walk-through and the anchor of its heading
// ("TPORec" -> "receiving-the-sample-order").
std::span<const std::pair<const char*, const char*>> WindowHelpTopics();

// The class names of widget and of each of its parents, nearest first.
QStringList WindowClassesAround(const QWidget* widget);

// The page a request for context opens when the focus lies in windowClasses
// (nearest first): the page of the nearest window with a walk-through when it
// stands beside HelpFile, else HelpFile.
QString HelpPageFor(int context, const QStringList& windowClasses);

// The program's help viewer: opens HelpPageFor the focused widget's windows
// with the desktop's browser. Throws Exception when the page cannot be opened.
HelpViewer ProgramHelpViewer();
