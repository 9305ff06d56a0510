#pragma once
// A value of the formula language: null, number, string, boolean, date or an
// array of values. Database values arrive as QVariant and become one of these;
// a null database value acts as the empty value of whatever it meets (0, "",
// false), as designs expect of blank fields.

#include <memory>
#include <vector>

#include <QDate>
#include <QString>
#include <QVariant>

namespace report {

class Value final {
public:
    enum class Type { Null, Number, String, Boolean, Date, Array };

    Value() = default;
    static Value number(double value);
    static Value string(const QString& value);
    static Value boolean(bool value);
    static Value date(const QDate& value);
    static Value array(std::vector<Value> items);
    // Numbers of every width become Number, QDate and QDateTime Date, bool
    // Boolean, QTime its "hh:mm:ss" text, anything else its text; an invalid
    // or null variant is Null.
    static Value fromVariant(const QVariant& value);

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    bool isNumber() const { return type_ == Type::Number; }
    bool isString() const { return type_ == Type::String; }
    bool isBoolean() const { return type_ == Type::Boolean; }
    bool isDate() const { return type_ == Type::Date; }
    bool isArray() const { return type_ == Type::Array; }

    // The stored value; a Null gives the empty value of the type asked for.
    // Asking a value of another type for its number, text, truth or date
    // throws EReportError FormulaError naming the type wanted.
    double asNumber() const;
    QString asString() const;
    bool asBoolean() const;
    QDate asDate() const;
    const std::vector<Value>& asArray() const;

    // The raw value for outputs that keep types (spreadsheets): double,
    // QString, bool, QDate or an invalid QVariant.
    QVariant toVariant() const;

    static QString typeName(Type type);

private:
    Type type_ = Type::Null;
    double number_ = 0;
    bool boolean_ = false;
    QString text_;
    QDate date_;
    std::shared_ptr<const std::vector<Value>> array_;
};

// Equality and order of two values as the formula language defines them:
// a Null takes the type of the other side; numbers compare with a tolerance
// of a billionth so that stored money compares equal to its written amount;
// strings compare exactly, by character code. Values of different types
// throw EReportError FormulaError.
bool valuesEqual(const Value& left, const Value& right);
int compareValues(const Value& left, const Value& right);

}
