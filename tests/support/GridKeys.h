#pragma once
// A clerk's keys in a shown window's grid: each key goes where the focus is
// and the program's event loop runs before the next, as between real keys.

#include <functional>

#include <Qt>
#include <QPointer>
#include <QString>
#include <QStyle>

#include "platform/ui/DialogService.h"

class QDialog;
class QMdiSubWindow;
class QWidget;
class TDBGrid;

namespace gridkeys {

// The widget that has the keyboard focus.
QWidget* Focused();

// A key pressed on the focused widget.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Tab (Shift+Tab backwards) from cell to cell of the current row until the
// column of field is current. False when it never becomes current.
bool TabTo(TDBGrid& grid, const QString& field);

// Types text key by key where the focus is: in a grid's current cell the
// first key opens its editor, which takes the others.
void Type(const QString& text);

// TabTo, then the text typed into the cell. False when the column never
// became current or the grid lost the focus on the way.
bool TypeInto(TDBGrid& grid, const QString& field, const QString& text);

// A click into the cell of row and field (row 0 of an empty grid: where its
// first row goes).
void Click(TDBGrid& grid, int row, const QString& field);

// A click on part of a child window's title bar (its caption, its maximise
// button, ...), the pointer moved there first as a hand moves it.
void ClickTitleBar(QMdiSubWindow& frame, QStyle::SubControl part);

// What the grid shows in row's cell of field.
QString CellText(TDBGrid& grid, int row, const QString& field);

// Runs act on the next modal dialog once it shows (made the active window),
// from the dialog's own event loop, as a clerk types into it (act ends it:
// a key, a button).
void InNextDialog(std::function<void(QDialog& dialog)> act);

// The boxes of answers as a window manager shows them: while a box is up
// the program's window is inactive and nothing in it has the focus, and the
// window comes back to the front only once the program runs its events again,
// after the code that asked has gone on. Installed while it lives.
class WindowManagerDialogs final : public DialogService {
public:
    WindowManagerDialogs(DialogService& answers, QWidget& window);

    DialogButton message(const MessageRequest& request) override;
    std::optional<QString> inputText(const InputRequest& request) override;
    std::optional<QString> chooseOpenFile(const FileRequest& request) override;
    std::optional<QString> chooseSaveFile(const FileRequest& request) override;
    std::optional<QString> chooseFolder(const FolderRequest& request) override;
    bool choosePrinter(PrinterChoice& choice) override;

private:
    // The window goes to the back while the box is up.
    void away();

    DialogService& answers_;
    QPointer<QWidget> window_;
    DialogServiceInstallation installation_ { *this };
};

}
