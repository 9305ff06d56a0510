#pragma once
// The windows the main window's commands open, by window class. A subsystem
// whose window exists registers a factory for it once at program start, and
// every command that opens that window (Enter Requisitions of both views,
// Item of both Setup menus) opens it from then on:
//
//     RegisterTaskWindow(QStringLiteral("TPOEntry"), [](QWidget* owner) { return new TPOEntry(owner); });
//
// A command whose window is not registered opens TNotBuiltWindow, a child
// window that names the capability this build does not have yet, so that
// every command of the menus can be chosen.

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

// Opens the window registered for windowClass modally over owner (the
// settings editor's locations, the quick-add item's classes) and returns
// when it has closed: a dialog runs as one, a child window is shown as a
// window of its own until it closes. Without a registration the stand-in
// of capability opens instead.
void ShowTaskWindowModally(const QString& windowClass, const QString& capability, QWidget* owner);

// Windows that other windows open modally on one record (the item master on
// an order or requisition line's item): the factory creates the window on
// the record subject.
using RecordWindowFactory = std::function<QWidget*(QWidget* owner, const QString& subject)>;
void RegisterRecordWindow(const QString& windowClass, RecordWindowFactory factory);

// Shows the record window of windowClass on subject modally over owner,
// inside a holder dialog that run shows (tests replace it); a window that
// is a dialog itself is run directly. Without a registration the stand-in
// of capability shows instead. Returns when the window has closed.
void EditRecordModally(const QString& windowClass, const QString& capability, const QString& subject, QWidget* owner,
    const std::function<int(QDialog&)>& run);

class TAddIVItem;
// Lets the quick-add item dialog's class button open the item classes
// window modally, enabled under the user's right to the Purchasing view's
// item classes command (po9).
void OfferItemClasses(TAddIVItem& dialog);

// The stand-in window of a command whose window is not built yet.
class TNotBuiltWindow final : public QWidget {
    Q_OBJECT
public:
    // capability: the command as the user knows it ("Enter Orders");
    // windowClass: the window it stands in for ("TPOEntry").
    TNotBuiltWindow(const QString& capability, const QString& windowClass, QWidget* parent = nullptr);

    // "<capability> is not available in this version yet."
    static QString MessageFor(const QString& capability);
};

// Opens the stand-in of windowClass beside owner: a child window of owner's
// MDI area when owner is a child window, else a window of its own.
void OpenNotBuiltWindow(QWidget& owner, const QString& capability, const QString& windowClass);
