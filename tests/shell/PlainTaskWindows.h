#pragma once
// Plain windows in place of the program's own, for the tests of how the main
// window opens, counts and brings forward its commands' windows: for every
// window class the menu catalogue names, a QWidget of that object name titled
// with its command's caption. The registrations go again on destruction.

#include <QSet>
#include <QWidget>

#include "shell/MenuCatalogue.h"
#include "shell/TaskWindows.h"

class PlainTaskWindows final {
public:
    PlainTaskWindows()
    {
        for (const MenuDefinition& menu : MainMenuCatalogue())
            registerCommands(menu.commands);
    }
    ~PlainTaskWindows()
    {
        for (const QString& windowClass : classes_)
            RegisterTaskWindow(windowClass, {});
    }
    PlainTaskWindows(const PlainTaskWindows&) = delete;
    PlainTaskWindows& operator=(const PlainTaskWindows&) = delete;

private:
    void registerCommands(const std::vector<MenuCommand>& commands)
    {
        for (const MenuCommand& command : commands) {
            registerCommands(command.submenu);
            if (command.window.isEmpty() || classes_.contains(command.window))
                continue;
            classes_.insert(command.window);
            const QString windowClass = command.window;
            const QString title = PlainCaption(command.caption);
            RegisterTaskWindow(windowClass, [windowClass, title](QWidget*) {
                auto* window = new QWidget;
                window->setObjectName(windowClass);
                window->setWindowTitle(title);
                return window;
            });
        }
    }

    QSet<QString> classes_;
};
