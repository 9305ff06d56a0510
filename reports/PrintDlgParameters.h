#pragma once
// What the report dialog asks for a design: its parameters become range
// panels (known pairs of range parameters) and at most nine typed rows, and
// the values typed there become the parameter values the run gets, as text,
// never as formula text.

#include <vector>

#include <QDate>
#include <QString>

#include "platform/report/Design.h"

namespace printdlg {

// The most typed rows the dialog has; further parameters get none.
constexpr int genericRowCount = 9;

enum class RangeKind { Dates, Items, Locs, Classes, Jobs, Suppliers, Orders, Receipts, Extras };

struct RangePanelSpec {
    RangeKind kind;
    QString name; // "Dates"
    QString caption; // "Date Range"
    QString from; // parameter names: "StartDate"
    QString to; // "EndDate"
    int toLetters = 0; // the to-value preset: this many letters "z" (0: dates)
};

// The nine range panels in the order the dialog offers them.
const std::vector<RangePanelSpec>& RangePanels();

struct ParameterPlan {
    std::vector<RangePanelSpec> panels; // shown, in the table's order
    std::vector<report::DesignParameter> rows; // the typed rows, at most nine
    std::vector<report::DesignParameter> unasked; // parameters beyond the ninth row
    bool estimate = false; // the design reads an estimate: the estimate panel counts as a row
};

// The design's parameters without those beginning with "Pm-" (subreport
// links) or "USERTF" (set by the report engine), letter case ignored.
std::vector<report::DesignParameter> AskedParameters(const report::Design& design);
// The panels whose two parameters the design has, the rest as typed rows.
ParameterPlan PlanParameters(const report::Design& design);
// Rows shown: the larger of panels and rows (the estimate panel a row).
int ShownRowCount(const ParameterPlan& plan);

// A date parameter's value: "yyyy,mm,dd".
QString DateValue(const QDate& date);
// A boolean parameter's value: "True" / "False".
QString BooleanValue(bool value);
// A typed row's text as its parameter's value: a "PONUMBER..." parameter gets
// the order number's six digits (throws Exception when the text is not a
// number), a "CONUMBER..." one the right-justified change-order number.
QString TypedValue(const QString& parameter, const QString& text);
// The extra range is usable for a single job only: false when the two jobs
// differ and the first is not empty.
bool ExtrasUsable(const QString& firstJob, const QString& lastJob);
// The input pattern of a typed row by its parameter type (empty: any text).
QString RowPattern(report::ParameterType type);

}
