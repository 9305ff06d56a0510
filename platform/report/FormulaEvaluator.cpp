/*
 * Computes the value of a formula tree by walking it recursively. Leaves take their value from the
 * node or from the context, operators evaluate their children and pass the results to the helpers
 * above evaluate, and calls go through the function table. Nothing is kept between calls, so the
 * result depends on the tree and the context alone. Errors raised here carry the position of the
 * node that failed.
 */
#include "platform/report/FormulaEvaluator.h"

#include <cmath>

#include "platform/report/ReportError.h"

namespace report {

namespace {

    // Positions count from 0 in the tree and from 1 in messages, so position 4 is reported as
    // character 5.
    [[noreturn]] void evaluationError(const FormulaNode& node, const QString& text)
    {
        throw EReportError(ReportErrorCode::FormulaError,
            QStringLiteral("%1 (at character %2 of the formula)").arg(text).arg(node.position + 1));
    }

    // The type both sides share, a Null taking the other side's.
    Value::Type commonType(const Value& left, const Value& right)
    {
        return left.isNull() ? right.type() : left.type();
    }

    Value add(const FormulaNode& node, const Value& left, const Value& right)
    {
        // Dates are handled before the switch, which has no case for them. The number is rounded
        // to whole days, halves away from zero, so adding 1.5 moves the date by 2 days.
        if (left.isDate() && (right.isNumber() || right.isNull()))
            return Value::date(left.asDate().addDays(static_cast<qint64>(std::llround(right.asNumber()))));
        if (right.isDate() && left.isNumber())
            return Value::date(right.asDate().addDays(static_cast<qint64>(std::llround(left.asNumber()))));
        switch (commonType(left, right)) {
        case Value::Type::Null:
            return {};
        case Value::Type::Number:
            return Value::number(left.asNumber() + right.asNumber());
        case Value::Type::String:
            return Value::string(left.asString() + right.asString());
        default:
            evaluationError(node,
                QStringLiteral("A %1 and a %2 cannot be added.")
                    .arg(Value::typeName(left.type()), Value::typeName(right.type())));
        }
    }

    Value subtract(const Value& left, const Value& right)
    {
        // Two dates give the days from right to left: March 10 less March 1 is 9, and the result
        // is negative when the left date is the earlier one.
        if (left.isDate() && right.isDate())
            return Value::number(static_cast<double>(right.asDate().daysTo(left.asDate())));
        if (left.isDate())
            return Value::date(left.asDate().addDays(-static_cast<qint64>(std::llround(right.asNumber()))));
        return Value::number(left.asNumber() - right.asNumber());
    }

    Value arithmetic(const FormulaNode& node, const Value& left, const Value& right)
    {
        switch (node.op) {
        case BinaryOp::Add:
            return add(node, left, right);
        case BinaryOp::Subtract:
            return subtract(left, right);
        case BinaryOp::Multiply:
            return Value::number(left.asNumber() * right.asNumber());
        default:
            break;
        }
        // The operators that need no divisor have returned by now, so one zero test serves Divide,
        // IntegerDivide and Modulo.
        const double divisor = right.asNumber();
        if (divisor == 0)
            evaluationError(node, QStringLiteral("Division by zero."));
        const double dividend = left.asNumber();
        switch (node.op) {
        case BinaryOp::Divide:
            return Value::number(dividend / divisor);
        case BinaryOp::IntegerDivide:
            return Value::number(std::trunc(dividend / divisor));
        default:
            return Value::number(std::fmod(dividend, divisor));
        }
    }

    // The default case stands for GreaterEqual; evaluate passes nothing here but the six
    // comparison operators.
    bool compare(BinaryOp op, const Value& left, const Value& right)
    {
        const int order = compareValues(left, right);
        switch (op) {
        case BinaryOp::Equal:
            return order == 0;
        case BinaryOp::NotEqual:
            return order != 0;
        case BinaryOp::Less:
            return order < 0;
        case BinaryOp::LessEqual:
            return order <= 0;
        case BinaryOp::Greater:
            return order > 0;
        default:
            return order >= 0;
        }
    }

    // A null to means a single subscript, otherwise from and to are the inclusive ends of a range.
    // Positions count from 1.
    Value subscript(const FormulaNode& node, const Value& subject, const Value& from, const Value* to)
    {
        const auto index = [&](const Value& value) {
            const double number = value.asNumber();
            // Checked before the cast, because a number that does not fit an int has no defined
            // result there.
            if (!std::isfinite(number) || std::fabs(number) > 1e9)
                evaluationError(node, QStringLiteral("The subscript %1 is out of range.").arg(number));
            return static_cast<int>(std::llround(number));
        };
        if (subject.isArray()) {
            const auto& items = subject.asArray();
            const int i = index(from);
            // Arrays are strict where strings are lenient: a range or a position outside the array
            // is an error.
            if (to != nullptr || i < 1 || i > static_cast<int>(items.size()))
                evaluationError(
                    node, QStringLiteral("A subscript must be between 1 and the size of the array."));
            return items[static_cast<std::size_t>(i - 1)];
        }
        // Characters beyond the end of a string are blank, as in a stored key
        // whose trailing blanks the database dropped.
        const QString text = subject.asString();
        // The ends are cut to the text instead of refused. For "ABCDE", [4 to 9] becomes 4 to 5
        // and gives "DE"; [7] leaves last at 5, below first, and gives an empty string.
        int first = index(from);
        int last = to != nullptr ? index(*to) : first;
        first = std::max(first, 1);
        last = std::min(last, static_cast<int>(text.size()));
        if (last < first)
            return Value::string(QString());
        return Value::string(text.mid(first - 1, last - first + 1));
    }

}

Value evaluate(const FormulaNode& node, const EvaluationContext& context)
{
    // Evaluates a child on request, so each case below decides which children are evaluated and
    // when.
    const auto child = [&](std::size_t i) { return evaluate(*node.children[i], context); };
    switch (node.kind) {
    case NodeKind::Literal:
        return node.value;
    case NodeKind::Field:
        return context.fieldValue(node.name, node.member);
    case NodeKind::Parameter:
        return context.parameterValue(node.name);
    case NodeKind::FormulaRef:
        return context.formulaValue(node.name);
    case NodeKind::Special:
        return context.specialValue(node.name);
    case NodeKind::Negate:
        return Value::number(-child(0).asNumber());
    case NodeKind::Not:
        return Value::boolean(!child(0).asBoolean());
    case NodeKind::Binary: {
        // And and Or come before the operands are evaluated, so the right side is skipped once the
        // left decides. A formula can thus test a divisor on the left and divide on the right.
        if (node.op == BinaryOp::And)
            return Value::boolean(child(0).asBoolean() && child(1).asBoolean());
        if (node.op == BinaryOp::Or)
            return Value::boolean(child(0).asBoolean() || child(1).asBoolean());
        const Value left = child(0);
        const Value right = child(1);
        switch (node.op) {
        case BinaryOp::Concatenate:
            // Operands of different types can be joined because both become default text first:
            // "No. " & 5 gives "No. 5.00" with the default separators.
            return Value::string(
                defaultText(left, context.formatSettings()) + defaultText(right, context.formatSettings()));
        case BinaryOp::StartsWith:
            return Value::boolean(left.asString().startsWith(right.asString()));
        case BinaryOp::Equal:
        case BinaryOp::NotEqual:
        case BinaryOp::Less:
        case BinaryOp::LessEqual:
        case BinaryOp::Greater:
        case BinaryOp::GreaterEqual:
            return Value::boolean(compare(node.op, left, right));
        default:
            return arithmetic(node, left, right);
        }
    }
    case NodeKind::InList: {
        const Value subject = child(0);
        const Value list = child(1);
        // With a string on the right, "in" asks whether the subject occurs anywhere inside it.
        if (list.isString())
            return Value::boolean(list.asString().contains(subject.asString()));
        for (const Value& item : list.asArray()) {
            if (valuesEqual(subject, item))
                return Value::boolean(true);
        }
        return Value::boolean(false);
    }
    case NodeKind::InRange: {
        const Value subject = child(0);
        // Both ends belong to the range, so 5 in 1 to 5 is true. The upper end is evaluated only
        // when the lower test holds.
        return Value::boolean(compareValues(subject, child(1)) >= 0 && compareValues(subject, child(2)) <= 0);
    }
    case NodeKind::Subscript: {
        if (node.children.size() > 2) {
            const Value to = child(2);
            return subscript(node, child(0), child(1), &to);
        }
        return subscript(node, child(0), child(1), nullptr);
    }
    case NodeKind::Array: {
        std::vector<Value> items;
        items.reserve(node.children.size());
        for (std::size_t i = 0; i < node.children.size(); ++i)
            items.push_back(child(i));
        return Value::array(std::move(items));
    }
    case NodeKind::If:
        // Just the chosen branch is evaluated, unlike the IIF function, whose three arguments are
        // all computed before the call.
        if (child(0).asBoolean())
            return child(1);
        return node.children.size() > 2 ? child(2) : Value();
    case NodeKind::Call: {
        // The result is used without a null test because the parser creates a Call only for a name
        // found in the same table. Its argument count check also guarantees children[0] for a
        // summary.
        const FunctionInfo* function = findFunction(node.name);
        if (function->summary)
            return context.summaryValue(function->summaryFunction, *node.children[0]);
        std::vector<Value> arguments;
        arguments.reserve(node.children.size());
        for (std::size_t i = 0; i < node.children.size(); ++i)
            arguments.push_back(child(i));
        // Functions do not know where they stand in the formula, so the name and position are
        // added here. The arguments were evaluated before the try block, so an error from a nested
        // call is not wrapped a second time.
        try {
            return function->apply(arguments, context.formatSettings());
        } catch (const EReportError& error) {
            evaluationError(node, QStringLiteral("%1: %2").arg(function->name, error.engineText()));
        }
    }
    }
    return {};
}

}
