#pragma once
// Number format codes and the text they display, as the spreadsheet shows it
// in a column wide enough for the value.
//
// A code has up to four sections separated by ";": positive, negative, zero,
// text. Supported inside a section: digit placeholders 0 # ?, the decimal
// point, "," for thousands grouping (between placeholders) or scaling by 1000
// (after the last one), % and E+/E- notation, quoted and \-escaped literals,
// _x (a space) and *x (fill, shown as nothing), "General", "@" for the text,
// [$symbol-locale] currency symbols, and the date and time codes y, m, d, h,
// s, AM/PM, A/P, [h] [m] [s] and fractions of seconds. Colours and conditions
// in brackets are read and ignored. Fraction codes ("# ?/?") show the value as
// General. Numbers are taken to 15 significant digits and rounded half away
// from zero; month and day names are English.

#include <map>
#include <memory>
#include <vector>

#include <QString>

#include "platform/sheet/ExcelDate.h"

namespace sheet {

struct FormatSection;

class NumberFormat final {
public:
    explicit NumberFormat(const QString& code);
    ~NumberFormat();
    NumberFormat(NumberFormat&&) noexcept;
    NumberFormat& operator=(NumberFormat&&) noexcept;

    // The text shown for a number; dates and times use `system`.
    QString formatNumber(double value, DateSystem system) const;
    // The text shown for a text value: the fourth section, or a single
    // section holding "@", applied; otherwise the text itself.
    QString formatText(const QString& text) const;
    // True when the first section shows a date or a time.
    bool isDate() const;
    // True when the code is "@".
    bool isText() const;

private:
    std::vector<FormatSection> sections_;
};

// The General format: up to 15 significant digits, trailing zeros dropped;
// scientific ("1.23457E+15") from 10^15 up and below 10^-9.
QString formatGeneral(double value);

// What a number that is not finite (NaN, an infinity) shows as under any
// format: "#NUM!", as the spreadsheet shows such a result.
QString NotFiniteNumberText();

// The code of a built-in format number of the file formats ("" when the
// number has none); 14 reads "m/d/yyyy", as shown under US settings.
QString builtInNumberFormat(int id);

// Ids below this are built in; a workbook numbers its own formats from here.
inline constexpr int firstCustomFormatId = 164;

// The built-in number of a code, -1 when it is not built in.
int builtInNumberFormatId(const QString& code);

// The code a cell format's number format `id` stands for in a file that
// defines `fileFormats`: a built-in number shows as under US settings,
// whatever the file says (the spreadsheet itself takes those from the
// system); other numbers as the file defines them; "General" for a number
// defined nowhere.
QString numberFormatOfId(int id, const std::map<int, QString>& fileFormats);

}
