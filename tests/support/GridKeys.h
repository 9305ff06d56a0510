#pragma once
// A clerk's keys in a shown window's grid: each key goes where the focus is
// and the program's event loop runs before the next, as between real keys.

#include <Qt>
#include <QString>

class TDBGrid;

namespace gridkeys {

// A key pressed on the focused widget.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Tab (Shift+Tab backwards) from cell to cell of the current row until the
// column of field is current. False when it never becomes current.
bool TabTo(TDBGrid& grid, const QString& field);

// Types text key by key where the focus is: in a grid's current cell the
// first key opens its editor, which takes the others.
void Type(const QString& text);

}
