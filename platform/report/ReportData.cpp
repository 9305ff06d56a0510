/*
 * Turns a report design and a row source into joined, filtered and sorted rows, and evaluates
 * formulas against them. The constructor resolves tables, parameters and names, in that order,
 * before any record is read. load() then reads the driving table, joins the linked tables to each
 * record, drops the rows the selection rejects and sorts the rest. RowContext is the view of one
 * row within a range of rows: the evaluator calls back into it for fields, parameters, formulas
 * and summaries, and load() uses it for the selection and the sort keys. Summary results are
 * cached in ReportData, shared by its contexts.
 */
#include "platform/report/ReportData.h"

#include <algorithm>
#include <cmath>

#include "platform/report/FormulaParser.h"
#include "platform/report/ReportError.h"

namespace report {

namespace {

    // [[noreturn]] lets a function that returns a value, such as fieldPosition, end on this call
    // without a return statement.
    [[noreturn]] void mismatch(const QString& text)
    {
        throw EReportError(ReportErrorCode::DatabaseMismatch, text);
    }

    [[noreturn]] void formulaError(const QString& text)
    {
        throw EReportError(ReportErrorCode::FormulaError, text);
    }

    // A node whose value does not depend on the record: literals, parameters and
    // plain functions of those.
    bool isConstant(const FormulaNode& node)
    {
        // One dependent node anywhere in the tree makes the whole expression dependent. Summary
        // calls count as dependent whatever their argument is, because ConstantContext has no rows
        // to run over.
        bool constant = true;
        forEachNode(node, [&](const FormulaNode& n) {
            if (n.kind == NodeKind::Field || n.kind == NodeKind::FormulaRef || n.kind == NodeKind::Special
                || (n.kind == NodeKind::Call && findFunction(n.name)->summary))
                constant = false;
        });
        return constant;
    }

    // Evaluates constant nodes: parameters only.
    class ConstantContext final : public EvaluationContext {
    public:
        ConstantContext(const ReportData& data)
            : data_(data)
        {
        }
        // The null answers here are never used for selection conditions, since collectConditions
        // evaluates an operand only after isConstant has ruled out fields, formulas, special
        // values and summaries.
        Value fieldValue(const QString&, const QString&) const override { return {}; }
        Value parameterValue(const QString& name) const override { return data_.parameter(name); }
        Value formulaValue(const QString&) const override { return {}; }
        Value specialValue(const QString&) const override { return {}; }
        Value summaryValue(SummaryFunction, const FormulaNode&) const override { return {}; }
        const FormatSettings& formatSettings() const override { return data_.request().format; }

    private:
        const ReportData& data_;
    };

    bool isRootField(const FormulaNode& node, const QString& rootAlias)
    {
        return node.kind == NodeKind::Field && node.name.compare(rootAlias, Qt::CaseInsensitive) == 0;
    }

    // Key conditions implied by the selection formula on the driving table: the
    // parts of its top-level "and" that compare a field of that table with a
    // constant. They only narrow the reading; the formula is still applied to
    // every record read.
    void collectConditions(const FormulaNode& node, const QString& rootAlias, const ReportData& data,
        std::vector<FieldCondition>& conditions)
    {
        const ConstantContext constants(data);
        // Only "and" may be split, as a row must satisfy both sides. With orders as the driving
        // table, {orders.year} = 2024 and {orders.total} > 100 and {customer.city} = "Rome" gives
        // two conditions: year with the value 2024, and total from 100 with no upper end. The
        // customer part is left to the formula.
        if (node.kind == NodeKind::Binary && node.op == BinaryOp::And) {
            collectConditions(*node.children[0], rootAlias, data, conditions);
            collectConditions(*node.children[1], rootAlias, data, conditions);
            return;
        }
        // The field has to be the first operand: {orders.total} > 100 becomes a condition, while
        // 100 < {orders.total} does not and is tested by the formula alone.
        if (node.children.empty() || !isRootField(*node.children[0], rootAlias))
            return;
        for (std::size_t i = 1; i < node.children.size(); ++i) {
            if (!isConstant(*node.children[i]))
                return;
        }
        FieldCondition condition;
        condition.field = node.children[0]->member;
        if (node.kind == NodeKind::InList) {
            const Value list = evaluate(*node.children[1], constants);
            if (!list.isArray())
                return;
            for (const Value& item : list.asArray())
                condition.values << item.toVariant();
        } else if (node.kind == NodeKind::InRange) {
            condition.kind = FieldCondition::Kind::Between;
            condition.from = evaluate(*node.children[1], constants).toVariant();
            condition.to = evaluate(*node.children[2], constants).toVariant();
        } else if (node.kind == NodeKind::Binary) {
            const QVariant value = evaluate(*node.children[1], constants).toVariant();
            switch (node.op) {
            case BinaryOp::Equal:
                condition.values << value;
                break;
            // Strict and inclusive comparisons give the same half-open condition. Whether the
            // border value itself belongs to the report is settled when the formula is applied to
            // the row.
            case BinaryOp::Greater:
            case BinaryOp::GreaterEqual:
                condition.kind = FieldCondition::Kind::Between;
                condition.from = value;
                break;
            case BinaryOp::Less:
            case BinaryOp::LessEqual:
                condition.kind = FieldCondition::Kind::Between;
                condition.to = value;
                break;
            // Giving up on any other operator is harmless: the source reads more records than
            // needed, but none is lost.
            default:
                return;
            }
        } else {
            return;
        }
        conditions.push_back(condition);
    }

    // Builds the cache key of a parent record from its link values, ignoring case and trailing
    // spaces: "AB " and "ab" share one key. The zero character between the parts keeps the pairs
    // "a", "bc" and "ab", "c" apart.
    QString linkKey(const QVariantList& values, const std::vector<std::pair<int, int>>& link)
    {
        QStringList parts;
        for (const auto& [own, parent] : link) {
            QString part = values[parent].toString().toLower();
            while (part.endsWith(u' '))
                part.chop(1);
            parts << part;
        }
        return parts.join(QChar(0));
    }

}

// Converts the text given for a parameter to a value of the declared type, or throws
// ParameterInvalid with the text, the name and the type in the message.
Value parameterValue(const DesignParameter& parameter, const QString& text)
{
    const auto invalid = [&]() {
        return EReportError(ReportErrorCode::ParameterInvalid,
            QStringLiteral("The value '%1' of parameter %2 is not a %3.")
                .arg(text, parameter.name, parameterTypeName(parameter.type)));
    };
    QString compact = text.trimmed();
    switch (parameter.type) {
    // A string keeps its text exactly as given, surrounding spaces included; the other types work
    // on the trimmed copy.
    case ParameterType::String:
        return Value::string(text);
    case ParameterType::Number:
    case ParameterType::Currency:
    case ParameterType::Integer: {
        // Commas are taken as thousands separators and dropped, so "1,234.5" becomes 1234.5. An
        // integer may be written with a zero fraction: "3.0" passes, "3.5" is refused.
        compact.remove(u',');
        bool ok = false;
        const double number = compact.toDouble(&ok);
        if (!ok || (parameter.type == ParameterType::Integer && number != std::trunc(number)))
            throw invalid();
        return Value::number(number);
    }
    case ParameterType::Boolean: {
        const QString lower = compact.toLower();
        if (lower == QLatin1String("true") || lower == QLatin1String("1") || lower == QLatin1String("yes"))
            return Value::boolean(true);
        if (lower == QLatin1String("false") || lower == QLatin1String("0") || lower == QLatin1String("no"))
            return Value::boolean(false);
        throw invalid();
    }
    case ParameterType::Date: {
        // Inner spaces go first, so "2024, 3, 5" matches the comma format, which takes months and
        // days without a leading zero. The dashed format needs two digits for both.
        compact.remove(u' ');
        for (const QString& format : { QStringLiteral("yyyy,M,d"), QStringLiteral("yyyy-MM-dd") }) {
            const QDate date = QDate::fromString(compact, format);
            if (date.isValid())
                return Value::date(date);
        }
        throw invalid();
    }
    }
    throw invalid();
}

ReportData::ReportData(const Design& design, RowSource& source, const RunRequest& request)
    : design_(design)
    , source_(source)
    , request_(request)
{
    // A selection in the request replaces the design's own; the two are not combined. A blank one
    // counts as not given.
    if (request.selection.trimmed().isEmpty()) {
        selection_ = design.selection.tree;
    } else {
        try {
            selection_ = parseFormula(request.selection);
        } catch (const EReportError& error) {
            formulaError(QStringLiteral("The record selection: %1").arg(error.engineText()));
        }
    }
    // The order matters: convertParameters stores the range conditions in the bindings that
    // bindTables creates, and checkFormulaNames looks fields up in those same bindings.
    bindTables();
    convertParameters();
    checkFormulaNames();
}

// Fills bindings_ so that entry i belongs to design_.tables[i]; the other methods index both lists
// with the same number. Names of link, sort and range fields are resolved here, so a field the
// table lacks fails before reading starts.
void ReportData::bindTables()
{
    for (const DesignTable& table : design_.tables) {
        Binding binding;
        binding.fields = source_.fieldNames({ table.name, table.folder });
        // The index is keyed by lower-case names, so every lookup has to lower the name first.
        for (int i = 0; i < binding.fields.size(); ++i)
            binding.index.insert(binding.fields[i].toLower(), i);
        const auto fieldOf = [&](const Binding& b, const QString& name, const QString& tableName) {
            const auto found = b.index.constFind(name.toLower());
            if (found == b.index.cend())
                mismatch(QStringLiteral("The table %1 has no field %2.").arg(tableName, name));
            return found.value();
        };
        if (!table.parent.isEmpty()) {
            // Only the tables bound so far are searched, so a parent has to stand before its
            // children in the design. joinedRows relies on the same order.
            for (std::size_t i = 0; i < bindings_.size(); ++i) {
                if (design_.tables[i].alias.compare(table.parent, Qt::CaseInsensitive) == 0)
                    binding.parent = static_cast<int>(i);
            }
            const Binding& parent = bindings_[static_cast<std::size_t>(binding.parent)];
            for (const LinkField& link : table.link) {
                // A link is kept as a pair of positions, the table's own field first and the
                // parent's second. linkKey and linkedRecords unpack it in that order.
                binding.link.emplace_back(fieldOf(binding, link.field, table.name),
                    fieldOf(parent, link.parentField,
                        design_.tables[static_cast<std::size_t>(binding.parent)].name));
            }
        }
        // The position is thrown away: fieldOf is called here, and for the range below, only
        // because it throws when the field is missing.
        for (const QString& field : table.orderBy)
            fieldOf(binding, field, table.name);
        if (table.range)
            fieldOf(binding, table.range->field, table.name);
        bindings_.push_back(binding);
    }
}

void ReportData::convertParameters()
{
    for (const DesignParameter& parameter : design_.parameters) {
        const QString* text = nullptr;
        // Names are compared without regard to case and the loop does not stop at a match, so
        // among keys that differ only in case the last one counts.
        for (auto it = request_.parameters.cbegin(); it != request_.parameters.cend(); ++it) {
            if (it.key().compare(parameter.name, Qt::CaseInsensitive) == 0)
                text = &it.value();
        }
        if (text == nullptr)
            throw EReportError(ReportErrorCode::ParameterInvalid,
                QStringLiteral("The parameter %1 has no value.").arg(parameter.name));
        parameters_.insert(parameter.name.toLower(), parameterValue(parameter, *text));
    }
    // The ranges are constant for the run; their conditions are ready now.
    const ConstantContext constants(*this);
    // The bounds may use parameters, so this has to come after the loop that converts them. A
    // bound without a tree leaves its side of the condition unset, which makes the range open
    // there.
    for (std::size_t i = 0; i < bindings_.size(); ++i) {
        const std::optional<KeyRange>& range = design_.tables[i].range;
        if (!range)
            continue;
        FieldCondition condition;
        condition.field = range->field;
        condition.kind = FieldCondition::Kind::Between;
        if (range->from.tree)
            condition.from = evaluate(*range->from.tree, constants).toVariant();
        if (range->to.tree)
            condition.to = evaluate(*range->to.tree, constants).toVariant();
        bindings_[i].rangeConditions.push_back(condition);
    }
}

// Walks the formulas of the design and the selection in use, and throws at the first name that
// cannot be resolved. Names are checked even in branches that evaluation might never take.
void ReportData::checkFormulaNames()
{
    const auto check = [&](const FormulaNode& root, const QString& place) {
        forEachNode(root, [&](const FormulaNode& node) {
            if (node.kind == NodeKind::Field) {
                try {
                    // Called for its exception only; the error is thrown again with the formula's
                    // place in front, so the message tells where the bad field is used.
                    fieldPosition(node.name, node.member);
                } catch (const EReportError& error) {
                    mismatch(QStringLiteral("%1: %2").arg(place, error.engineText()));
                }
            } else if (node.kind == NodeKind::Parameter && design_.findParameter(node.name) == nullptr) {
                formulaError(QStringLiteral("%1: the parameter {?%2} does not exist.").arg(place, node.name));
            } else if (node.kind == NodeKind::FormulaRef && design_.findFormula(node.name) == nullptr) {
                formulaError(QStringLiteral("%1: the formula {@%2} does not exist.").arg(place, node.name));
            }
        });
    };
    for (const auto& [place, formula] : design_.allFormulas()) {
        if (formula->tree)
            check(*formula->tree, place);
    }
    if (selection_)
        check(*selection_, QStringLiteral("The record selection"));
}

Value ReportData::parameter(const QString& name) const
{
    const auto found = parameters_.constFind(name.toLower());
    if (found == parameters_.cend())
        formulaError(QStringLiteral("The parameter {?%1} does not exist.").arg(name));
    return found.value();
}

// Returns the table's index in the design and the field's index in that table's records. An
// unknown alias and an unknown field are both reported as DatabaseMismatch, with different texts.
std::pair<int, int> ReportData::fieldPosition(const QString& alias, const QString& field) const
{
    for (std::size_t t = 0; t < design_.tables.size(); ++t) {
        if (design_.tables[t].alias.compare(alias, Qt::CaseInsensitive) != 0)
            continue;
        const auto found = bindings_[t].index.constFind(field.toLower());
        if (found == bindings_[t].index.cend())
            mismatch(QStringLiteral("The field {%1.%2} is not in the table %3.")
                         .arg(alias, field, design_.tables[t].name));
        return { static_cast<int>(t), found.value() };
    }
    mismatch(QStringLiteral("The field {%1.%2} names no table of the design.").arg(alias, field));
}

std::vector<FieldCondition> ReportData::rootConditions() const
{
    // Starts from a copy of the driving table's range, so conditions from the selection narrow
    // that range further and never replace it. The design must have at least one table.
    std::vector<FieldCondition> conditions = bindings_.front().rangeConditions;
    if (selection_) {
        collectConditions(*selection_, design_.tables.front().alias, *this, conditions);
        // A condition on a field the table lacks is the selection's error,
        // reported when it is evaluated; it never reaches the source.
        std::erase_if(conditions,
            [&](const FieldCondition& c) { return !bindings_.front().index.contains(c.field.toLower()); });
    }
    return conditions;
}

// Reads a linked table once for each distinct link key and answers later parents with the same key
// from the cache. The parent record must not be null. The reference points into the cache, so a
// caller should finish with it before the next call for that table, which may insert an entry.
const std::vector<ReportData::Record>& ReportData::linkedRecords(
    std::size_t table, const Record& parentRecord)
{
    Binding& binding = bindings_[table];
    const QString key = linkKey(*parentRecord, binding.link);
    const auto cached = binding.linkedCache.constFind(key);
    if (cached != binding.linkedCache.cend())
        return cached.value();
    std::vector<FieldCondition> conditions = binding.rangeConditions;
    // The conditions use the parent's value as it was read, not the lowered and trimmed form in
    // the key. They are added to the table's own range, so a linked record has to meet both.
    for (const auto& [own, parent] : binding.link)
        conditions.push_back(FieldCondition {
            binding.fields[own], FieldCondition::Kind::OneOf, { parentRecord->at(parent) }, {}, {} });
    std::vector<Record> records;
    const DesignTable& design = design_.tables[table];
    source_.read({ design.name, design.folder }, conditions, design.orderBy, [&](const QVariantList& values) {
        // The values are copied once into a shared record; joined rows that repeat the record
        // share that copy.
        records.push_back(std::make_shared<const QVariantList>(values));
        return design.many;
    });
    return binding.linkedCache.insert(key, records).value();
}

// Joins the linked tables to one driving record, like a left outer join. The row list is expanded
// table by table: two matches in one table and three in another linked to the same parent give 2 x
// 3 = 6 rows.
std::vector<ReportData::Row> ReportData::joinedRows(const Record& rootRecord)
{
    std::vector<Row> rows(1);
    rows.front().records.assign(design_.tables.size(), nullptr);
    rows.front().records[0] = rootRecord;
    for (std::size_t t = 1; t < design_.tables.size(); ++t) {
        const auto parent = static_cast<std::size_t>(bindings_[t].parent);
        std::vector<Row> expanded;
        for (const Row& row : rows) {
            // A null record means the parent itself had no match. Its children then stay null as
            // well, and the row is kept once instead of being dropped.
            const Record& parentRecord = row.records[parent];
            const std::vector<Record>* matches = parentRecord ? &linkedRecords(t, parentRecord) : nullptr;
            if (matches == nullptr || matches->empty()) {
                expanded.push_back(row);
                continue;
            }
            for (const Record& match : *matches) {
                expanded.push_back(row);
                expanded.back().records[t] = match;
            }
        }
        rows = std::move(expanded);
    }
    return rows;
}

// Does its work only on the first call; later calls return at once.
void ReportData::load()
{
    if (loaded_)
        return;
    loaded_ = true;
    std::vector<Record> rootRecords;
    const DesignTable& root = design_.tables.front();
    // The driving records are collected first and joined after this read has returned, so no
    // linked table is read from inside the callback.
    source_.read({ root.name, root.folder }, rootConditions(), root.orderBy, [&](const QVariantList& values) {
        rootRecords.push_back(std::make_shared<const QVariantList>(values));
        return true;
    });
    for (const Record& record : rootRecords) {
        for (Row& row : joinedRows(record)) {
            // The row is stored before it is tested, because RowContext reads its fields through
            // rows(). A rejected row is taken off again, so with two rows kept, candidates are
            // tried at index 2 until one is accepted.
            rows_.push_back(std::move(row));
            if (!selection_)
                continue;
            const int index = static_cast<int>(rows_.size()) - 1;
            const RowContext context(*this, index, index, index + 1);
            const Value selected
                = context.evaluateFormula(Formula { {}, selection_ }, QStringLiteral("The record selection"));
            // A null result passes this type check and goes on to the test below; a number or a
            // string ends the load with an error.
            if (!selected.isNull() && !selected.isBoolean())
                formulaError(QStringLiteral("The record selection must be true or false."));
            if (!selected.asBoolean())
                rows_.pop_back();
        }
    }
    sortRows();
}

// Orders the rows by the group keys first and the design's sort fields second, which puts the rows
// of a group next to each other.
void ReportData::sortRows()
{
    std::vector<const SortField*> keys;
    for (const Group& group : design_.groups)
        keys.push_back(&group.key);
    for (const SortField& sort : design_.sorts)
        keys.push_back(&sort);
    std::vector<std::pair<std::vector<Value>, std::size_t>> sortable;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // All keys are computed before any row moves, since each context finds its row by its
        // place in rows_. Summaries inside a key run over the whole report.
        const RowContext context(*this, static_cast<int>(i), 0, static_cast<int>(rows_.size()));
        std::vector<Value> values;
        for (const SortField* key : keys)
            values.push_back(context.evaluateFormula(key->by, QStringLiteral("A group or sort field")));
        sortable.emplace_back(std::move(values), i);
    }
    // The sort is stable, so rows with equal keys keep the order in which they were read and
    // joined. The first key that differs decides, and later ones are not looked at.
    std::stable_sort(sortable.begin(), sortable.end(), [&](const auto& a, const auto& b) {
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const int order = compareValues(a.first[k], b.first[k]);
            if (order != 0)
                return keys[k]->descending ? order > 0 : order < 0;
        }
        return false;
    });
    std::vector<Row> sorted;
    groupKeys_.clear();
    for (auto& [values, index] : sortable) {
        sorted.push_back(std::move(rows_[index]));
        // The group keys come first in the list, so cutting it to the number of groups drops the
        // sort values: one group and two sorts give three values, of which the first stays.
        // groupKeys_ runs parallel to rows_.
        values.resize(design_.groups.size());
        groupKeys_.push_back(std::move(values));
    }
    rows_ = std::move(sorted);
}

// The scope is half-open, from scopeBegin up to but not including scopeEnd, and sets the rows a
// summary runs over. The row itself may lie outside the loaded rows; its fields are then null.
RowContext::RowContext(
    ReportData& data, int row, int scopeBegin, int scopeEnd, std::optional<PagePosition> page)
    : data_(data)
    , row_(row)
    , scopeBegin_(scopeBegin)
    , scopeEnd_(scopeEnd)
    , page_(page)
{
}

Value RowContext::fieldValue(const QString& table, const QString& field) const
{
    // The name is resolved before the row is checked, so an unknown field throws even where there
    // is no row to read.
    const auto [t, f] = data_.fieldPosition(table, field);
    if (row_ < 0 || row_ >= static_cast<int>(data_.rows().size()))
        return {};
    const ReportData::Record& record
        = data_.rows()[static_cast<std::size_t>(row_)].records[static_cast<std::size_t>(t)];
    // A row without a match in this table holds a null record, and its fields read as null values.
    return record ? Value::fromVariant(record->at(f)) : Value();
}

Value RowContext::parameterValue(const QString& name) const { return data_.parameter(name); }

// Evaluates a named formula at most once per context. The cached value is valid because a context
// keeps the same row, scope and page for its whole life.
Value RowContext::formulaValue(const QString& name) const
{
    const QString key = name.toLower();
    const auto cached = formulaCache_.constFind(key);
    if (cached != formulaCache_.cend())
        return cached.value();
    const NamedFormula* formula = data_.design().findFormula(name);
    if (formula == nullptr)
        formulaError(QStringLiteral("The formula {@%1} does not exist.").arg(name));
    // The set holds the formulas now being worked out in this context. If A uses B and B uses A,
    // the second request for A finds its key here and throws instead of recursing on.
    if (evaluating_.contains(key))
        formulaError(QStringLiteral("The formula {@%1} refers to itself.").arg(formula->name));
    evaluating_.insert(key);
    const Value value = formula->formula.tree ? evaluate(*formula->formula.tree, *this) : Value();
    evaluating_.remove(key);
    formulaCache_.insert(key, value);
    return value;
}

Value RowContext::specialValue(const QString& name) const
{
    if (name == QLatin1String("PageNumber") || name == QLatin1String("TotalPageCount")) {
        // Only a context built with a page position can answer these two. The contexts made for
        // the selection, the sort keys and the rows of a summary are built without one.
        if (!page_)
            formulaError(
                QStringLiteral("%1 can only be printed in the page header or page footer.").arg(name));
        return Value::number(name == QLatin1String("PageNumber") ? page_->pageNumber : page_->totalPageCount);
    }
    if (name == QLatin1String("PrintDate"))
        return Value::date(data_.request().printDate);
    if (name == QLatin1String("PrintTime"))
        return Value::string(data_.request().printTime.toString(QStringLiteral("hh:mm")));
    // The number follows the row's current place, counted from 1: after sorting, the first row is
    // record 1 whatever its place in the source.
    if (name == QLatin1String("RecordNumber"))
        return Value::number(row_ + 1);
    // Any name not handled above gets today's date from the clock, unlike PrintDate, which the
    // request fixes for the whole run.
    return Value::date(QDate::currentDate());
}

// Computes a summary over the rows of the scope. Results are cached under the address of the
// argument node and the scope, so the formula trees must stay alive and in place as long as the
// cache is used.
Value RowContext::summaryValue(SummaryFunction function, const FormulaNode& argument) const
{
    auto& cache = data_.summaryCache();
    const auto key = std::make_tuple(&argument, scopeBegin_, scopeEnd_);
    const auto cached = cache.find(key);
    if (cached != cache.end())
        return cached->second;
    double sum = 0;
    int count = 0;
    Value extreme;
    QSet<QString> distinct;
    for (int row = scopeBegin_; row < scopeEnd_; ++row) {
        // The argument is evaluated in a context of its own for each row, with the same scope, so
        // a summary nested inside it covers the same rows.
        const RowContext context(data_, row, scopeBegin_, scopeEnd_);
        const Value value = evaluate(argument, context);
        // Nulls are left out entirely: for 10, null and 20 the sum is 30, the count 2 and the
        // average 15, not 10.
        if (value.isNull())
            continue;
        ++count;
        switch (function) {
        case SummaryFunction::Sum:
        case SummaryFunction::Average:
            sum += value.asNumber();
            break;
        case SummaryFunction::Minimum:
            if (extreme.isNull() || compareValues(value, extreme) < 0)
                extreme = value;
            break;
        case SummaryFunction::Maximum:
            if (extreme.isNull() || compareValues(value, extreme) > 0)
                extreme = value;
            break;
        case SummaryFunction::DistinctCount:
            // Values are told apart by their default text, so two values that come out as the same
            // text under the request's format count once.
            distinct.insert(defaultText(value, data_.request().format));
            break;
        case SummaryFunction::Count:
            break;
        }
    }
    Value result;
    switch (function) {
    case SummaryFunction::Sum:
        result = Value::number(sum);
        break;
    case SummaryFunction::Average:
        // The guard avoids dividing by zero. With no values, sum, average and the counts are 0,
        // while minimum and maximum are null.
        result = count > 0 ? Value::number(sum / count) : Value::number(0);
        break;
    case SummaryFunction::Count:
        result = Value::number(count);
        break;
    case SummaryFunction::DistinctCount:
        result = Value::number(distinct.size());
        break;
    case SummaryFunction::Minimum:
    case SummaryFunction::Maximum:
        result = extreme;
        break;
    }
    cache.emplace(key, result);
    return result;
}

const FormatSettings& RowContext::formatSettings() const { return data_.request().format; }

// Evaluates a formula for the place that uses it; a formula without a tree gives null.
Value RowContext::evaluateFormula(const Formula& formula, const QString& place) const
{
    if (!formula.tree)
        return {};
    try {
        return evaluate(*formula.tree, *this);
    } catch (const EReportError& error) {
        // Only formula errors get the place in front. Other codes, such as a database mismatch,
        // pass through unchanged, so callers can still tell them apart.
        if (error.code() != ReportErrorCode::FormulaError)
            throw;
        formulaError(QStringLiteral("%1: %2").arg(place, error.engineText()));
    }
}

}
