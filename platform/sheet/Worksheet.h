#pragma once
// One sheet of a workbook: its cells, each with a value and a format, and its
// column widths. Rows and columns count from 1 (see CellAddress.h).

#include <map>
#include <vector>

#include <QDate>
#include <QString>
#include <QVariant>

#include "platform/sheet/CellFormat.h"

namespace sheet {

struct WorkbookData;

enum class CellType { Blank, Text, Number, Boolean, Error };

// A stored cell. A formula cell is stored as its last computed result; the
// formula itself is not kept. A Blank cell exists only to carry a format.
struct Cell {
    CellType type = CellType::Blank;
    double number = 0; // Number; Boolean as 0 or 1
    QString text; // Text; Error as shown ("#DIV/0!")
    int formatIndex = 0; // into Workbook::formats()
};

class Worksheet final {
public:
    Worksheet(WorkbookData& workbook, const QString& name);
    Worksheet(const Worksheet&) = delete;
    Worksheet& operator=(const Worksheet&) = delete;

    QString name() const { return name_; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }

    // The last row and column holding a cell; 0 on an empty sheet.
    int lastRow() const;
    int lastColumn() const;

    // The cell at (row, column), nullptr when there is none.
    const Cell* cell(int row, int column) const;
    CellType type(int row, int column) const;
    // The text the spreadsheet shows for the cell: its value under its number
    // format ("1,200", "3,000.00", "12.5%", "3/5/2024"), text as stored,
    // TRUE/FALSE, the error code; "" for an empty cell.
    QString text(int row, int column) const;
    // The typed value: QString for text, double for a number, QDateTime for a
    // number under a date or time format, bool, the error code as QString;
    // an invalid QVariant for an empty cell.
    QVariant value(int row, int column) const;
    const CellFormat& format(int row, int column) const;

    // Writing. Each keeps the cell's format unless it takes a format. Rows and
    // columns outside the limits of CellAddress.h throw Exception.
    void setText(int row, int column, const QString& text);
    void setNumber(int row, int column, double value);
    void setBoolean(int row, int column, bool value);
    // A date (and time) as a number; a cell without a date format gets
    // "m/d/yyyy" (or "m/d/yyyy h:mm" when the time is not midnight).
    void setDate(int row, int column, const QDateTime& value);
    // Stores a cell as read from a file; `cell.formatIndex` must be one of
    // Workbook::formats() (Exception otherwise).
    void setCell(int row, int column, const Cell& cell);
    // Removes value and format.
    void clear(int row, int column);

    void setFormat(int row, int column, const CellFormat& format);
    void setNumberFormat(int row, int column, const QString& numberFormat);
    void setHorizontalAlignment(int row, int column, HorizontalAlignment alignment);

    // Column widths in characters of the default font's digits, as the
    // spreadsheet's column width. A column never set has the sheet's default
    // width, which starts as the standard 8.43. Widths outside 0..255 throw
    // Exception.
    static constexpr double standardColumnWidth = 8.43;
    double columnWidth(int column) const;
    void setColumnWidth(int column, double characters);
    double defaultColumnWidth() const { return defaultColumnWidth_; }
    void setDefaultColumnWidth(double characters);
    // The widths set column by column.
    const std::map<int, double>& columnWidths() const { return columnWidths_; }

    // Deletes `count` whole rows from `firstRow` on; the rows below move up.
    void deleteRows(int firstRow, int count = 1);
    // Deletes the whole rows listed (any order, repeats ignored) in one pass;
    // every row below moves up by the number deleted above it.
    void deleteRows(std::vector<int> rowNumbers);
    // Deletes the cells of rows firstRow..lastRow in columns
    // firstColumn..lastColumn; the cells below them in those columns move up.
    void deleteCellsShiftUp(int firstRow, int lastRow, int firstColumn, int lastColumn);

    // The column whose text in `headerRow` equals `header` (trimmed, letter
    // case ignored); 0 when there is none.
    int findColumn(const QString& header, int headerRow = 1) const;

    // Every stored cell by row, then by column.
    const std::map<int, std::map<int, Cell>>& rows() const { return rows_; }

private:
    Cell& cellForWrite(int row, int column);

    WorkbookData* workbook_;
    QString name_;
    bool hidden_ = false;
    std::map<int, std::map<int, Cell>> rows_;
    std::map<int, double> columnWidths_;
    double defaultColumnWidth_ = standardColumnWidth;
};

}
