/*
 * Keeps the cells of a sheet in a map of rows, each a map of columns, so only cells that were
 * written take up memory and walks go by row, then column. The setters reach a cell through one
 * function that checks the position and creates what is missing, while the getters look up without
 * creating. A cell holds only an index to its format; the format table, the parsed number formats
 * and the date system are shared through WorkbookData. Deleting rows or a range builds a new row
 * map under the new row numbers and then swaps it in.
 */
#include "platform/sheet/Worksheet.h"

#include <algorithm>

#include "platform/core/Errors.h"
#include "platform/sheet/CellAddress.h"
#include "platform/sheet/WorkbookData.h"

namespace sheet {

static void checkPosition(int row, int column)
{
    if (row < 1 || row > maxRows || column < 1 || column > maxColumns)
        throw Exception(QStringLiteral("Row %1, column %2 is outside a worksheet.").arg(row).arg(column));
}

Worksheet::Worksheet(WorkbookData& workbook, const QString& name)
    : workbook_(&workbook)
    , name_(name)
{
}

// The map is ordered, so its last key is the last row. This relies on no row staying in the map
// without cells, which clear() sees to. Blank cells that only carry a format count too.
int Worksheet::lastRow() const { return rows_.empty() ? 0 : rows_.rbegin()->first; }

int Worksheet::lastColumn() const
{
    // Rows end at different columns, so every row's last key is compared; the starting 0 is the
    // answer for an empty sheet.
    int last = 0;
    for (const auto& [row, cells] : rows_)
        if (!cells.empty())
            last = std::max(last, cells.rbegin()->first);
    return last;
}

// The pointer leads into the map: it survives the adding of other cells, but not clear() on this
// cell or a deletion of rows. Positions outside the sheet are not an error here, they just find
// nothing.
const Cell* Worksheet::cell(int row, int column) const
{
    const auto found = rows_.find(row);
    if (found == rows_.end())
        return nullptr;
    const auto cell = found->second.find(column);
    return cell == found->second.end() ? nullptr : &cell->second;
}

CellType Worksheet::type(int row, int column) const
{
    const auto* found = cell(row, column);
    return found ? found->type : CellType::Blank;
}

QString Worksheet::text(int row, int column) const
{
    const auto* found = cell(row, column);
    if (!found)
        return {};
    switch (found->type) {
    case CellType::Blank:
        return {};
    case CellType::Text:
        return workbook_->numberFormat(found->formatIndex).formatText(found->text);
    case CellType::Number:
        return workbook_->numberFormat(found->formatIndex).formatNumber(found->number, workbook_->dateSystem);
    case CellType::Boolean:
        return found->number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case CellType::Error:
        return found->text;
    }
    return {};
}

QVariant Worksheet::value(int row, int column) const
{
    const auto* found = cell(row, column);
    if (!found)
        return {};
    switch (found->type) {
    case CellType::Blank:
        return {};
    case CellType::Text:
    case CellType::Error:
        return found->text;
    case CellType::Number:
        // Only the number format tells a date from a plain number: 45000 under m/d/yyyy comes back
        // as a QDateTime, under 0.00 as a double. A serial that gives no valid date falls through
        // to the double.
        if (workbook_->numberFormat(found->formatIndex).isDate()) {
            const auto dateTime = dateTimeFromSerial(found->number, workbook_->dateSystem);
            if (dateTime.isValid())
                return dateTime;
        }
        return found->number;
    case CellType::Boolean:
        return found->number != 0;
    }
    return {};
}

const CellFormat& Worksheet::format(int row, int column) const
{
    const auto* found = cell(row, column);
    // A missing cell has the default format, index 0. The reference points into the shared format
    // table, which may move when a format is added, so copy it before calling setFormat().
    return workbook_->formats.at(found ? found->formatIndex : 0);
}

Cell& Worksheet::cellForWrite(int row, int column)
{
    // The check comes first, so a bad position leaves no empty row behind. A cell created here
    // starts as Blank with format 0.
    checkPosition(row, column);
    return rows_[row][column];
}

void Worksheet::setText(int row, int column, const QString& text)
{
    auto& target = cellForWrite(row, column);
    target.type = CellType::Text;
    target.text = text;
    // The field the new type does not use is reset, and formatIndex is left alone so that the cell
    // keeps its format.
    target.number = 0;
}

void Worksheet::setNumber(int row, int column, double value)
{
    auto& target = cellForWrite(row, column);
    target.type = CellType::Number;
    target.number = value;
    target.text.clear();
}

void Worksheet::setBoolean(int row, int column, bool value)
{
    auto& target = cellForWrite(row, column);
    target.type = CellType::Boolean;
    target.number = value ? 1 : 0;
    target.text.clear();
}

void Worksheet::setDate(int row, int column, const QDateTime& value)
{
    // The number is stored first because the next line dereferences the result of cell(), which is
    // null until the cell exists. A date format already on the cell is kept.
    setNumber(row, column, serialFromDateTime(value, workbook_->dateSystem));
    if (!workbook_->numberFormat(cell(row, column)->formatIndex).isDate())
        setNumberFormat(row, column,
            value.time().msecsSinceStartOfDay() == 0 ? QStringLiteral("m/d/yyyy")
                                                     : QStringLiteral("m/d/yyyy h:mm"));
}

void Worksheet::setCell(int row, int column, const Cell& cell)
{
    // Checked on the way in because text() and value() pass the index on as it is. The cell is
    // then replaced whole, format included.
    if (cell.formatIndex < 0 || size_t(cell.formatIndex) >= workbook_->formats.size())
        throw Exception(QStringLiteral("The format %1 of cell %2 does not exist.")
                            .arg(cell.formatIndex)
                            .arg(cellName(row, column)));
    cellForWrite(row, column) = cell;
}

void Worksheet::clear(int row, int column)
{
    const auto found = rows_.find(row);
    if (found == rows_.end())
        return;
    found->second.erase(column);
    // An emptied row must go, or lastRow() would still report it.
    if (found->second.empty())
        rows_.erase(found);
}

void Worksheet::setFormat(int row, int column, const CellFormat& format)
{
    const int index = workbook_->formatIndex(format);
    cellForWrite(row, column).formatIndex = index;
}

void Worksheet::setNumberFormat(int row, int column, const QString& numberFormat)
{
    // A copy, since the table's format may be shared by many cells; the changed copy gets its own
    // index in setFormat().
    auto changed = format(row, column);
    changed.numberFormat = numberFormat;
    setFormat(row, column, changed);
}

void Worksheet::setHorizontalAlignment(int row, int column, HorizontalAlignment alignment)
{
    auto changed = format(row, column);
    changed.horizontal = alignment;
    setFormat(row, column, changed);
}

static void checkWidth(double characters)
{
    // Written as a negated range so that NaN, for which both comparisons are false, is refused as
    // well.
    if (!(characters >= 0 && characters <= 255))
        throw Exception(
            QStringLiteral("A column width of %1 characters is outside 0 to 255.").arg(characters));
}

double Worksheet::columnWidth(int column) const
{
    const auto found = columnWidths_.find(column);
    return found == columnWidths_.end() ? defaultColumnWidth_ : found->second;
}

void Worksheet::setColumnWidth(int column, double characters)
{
    // Row 1 is always valid, so this tests the column alone.
    checkPosition(1, column);
    checkWidth(characters);
    columnWidths_[column] = characters;
}

void Worksheet::setDefaultColumnWidth(double characters)
{
    checkWidth(characters);
    defaultColumnWidth_ = characters;
}

void Worksheet::deleteRows(int firstRow, int count)
{
    // Turns the count into an inclusive last row: firstRow 5 and count 3 delete rows 5 to 7, and
    // row 8 becomes row 5.
    deleteCellsShiftUp(firstRow, firstRow + count - 1, 1, maxColumns);
}

void Worksheet::deleteRows(std::vector<int> rowNumbers)
{
    for (const int row : rowNumbers)
        checkPosition(row, 1);
    // Sorted and without repeats, the list can be walked once alongside the rows; a repeated
    // number would be counted twice in removedAbove and move the rows below too far up.
    std::sort(rowNumbers.begin(), rowNumbers.end());
    rowNumbers.erase(std::unique(rowNumbers.begin(), rowNumbers.end()), rowNumbers.end());
    std::map<int, std::map<int, Cell>> kept;
    auto next = rowNumbers.cbegin();
    int removedAbove = 0;
    // With rows 1, 3, 5 and 6 stored and 2 and 5 deleted, row 1 stays, row 3 becomes 2, row 5 is
    // skipped and row 6 becomes 4. New numbers keep rising, so each row goes in at the end of the
    // map.
    for (auto& [row, cells] : rows_) {
        for (; next != rowNumbers.cend() && *next < row; ++next)
            ++removedAbove;
        if (next != rowNumbers.cend() && *next == row)
            continue;
        kept.emplace_hint(kept.end(), row - removedAbove, std::move(cells));
    }
    rows_ = std::move(kept);
}

void Worksheet::deleteCellsShiftUp(int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    checkPosition(firstRow, firstColumn);
    checkPosition(lastRow, lastColumn);
    if (lastRow < firstRow || lastColumn < firstColumn)
        return;
    const int removed = lastRow - firstRow + 1;
    std::map<int, std::map<int, Cell>> shifted;
    for (auto& [row, cells] : rows_) {
        for (auto& [column, cell] : cells) {
            // Deleting rows 2 to 3 in columns 2 to 3 leaves (5, 4) in place, moves (5, 2) to (3,
            // 2) and drops (2, 2), which meets neither condition. Moved cells land on rows from
            // firstRow on, in columns where nothing else was kept, so none overwrites another.
            const bool inColumns = column >= firstColumn && column <= lastColumn;
            if (!inColumns || row < firstRow)
                shifted[row][column] = std::move(cell);
            else if (row > lastRow)
                shifted[row - removed][column] = std::move(cell);
        }
    }
    rows_ = std::move(shifted);
}

int Worksheet::findColumn(const QString& header, int headerRow) const
{
    const auto found = rows_.find(headerRow);
    if (found == rows_.end())
        return 0;
    const auto wanted = header.trimmed();
    // Columns come in rising order, so the leftmost match wins. The displayed text is compared, so
    // a numeric header matches as its number format shows it, and an empty header matches a stored
    // cell that shows nothing.
    for (const auto& [column, cell] : found->second)
        if (text(headerRow, column).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return column;
    return 0;
}

}
