/*
 * Builds one line of a host import file, field by field, and turns numbers, dates and text into
 * the forms such fields take. The ImportForms functions only return strings; they touch no record.
 * An ImportRecord starts with its type as first field, and each field method appends a value with
 * a comma and returns the record, so calls can be chained in the order of the host's fields. The
 * finished text is read with line or, without the closing comma, with lineEndingAtLastField.
 */
#include "hostexchange/ImportRecord.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace ImportForms {

namespace {

    // A number as d.ddd times ten to the exponent: 1234.5 is held as digits 12345 with exponent 3.
    struct Digits {
        bool negative = false;
        QString digits; // significant digits, no trailing zeros
        int exponent = 0; // of the first digit
    };

    // Precision counts significant digits and must be at least 1, as one digit stands before the
    // point. At 15 digits 0.0456 is written as 4.56000000000000e-02 and comes back as digits 456
    // with exponent -2.
    Digits significant(double value, int precision)
    {
        // The scientific form rounds to the digits asked for; its mantissa
        // and exponent are read back.
        char text[64];
        const auto written
            = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, precision - 1);
        const std::string_view e(text, std::size_t(written.ptr - text));
        Digits d;
        d.negative = !e.empty() && e.front() == '-';
        const std::size_t mark = e.find('e');
        for (char c : e.substr(0, mark))
            if (c >= '0' && c <= '9')
                d.digits += QLatin1Char(c);
        int exponent = 0;
        const std::string_view power = e.substr(mark + 1);
        // The library writes a plus before exponents of zero and up, but from_chars does not
        // accept one, so it is stepped over.
        std::from_chars(power.data() + (power.front() == '+' ? 1 : 0), power.data() + power.size(), exponent);
        d.exponent = exponent;
        while (d.digits.size() > 1 && d.digits.endsWith(QLatin1Char('0')))
            d.digits.chop(1);
        return d;
    }

    // A lone digit gets no point and a positive exponent no plus: 1E15, 1.5E13, 1E-6.
    QString exponentForm(const Digits& d)
    {
        QString text = d.negative ? QStringLiteral("-") : QString();
        text += d.digits.left(1);
        if (d.digits.size() > 1)
            text += QLatin1Char('.') + d.digits.mid(1);
        return text + QLatin1Char('E') + QString::number(d.exponent);
    }

    // Tests for ASCII letters and digits, so accented letters are dropped, as are commas, line
    // breaks and apostrophes. The cleaning functions therefore handle the double quote before
    // asking here.
    bool keptByHeaderRule(QChar c)
    {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))
            return true;
        switch (u) {
        case u' ': case u'-': case u'/': case u'%': case u'@': case u'#':
        case u'$': case u'!': case u'&': case u'*': case u'.':
            return true;
        default:
            return false;
        }
    }

}

QString general(double value, int precision)
{
    if (value == 0 || !std::isfinite(value))
        return QStringLiteral("0");
    // A whole number of no more digits than the precision (most quantities)
    // is written as it is, without the round trip through the scientific form.
    if (std::fabs(value) < std::pow(10.0, precision) && std::fabs(value) < 1e15 && value == std::trunc(value))
        return QString::number(qint64(value));
    const Digits d = significant(value, precision);
    // The exponent is the one after rounding: 999999.7 at precision 6 rounds up to 1E6, which has
    // one digit too many for the plain form.
    if (d.exponent >= precision || std::fabs(value) < 0.00001)
        return exponentForm(d);
    QString text = d.negative ? QStringLiteral("-") : QString();
    // The exponent tells how many zeros follow the point: 0.0456 has -2, so one zero goes before
    // 456.
    if (d.exponent < 0)
        return text + QStringLiteral("0.") + QString(-d.exponent - 1, QLatin1Char('0')) + d.digits;
    const int integerDigits = d.exponent + 1;
    QString digits = d.digits;
    // Puts back zeros that significant stripped: 1200.4 at precision 4 arrives as 12 with exponent
    // 3 and must become 1200.
    if (digits.size() < integerDigits)
        digits += QString(integerDigits - digits.size(), QLatin1Char('0'));
    text += digits.left(integerDigits);
    if (digits.size() > integerDigits)
        text += QLatin1Char('.') + digits.mid(integerDigits);
    return text;
}

QString fixed(double value, int decimals)
{
    // From here up decimals is ignored and the exponent form is returned.
    if (std::fabs(value) >= 1e12)
        return exponentForm(significant(value, 15));
    // Rounded to 15 significant digits first, so 2.675 is taken as written,
    // then half away from zero at the decimals asked for. The round trip
    // goes through the character conversions of the standard library, which
    // know no locale and are many times cheaper than formatting a string.
    char text15[32];
    // Scaling leaves binary noise: 1.005 at two decimals gives 100.49999999999999. Fifteen digits
    // make that 100.5, which rounds to 101 and is written as 1.01.
    const double exact = value * std::pow(10.0, decimals);
    const auto written = std::to_chars(text15, text15 + sizeof text15, exact, std::chars_format::general, 15);
    double scaled = exact;
    std::from_chars(text15, written.ptr, scaled);
    const double rounded = std::round(scaled);
    // The whole number of the last decimals, with the zeros that put at
    // least one digit before the point, then the point set in.
    char digits[40];
    // This leaves 16 characters for the number itself, enough for values below 1e12 at up to three
    // decimals.
    const int pad = 24;
    std::fill(digits, digits + pad, '0');
    char* const end = std::to_chars(digits + pad, digits + sizeof digits, qint64(std::fabs(rounded))).ptr;
    const int count = int(end - (digits + pad));
    // Reaches back into the zeros when the number is short: 0.05 at two decimals is 5, taken as
    // 005 and written as 0.05.
    const char* first = end - std::max(count, decimals + 1);
    QString text;
    text.reserve(int(end - first) + 2);
    // Tested on the rounded value, so -0.001 at two decimals becomes 0.00 without a minus.
    if (rounded < 0)
        text += QLatin1Char('-');
    text += QLatin1StringView(first, end - decimals);
    if (decimals > 0) {
        text += QLatin1Char('.');
        text += QLatin1StringView(end - decimals, end);
    }
    return text;
}

QString date(const QDate& value, const QString& format) { return value.isValid() ? value.toString(format) : QString(); }

// A value exactly days old is already too old. With 30 days and now at noon on 31 March, noon on 1
// March gives an empty string and a minute later gives the date. Future values pass.
QString recentDate(const QDateTime& value, int days, const QDateTime& now, const QString& format)
{
    if (!value.isValid() || value <= now.addDays(-days))
        return QString();
    return date(value.date(), format);
}

// Count limits the characters read, not those written: each double quote becomes two apostrophes,
// so the result can be longer than count.
QString headerClean(const QString& value, int count)
{
    QString text;
    text.reserve(std::min<qsizetype>(value.size(), count) + 8);
    for (QChar c : QStringView(value).left(count)) {
        if (c == QLatin1Char('"'))
            text += QStringLiteral("''");
        else if (keptByHeaderRule(c))
            text += c;
    }
    return text;
}

// Follows headerClean's rule with a fixed limit of 380 characters read.
QString lineClean(const QString& value)
{
    QString text;
    text.reserve(std::min<qsizetype>(value.size(), 380) + 8);
    for (QChar c : QStringView(value).left(380)) {
        if (c == QLatin1Char('"'))
            text += QStringLiteral("''");
        else if (keptByHeaderRule(c))
            text += c;
    }
    return text;
}

}

ImportRecord::ImportRecord(const QString& type, QString subject)
    : subject_(std::move(subject))
    , type_(type)
{
    text_.reserve(256);
    // The type goes in unchecked, so it must hold no comma, quote or line break.
    add(type);
}

void ImportRecord::add(QStringView field)
{
    text_ += field;
    text_ += QLatin1Char(',');
}

// The whole text is checked before anything is appended, so a refused value leaves the line as it
// was.
ImportRecord& ImportRecord::bare(const QString& text)
{
    for (QChar c : text)
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            throw ESendRefused(QStringLiteral("The %1 record of %2 cannot be sent: the value \"%3\" holds a "
                                              "comma, a double quote or a line break.")
                                   .arg(type_, subject_, QString(text).replace(u'\n', u' ').replace(u'\r', u' ')));
    add(text);
    return *this;
}

ImportRecord& ImportRecord::quoted(const QString& text)
{
    // One pass over the text: most values hold none of the three and go in whole.
    text_ += QLatin1Char('"');
    const QChar* const end = text.constData() + text.size();
    const QChar* clean = text.constData();
    for (const QChar* c = clean; c != end; ++c) {
        const char16_t u = c->unicode();
        if (u != u'"' && u != u'\r' && u != u'\n')
            continue;
        // Copies the run since the last replaced character, then its substitute. A comma needs
        // none, as it stands inside the quotes; CR LF becomes two spaces.
        text_ += QStringView(clean, c);
        text_ += u == u'"' ? QStringView(u"''") : QStringView(u" ");
        clean = c + 1;
    }
    text_ += QStringView(clean, end);
    text_ += QLatin1Char('"');
    text_ += QLatin1Char(',');
    return *this;
}

ImportRecord& ImportRecord::empty()
{
    text_ += QLatin1Char(',');
    return *this;
}

ImportRecord& ImportRecord::integer(qint64 value)
{
    add(QString::number(value));
    return *this;
}

ImportRecord& ImportRecord::flag(bool value)
{
    add(value ? u"1" : u"0");
    return *this;
}

QString ImportRecord::line() const { return text_; }

// The text ends in a comma from the constructor on, so there is one to drop even when no field was
// added.
QString ImportRecord::lineEndingAtLastField() const { return text_.chopped(1); }
