#pragma once
// Cell addresses as the spreadsheet shows them: rows and columns count from 1,
// column 1 is "A", 26 is "Z", 27 is "AA", 52 is "AZ".

#include <QString>
#include <QStringView>

namespace sheet {

// The most rows and columns any workbook of either format can hold.
inline constexpr int maxRows = 1048576;
inline constexpr int maxColumns = 16384;

// "A" -> 1, "az" -> 52 (letters in either case); 0 when `letters` is empty,
// holds anything but letters or names a column beyond maxColumns.
int columnNumber(QStringView letters);

// 1 -> "A", 52 -> "AZ". Assumes 1 <= column <= maxColumns.
QString columnName(int column);

// (3, 2) -> "B3". Assumes row and column within the limits above.
QString cellName(int row, int column);

struct CellPosition {
    int row = 0;
    int column = 0;
};

// "B3" (or "$B$3", any letter case) -> {3, 2}; {0, 0} when `name` is not a
// cell name within the limits above.
CellPosition parseCellName(QStringView name);

}
