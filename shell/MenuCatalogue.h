#pragma once
// The main window's menus as data: every menu and command in menu order with
// its caption, the view that shows it, the group right that enables it and
// how the command opens its window. The main window builds its menu bar from
// this catalogue, and the rights rules read it without any window, so that
// which right governs which command is stated in one place.

#include <vector>

#include <QString>
#include <QStringList>

// The view a menu or a Tools command belongs to; Both: shown in either.
enum class MenuView { Both, Orders, Inventory };

// How a command opens its window.
enum class Opening {
    None, // no action
    Special, // a handler of its own in the main window
    Single, // a child window that exists at most once (its flag is singleFlag)
    Child, // a new child window on every choice
    Modal, // a modal window, freed after
    Companion, // an entry point of a companion library
};

struct MenuCommand {
    QString name; // the command's short code or name ("po1", "Exit1")
    QString caption; // "&" marks the access key
    QString right; // the USERGROUP right that enables it ("p1"); empty: not governed
    MenuView view = MenuView::Both;
    bool hidden = false; // never shown
    Opening opening = Opening::None;
    QString window; // the window class the command opens ("TPOEntry")
    QString singleFlag; // Single: the flag of the window ("POEntryOpen")
    int counter = 0; // Single: the open-window counter it counts in (1 or 2)
    int postingFlag = 0; // the posting flag that guards it (1-7), 0 for none
    QString library; // Companion: the library's file name
    QString entry; // Companion: the entry point's name
    QString hint;
    bool separatorBefore = false;
    std::vector<MenuCommand> submenu; // a submenu's commands (the command is then the submenu)
};

struct MenuDefinition {
    QString name; // "TasksPO"
    QString caption;
    MenuView view = MenuView::Both;
    bool hidden = false; // hidden until something shows it
    std::vector<MenuCommand> commands;
};

// Every menu of the main menu bar, in order.
const std::vector<MenuDefinition>& MainMenuCatalogue();

// The command named name (exact case), searched through menus and submenus;
// nullptr when there is none.
const MenuCommand* FindMenuCommand(const QString& name);

// The names of every command a right governs, in menu order.
QStringList GovernedCommands();

// The right that governs command (case-insensitive name); empty when the
// command is not governed or unknown.
QString RightOfCommand(const QString& command);

// The caption without its access-key marks and trailing dots, as a
// capability is named to the user ("Enter &Orders" -> "Enter Orders",
// "&Job && Vendor Price List ..." -> "Job & Vendor Price List").
QString PlainCaption(const QString& caption);
