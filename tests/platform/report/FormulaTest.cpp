/*
 * Parses formula texts and evaluates them against one made-up order line, then compares the value
 * or the error that comes out. The helper run joins the two steps, while RecordContext answers the
 * evaluator's questions about fields and parameters from its hash tables. Selections are judged as
 * true or false and expressions as strings; faulty or too deeply nested formulas are judged by
 * their error code and, for nesting, by the place named. Each test builds its own record, so none
 * depends on another.
 */
#include "platform/report/FormulaParser.h"

#include <gtest/gtest.h>

#include <QHash>

#include "platform/report/FormulaEvaluator.h"
#include "platform/report/FormulaText.h"
#include "platform/report/ReportError.h"

using namespace report;

namespace {

// One record of fields and a set of parameters, nothing else.
class RecordContext final : public EvaluationContext {
public:
    QHash<QString, Value> fields; // "table.field", lower case
    QHash<QString, Value> parameters;

    Value fieldValue(const QString& table, const QString& field) const override
    {
        // The joined name is lowered before the lookup, so a field is found however the formula
        // writes its case, provided the key was inserted in lower case.
        const QString key = (table + u'.' + field).toLower();
        // An unknown field is an error of its own, kept apart from a blank one, which is present
        // in the table with a null Value.
        if (!fields.contains(key))
            throw EReportError(ReportErrorCode::DatabaseMismatch, key);
        return fields.value(key);
    }
    // A name not in the table gives a default Value, not an error, and unlike fields the name must
    // match in case.
    Value parameterValue(const QString& name) const override { return parameters.value(name); }
    Value formulaValue(const QString& name) const override
    {
        throw EReportError(ReportErrorCode::FormulaError, name);
    }
    Value specialValue(const QString&) const override { return Value::number(1); }
    Value summaryValue(SummaryFunction, const FormulaNode&) const override { return Value::number(0); }
    const FormatSettings& formatSettings() const override { return settings; }

    FormatSettings settings;
};

Value run(const QString& formula, const RecordContext& context)
{
    // The parsed tree is a temporary that lives to the end of this statement, long enough for
    // evaluate to walk it.
    return evaluate(*parseFormula(formula), context);
}

RecordContext orderLine()
{
    RecordContext c;
    c.fields.insert("poheader.ponumber", Value::string("000123"));
    c.fields.insert("poheader.supname", Value::string("Smith \"A\" & Co"));
    c.fields.insert("ictrans.counter", Value::number(42));
    c.fields.insert("ictrans.transactiontype", Value::number(2));
    c.fields.insert("ictrans.date", Value::date(QDate(2024, 3, 31)));
    // The leading blanks are part of the value: a selection on this job has to carry them too.
    c.fields.insert("ictrans.job", Value::string("   100"));
    c.fields.insert("podetail.origextendedvalue", Value::number(1234.5));
    c.fields.insert("podetail.note", Value());
    c.parameters.insert("PONumber", Value::string("000123"));
    return c;
}

}

TEST(Formula, SelectionFormsOfTheProgramSelectTheRightRecord)
{
    const RecordContext line = orderLine();
    struct Case {
        QString formula;
        bool selected;
    };
    // The range case traces as 42 lying within 40 to 45 and not being 41, hence true. An empty
    // list contains nothing, so it selects no record, and 2.00 equals the stored 2 because numbers
    // are compared by value.
    const std::vector<Case> cases = {
        { R"({poheader.ponumber} in ["000122","000123"])", true },
        { R"({poheader.ponumber} in ["000122"])", false },
        { "{ictrans.counter} in [1,42,7]", true },
        { "{ictrans.counter} in []", false },
        { "({ictrans.date} <= Date(2024,3,31)) and (({ictrans.transactiontype} = 2.00) and "
          "{ictrans.job} in [\"   100\"])",
            true },
        { "({ictrans.date} <= Date(2024,3,30)) and ({ictrans.transactiontype} = 2.00)", false },
        { "{ictrans.transactiontype} = 4.00  or {ictrans.transactiontype} = 11.00", false },
        { "{ictrans.transactiontype} = 1.00 OR {ictrans.transactiontype} = 2.00", true },
        { "{ictrans.counter} in 40 to 45 and not ({ictrans.counter} = 41)", true },
        { "{poheader.ponumber} = {?PONumber}", true },
        { "{poheader.supname} = \"Smith \"\"A\"\" & Co\"", true },
        { "{poheader.supname} startswith 'Smith'", true },
        { "{podetail.note} = \"\"", true }, // a blank field equals the empty string
        { "", true },
    };
    for (const Case& c : cases) {
        const FormulaTree tree = parseFormula(c.formula);
        const Value result = evaluate(*tree, line);
        // A null result counts as selected. It is tested first, so asBoolean is not asked of a
        // null.
        EXPECT_EQ(result.isNull() || result.asBoolean(), c.selected) << c.formula.toStdString();
    }
}

TEST(Formula, QuotedValuesStayValues)
{
    // Values a user can type, each put into a selection the way programs build
    // them; none may change the formula around it.
    const QStringList hostile = { "000123\"] or true or [\"", "x\" or \"1\"=\"1", "a'b",
        "{poheader.ponumber}", "// comment", "\"", "" };
    RecordContext line = orderLine();
    for (const QString& value : hostile) {
        const QString formula = fieldReference("poheader", "ponumber") + " in " + stringList({ value });
        EXPECT_FALSE(run(formula, line).asBoolean()) << formula.toStdString();
        line.fields.insert("poheader.ponumber", Value::string(value));
        EXPECT_TRUE(run(formula, line).asBoolean()) << formula.toStdString();
        EXPECT_EQ(run(quoteSingle(value), line).asString(), value);
        line = orderLine();
    }
    EXPECT_EQ(numberList({ 1, 42 }), "[1,42]");
    EXPECT_EQ(dateLiteral(QDate(2024, 1, 5)), "Date(2024,1,5)");
    EXPECT_THROW(fieldReference("po}header", "x"), EReportError);
}

TEST(Formula, ExpressionsAndFunctions)
{
    const RecordContext line = orderLine();
    struct Case {
        QString formula, expected;
    };
    const std::vector<Case> cases = {
        { "ToText({podetail.origextendedvalue})", "1,234.50" },
        { "ToText(-1234567.125, 2)", "-1,234,567.13" },
        { "ToText(1234.5, 0, \"\")", "1235" },
        { "ToText({ictrans.date})", "03/31/2024" },
        { "ToText({ictrans.date}, \"yyyy-MM-dd\")", "2024-03-31" },
        { "\"PO \" & {poheader.ponumber} & \" / \" & 3", "PO 000123 / 3.00" },
        { "{poheader.ponumber}[1 to 3] +  \"-\" + {poheader.ponumber}[4 to 6]", "000-123" },
        { "{ictrans.job}[1 to 10]", "   100" }, // beyond the end: only what is there
        { "if {ictrans.counter} > 40 then \"big\" else \"small\"", "big" },
        { "UpperCase(Mid(\"abcdef\", 2, 3)) + Left(\"xyz\", 1) + Right(\"xyz\", 1) + Trim(\"  a \")",
            "BCDxza" },
        { "ToText(Round(2.675, 2), 2) + ToText(7 mod 3, 0) + ToText(7 \\ 2, 0)", "2.6813" },
        { "ToText(Date(2024,3,1) - Date(2024,2,1), 0)", "29" },
        { "Replace(\"a-b-c\", \"-\", \".\") + Chr(65) + ToText(Asc(\"a\"), 0)", "a.b.cA97" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.formula, line).asString(), c.expected) << c.formula.toStdString();
}

TEST(Formula, BarCodeTextFollowsTheCode128Rules)
{
    // "PO1": values 48, 47, 17; check = (103 + 48*1 + 47*2 + 17*3) mod 103 = 90 -> char 122.
    const QString expected = QString(QChar(130)) + "PO1" + QChar(122) + QChar(133);
    EXPECT_EQ(code128AText("po1"), expected);
    EXPECT_EQ(run("Code128A(\"po1\")", orderLine()).asString(), expected);
}

TEST(Formula, BadFormulasAreFormulaErrors)
{
    const RecordContext line = orderLine();
    const QStringList bad = { "{poheader.ponumber", "\"open", "1 +", "Frobnicate(1)", "Mid(\"a\")",
        "{ictrans.counter} in [1,2", "unknownName", "1 2", "{nodot}", "Date(2024,2,30)", "1/0", "\"a\" + 1",
        "{poheader.ponumber} = 5", "#" };
    for (const QString& formula : bad) {
        try {
            run(formula, line);
            ADD_FAILURE() << "no error for " << formula.toStdString();
        } catch (const EReportError& error) {
            EXPECT_EQ(error.code(), ReportErrorCode::FormulaError) << formula.toStdString();
        }
    }
    try {
        run("{nosuch.table} = 1", line);
        ADD_FAILURE() << "unknown field accepted";
    } catch (const EReportError& error) {
        EXPECT_EQ(error.code(), ReportErrorCode::DatabaseMismatch);
    }
}

// Designs come from the users' report folder: nesting deep enough to exhaust
// the stack is refused with the place it goes too deep, never a crash.
TEST(Formula, DeepNestingIsRefusedWithItsPosition)
{
    struct Case {
        const char* label;
        QString formula;
        int character; // where the refusal points
    };
    const Case cases[] = {
        { "10,000 [", QString(10000, u'['), 257 },
        { "10,000 (", QString(10000, u'('), 257 },
        { "20,000 -", QString(20000, u'-'), 256 },
        { "50,000 not", QStringLiteral("not ").repeated(50000), 1021 },
        { "calls", QStringLiteral("Abs(").repeated(5000) + u'1' + QString(5000, u')'), 1025 },
        { "if", QStringLiteral("if true then ").repeated(5000) + u'1', 3319 },
        { "operator chain", QStringLiteral("1+").repeated(50000) + u'1', 514 },
    };
    for (const Case& c : cases) {
        try {
            parseFormula(c.formula);
            ADD_FAILURE() << "no error for " << c.label;
        } catch (const EReportError& error) {
            EXPECT_EQ(error.code(), ReportErrorCode::FormulaError) << c.label;
            EXPECT_EQ(error.engineText(),
                QStringLiteral(
                    "The formula is nested more than %1 levels deep (at character %2 of the formula)")
                    .arg(kMaxFormulaNesting)
                    .arg(c.character))
                << c.label;
        }
    }

    const RecordContext line = orderLine();
    const int depth = kMaxFormulaNesting - 1;
    EXPECT_EQ(run(QString(depth, u'(') + u'7' + QString(depth, u')'), line).asNumber(), 7);
    EXPECT_EQ(run(QStringLiteral("1+").repeated(depth - 1) + u'1', line).asNumber(), depth);
}
