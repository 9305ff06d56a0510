/*
 * Holds a formula value as a type tag plus one member per type, of which just the tagged one is
 * meaningful. The factories set tag and member together, and fromVariant picks among them by the
 * variant's type. The accessors turn a Null into an empty value and throw on other mismatches.
 * compareValues relies on that: it picks one type for both sides and lets the accessors convert
 * Nulls and reject the rest.
 */
#include "platform/report/FormulaValue.h"

#include <cmath>

#include <QDateTime>
#include <QTime>

#include "platform/report/ReportError.h"

namespace report {

namespace {

    [[noreturn]] void wrongType(Value::Type wanted, Value::Type actual)
    {
        throw EReportError(ReportErrorCode::FormulaError,
            QStringLiteral("A %1 is required here, not a %2.")
                .arg(Value::typeName(wanted), Value::typeName(actual)));
    }

    const std::vector<Value>& emptyArray()
    {
        // asArray returns a reference, so the array given for a Null has to outlive the call; a
        // static one does.
        static const std::vector<Value> empty;
        return empty;
    }

}

Value Value::number(double value)
{
    Value v;
    v.type_ = Type::Number;
    v.number_ = value;
    return v;
}

Value Value::string(const QString& value)
{
    Value v;
    v.type_ = Type::String;
    v.text_ = value;
    return v;
}

Value Value::boolean(bool value)
{
    Value v;
    v.type_ = Type::Boolean;
    v.boolean_ = value;
    return v;
}

Value Value::date(const QDate& value)
{
    // An invalid date becomes Null, so a value tagged Date holds a valid one.
    if (!value.isValid())
        return {};
    Value v;
    v.type_ = Type::Date;
    v.date_ = value;
    return v;
}

Value Value::array(std::vector<Value> items)
{
    Value v;
    v.type_ = Type::Array;
    // Copies of the value share this one array, which works because its items are const.
    v.array_ = std::make_shared<const std::vector<Value>>(std::move(items));
    return v;
}

Value Value::fromVariant(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return boolean(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return number(value.toDouble());
    case QMetaType::QDate:
        return date(value.toDate());
    case QMetaType::QDateTime:
        // The time of day is dropped, so two moments of one day compare equal afterwards.
        return date(value.toDateTime().date());
    case QMetaType::QTime:
        return string(value.toTime().toString(QStringLiteral("hh:mm:ss")));
    default:
        return string(value.toString());
    }
}

double Value::asNumber() const
{
    if (type_ == Type::Null)
        return 0;
    if (type_ != Type::Number)
        wrongType(Type::Number, type_);
    return number_;
}

QString Value::asString() const
{
    if (type_ == Type::Null)
        return {};
    if (type_ != Type::String)
        wrongType(Type::String, type_);
    return text_;
}

bool Value::asBoolean() const
{
    if (type_ == Type::Null)
        return false;
    if (type_ != Type::Boolean)
        wrongType(Type::Boolean, type_);
    return boolean_;
}

QDate Value::asDate() const
{
    if (type_ == Type::Null)
        return {};
    if (type_ != Type::Date)
        wrongType(Type::Date, type_);
    return date_;
}

const std::vector<Value>& Value::asArray() const
{
    if (type_ == Type::Null)
        return emptyArray();
    if (type_ != Type::Array)
        wrongType(Type::Array, type_);
    // The reference lasts only as long as this value or a copy sharing the array.
    return *array_;
}

QVariant Value::toVariant() const
{
    switch (type_) {
    case Type::Number:
        return number_;
    case Type::String:
        return text_;
    case Type::Boolean:
        return boolean_;
    case Type::Date:
        return date_;
    case Type::Null:
    case Type::Array:
        break;
    }
    return {};
}

QString Value::typeName(Type type)
{
    switch (type) {
    case Type::Null:
        return QStringLiteral("null");
    case Type::Number:
        return QStringLiteral("number");
    case Type::String:
        return QStringLiteral("string");
    case Type::Boolean:
        return QStringLiteral("boolean");
    case Type::Date:
        return QStringLiteral("date");
    case Type::Array:
        return QStringLiteral("array");
    }
    return {};
}

int compareValues(const Value& left, const Value& right)
{
    // The left side decides unless it is Null: Null against 5 compares 0 with 5 and gives -1,
    // while 5 against "5" throws from right.asNumber().
    const Value::Type type = left.isNull() ? right.type() : left.type();
    switch (type) {
    case Value::Type::Null:
        return 0;
    case Value::Type::Number: {
        const double a = left.asNumber();
        const double b = right.asNumber();
        // The tolerance is fixed for magnitudes up to 1 and grows with the larger one above that:
        // 0.1 + 0.2 equals 0.3, and at 1000000 a gap of up to about 0.001 still counts as equal.
        const double tolerance = 1e-9 * std::max({ 1.0, std::fabs(a), std::fabs(b) });
        if (std::fabs(a - b) <= tolerance)
            return 0;
        return a < b ? -1 : 1;
    }
    case Value::Type::String:
        return QString::compare(left.asString(), right.asString(), Qt::CaseSensitive) < 0
            ? -1
            : (left.asString() == right.asString() ? 0 : 1);
    case Value::Type::Boolean:
        return int(left.asBoolean()) - int(right.asBoolean());
    case Value::Type::Date: {
        // A Null side gives an invalid QDate, which orders before the valid ones.
        const QDate a = left.asDate();
        const QDate b = right.asDate();
        return a == b ? 0 : (a < b ? -1 : 1);
    }
    // A Null against an array ends here too, since the array's type is taken.
    case Value::Type::Array:
        break;
    }
    throw EReportError(ReportErrorCode::FormulaError, QStringLiteral("Arrays cannot be compared."));
}

bool valuesEqual(const Value& left, const Value& right) { return compareValues(left, right) == 0; }

}
