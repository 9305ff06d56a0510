#pragma once
// Evaluation of a parsed formula against what a report run knows at that
// moment: the current record's fields, the parameters, the other formulas of
// the design, the page and the records of the section's scope.

#include <QString>

#include "platform/report/FormatSettings.h"
#include "platform/report/FormulaFunctions.h"
#include "platform/report/FormulaNode.h"

namespace report {

class EvaluationContext {
public:
    virtual ~EvaluationContext() = default;
    // Each throws EReportError (FormulaError or DatabaseMismatch) for a name
    // it does not know.
    virtual Value fieldValue(const QString& table, const QString& field) const = 0;
    virtual Value parameterValue(const QString& name) const = 0;
    virtual Value formulaValue(const QString& name) const = 0;
    // name is one of the special names of FormulaParser.h, as spelled there.
    virtual Value specialValue(const QString& name) const = 0;
    virtual Value summaryValue(SummaryFunction function, const FormulaNode& argument) const = 0;
    virtual const FormatSettings& formatSettings() const = 0;
};

// The value of the tree in context. Throws EReportError FormulaError for a
// type mismatch, a division by zero or a failing function; errors of the
// context pass through.
Value evaluate(const FormulaNode& node, const EvaluationContext& context);

}
