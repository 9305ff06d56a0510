#pragma once
// Help topics: a window's Help button and F1 name a topic number (the help
// context); the installed help viewer shows it. The program installs its viewer
// at start; where none is installed (tests, tools) a help request does nothing.

#include <functional>
#include <memory>
#include <span>
#include <utility>

class QObject;
class QString;
class QWidget;

using HelpViewer = std::function<void(int context)>;

// Shows the topic through the installed viewer.
void ShowHelpContext(int context);

// The topic of window's focused control: its "helpContext" property, or the
// nearest of its parents' below window; fallback when none has one.
int FocusedHelpContext(const QWidget& window, int fallback);

// F1 in window shows the topic of the focused control (its "helpContext"
// property, or the nearest of its parents'), else fallback; when that is 0
// the key goes on as unanswered (see HelpViewerInstallation).
void BindFocusedHelp(QWidget& window, int fallback);

// A grid's topics by column: field name and topic number.
using ColumnHelpTopics = std::span<const std::pair<const char*, int>>;

// The topic of field (any case) in topics, else fallback.
int ColumnHelpContext(ColumnHelpTopics topics, const QString& field, int fallback);

// As BindFocusedHelp, but while grid (or its cell editor) has the focus the
// topic is that of its current column (currentField) in topics, else fallback.
void BindColumnHelp(QWidget& window, const QWidget& grid, std::function<QString()> currentField,
    ColumnHelpTopics topics, int fallback);

// Installs viewer for the lifetime of this object and puts the previous one
// back when it ends. While it lives, F1 that no control or window answers
// (it reaches the top-level window unaccepted) shows the focused control's
// topic, else topic 0: the viewer decides what that opens, so no window is
// left where F1 opens nothing.
class HelpViewerInstallation final {
public:
    explicit HelpViewerInstallation(HelpViewer viewer);
    ~HelpViewerInstallation();
    HelpViewerInstallation(const HelpViewerInstallation&) = delete;
    HelpViewerInstallation& operator=(const HelpViewerInstallation&) = delete;

private:
    HelpViewer previous_;
    std::unique_ptr<QObject> unansweredKey_;
};
