#pragma once
// The functions of the formula language. Plain functions take evaluated
// arguments; the summary functions (Sum, Count, Average, Minimum, Maximum,
// DistinctCount) take their argument unevaluated and apply it to every record
// of the section's scope (a group's records in its header and footer, all
// records elsewhere).

#include <functional>
#include <vector>

#include <QString>

#include "platform/report/FormulaValue.h"

namespace report {

struct FormatSettings;

enum class SummaryFunction { Sum, Count, Average, Minimum, Maximum, DistinctCount };

struct FunctionInfo {
    QString name; // as documented
    int minArguments = 0;
    int maxArguments = 0;
    bool summary = false;
    SummaryFunction summaryFunction = SummaryFunction::Sum;
    std::function<Value(const std::vector<Value>&, const FormatSettings&)> apply;
};

// The function of that name (case-insensitive), nullptr when none.
const FunctionInfo* findFunction(const QString& name);

// The text of a value as ToText gives it with no further arguments: numbers
// with two decimals and thousands separators, dates in the short date format,
// booleans "True" / "False", strings as they are, null as "".
QString defaultText(const Value& value, const FormatSettings& settings);

// number rounded to decimals places, halves away from zero.
double roundHalfAway(double number, int decimals);

// number with `decimals` places, thousands separator and decimal separator.
QString formatNumber(double number, int decimals, const QString& thousands, const QString& decimalPoint);

// The text a Code 128 bar-code font draws for text in code set A: start
// character 130, text upper-cased, the modulo-103 check character (start
// value 103, weights 1, 2, 3 ...; a character below 127 counts its code - 32,
// above its code - 75; the check value is written as value + 32 below 95,
// value + 75 otherwise), stop character 133. Code128.h draws it.
QString code128AText(const QString& text);

}
