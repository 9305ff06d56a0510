#pragma once
// What a window at its present size shows of its captions: every visible
// label, button, check box, radio button and group-box title whose text is
// wider than the room it has, every visible grid column narrower than its
// title, and every top-level node of a visible tree wider than the tree.
// Each as "caption (room < needed)", for a test to expect none.

#include <functional>
#include <utility>

#include <QStringList>

class QMdiArea;
class QWidget;
class TDBGrid;

QStringList CutCaptions(const QWidget& window);

// The visible text boxes (and date boxes) whose text is wider than the room
// the box gives it ("16 Dec 2", "Acme Lumber & Sup"), each as "text (room <
// needed)".
QStringList CutTexts(const QWidget& window);

// The visible labels that show a mnemonic's "&" as a character: a label
// whose text marks a key ("Import &Mode") and has no buddy to take it.
QStringList ShownAmpersands(const QWidget& window);

// The column titles of the visible grids that are a field's own name
// ("ponumber", "qtyreceived") rather than a caption.
QStringList RawGridTitles(const QWidget& window);

// Opens a task window as the main window does at its opening size (open
// makes the window in the area given and names the window and its line grid,
// or no grid) and lists what it does not show whole: its cut captions and
// texts, its raw grid titles, and the grid when it shows fewer than three
// rows.
QStringList OpeningSizeFaults(const std::function<std::pair<QWidget*, TDBGrid*>(QMdiArea& area)>& open);
