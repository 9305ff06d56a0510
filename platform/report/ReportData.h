#pragma once
// The records of one run: the design's tables bound to the row source,
// parameter values converted to their types, the driving table read (with the
// key conditions that the range and the selection formula allow), linked
// tables joined, records selected by the selection formula and sorted by the
// group and sort fields. RowContext evaluates formulas over one of the rows.

#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include <QDate>
#include <QHash>
#include <QSet>
#include <QTime>

#include "platform/report/Design.h"
#include "platform/report/FormatSettings.h"
#include "platform/report/FormulaEvaluator.h"
#include "platform/report/RowSource.h"

namespace report {

// What the caller gives a run besides the design and the data.
struct RunRequest {
    // Parameter values as text, by parameter name (letter case ignored):
    // dates as "yyyy,mm,dd", booleans "True" / "False", numbers as typed.
    // Values of parameters the design does not have are ignored.
    QHash<QString, QString> parameters;
    // Replaces the design's record selection when not blank.
    QString selection;
    QDate printDate = QDate::currentDate();
    QTime printTime = QTime::currentTime();
    FormatSettings format;
    // The page the report is laid out on; nothing: the design's.
    std::optional<PageSpec> page;
};

// The value of a parameter given as text. Throws EReportError
// ParameterInvalid when the text is not of the parameter's type.
Value parameterValue(const DesignParameter& parameter, const QString& text);

class ReportData final {
public:
    using Record = std::shared_ptr<const QVariantList>;
    struct Row {
        std::vector<Record> records; // one per design table; null when no record matched
    };

    // Binds and checks the design against the source and converts the
    // parameters. Throws EReportError: DatabaseMismatch for a table or field
    // the data do not have, FormulaError for a formula naming an unknown
    // parameter or formula or not parsing (the caller's selection),
    // ParameterInvalid for a parameter without a valid value.
    ReportData(const Design& design, RowSource& source, const RunRequest& request);

    // Reads, joins, selects and sorts the records (once).
    void load();

    const Design& design() const { return design_; }
    const RunRequest& request() const { return request_; }
    const std::vector<Row>& rows() const { return rows_; }
    Value parameter(const QString& name) const;
    // (table index, field index) of {alias.field}; throws EReportError
    // DatabaseMismatch when the design has no such table or field.
    std::pair<int, int> fieldPosition(const QString& alias, const QString& field) const;
    // The group key values of a row, by group level.
    const std::vector<Value>& groupKeys(int row) const { return groupKeys_[static_cast<std::size_t>(row)]; }

    // Cached summaries by (argument, first row, end row).
    std::map<std::tuple<const FormulaNode*, int, int>, Value>& summaryCache() { return summaryCache_; }

private:
    struct Binding {
        QStringList fields;
        QHash<QString, int> index; // lower-case field name
        int parent = -1;
        std::vector<std::pair<int, int>> link; // (own field, parent field)
        std::vector<FieldCondition> rangeConditions;
        QHash<QString, std::vector<Record>> linkedCache; // by link values
    };

    void bindTables();
    void checkFormulaNames();
    void convertParameters();
    std::vector<FieldCondition> rootConditions() const;
    const std::vector<Record>& linkedRecords(std::size_t table, const Record& parentRecord);
    std::vector<Row> joinedRows(const Record& rootRecord);
    void sortRows();

    const Design& design_;
    RowSource& source_;
    const RunRequest& request_;
    FormulaTree selection_;
    std::vector<Binding> bindings_;
    QHash<QString, Value> parameters_; // lower-case name
    std::vector<Row> rows_;
    std::vector<std::vector<Value>> groupKeys_;
    std::map<std::tuple<const FormulaNode*, int, int>, Value> summaryCache_;
    bool loaded_ = false;
};

// The position of the page an evaluation happens on.
struct PagePosition {
    int pageNumber = 0;
    int totalPageCount = 0;
};

// Formulas evaluated over one row (or none) of a run, with the rows from
// `scopeBegin` to `scopeEnd` as the records of summaries.
class RowContext final : public EvaluationContext {
public:
    RowContext(
        ReportData& data, int row, int scopeBegin, int scopeEnd, std::optional<PagePosition> page = {});

    Value fieldValue(const QString& table, const QString& field) const override;
    Value parameterValue(const QString& name) const override;
    Value formulaValue(const QString& name) const override;
    Value specialValue(const QString& name) const override;
    Value summaryValue(SummaryFunction function, const FormulaNode& argument) const override;
    const FormatSettings& formatSettings() const override;

    // The value of a formula of the design (empty formula: null). Errors of
    // the evaluation carry the name of `place`.
    Value evaluateFormula(const Formula& formula, const QString& place) const;

private:
    ReportData& data_;
    int row_;
    int scopeBegin_;
    int scopeEnd_;
    std::optional<PagePosition> page_;
    mutable QHash<QString, Value> formulaCache_;
    mutable QSet<QString> evaluating_;
};

}
