/*
 * Converts between cell names and row and column numbers, treating letters as base-26 digits that
 * run from 1 to 26, with no zero.
 */
#include "platform/sheet/CellAddress.h"

namespace sheet {

int columnNumber(QStringView letters)
{
    // Three letters reach the last column, "XFD" (24 * 676 + 6 * 26 + 4 = 16384), and the limit
    // keeps the sum from overflowing.
    if (letters.isEmpty() || letters.size() > 3)
        return 0;
    int column = 0;
    for (const auto letter : letters) {
        const auto upper = letter.toUpper().unicode();
        if (upper < 'A' || upper > 'Z')
            return 0;
        column = column * 26 + (upper - 'A' + 1);
    }
    return column <= maxColumns ? column : 0;
}

QString columnName(int column)
{
    QString name;
    while (column > 0) {
        // Subtracting 1 makes up for the missing zero: 52 gives digit 25, "Z", then 51 / 26 = 1,
        // "A".
        const int digit = (column - 1) % 26;
        name.prepend(QChar(u'A' + digit));
        column = (column - 1) / 26;
    }
    return name;
}

QString cellName(int row, int column)
{
    return columnName(column) + QString::number(row);
}

CellPosition parseCellName(QStringView name)
{
    qsizetype at = 0;
    const auto skipDollar = [&] {
        if (at < name.size() && name[at] == u'$')
            ++at;
    };
    skipDollar();
    const auto lettersStart = at;
    while (at < name.size() && name[at].isLetter())
        ++at;
    const int column = columnNumber(name.mid(lettersStart, at - lettersStart));
    skipDollar();
    const auto digits = name.mid(at);
    bool ok = false;
    // toInt would accept a sign, so "B+3" is ruled out by its first character.
    const int row = digits.isEmpty() || !digits.front().isDigit() ? 0 : digits.toInt(&ok);
    if (column == 0 || !ok || row < 1 || row > maxRows)
        return {};
    return { row, column };
}

}
