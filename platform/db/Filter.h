#pragma once
// Filter expressions of data sets ("Committed=False and Voided=False",
// "CEXTRA = 'A' and CPHASE = '100'", "source<>'5'", "CurrQty > 0") compiled to
// an SQL condition whose every value is a bound parameter: an expression built
// from outside input can change which records pass, never the SQL.
//
// Grammar: or-expression of and-expressions of [not] comparisons;
// comparison: operand (= | <> | != | < | > | <= | >=) operand, or a boolean
// field alone; operand: field name (any case, [bracketed] for odd names),
// 'string' ('' inside for a quote), "string", number, True, False, Null;
// parentheses group. A literal compared with a field is converted to the
// field's type. With partial compare, a string literal ending in '*' compared
// by = or <> matches the values that begin with the rest. "field like
// 'pattern'" matches a text field against a pattern in which only "%" stands
// for any characters (letter case ignored).

#include <functional>
#include <optional>

#include <QString>

#include "platform/db/Cursor.h"
#include "platform/db/TableDef.h"

namespace db {

// The deepest a filter may nest: brackets and "not" inside one another, and
// "and" / "or" chains inside those. The SQL built nests as deep, and SQLite's
// parser overflows its fixed stack near 40 levels; real filters use three.
inline constexpr int kMaxFilterNesting = 24;
// Comparisons in one filter: SQLite refuses an expression of more than 1000
// levels, which one long chain of "or" becomes.
inline constexpr int kMaxFilterComparisons = 500;

// Quotes a text for use as a string literal in a filter: O'Brien -> 'O''Brien'.
QString quotedFilterString(const QString& text);

// Compiles a filter. fieldOf gives the definition of a field by name (any
// case) or none. Throws EDatabaseError (status 1) with the expression and the
// reason and position when the text does not parse, names an unknown field,
// compares a field with a value of the wrong kind, nests deeper than
// kMaxFilterNesting or holds more than kMaxFilterComparisons comparisons.
SqlCondition compileFilter(const QString& expression, const std::function<std::optional<FieldDef>(const QString&)>& fieldOf,
                           bool caseInsensitive, bool partialCompare);

}

// The usual name of quotedFilterString in the handlers.
inline QString QuotedStr(const QString& text)
{
    return db::quotedFilterString(text);
}
