#include "data/ImportFileFields.h"

#include <cmath>
#include <iterator>
#include <vector>

#include <QRegularExpression>

#include "platform/core/Errors.h"
#include "platform/db/FieldCodec.h"
#include "tables/TableDefinitions.h"

namespace {

// Where each field of a line stands, quotes included: [start, end).
struct FieldSpan {
    qsizetype start = 0;
    qsizetype end = 0;
};

// Hands each field's span to take in turn until it returns false. An import
// asks a line for its fields one by one, so a field is found without
// splitting the rest of the line.
template <typename Take> void walkFieldSpans(const QString& line, Take take)
{
    FieldSpan current;
    bool quoted = false;
    bool fieldStart = true;
    const qsizetype length = line.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = line.at(i);
        if (fieldStart && c == QLatin1Char('"')) {
            quoted = true;
            fieldStart = false;
            continue;
        }
        fieldStart = false;
        if (quoted) {
            if (c == QLatin1Char('"') && (i + 1 == length || line.at(i + 1) == QLatin1Char(',')))
                quoted = false;
        } else if (c == QLatin1Char(',')) {
            current.end = i;
            if (!take(current))
                return;
            current.start = i + 1;
            fieldStart = true;
        }
    }
    current.end = length;
    take(current);
}

std::vector<FieldSpan> fieldSpans(const QString& line)
{
    std::vector<FieldSpan> spans;
    walkFieldSpans(line, [&](const FieldSpan& span) {
        spans.push_back(span);
        return true;
    });
    return spans;
}

bool needsQuotes(const QString& value)
{
    for (const QChar c : value)
        if (c.isSpace() || c.category() == QChar::Other_Control || c == QLatin1Char(',')
            || c == QLatin1Char('"'))
            return true;
    return false;
}

QString rightJustifyKey(QString text, int width)
{
    text.removeIf([](QChar c) { return c == u'/' || c == u'-' || c == u'.' || c == u'=' || c == u'_'; });
    return text.size() >= width ? text.right(width) : QString(width - text.size(), u' ') + text;
}

bool enclosedIn(const QString& value, QChar quote)
{
    return value.size() >= 2 && value.front() == quote && value.back() == quote;
}

}

namespace {

QString splitValue(const QString& line, const FieldSpan& span)
{
    QString value = line.mid(span.start, span.end - span.start);
    // A quoted field loses its opening quote, and its closing one: a quote
    // that ends a field opened by one always closes it.
    if (value.startsWith(QLatin1Char('"'))) {
        value.remove(0, 1);
        if (value.endsWith(QLatin1Char('"')))
            value.chop(1);
    }
    return value;
}

// unquotedValue(splitValue(line, span)) with one copy: each step only
// drops a character at either end, so the value's ends move and the text is
// taken once.
QString fieldValue(const QString& line, const FieldSpan& span)
{
    qsizetype start = span.start, end = span.end;
    const auto at = [&line](qsizetype i) { return line.at(i); };
    if (end > start && at(start) == u'"') {
        ++start;
        if (end > start && at(end - 1) == u'"')
            --end;
    }
    for (const char16_t quote : { u'"', u'\'' })
        if (end - start >= 2 && at(start) == quote && at(end - 1) == quote) {
            ++start;
            --end;
        }
    return line.mid(start, end - start);
}

QString unquotedValue(QString value)
{
    if (enclosedIn(value, QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    if (enclosedIn(value, QLatin1Char('\'')))
        value = value.mid(1, value.size() - 2);
    return value;
}

}

QString SplitCsvField(const QString& line, int field)
{
    // Walks only as far as the field asked for: imports read a few leading
    // fields of long lines.
    if (field < 1)
        return {};
    FieldSpan span;
    int index = 0;
    walkFieldSpans(line, [&](const FieldSpan& next) {
        span = next;
        return ++index < field;
    });
    if (index < field)
        return {};
    return splitValue(line, span);
}

QString CsvField(const QString& line, int field) { return unquotedValue(SplitCsvField(line, field)); }

CsvFieldSpans::CsvFieldSpans(const QString& line)
    : line_(line)
{
    // The lines of the imports that ask for many fields hold up to 16.
    spans_.reserve(16);
    walkFieldSpans(line, [this](const FieldSpan& span) {
        spans_.push_back({ span.start, span.end });
        return true;
    });
}

QString CsvFieldSpans::operator()(int field) const
{
    if (field < 1 || std::size_t(field) > spans_.size())
        return {};
    const Span& span = spans_[std::size_t(field) - 1];
    return splitValue(line_, { span.start, span.end });
}

QString CsvFieldSpans::Trimmed(int field) const
{
    if (field < 1 || std::size_t(field) > spans_.size())
        return {};
    qsizetype start = spans_[std::size_t(field) - 1].start;
    qsizetype end = spans_[std::size_t(field) - 1].end;
    // As splitValue: the opening quote goes, then a closing one.
    if (end > start && line_.at(start) == u'"') {
        ++start;
        if (end > start && line_.at(end - 1) == u'"')
            --end;
    }
    while (start < end && line_.at(start).isSpace())
        ++start;
    while (end > start && line_.at(end - 1).isSpace())
        --end;
    return line_.mid(start, end - start);
}

CsvFields::CsvFields(const QString& line)
{
    fields_.reserve(line.count(QLatin1Char(',')) + 1);
    walkFieldSpans(line, [&](const FieldSpan& span) {
        fields_ << fieldValue(line, span);
        return true;
    });
}

QString CsvFields::operator()(int field) const
{
    return field < 1 || field > fields_.size() ? QString() : fields_.at(field - 1);
}

QString ReplaceCsvField(const QString& line, int field, const QString& value)
{
    if (field < 1)
        return line;
    QString written = value;
    if (needsQuotes(value)) {
        written.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        written = QLatin1Char('"') + written + QLatin1Char('"');
    }
    const std::vector<FieldSpan> spans = fieldSpans(line);
    if (std::size_t(field) > spans.size())
        return line + QString(qsizetype(std::size_t(field) - spans.size()), QLatin1Char(',')) + written;
    const FieldSpan& span = spans[std::size_t(field) - 1];
    return line.left(span.start) + written + line.mid(span.end);
}

QString RightJustifyKey10(const QString& text) { return rightJustifyKey(text, 10); }

QString RightJustifyKey12(const QString& text) { return rightJustifyKey(text, 12); }

QString SwitchedDateSeparator(const QString& format)
{
    QChar separator;
    for (const QChar c : format)
        if (!c.isLetter()) {
            separator = c;
            break;
        }
    if (separator.isNull())
        return format;
    const QChar other = separator == QLatin1Char('/') ? QLatin1Char('-') : QLatin1Char('/');
    QString switched = format;
    return switched.replace(separator, other);
}

QDate ReadImportDate(const QString& text, QString format)
{
    // Only the two-letter day and month: "MMM" (a month name) stays as it is.
    // A run reads every date with one format: it is rewritten once.
    static const QRegularExpression day(QStringLiteral("(?<!d)dd(?!d)"));
    static const QRegularExpression month(QStringLiteral("(?<!M)MM(?!M)"));
    thread_local QString given, reading;
    if (format != given) {
        given = format;
        reading = format.replace(day, QStringLiteral("d")).replace(month, QStringLiteral("M"));
    }
    return QDate::fromString(text, reading);
}

QDate ReadImportDateSwitching(const QString& text, QString& format)
{
    const QDate date = ReadImportDate(text, format);
    if (date.isValid())
        return date;
    const QString switched = SwitchedDateSeparator(format);
    const QDate other = ReadImportDate(text, switched);
    if (other.isValid())
        format = switched;
    return other;
}

int CsvFieldCount(const QString& line)
{
    int count = 0;
    walkFieldSpans(line, [&count](const FieldSpan&) {
        ++count;
        return true;
    });
    return count;
}

QString InvalidFieldCountText() { return QStringLiteral("Invalid number of fields"); }

bool HoldsNulCharacter(const QString& line) { return line.contains(QChar(0)); }

namespace {

bool storedExactly(double value)
{
    constexpr double exactDigits = 1e15;
    return std::isfinite(value) && std::fabs(value) < exactDigits;
}

// The powers of ten a double holds exactly.
constexpr double kExactPowersOfTen[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12,
    1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };

// The common form of a number in an import file (blanks or tabs around, an
// optional minus, digits, optionally a point and more digits, at most 15
// digits after the leading zeros), read without the general reading: its
// digits make a whole number and a power of ten that a double holds exactly,
// so one division rounds as the general reading does. Nothing for any
// other text, which the general reading then decides.
std::optional<double> readPlainDecimal(const QString& text)
{
    const QChar* c = text.constData();
    const QChar* const end = c + text.size();
    const auto blank = [](QChar ch) { return ch == u' ' || ch == u'\t'; };
    while (c != end && blank(*c))
        ++c;
    const bool negative = c != end && *c == u'-';
    if (negative)
        ++c;
    quint64 digits = 0;
    int significant = 0, decimals = 0, read = 0;
    bool point = false;
    for (; c != end; ++c) {
        const char16_t ch = c->unicode();
        if (ch >= u'0' && ch <= u'9') {
            if (digits != 0 || ch != u'0')
                ++significant;
            digits = digits * 10 + (ch - u'0');
            decimals += point ? 1 : 0;
            ++read;
        } else if (ch == u'.' && !point && read > 0) {
            point = true;
        } else {
            break;
        }
    }
    // A point must have digits after it; a number, digits.
    if (read == 0 || (point && decimals == 0) || significant > 15
        || decimals >= int(std::size(kExactPowersOfTen)))
        return std::nullopt;
    while (c != end && blank(*c))
        ++c;
    if (c != end)
        return std::nullopt;
    const double value = double(digits) / kExactPowersOfTen[decimals];
    return negative ? -value : value;
}

}

std::optional<double> ReadImportNumber(const QString& text)
{
    if (const std::optional<double> plain = readPlainDecimal(text))
        return plain;
    if (HoldsNulCharacter(text))
        return std::nullopt;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !storedExactly(value))
        return std::nullopt;
    return value;
}

std::optional<double> ImportNumberOf(double value)
{
    if (!storedExactly(value))
        return std::nullopt;
    // A negative zero's digits are written "0": it reads as zero.
    return value == 0 ? 0.0 : value;
}

namespace {

const FieldDef& importedField(const QString& definition, const QString& field)
{
    const TableDef* table = tables::findDefinition(definition);
    const FieldDef* stored = table != nullptr ? table->findField(field) : nullptr;
    if (stored == nullptr)
        throw Exception(QStringLiteral("The import checks a field %1 that %2 does not have.").arg(field, definition));
    return *stored;
}

}

ImportField::ImportField(const QString& definition, const QString& field)
    : stored_(&importedField(definition, field))
    , name_(field)
    , characters_(db::maxCharactersOf(*stored_))
{
}

QString ImportField::CodeTooLong(const QString& caption, const QString& code) const
{
    // Blanks only ever shorten a code: most codes fit before they are trimmed.
    if (characters_ <= 0 || code.size() <= characters_)
        return {};
    const QString trimmed = code.trimmed();
    if (trimmed.size() <= characters_)
        return {};
    return QStringLiteral("%1 %2 is longer than its %3 characters").arg(caption, trimmed).arg(characters_);
}

bool ImportField::Fits(double value) const
{
    try {
        db::toFieldValue(*stored_, db::fieldTypeOf(*stored_), value, name_);
    } catch (const EDatabaseError&) {
        return false;
    }
    return true;
}

std::optional<double> ImportField::ReadNumber(const QString& text) const
{
    const std::optional<double> value = ReadImportNumber(text);
    return value && Fits(*value) ? value : std::nullopt;
}
