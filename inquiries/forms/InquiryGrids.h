#pragma once
// What the order inquiries' windows share about their grids: a read-only grid
// keeping its layout under Software\Quorvel\PO, the cell colours of code
// columns, the pop-up menus that bring another tab to the front, the
// first-use columns of a grid without a saved layout, and the pictures of
// their trees.

#include <functional>
#include <utility>
#include <vector>

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

class KeyPreview;
class QBoxLayout;
class QEvent;
class QMenu;
class QToolBar;
class QWidget;
class TDataSet;
class TDataSource;
class TDBGrid;

// A read-only grid over source keeping its layout in section.
TDBGrid* NewInquiryGrid(QWidget* parent, TDataSource& source, const QString& section);

// The code columns of lines (job, equipment, equipment cost code, cost code,
// account, and tax group when withTaxGroup): an empty cell is drawn in its
// background colour, a cell reading "ERROR" in red.
void SetCodeCellColors(TDBGrid& grid, bool withTaxGroup);

// A pop-up menu of grid: one item per (caption, action), then the shared
// "Export Grid" and "Show/Hide Columns" items added each time it opens.
QMenu* InquiryPopup(TDBGrid& grid, const std::vector<std::pair<QString, std::function<void()>>>& items);

// The grid's saved layout when there is one (true); otherwise the columns
// fields, as the fields describe them (false).
bool LoadLayoutOr(TDBGrid& grid, const TDataSet& table, const QStringList& fields);

// With extras in use (and host Job Cost), a grid showing the job column
// shows the extra column of table beside it, whatever its saved layout holds.
void ShowExtraWithJob(TDBGrid& grid, const TDataSet& table);

// The hidden incremental search of a list, fed from a control's key presses:
// Delete, Backspace, Up and Down call clear (the key goes on to the control);
// a printable key without Ctrl or Alt goes to type, and is kept from the
// control when type took it. Returns whether the key was kept.
bool FeedSearchKey(QEvent& event, const std::function<void()>& clear, const std::function<bool(QChar)>& type);
// FeedSearchKey for a search that keeps its text: a key is kept from the
// control when typing it changed text.
bool FeedTextSearchKey(QEvent& event, const std::function<void()>& clear, const std::function<void(QChar)>& type,
    const std::function<QString()>& text);

// The tool bar of a list window, added to layout: "Search" and "Filter"
// (search, filter), First, Prior, Next and Last over list, Help on
// helpContext, each step run guarded.
QToolBar* AddListToolBar(QWidget& window, QBoxLayout& layout, TDataSet& list, const std::function<void()>& search,
    const std::function<void()>& filter, int helpContext);

// The body of an inquiry window below its tool bar: tree on the left, grids on
// the right, "Finish" (and F3 on release) running finish. Returns the
// window's key preview for further keys.
KeyPreview* AddTreeAndGrids(
    QWidget& window, QBoxLayout& layout, QWidget* tree, QWidget* grids, const std::function<void()>& finish);

// Tree pictures: 0 a closed and 2 an open master or order, 1 a receipt, 2 an
// invoice, 4 an order or order line, 5 a change order or its line, 6 a unit
// of equipment.
QList<QIcon> InquiryTreeImages();
