#pragma once
// The windows the main window's commands open, by window class. A subsystem
// whose window exists registers a factory for it once at program start, and
// every command that opens that window (Enter Requisitions of both views,
// Item of both Setup menus) opens it from then on:
//
//     RegisterTaskWindow(QStringLiteral("TPOEntry"), [](QWidget* owner) { return new TPOEntry(owner); });
//
// Every window class the menu catalogue names is registered (app/
// ProgramWindows); opening one that is not is a programming error, thrown
// for the application's handler to report.

#include <functional>

#include <QString>
#include <QWidget>

class QDialog;

// Creates the command's window with owner as the parent it may use (the
// main window); the main window shows it as a child window, or modally when
// the command is modal and the window is a QDialog. May throw: the
// command's opening is then undone and the error reaches the user.
using TaskWindowFactory = std::function<QWidget*(QWidget* owner)>;

// Registers factory for windowClass (the class name the menu catalogue
// gives, exact case) in place of any earlier one; an empty factory removes
// the registration.
void RegisterTaskWindow(const QString& windowClass, TaskWindowFactory factory);

// The factory registered for windowClass, or an empty function.
TaskWindowFactory FindTaskWindow(const QString& windowClass);

// Creates the window registered for windowClass with owner. Throws Exception
// when none is registered or the factory made none, and whatever the
// factory throws.
QWidget* CreateRegisteredWindow(const QString& windowClass, QWidget* owner);

// Opens the window registered for windowClass modally over owner (the
// settings editor's locations, the quick-add item's classes) and returns
// when it has closed: a dialog runs as one, a child window is shown as a
// window of its own until it closes. Throws as CreateRegisteredWindow.
void ShowTaskWindowModally(const QString& windowClass, QWidget* owner);

// Windows that other windows open modally on one record (the item master on
// an order or requisition line's item): the factory creates the window on
// the record subject.
using RecordWindowFactory = std::function<QWidget*(QWidget* owner, const QString& subject)>;
void RegisterRecordWindow(const QString& windowClass, RecordWindowFactory factory);

// Shows the record window of windowClass on subject modally over owner,
// inside a holder dialog that run shows (tests replace it); a window that
// is a dialog itself is run directly; capability titles the holder. Returns
// when the window has closed. Throws Exception when no record window is
// registered for windowClass.
void EditRecordModally(const QString& windowClass, const QString& capability, const QString& subject, QWidget* owner,
    const std::function<int(QDialog&)>& run);

class TAddIVItem;
// Lets the quick-add item dialog's class button open the item classes
// window modally, enabled under the user's right to the Purchasing view's
// item classes command (po9).
void OfferItemClasses(TAddIVItem& dialog);
