#pragma once
// Help topics: a window's Help button and F1 name a topic number (the help
// context); the installed help viewer shows it. The program installs its viewer
// at start; where none is installed (tests, tools) a help request does nothing.

#include <functional>

class QWidget;

using HelpViewer = std::function<void(int context)>;

// Shows the topic through the installed viewer.
void ShowHelpContext(int context);

// The topic of window's focused control: its "helpContext" property, or the
// nearest of its parents' below window; fallback when none has one.
int FocusedHelpContext(const QWidget& window, int fallback);

// F1 in window shows the topic of the focused control (its "helpContext"
// property, or the nearest of its parents'), else fallback; nothing when
// that is 0.
void BindFocusedHelp(QWidget& window, int fallback);

// Installs viewer for the lifetime of this object and puts the previous one
// back when it ends.
class HelpViewerInstallation final {
public:
    explicit HelpViewerInstallation(HelpViewer viewer);
    ~HelpViewerInstallation();
    HelpViewerInstallation(const HelpViewerInstallation&) = delete;
    HelpViewerInstallation& operator=(const HelpViewerInstallation&) = delete;

private:
    HelpViewer previous_;
};
