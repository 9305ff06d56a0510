/*
 * Provides the functions a formula can call and the number and text helpers shared with the
 * evaluator. Plain functions are listed as rows of name, argument limits and lambda; these rows
 * and the summary functions go into one hash, built at the first lookup and unchanged afterwards.
 * The lambdas read their arguments without checking how many there are, so a caller must first
 * hold the count against minArguments and maxArguments, as the parser does. Errors leave here
 * without a position, which evaluate adds.
 */
#include "platform/report/FormulaFunctions.h"

#include <cmath>

#include <QHash>
#include <QTime>

#include "platform/report/FormatSettings.h"
#include "platform/report/ReportError.h"

namespace report {

namespace {

    using Arguments = std::vector<Value>;

    [[noreturn]] void functionError(const QString& text)
    {
        throw EReportError(ReportErrorCode::FormulaError, text);
    }

    // Drops the fraction instead of rounding, so 2.9 gives 2 and -2.9 gives -2. Values that are
    // not finite or lie beyond 1e9 are refused first, which keeps the cast within the range of
    // int.
    int wholeNumber(const Value& value)
    {
        const double number = value.asNumber();
        if (!std::isfinite(number) || std::fabs(number) > 1e9)
            functionError(QStringLiteral("The number %1 is out of range here.").arg(number));
        return static_cast<int>(std::trunc(number));
    }

    QString toText(const Arguments& args, const FormatSettings& settings)
    {
        const Value& value = args[0];
        if (args.size() == 1)
            return defaultText(value, settings);
        // A Null has no type of its own, so the second argument decides: a string is taken as a
        // date format and sends it here, anything else lets it through to the number branch.
        if (value.isDate() || (value.isNull() && args[1].isString()))
            return value.asDate().toString(args[1].asString());
        if (value.isNumber() || value.isNull()) {
            // Decimals outside 0 to 15 take the nearest limit, so -2 formats as 0 decimals.
            const int decimals = std::clamp(wholeNumber(args[1]), 0, 15);
            // The third and fourth arguments replace the separators of the settings for this call;
            // either one left out falls back to the settings.
            const QString thousands = args.size() > 2 ? args[2].asString() : settings.thousandsSeparator;
            const QString point = args.size() > 3 ? args[3].asString() : settings.decimalSeparator;
            return formatNumber(value.asNumber(), decimals, thousands, point);
        }
        if (value.isBoolean())
            return defaultText(value, settings);
        return value.asString();
    }

    QString middle(const QString& text, int start, int length)
    {
        // Positions before the first character use up part of the length. Start -1 with length 5
        // covers -1, 0, 1, 2 and 3, so the length becomes 5 + (-1 - 1) = 3 and the first three
        // characters are returned.
        if (start < 1) {
            length += start - 1;
            start = 1;
        }
        if (length <= 0 || start > text.size())
            return {};
        // A length that runs past the end is cut by mid, so it needs no test here.
        return text.mid(start - 1, length);
    }

    // Takes one argument, a date or its text, or three: year, month and day. The three-argument
    // path reads args[2], so a count of two has to be refused before the call.
    Value makeDate(const Arguments& args)
    {
        if (args.size() == 1) {
            if (args[0].isDate() || args[0].isNull())
                return args[0];
            const QString text = args[0].asString().trimmed();
            // The patterns are tried in order and the first that fits the whole text wins:
            // "2024,3,5" fits the first, "2024-03-05" the second and "2024/3/5" the third.
            for (const QString& format :
                { QStringLiteral("yyyy,M,d"), QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy/M/d") }) {
                const QDate date = QDate::fromString(text, format);
                if (date.isValid())
                    return Value::date(date);
            }
            functionError(QStringLiteral("'%1' is not a date.").arg(text));
        }
        const QDate date(wholeNumber(args[0]), wholeNumber(args[1]), wholeNumber(args[2]));
        // QDate accepts impossible parts and merely becomes invalid, as with 2023, 2, 29, so the
        // test has to come before the value is used.
        if (!date.isValid())
            functionError(QStringLiteral("Date(%1, %2, %3) is not a valid date.")
                              .arg(args[0].asNumber())
                              .arg(args[1].asNumber())
                              .arg(args[2].asNumber()));
        return Value::date(date);
    }

    Value toNumber(const Value& value)
    {
        if (value.isNumber() || value.isNull())
            return Value::number(value.asNumber());
        if (value.isBoolean())
            return Value::number(value.asBoolean() ? 1 : 0);
        QString text = value.asString().trimmed();
        // Commas are dropped as thousands separators, so " 1,234.50 " is read as 1234.5. Text that
        // is empty after this step counts as 0 and is not an error.
        text.remove(u',');
        if (text.isEmpty())
            return Value::number(0);
        bool ok = false;
        const double number = text.toDouble(&ok);
        // The message quotes the argument as it was given, with its blanks and commas.
        if (!ok)
            functionError(QStringLiteral("The string '%1' is non-numeric.").arg(value.asString()));
        return Value::number(number);
    }

    // One row of the plain function table. Both argument limits are inclusive, and functionTable
    // copies the row into a FunctionInfo.
    struct Entry {
        const char* name;
        int minArguments;
        int maxArguments;
        std::function<Value(const Arguments&, const FormatSettings&)> apply;
    };

    Value text(const QString& value) { return Value::string(value); }

    // Names that share a meaning, such as ToText and CStr, have a row each with the same body. The
    // argument limits of a row must cover the indexes its lambda reads, and an optional argument
    // is read only after a test of a.size().
    std::vector<Entry> plainFunctions()
    {
        using S = const FormatSettings&;
        using A = const Arguments&;
        return {
            { "ToText", 1, 4, [](A a, S s) { return text(toText(a, s)); } },
            { "CStr", 1, 4, [](A a, S s) { return text(toText(a, s)); } },
            { "UpperCase", 1, 1, [](A a, S) { return text(a[0].asString().toUpper()); } },
            { "UCase", 1, 1, [](A a, S) { return text(a[0].asString().toUpper()); } },
            { "LowerCase", 1, 1, [](A a, S) { return text(a[0].asString().toLower()); } },
            { "LCase", 1, 1, [](A a, S) { return text(a[0].asString().toLower()); } },
            { "Trim", 1, 1, [](A a, S) { return text(a[0].asString().trimmed()); } },
            { "TrimLeft", 1, 1,
                [](A a, S) {
                    const QString s = a[0].asString();
                    int i = 0;
                    while (i < s.size() && s[i].isSpace())
                        ++i;
                    return text(s.mid(i));
                } },
            { "TrimRight", 1, 1,
                [](A a, S) {
                    QString s = a[0].asString();
                    while (!s.isEmpty() && s.back().isSpace())
                        s.chop(1);
                    return text(s);
                } },
            { "Length", 1, 1, [](A a, S) { return Value::number(a[0].asString().size()); } },
            { "Len", 1, 1, [](A a, S) { return Value::number(a[0].asString().size()); } },
            { "Left", 2, 2,
                [](A a, S) { return text(a[0].asString().left(std::max(0, wholeNumber(a[1])))); } },
            { "Right", 2, 2,
                [](A a, S) { return text(a[0].asString().right(std::max(0, wholeNumber(a[1])))); } },
            { "Mid", 2, 3,
                [](A a, S) {
                    const QString s = a[0].asString();
                    // Without a third argument the length of the whole text is used, which reaches
                    // the end from any start of 1 or more: Mid("ABCDE", 2) asks for 5 characters
                    // and gets "BCDE".
                    return text(
                        middle(s, wholeNumber(a[1]), a.size() > 2 ? wholeNumber(a[2]) : int(s.size())));
                } },
            { "InStr", 2, 2,
                [](A a, S) { return Value::number(a[0].asString().indexOf(a[1].asString()) + 1); } },
            { "Replace", 3, 3,
                [](A a, S) {
                    QString s = a[0].asString();
                    // Qt treats an empty search text as a match at every position and would insert
                    // the replacement throughout, so the text is returned unchanged instead.
                    if (a[1].asString().isEmpty())
                        return text(s);
                    return text(s.replace(a[1].asString(), a[2].asString()));
                } },
            { "Space", 1, 1,
                [](A a, S) { return text(QString(std::clamp(wholeNumber(a[0]), 0, 65535), u' ')); } },
            { "ReplicateString", 2, 2,
                [](A a, S) {
                    // The count is held between 0 and 65535: -1 gives an empty string and 70000
                    // repeats the text 65535 times.
                    return text(a[0].asString().repeated(std::clamp(wholeNumber(a[1]), 0, 65535)));
                } },
            { "Chr", 1, 1,
                [](A a, S) {
                    const int code = wholeNumber(a[0]);
                    // A QChar holds one 16-bit unit, so a larger code would not fit.
                    if (code < 0 || code > 0xFFFF)
                        functionError(QStringLiteral("Chr(%1) is not a character.").arg(code));
                    return text(QString(QChar(code)));
                } },
            { "Asc", 1, 1,
                [](A a, S) {
                    const QString s = a[0].asString();
                    // Must come before s[0], which does not exist in an empty string.
                    if (s.isEmpty())
                        functionError(QStringLiteral("Asc needs a string of at least one character."));
                    return Value::number(s[0].unicode());
                } },
            { "ToNumber", 1, 1, [](A a, S) { return toNumber(a[0]); } },
            { "CDbl", 1, 1, [](A a, S) { return toNumber(a[0]); } },
            { "Val", 1, 1, [](A a, S) { return toNumber(a[0]); } },
            { "Round", 1, 2,
                [](A a, S) {
                    return Value::number(
                        roundHalfAway(a[0].asNumber(), a.size() > 1 ? wholeNumber(a[1]) : 0));
                } },
            { "Truncate", 1, 2,
                [](A a, S) {
                    // Scaling moves the wanted digits in front of the point: 12.349 with 2
                    // decimals becomes 1234.9, is cut to 1234 and divided back to 12.34. A
                    // negative count works to the left of the point, so 1299 with -2 gives 1200.
                    const double scale = std::pow(10.0, a.size() > 1 ? wholeNumber(a[1]) : 0);
                    return Value::number(std::trunc(a[0].asNumber() * scale) / scale);
                } },
            { "Abs", 1, 1, [](A a, S) { return Value::number(std::fabs(a[0].asNumber())); } },
            { "Date", 1, 3,
                [](A a, S) {
                    // The table can only state limits of 1 to 3, so the count of two between them
                    // is refused here.
                    if (a.size() == 2)
                        functionError(QStringLiteral("Date takes a date, a text or a year, month and day."));
                    return makeDate(a);
                } },
            { "CDate", 1, 1, [](A a, S) { return makeDate(a); } },
            { "Year", 1, 1, [](A a, S) { return Value::number(a[0].asDate().year()); } },
            { "Month", 1, 1, [](A a, S) { return Value::number(a[0].asDate().month()); } },
            { "Day", 1, 1, [](A a, S) { return Value::number(a[0].asDate().day()); } },
            { "IsNull", 1, 1, [](A a, S) { return Value::boolean(a[0].isNull()); } },
            { "IIF", 3, 3, [](A a, S) { return a[0].asBoolean() ? a[1] : a[2]; } },
            { "Code128A", 1, 1,
                [](A a, S s) {
                    // A value that is not a string is encoded as its default text, so the number 5
                    // becomes "5.00" with the default separators.
                    return text(code128AText(a[0].isString() ? a[0].asString() : defaultText(a[0], s)));
                } },
        };
    }

    const QHash<QString, FunctionInfo>& functionTable()
    {
        // Initialized once, at the first call, and const from then on; this is why findFunction
        // can return pointers into it that stay valid.
        static const QHash<QString, FunctionInfo> table = [] {
            QHash<QString, FunctionInfo> result;
            for (const Entry& entry : plainFunctions()) {
                FunctionInfo info;
                info.name = QLatin1String(entry.name);
                info.minArguments = entry.minArguments;
                info.maxArguments = entry.maxArguments;
                info.apply = entry.apply;
                // The key is lower case for lookups, while info.name keeps the spelling of the row
                // for messages. A second row with the same name would replace the first.
                result.insert(info.name.toLower(), info);
            }
            const std::pair<const char*, SummaryFunction> summaries[] = { { "Sum", SummaryFunction::Sum },
                { "Count", SummaryFunction::Count }, { "Average", SummaryFunction::Average },
                { "Minimum", SummaryFunction::Minimum }, { "Maximum", SummaryFunction::Maximum },
                { "DistinctCount", SummaryFunction::DistinctCount } };
            for (const auto& [name, function] : summaries) {
                FunctionInfo info;
                info.name = QLatin1String(name);
                info.minArguments = 1;
                info.maxArguments = 1;
                // Marks an entry whose apply stays empty. Calling apply on it would throw, so
                // evaluate tests summary first and asks the context for the value.
                info.summary = true;
                info.summaryFunction = function;
                result.insert(info.name.toLower(), info);
            }
            return result;
        }();
        return table;
    }

}

const FunctionInfo* findFunction(const QString& name)
{
    const auto& table = functionTable();
    const auto found = table.constFind(name.toLower());
    return found == table.cend() ? nullptr : &found.value();
}

double roundHalfAway(double number, int decimals)
{
    // Negative decimals round to the left of the point: 1250 with -2 is scaled to 12.5, rounded to
    // 13 and scaled back to 1300.
    const double scale = std::pow(10.0, std::clamp(decimals, -15, 15));
    // The nudge keeps amounts such as 2.675 (stored as 2.67499999...) rounding
    // the way they were written.
    const double scaled = std::fabs(number) * scale;
    // For 2.675 and 2 decimals, scaled is about 267.5; with the half and the nudge added the floor
    // is 268, giving 2.68. The nudge grows with the amount because the error of a double does too.
    // Working on the absolute value and restoring the sign afterwards takes -2.5 to -3.
    const double rounded = std::floor(scaled + 0.5 + 1e-9 * std::max(1.0, scaled));
    return std::copysign(rounded / scale, number);
}

QString formatNumber(double number, int decimals, const QString& thousands, const QString& decimalPoint)
{
    // Rounding happens before the digits are written, so they follow roundHalfAway and not the
    // rounding of QString::number.
    const double rounded = roundHalfAway(number, decimals);
    QString digits = QString::number(std::fabs(rounded), 'f', decimals);
    QString fraction;
    const int dot = digits.indexOf(u'.');
    if (dot >= 0) {
        fraction = decimalPoint + digits.mid(dot + 1);
        digits.truncate(dot);
    }
    // Works from the right so that an insertion does not shift the places still to come: "1234567"
    // gets separators at 4 and then at 1, giving "1,234,567". Stopping at 0 keeps "123" from
    // starting with one.
    for (int i = int(digits.size()) - 3; i > 0 && !thousands.isEmpty(); i -= 3)
        digits.insert(i, thousands);
    // The sign comes from the rounded number, so -0.001 with 2 decimals prints as "0.00" and not
    // "-0.00".
    return (rounded < 0 ? QStringLiteral("-") : QString()) + digits + fraction;
}

QString defaultText(const Value& value, const FormatSettings& settings)
{
    switch (value.type()) {
    case Value::Type::Null:
        return {};
    case Value::Type::Number:
        return formatNumber(value.asNumber(), 2, settings.thousandsSeparator, settings.decimalSeparator);
    case Value::Type::String:
        return value.asString();
    case Value::Type::Boolean:
        return value.asBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case Value::Type::Date:
        return value.asDate().toString(settings.shortDateFormat);
    case Value::Type::Array: {
        QStringList items;
        // Items are converted by the same rules, nested arrays included, so the numbers 1 and 2
        // give "1.00, 2.00".
        for (const Value& item : value.asArray())
            items << defaultText(item, settings);
        return items.join(QStringLiteral(", "));
    }
    }
    return {};
}

QString code128AText(const QString& text)
{
    const QString code = text.toUpper();
    // The sum starts at 103. For "a1" the text is "A1": 103 + 33 * 1 + 17 * 2 = 170, and 170
    // modulo 103 is 67, which is written as character 67 + 32 = 99.
    int check = 103;
    int weight = 1;
    QString framed(QChar(130));
    for (const QChar c : code) {
        framed += c;
        const int ascii = c.unicode();
        check += (ascii < 127 ? ascii - 32 : ascii - 75) * weight;
        ++weight;
    }
    check %= 103;
    // Codes below 32 add negative amounts, and the remainder of a negative sum is negative in C++.
    // Adding 103 brings the check value back into 0 to 102.
    if (check < 0)
        check += 103;
    framed += QChar(check < 95 ? check + 32 : check + 75);
    framed += QChar(133);
    return framed;
}

}
