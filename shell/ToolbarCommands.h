#pragma once
// The commands the main window's tool bar may carry, and each user's choice
// of them per view, kept in the registry of the current user: a key per view
// and menu category (software\quorvel\orders\Tasks, ...) holding a value
// named with each chosen command's hint.

#include <vector>

#include <QString>
#include <QStringList>

namespace toolbar {

enum class ViewMark { Both, Orders, Inventory };

enum class Special {
    None, // clicks the menu item `command`
    RecentReports, // the recent-reports box
    SendInventoryCosts, // refuses while inventory costs are being posted
    WhatsThis, // context help for the active window
};

struct ToolbarCommand {
    QString category; // "File" ... "Help"
    QString hint; // the button's hint and the registry value's name
    ViewMark view = ViewMark::Both;
    QString command; // the main window's menu command ("po1")
    Special special = Special::None;
};

// "File", "Edit", "Tasks", "Setup", "Inquiry", "Reports", "Tools", "Window",
// "Help".
const QStringList& Categories();
// Every command in the editor's order.
const std::vector<ToolbarCommand>& ToolbarCommands();
// The commands of a category the editor offers in a view.
std::vector<const ToolbarCommand*> OfferedCommands(const QString& category, bool orders);

// Writes the view's default buttons when the view has no key yet.
void WriteDefaultEntries(bool orders);
// Whether the view's category key holds the hint (letter case ignored).
bool IsChosen(bool orders, const ToolbarCommand& command);
// Ticks or unticks one command in its category key.
void SetChosen(bool orders, const ToolbarCommand& command, bool chosen);

struct ToolbarGroup {
    QString category;
    std::vector<const ToolbarCommand*> commands; // in the command list's order
};
// The view's chosen commands by category (File to Help), categories without
// a chosen command left out.
std::vector<ToolbarGroup> ChosenCommands(bool orders);

}
