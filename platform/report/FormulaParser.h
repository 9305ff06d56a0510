#pragma once
// The parser of the formula language that designs and selection formulas are
// written in:
//
//   {table.field}  {?parameter}  {@formula}       references
//   12  2.50  "text"  'text'  true  false           literals ("" or '' inside
//                                                   a string stands for one quote)
//   [a, b, c]                                       arrays
//   - not  * / \ mod  + -  &  = <> < <= > >=        operators, in this order of
//   in [..]  in a to b  startswith  and  or         binding, loosest last
//   s[3]  s[1 to 3]                                 characters of a string
//   if c then a else b                              choice
//   Name(args)                                      functions (FormulaFunctions.h)
//   PageNumber TotalPageCount PrintDate PrintTime
//   RecordNumber CurrentDate                        values of the run
//   // comment                                      to the end of the line
//
// Keywords, function and special names are case-insensitive.

#include <QString>

#include "platform/report/FormulaNode.h"

namespace report {

// The deepest a formula may nest: brackets, function calls, "if", "not" and
// signs inside one another, and the levels of the parsed tree (a chain of
// operators). Designs come from the users' report folder, so a deeper formula
// is refused rather than allowed to exhaust the stack when it is parsed,
// evaluated or freed; real formulas stay below 20.
inline constexpr int kMaxFormulaNesting = 256;

// Parses text into a tree. Blank text (or only comments) parses to a null
// literal. Throws EReportError FormulaError with the position and what was
// expected when the text is not a formula, names an unknown function or
// value, calls a function with the wrong number of arguments, or nests
// deeper than kMaxFormulaNesting.
FormulaTree parseFormula(const QString& text);

// Calls visit for every node of the tree, parents before children.
template <typename Visit> void forEachNode(const FormulaNode& node, Visit&& visit)
{
    visit(node);
    for (const auto& child : node.children)
        forEachNode(*child, visit);
}

}
