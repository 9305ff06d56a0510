#pragma once
// Column widths are kept in characters, as the spreadsheet's column width
// shows them. Files store them with the cell padding included: 5 pixels of a
// 7-pixel digit (the digit width of the default fonts), so a column 8.43
// characters wide is stored as 9.14 (in 1/256 of a character in .xls).

#include <algorithm>
#include <cmath>

namespace sheet {

inline constexpr double columnPadding = 5.0 / 7.0;

inline double storedColumnWidth(double characters)
{
    return characters + columnPadding;
}

inline double columnWidthFromStored(double stored)
{
    return std::max(0.0, std::round((stored - columnPadding) * 100) / 100);
}

}
