/*
 * Turns spreadsheet number format codes into displayed text. The constructor splits a code at its
 * semicolons and parses the sections into tokens once; formatting then chooses a section by the
 * sign of the value, or by the rules for text, and replays its tokens in order. Date sections go
 * through the serial conversion, while numeric ones round the value to a digit string and deal the
 * digits out to the placeholders. formatGeneral serves values whose section gives no usable digit
 * layout. The table near the end links format ids to codes in both directions.
 */
#include "platform/sheet/NumberFormat.h"

#include <cmath>

#include "platform/sheet/DecimalDigits.h"

namespace sheet {

// Named rather than anonymous: FormatSection, declared in the header, holds Tokens.
namespace numberformat {

enum class Kind {
    Literal,
    Digit,
    DecimalPoint,
    Comma,
    Percent,
    Exponent,
    General,
    Text,
    // isDateKind compares against this value, so the order matters: a kind that is not a date or
    // time part belongs above this line.
    Year,
    Month,
    Day,
    Hour,
    Minute,
    Second,
    SubSecond,
    ElapsedHours,
    ElapsedMinutes,
    ElapsedSeconds,
    AmPm,
};

struct Token {
    explicit Token(Kind kind, QString text = {}, int length = 1, bool plus = false)
        : kind(kind), text(std::move(text)), length(length), plus(plus)
    {
    }

    Kind kind;
    QString text; // literal text; the placeholder for Digit; "AM/PM" or "A/P" as written
    int length;   // run length of date codes, digits of SubSecond
    bool plus;    // Exponent: "E+" shows the sign of positive exponents
};

bool isDateKind(Kind kind)
{
    return kind >= Kind::Year;
}

const char* const monthNames[] = { "January", "February", "March", "April", "May", "June", "July", "August",
    "September", "October", "November", "December" };
// Monday comes first because QDate::dayOfWeek() counts from Monday as 1.
const char* const dayNames[] = { "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday" };

}

using numberformat::Kind;
using numberformat::Token;
using numberformat::isDateKind;
using numberformat::monthNames;
using numberformat::dayNames;

// One parsed section. The flags sum up the tokens, so that formatNumber can choose a way of
// formatting without going through them again.
struct FormatSection {
    std::vector<Token> tokens;
    bool date = false;
    bool fraction = false; // "# ?/?": shown as General
    bool hasDigits = false;
    bool hasGeneral = false;
    bool hasText = false;
};

namespace {

// Splits a code into its sections at ";" outside quotes, escapes and brackets.
QStringList splitSections(const QString& code)
{
    QStringList sections;
    QString current;
    bool quoted = false;
    bool bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const auto c = code[i];
        // The escaped character is copied along with its backslash, so a quote, bracket or
        // semicolon after it has no effect here. The backslash itself stays in, because
        // parseSection still has to interpret it.
        if (!quoted && !bracket && c == u'\\' && i + 1 < code.size()) {
            current += c;
            current += code[++i];
            continue;
        }
        if (c == u'"' && !bracket)
            quoted = !quoted;
        else if (c == u'[' && !quoted)
            bracket = true;
        else if (c == u']' && !quoted)
            bracket = false;
        if (c == u';' && !quoted && !bracket) {
            sections.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    // Appended even when empty, so the list has at least one element, and "0;" gives two sections,
    // the second of them empty.
    sections.append(current);
    return sections;
}

void appendLiteral(std::vector<Token>& tokens, const QString& text)
{
    if (!tokens.empty() && tokens.back().kind == Kind::Literal)
        tokens.back().text += text;
    else
        tokens.push_back(Token(Kind::Literal, text));
}

// "[...]" at `at`: elapsed time, currency symbol, or ignored (colour, condition).
void parseBracket(const QString& content, std::vector<Token>& tokens)
{
    // The currency text stands between the dollar sign and the first dash: "$€-407" gives "€".
    // Without a dash, the length of -1 takes the whole rest, and "$-409" adds no visible text.
    if (content.startsWith(u'$')) {
        const auto dash = content.indexOf(u'-');
        appendLiteral(tokens, content.mid(1, dash < 0 ? -1 : dash - 1));
        return;
    }
    const auto lower = content.toLower();
    // Elapsed time is a single letter repeated, so "hh" goes on while "Red" and ">100" end here. A
    // repeated letter other than h, m or s adds no token either.
    if (lower.isEmpty() || lower.count(lower[0]) != lower.size())
        return;
    const int length = int(lower.size());
    if (lower[0] == u'h')
        tokens.push_back(Token(Kind::ElapsedHours, {}, length));
    else if (lower[0] == u'm')
        tokens.push_back(Token(Kind::ElapsedMinutes, {}, length));
    else if (lower[0] == u's')
        tokens.push_back(Token(Kind::ElapsedSeconds, {}, length));
}

// An m or mm run means minutes right after hours or right before seconds.
void resolveMinutes(std::vector<Token>& tokens)
{
    // The nearest date token on each side decides, with literals such as ":" skipped. In "h:mm"
    // that is the hour before, in "mm:ss" the seconds after, and in "m/d/yyyy" neither fits, so m
    // remains the month. Runs of three and more are month names and are left alone.
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != Kind::Month || tokens[i].length > 2)
            continue;
        bool minute = false;
        for (size_t j = i; j-- > 0;) {
            if (isDateKind(tokens[j].kind)) {
                minute = tokens[j].kind == Kind::Hour || tokens[j].kind == Kind::ElapsedHours;
                break;
            }
        }
        for (size_t j = i + 1; !minute && j < tokens.size(); ++j) {
            if (isDateKind(tokens[j].kind)) {
                minute = tokens[j].kind == Kind::Second || tokens[j].kind == Kind::ElapsedSeconds;
                break;
            }
        }
        if (minute)
            tokens[i].kind = Kind::Minute;
    }
}

FormatSection parseSection(const QString& code)
{
    FormatSection section;
    auto& tokens = section.tokens;
    // Gives a null character past the end, so looking ahead needs no bounds checks; the null
    // matches none of the characters tested for.
    const auto at = [&](qsizetype i) { return i < code.size() ? code[i] : QChar(); };
    // The order of the branches matters. Quotes, escapes and brackets come first because their
    // content must not be taken for codes, and the words General, AM/PM and A/P come before the
    // single letters; otherwise the M of AM/PM would become a month.
    for (qsizetype i = 0; i < code.size(); ++i) {
        const auto c = code[i];
        const auto lower = c.toLower();
        if (c == u'"') {
            const auto end = code.indexOf(u'"', i + 1);
            appendLiteral(tokens, code.mid(i + 1, end < 0 ? -1 : end - i - 1));
            // Stops on the closing quote, which the loop step then passes. An unclosed quote takes
            // the rest of the section as literal text.
            i = end < 0 ? code.size() : end;
        } else if (c == u'\\' || c == u'!') {
            appendLiteral(tokens, QString(at(i + 1)));
            ++i;
        } else if (c == u'_') {
            // In a spreadsheet "_x" leaves a gap as wide as x. Plain text has no such widths, so
            // one space stands for it and the x is dropped.
            appendLiteral(tokens, QStringLiteral(" "));
            ++i;
        } else if (c == u'*') {
            // "*x" repeats x to fill the cell. The width of the cell is unknown here, so both
            // characters are skipped.
            ++i;
        } else if (c == u'[') {
            const auto end = code.indexOf(u']', i + 1);
            parseBracket(code.mid(i + 1, end < 0 ? -1 : end - i - 1), tokens);
            i = end < 0 ? code.size() : end;
        } else if (code.mid(i, 7).compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) {
            tokens.push_back(Token(Kind::General));
            section.hasGeneral = true;
            i += 6;
        } else if (code.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            tokens.push_back(Token(Kind::AmPm, code.mid(i, 5)));
            i += 4;
        } else if (code.mid(i, 3).compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0) {
            tokens.push_back(Token(Kind::AmPm, code.mid(i, 3)));
            i += 2;
        } else if (c == u'0' || c == u'#' || c == u'?') {
            tokens.push_back(Token(Kind::Digit, QString(c)));
            section.hasDigits = true;
        } else if (c == u'.') {
            // A point directly after seconds and followed by zeros belongs to the time: "ss.000"
            // gives a SubSecond of length 3. Otherwise it is an ordinary decimal point.
            const bool afterSeconds = !tokens.empty()
                && (tokens.back().kind == Kind::Second || tokens.back().kind == Kind::ElapsedSeconds);
            if (afterSeconds && at(i + 1) == u'0') {
                int length = 0;
                while (at(i + 1) == u'0') {
                    ++length;
                    ++i;
                }
                tokens.push_back(Token(Kind::SubSecond, {}, length));
            } else {
                tokens.push_back(Token(Kind::DecimalPoint));
            }
        } else if (c == u',') {
            tokens.push_back(Token(Kind::Comma));
        } else if (c == u'%') {
            tokens.push_back(Token(Kind::Percent));
        } else if (lower == u'e' && (at(i + 1) == u'+' || at(i + 1) == u'-')) {
            // An e without a sign after it is not an exponent and ends up as literal text. The
            // sign is consumed here and survives only as the plus flag.
            tokens.push_back(Token(Kind::Exponent, {}, 1, at(i + 1) == u'+'));
            ++i;
        } else if (c == u'@') {
            tokens.push_back(Token(Kind::Text));
            section.hasText = true;
        } else if (lower == u'y' || lower == u'm' || lower == u'd' || lower == u'h' || lower == u's') {
            // A run becomes one token whose length later selects the form, so "mmm" is a single
            // Month of length 3.
            int length = 1;
            while (at(i + 1).toLower() == lower) {
                ++length;
                ++i;
            }
            const Kind kind = lower == u'y' ? Kind::Year
                : lower == u'm'             ? Kind::Month
                : lower == u'd'             ? Kind::Day
                : lower == u'h'             ? Kind::Hour
                                            : Kind::Second;
            tokens.push_back(Token(kind, {}, length));
        } else if (c == u'/' && section.hasDigits && (at(i + 1) == u'?' || at(i + 1) == u'#' || at(i + 1).isDigit())) {
            // Needs a digit placeholder earlier in the section, which tells "# ?/?" from the
            // slashes of "m/d/yyyy".
            section.fraction = true;
            appendLiteral(tokens, QString(c));
        } else {
            appendLiteral(tokens, QString(c));
        }
    }
    // Has to wait for the complete token list, since an m can depend on the seconds that follow
    // it.
    resolveMinutes(tokens);
    for (const auto& token : tokens)
        section.date = section.date || isDateKind(token.kind);
    return section;
}

// The text each placeholder of a run shows. Digits fill from the right; the
// leftmost placeholder takes every digit that is left over. Missing digits
// show as "0" under 0, a space under ?, nothing under #. With grouping, a
// comma goes before every third digit counted from the right.
QStringList fillWholeNumber(const QString& digits, const QStringList& placeholders, bool grouping)
{
    QStringList out;
    for (qsizetype i = 0; i < placeholders.size(); ++i)
        out.append(QString());
    qsizetype next = digits.size();
    int digitsShown = 0;
    // For 1234567 under "#,##0" the right three placeholders take 7, 6 and 5, and the first takes
    // 1234. The text of a placeholder includes the comma to its right, so the first one shows
    // "1,234,".
    for (auto p = placeholders.size(); p-- > 0;) {
        QString chars;
        if (p == 0) {
            chars = digits.left(next);
            next = 0;
        } else if (next > 0) {
            chars = digits.mid(--next, 1);
        }
        if (chars.isEmpty())
            chars = placeholders[p] == QLatin1String("0") ? QStringLiteral("0")
                : placeholders[p] == QLatin1String("?")   ? QStringLiteral(" ")
                                                          : QString();
        QString shown;
        for (auto c = chars.size(); c-- > 0;) {
            // Padding spaces neither count as digits nor get a comma. Zeros filled in under 0 do
            // count, so 5 under "0,000" shows as 0,005.
            if (chars[c] == u' ') {
                shown.prepend(chars[c]);
                continue;
            }
            if (grouping && digitsShown > 0 && digitsShown % 3 == 0)
                shown.prepend(u',');
            shown.prepend(chars[c]);
            ++digitsShown;
        }
        out[p] = shown;
    }
    return out;
}

// Fraction digits: trailing zeros under # vanish and under ? become spaces.
QStringList fillFraction(const QString& digits, const QStringList& placeholders)
{
    QStringList out;
    for (qsizetype i = 0; i < placeholders.size(); ++i)
        out.append(digits.mid(i, 1));
    // Goes from the right and stops at the first digit that has to stay. Under "0.0#" the fraction
    // 50 becomes 5; under "0.0?" it becomes 5 and a space, which keeps decimal points aligned.
    for (auto i = placeholders.size(); i-- > 0;) {
        if (out[i] != QLatin1String("0") || placeholders[i] == QLatin1String("0"))
            break;
        out[i] = placeholders[i] == QLatin1String("?") ? QStringLiteral(" ") : QString();
    }
    return out;
}

QString formatNumeric(double value, const FormatSection& section)
{
    // Two passes over the tokens: the first finds out how many placeholders each part has, the
    // second writes the text. The value has to be scaled and rounded between them, because digits
    // are dealt out from the right. It is expected to be zero or positive, as the caller adds the
    // minus sign and the logarithm below needs a positive number.
    const auto& tokens = section.tokens;
    // Sort the placeholders into whole part, fraction and exponent, and find
    // which commas group and which scale.
    QStringList whole;
    QStringList fraction;
    QStringList exponent;
    int percents = 0;
    int scalings = 0;
    bool grouping = false;
    bool afterPoint = false;
    bool afterExponent = false;
    bool exponentPlus = false;
    std::vector<int> role(tokens.size(), 0); // for commas: 1 grouping, 2 scaling, 0 literal
    for (size_t i = 0; i < tokens.size(); ++i) {
        const auto& token = tokens[i];
        switch (token.kind) {
        case Kind::Digit:
            (afterExponent ? exponent : afterPoint ? fraction : whole).append(token.text);
            break;
        case Kind::DecimalPoint:
            afterPoint = !afterExponent;
            break;
        case Kind::Exponent:
            afterExponent = true;
            exponentPlus = token.plus;
            break;
        case Kind::Percent:
            ++percents;
            break;
        case Kind::Comma: {
            // A comma with a placeholder on both sides groups, and one after the last placeholder
            // scales. "#,##0" groups thousands, while "0,," scales twice and shows 5000000 as 5.
            // In a run of commas the test looks past the others to the next token. A comma before
            // the first placeholder keeps role 0 and is written as a character.
            const bool digitBefore = !whole.isEmpty() || !fraction.isEmpty();
            size_t next = i + 1;
            while (next < tokens.size() && tokens[next].kind == Kind::Comma)
                ++next;
            const bool digitAfter = next < tokens.size() && tokens[next].kind == Kind::Digit;
            if (digitBefore && digitAfter && !afterPoint && !afterExponent) {
                grouping = true;
                role[i] = 1;
            } else if (digitBefore && !afterExponent) {
                ++scalings;
                role[i] = 2;
            }
            break;
        }
        default:
            break;
        }
    }

    // Scaling comes before rounding, so that the places shown are those of the scaled number:
    // 0.125 under "0.0%" becomes 12.5 and then 12.5%.
    double scaled = value * std::pow(100.0, percents) / std::pow(1000.0, scalings);
    int exponentValue = 0;
    const auto overflow = QStringLiteral("########");
    if (!std::isfinite(scaled))
        return overflow;
    // Zero has no logarithm; it skips this block and shows with exponent 0.
    if (!exponent.isEmpty() && scaled != 0) {
        const int wholeDigits = std::max<int>(1, int(whole.size()));
        exponentValue = int(std::floor(std::log10(scaled)));
        // Several whole placeholders starting with # make the exponent a multiple of their number:
        // 123456 under "##0.0E+0" has exponent 5, lowered to 3, and shows 123.5E+3. Otherwise the
        // placeholders are kept filled: under "00.0E+0" the exponent is 5 - 1 = 4, which shows
        // 12.3E+4.
        if (whole.size() > 1 && whole.front() == QLatin1String("#"))
            exponentValue = int(std::floor(double(exponentValue) / wholeDigits)) * wholeDigits;
        else
            exponentValue -= wholeDigits - 1;
        scaled /= std::pow(10.0, exponentValue);
        // Rounding the mantissa may carry it to the next power of ten.
        const auto check = roundedDigits(scaled, int(fraction.size()));
        // 9.996 under "0.00E+00" rounds to 10.00, one whole digit too many. Raising the exponent
        // and dividing once more gives 1.00E+01.
        if (check.whole.size() > std::max<qsizetype>(1, whole.size()) && whole.front() != QLatin1String("#")) {
            ++exponentValue;
            scaled /= 10;
        }
    }
    // Checked again because for an extremely small value the power of ten can underflow to zero,
    // and dividing by it gives infinity.
    if (!std::isfinite(scaled))
        return overflow;
    const auto digits = roundedDigits(scaled, int(fraction.size()));
    const auto wholeOut = fillWholeNumber(digits.whole, whole, grouping);
    const auto fractionOut = fillFraction(digits.fraction, fraction);
    const auto exponentOut = fillWholeNumber(QString::number(std::abs(exponentValue)), exponent, false);

    QString out;
    int wholeIndex = 0;
    int fractionIndex = 0;
    int exponentIndex = 0;
    afterPoint = false;
    afterExponent = false;
    // Takes the filled texts one by one, so that literals can stand between digits: 5551234 under
    // "000-0000" shows 555-1234. The indexes fit only as long as this pass switches from whole
    // part to fraction and exponent at the same tokens as the first pass.
    for (size_t i = 0; i < tokens.size(); ++i) {
        const auto& token = tokens[i];
        switch (token.kind) {
        case Kind::Literal:
            out += token.text;
            break;
        case Kind::Digit:
            if (afterExponent)
                out += exponentOut[exponentIndex++];
            else if (afterPoint)
                out += fractionOut[fractionIndex++];
            else
                out += wholeOut[wholeIndex++];
            break;
        case Kind::DecimalPoint:
            // A code without whole-number placeholders (".00") still shows
            // the whole part of a value that has one.
            if (whole.isEmpty() && !afterExponent)
                out += digits.whole;
            afterPoint = !afterExponent;
            out += u'.';
            break;
        case Kind::Comma:
            if (role[i] == 0)
                out += u',';
            break;
        case Kind::Percent:
            out += u'%';
            break;
        case Kind::Exponent:
            afterExponent = true;
            out += u'E';
            if (exponentValue < 0)
                out += u'-';
            else if (exponentPlus)
                out += u'+';
            break;
        case Kind::General:
            // General within a longer code gets the original value, not the scaled one.
            out += formatGeneral(value);
            break;
        default:
            break;
        }
    }
    return out;
}

QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, u'0');
}

QString formatDate(double serial, const FormatSection& section, DateSystem system)
{
    const auto& tokens = section.tokens;
    // The whole section is scanned first, because AM/PM usually stands after the hour whose form
    // it changes.
    int subSecondDigits = 0;
    bool twelveHour = false;
    for (const auto& token : tokens) {
        if (token.kind == Kind::SubSecond)
            subSecondDigits = std::max(subSecondDigits, std::min(token.length, 3));
        twelveHour = twelveHour || token.kind == Kind::AmPm;
    }
    // Times are rounded to the precision shown, seconds at the least.
    const double unit = std::pow(10.0, 3 - subSecondDigits);
    // Rounds the whole serial, not just the seconds, so a carry reaches the minutes, hours and
    // date: 10:59:59.6 under "h:mm:ss" shows 11:00:00. The unit is 1000 ms without fraction
    // digits, 10 ms with two and 1 ms with three or more.
    const double milliseconds = std::round(serial * 86400000.0 / unit) * unit;
    const auto dateTime = dateTimeFromSerial(milliseconds / 86400000.0, system);
    if (!dateTime.isValid())
        return QStringLiteral("########");
    const auto date = dateTime.date();
    const auto time = dateTime.time();

    QString out;
    for (const auto& token : tokens) {
        switch (token.kind) {
        case Kind::Literal:
            out += token.text;
            break;
        case Kind::Year:
            out += token.length <= 2 ? twoDigits(date.year() % 100) : QString::number(date.year());
            break;
        case Kind::Month: {
            // Four letters give the full name and five just its first letter; longer runs give the
            // full name again.
            const QString name = QLatin1String(monthNames[date.month() - 1]);
            out += token.length == 1 ? QString::number(date.month())
                : token.length == 2  ? twoDigits(date.month())
                : token.length == 3  ? name.left(3)
                : token.length == 5  ? name.left(1)
                                     : name;
            break;
        }
        case Kind::Day: {
            const QString name = QLatin1String(dayNames[date.dayOfWeek() - 1]);
            out += token.length == 1 ? QString::number(date.day())
                : token.length == 2  ? twoDigits(date.day())
                : token.length == 3  ? name.left(3)
                                     : name;
            break;
        }
        case Kind::Hour: {
            int hour = time.hour();
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            if (twelveHour)
                hour = hour % 12 == 0 ? 12 : hour % 12;
            out += token.length == 1 ? QString::number(hour) : twoDigits(hour);
            break;
        }
        case Kind::Minute:
            out += token.length == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            break;
        case Kind::Second:
            out += token.length == 1 ? QString::number(time.second()) : twoDigits(time.second());
            break;
        case Kind::SubSecond:
            // The milliseconds are padded to three digits before they are cut, or 7 ms would read
            // as 7 tenths. Runs longer than three get zeros at the end: 7 ms at five digits shows
            // .00700.
            out += u'.' + QString::number(time.msec()).rightJustified(3, u'0').left(token.length).leftJustified(token.length, u'0');
            break;
        case Kind::ElapsedHours:
        case Kind::ElapsedMinutes:
        case Kind::ElapsedSeconds: {
            const double perDay = token.kind == Kind::ElapsedHours ? 24 : token.kind == Kind::ElapsedMinutes ? 1440 : 86400;
            // Counts from serial 0 instead of from midnight, so 1.5 under "[h]" shows 36. The
            // small addition makes up for binary error, which could leave the product at
            // 35.9999999999 and lose a whole unit in the floor.
            const auto elapsed = qint64(std::floor(milliseconds / 86400000.0 * perDay + 1e-9));
            out += QString::number(elapsed).rightJustified(token.length, u'0');
            break;
        }
        case Kind::AmPm: {
            // The mark as written sets the form: three characters mean "A/P" and one letter, and a
            // lower-case first letter makes the result lower case.
            const bool pm = time.hour() >= 12;
            const bool lower = token.text.front().isLower();
            QString mark = token.text.size() == 3 ? QString(pm ? u'P' : u'A') : QString(pm ? "PM" : "AM");
            out += lower ? mark.toLower() : mark;
            break;
        }
        case Kind::Digit:
            // There is no number to fill placeholders with in a date section, so 0 stands for
            // itself while # and ? vanish.
            out += token.text == QLatin1String("0") ? QStringLiteral("0") : QString();
            break;
        // Outside numbers these are plain characters: "mmmm d, yyyy".
        case Kind::Comma:
            out += u',';
            break;
        case Kind::DecimalPoint:
            out += u'.';
            break;
        case Kind::Percent:
            out += u'%';
            break;
        default:
            break;
        }
    }
    return out;
}

}

NumberFormat::NumberFormat(const QString& code)
{
    // splitSections returns at least one part, even for an empty code. The methods below rely on
    // that when they take the first section without a check.
    for (const auto& part : splitSections(code))
        sections_.push_back(parseSection(part));
}

// These are defined here because the sections' type is complete only in this file, and a vector
// needs the complete type to destroy its elements.
NumberFormat::~NumberFormat() = default;
NumberFormat::NumberFormat(NumberFormat&&) noexcept = default;
NumberFormat& NumberFormat::operator=(NumberFormat&&) noexcept = default;

bool NumberFormat::isDate() const
{
    // The first section speaks for the whole code, whatever the others contain.
    return sections_.front().date;
}

bool NumberFormat::isText() const
{
    const auto& tokens = sections_.front().tokens;
    // True for a lone "@"; a code such as "@ 0" has further tokens and does not count.
    return sections_.size() == 1 && tokens.size() == 1 && tokens.front().kind == Kind::Text;
}

QString NumberFormat::formatNumber(double value, DateSystem system) const
{
    if (!std::isfinite(value))
        return NotFiniteNumberText();
    // The section, and whether the minus sign is shown: a negative value in
    // its own section shows as that section writes it.
    size_t index = 0;
    bool minus = false;
    // -5 under "0;(0)" takes the second section and shows (5), while under "0" it shows -5. A
    // second or third section with @ in it is not used for numbers; a negative value then falls
    // back on the first section with a minus sign, and zero on the first section as well.
    if (value < 0) {
        if (sections_.size() >= 2 && !sections_[1].hasText)
            index = 1;
        else
            minus = true;
    } else if (value == 0 && sections_.size() >= 3 && !sections_[2].hasText) {
        index = 2;
    }
    const auto& section = sections_[index];
    const double magnitude = std::abs(value);
    // A date section shows hash marks for a negative value, even when it is the section meant for
    // negatives.
    if (section.date)
        return value < 0 ? QStringLiteral("########") : formatDate(magnitude, section, system);
    QString text;
    // Fractions, a lone General and @ without digit placeholders show the value in General form.
    // Sections of mere literals, and empty ones, go through formatNumeric, which writes just their
    // text; "0;;" therefore shows nothing for negative numbers and zero.
    if (section.fraction || (!section.hasDigits && section.hasGeneral && section.tokens.size() == 1))
        text = formatGeneral(magnitude);
    else if (!section.hasDigits && !section.hasGeneral && section.hasText)
        text = formatGeneral(magnitude);
    else
        text = formatNumeric(magnitude, section);
    return minus ? u'-' + text : text;
}

QString NumberFormat::formatText(const QString& text) const
{
    const FormatSection* section = nullptr;
    // The fourth section is the one for text and applies even without an @, so ";;;" hides text. A
    // single section applies only if it has an @. In other cases the text is shown unchanged.
    if (sections_.size() >= 4)
        section = &sections_[3];
    else if (sections_.size() == 1 && sections_.front().hasText)
        section = &sections_.front();
    if (!section)
        return text;
    QString out;
    for (const auto& token : section->tokens) {
        if (token.kind == Kind::Text)
            out += text;
        else if (token.kind == Kind::Literal)
            out += token.text;
    }
    return out;
}

QString NotFiniteNumberText() { return QStringLiteral("#NUM!"); }

QString formatGeneral(double value)
{
    if (value == 0 || !std::isfinite(value))
        return value == 0 ? QStringLiteral("0") : NotFiniteNumberText();
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    const double magnitude = std::abs(value);
    // A whole number below 10^15 (most cells of a sheet) shows its digits,
    // which is what rounding it to its significant digits gives too.
    if (magnitude < 1e15 && magnitude == std::floor(magnitude))
        return sign + QString::number(qint64(magnitude));
    const int exponent = decimalExponent(magnitude);
    // Exponents from -9 to 14 are written out and the rest in scientific form: 1234567890123456
    // shows 1.23457E+15.
    if (exponent >= 15 || exponent < -9) {
        auto mantissa = roundedDigits(magnitude / std::pow(10.0, exponent), 5);
        int shownExponent = exponent;
        // Rounding to five places can carry: 9.999996E+20 would become 10.00000, so it is divided
        // by the next power of ten and shows 1E+21.
        if (mantissa.whole.size() > 1) {
            ++shownExponent;
            mantissa = roundedDigits(magnitude / std::pow(10.0, shownExponent), 5);
        }
        QString fraction = mantissa.fraction;
        while (fraction.endsWith(u'0'))
            fraction.chop(1);
        return sign + mantissa.whole + (fraction.isEmpty() ? QString() : u'.' + fraction) + u'E'
            + (shownExponent < 0 ? u'-' : u'+') + twoDigits(std::abs(shownExponent));
    }
    // 14 - exponent places come to 15 significant digits in total: 123.456 has exponent 2 and gets
    // 12 places. This is also what makes the sum of 0.1 and 0.2 show as 0.3 once trailing zeros
    // are removed.
    const auto digits = roundedDigits(magnitude, std::max(0, 14 - exponent));
    QString fraction = digits.fraction;
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    const QString whole = digits.whole.isEmpty() ? QStringLiteral("0") : digits.whole;
    return sign + whole + (fraction.isEmpty() ? QString() : u'.' + fraction);
}

namespace {

struct BuiltIn {
    int id;
    const char* code;
};

// Ids 23 to 36 have no entry, so they are looked up among the formats of the file. In the strings,
// \? is a plain question mark, escaped so that two in a row cannot start a trigraph.
const BuiltIn builtIns[] = {
    { 0, "General" },
    { 1, "0" },
    { 2, "0.00" },
    { 3, "#,##0" },
    { 4, "#,##0.00" },
    { 5, "$#,##0_);($#,##0)" },
    { 6, "$#,##0_);[Red]($#,##0)" },
    { 7, "$#,##0.00_);($#,##0.00)" },
    { 8, "$#,##0.00_);[Red]($#,##0.00)" },
    { 9, "0%" },
    { 10, "0.00%" },
    { 11, "0.00E+00" },
    { 12, "# ?/?" },
    { 13, "# ?\?/??" },
    { 14, "m/d/yyyy" },
    { 15, "d-mmm-yy" },
    { 16, "d-mmm" },
    { 17, "mmm-yy" },
    { 18, "h:mm AM/PM" },
    { 19, "h:mm:ss AM/PM" },
    { 20, "h:mm" },
    { 21, "h:mm:ss" },
    { 22, "m/d/yyyy h:mm" },
    { 37, "#,##0_);(#,##0)" },
    { 38, "#,##0_);[Red](#,##0)" },
    { 39, "#,##0.00_);(#,##0.00)" },
    { 40, "#,##0.00_);[Red](#,##0.00)" },
    { 41, "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)" },
    { 42, "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)" },
    { 43, "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"?\?_);_(@_)" },
    { 44, "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"?\?_);_(@_)" },
    { 45, "mm:ss" },
    { 46, "[h]:mm:ss" },
    { 47, "mm:ss.0" },
    { 48, "##0.0E+0" },
    { 49, "@" },
};

}

QString builtInNumberFormat(int id)
{
    for (const auto& builtIn : builtIns)
        if (builtIn.id == id)
            return QString::fromLatin1(builtIn.code);
    // The empty string means that the id is not built in; no code in the table is empty.
    return {};
}

QString numberFormatOfId(int id, const std::map<int, QString>& fileFormats)
{
    // The built-in table wins: id 14 is m/d/yyyy even if the file defines that id differently. An
    // id found in neither place shows as General.
    auto code = builtInNumberFormat(id);
    if (code.isEmpty()) {
        const auto found = fileFormats.find(id);
        code = found == fileFormats.end() ? QStringLiteral("General") : found->second;
    }
    return code;
}

int builtInNumberFormatId(const QString& code)
{
    // The whole code has to match apart from letter case, so "0.00e+00" finds 11. The result -1
    // cannot be confused with an id, as those start at 0.
    for (const auto& builtIn : builtIns)
        if (code.compare(QLatin1String(builtIn.code), Qt::CaseInsensitive) == 0)
            return builtIn.id;
    return -1;
}

}
