#pragma once
// How the spreadsheet imports read a number from a cell, one rule for all of
// them: a cell typed as text must hold a plain number as the program writes
// one (ReadImportNumber: digits, a point for the decimals, no separators),
// so "12,5", "1.234,50", "1,2,3" and "1,000" are refused rather than read
// without their commas, ten or a thousand times off. A number cell is read
// as the sheet shows it: its thousands separators are the sheet's own, put
// there by its format, and say nothing about where the decimals begin.

#include <optional>

#include <QString>

namespace sheet {
class Worksheet;
}

struct SheetNumber {
    // Nothing in the cell (or blanks typed as text): the caller's default.
    bool blank = false;
    // The number; nothing when the cell holds none an import may store.
    std::optional<double> value;
    // The cell as the sheet shows it, trimmed: what a refusal quotes.
    QString shown;
};

// A number cell's shown text without its separators, else (a currency or
// percent format, a literal in the format) its stored number; a text cell
// by ReadImportNumber. NaN, an infinity, an error cell, TRUE/FALSE and a
// number of 1e15 or more give no value.
SheetNumber ReadSheetNumber(const sheet::Worksheet& sheet, int row, int column);

// ReadSheetNumber, then a whole number of the integer range; a number with
// decimals gives no value.
SheetNumber ReadSheetWholeNumber(const sheet::Worksheet& sheet, int row, int column);

// The reasons an import gives for a number it refuses, caption naming the
// column or field: "OrderPrice 12,5 is not a number".
QString NotANumberText(const QString& caption, const QString& given);
QString NotAWholeNumberText(const QString& caption, const QString& given);
QString NumberDoesNotFitText(const QString& caption, const QString& given);
