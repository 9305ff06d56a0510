/*
 * Reads numbers from sheet cells and words the refusals. ReadSheetNumber chooses its reading by
 * cell type, and ReadSheetWholeNumber narrows that result, so both report blank and shown alike.
 */
#include "data/ImportSheetCells.h"

#include <cmath>
#include <limits>

#include "data/ImportFileFields.h"
#include "platform/sheet/Worksheet.h"

SheetNumber ReadSheetNumber(const sheet::Worksheet& sheet, int row, int column)
{
    SheetNumber read;
    const sheet::CellType type = sheet.type(row, column);
    read.shown = sheet.text(row, column).trimmed();
    switch (type) {
    case sheet::CellType::Blank:
        read.blank = true;
        break;
    case sheet::CellType::Text:
        read.blank = read.shown.isEmpty();
        if (!read.blank)
            read.value = ReadImportNumber(read.shown);
        break;
    case sheet::CellType::Number:
        // Shown "1,234.50" is read as 1234.5; shown "12%" does not read as a number, so the stored
        // 0.12 is taken.
        read.value = ReadImportNumber(QString(read.shown).remove(QLatin1Char(',')));
        if (!read.value)
            read.value = ImportNumberOf(sheet.cell(row, column)->number);
        break;
    // Neither blank nor a value, so a caller can tell such a cell from an empty one and refuse it.
    case sheet::CellType::Boolean:
    case sheet::CellType::Error:
        break;
    }
    return read;
}

SheetNumber ReadSheetWholeNumber(const sheet::Worksheet& sheet, int row, int column)
{
    SheetNumber read = ReadSheetNumber(sheet, row, column);
    // 2.5 or 3000000000 loses its value here but keeps shown for the message; blank stays false.
    if (read.value
        && (*read.value != std::floor(*read.value) || *read.value < std::numeric_limits<int>::min()
            || *read.value > std::numeric_limits<int>::max()))
        read.value.reset();
    return read;
}

QString NotANumberText(const QString& caption, const QString& given)
{
    return caption + QLatin1Char(' ') + given + QStringLiteral(" is not a number");
}

QString NotAWholeNumberText(const QString& caption, const QString& given)
{
    return caption + QLatin1Char(' ') + given + QStringLiteral(" is not a whole number");
}

QString NumberDoesNotFitText(const QString& caption, const QString& given)
{
    return caption + QLatin1Char(' ') + given + QStringLiteral(" does not fit its field");
}
