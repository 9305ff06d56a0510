#pragma once
// A clerk's keys in a shown window's grid: each key goes where the focus is
// and the program's event loop runs before the next, as between real keys.

#include <Qt>
#include <QString>
#include <QStyle>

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

}
