/*
 * Turns an import file into lines, lines into fields, and fields into checked values.
 * readImportLines decodes the file and rejects blank lines inside it, splitImportLine cuts one
 * line at its commas, and ImportRecordReader gives access to the fields by number, counted from 1.
 * Its methods either return a value that meets the rule or throw EImportRefused through refuse,
 * which puts the file name and line number before the reason. Callers can therefore use the
 * results without further tests.
 */
#include "host/import/ImportLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringConverter>

#include <cmath>

#include "host/HostInstallation.h"
#include "platform/core/TextLines.h"

// A double quote closes a field only when a comma or the end of the line follows, so quotes inside
// the text need no escape and are kept. In "2" pipe",5 the quote after the 2 is followed by a
// blank and is passed over; the fields are 2" pipe and 5. nullopt means that an opening quote is
// never closed. Otherwise there is at least one field, even for an empty line.
std::optional<std::vector<ImportLineField>> splitImportLine(const QString& line)
{
    std::vector<ImportLineField> fields;
    qsizetype pos = 0;
    const qsizetype size = line.size();
    while (true) {
        ImportLineField field;
        if (pos < size && line[pos] == u'"') {
            qsizetype close = pos + 1;
            while (true) {
                close = line.indexOf(u'"', close);
                if (close < 0)
                    return std::nullopt;
                // The end of the line is tested first, so line[close + 1] is never read past the
                // last character.
                if (close + 1 == size || line[close + 1] == u',')
                    break;
                ++close;
            }
            field.text = line.mid(pos + 1, close - pos - 1);
            field.quoted = true;
            pos = close + 1;
        } else {
            // A field counts as quoted only when the quote is its very first character. With a
            // blank before it the field is bare and keeps its quotes, which bare() then refuses.
            const qsizetype comma = line.indexOf(u',', pos);
            const qsizetype end = comma < 0 ? size : comma;
            field.text = line.mid(pos, end - pos);
            pos = end;
        }
        fields.push_back(std::move(field));
        if (pos >= size)
            break;
        ++pos; // the comma
        // "C,7," gives three fields, the last one empty. requireFieldCount depends on that field
        // to see that the record ends with a comma.
        if (pos == size) {
            fields.push_back(ImportLineField()); // the line ends with a comma: an empty last field
            break;
        }
    }
    return fields;
}

QStringList readImportLines(const QString& path)
{
    if (!QFileInfo(path).isFile())
        throw EImportRefused(
            QStringLiteral("The import file %1 does not exist.").arg(QDir::toNativeSeparators(path)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EImportRefused(
            QStringLiteral("The import file %1 cannot be read: %2.").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    auto decode = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder does its work when its result is converted to QString, so hasError tells
    // something only after this line.
    QString text = decode(bytes);
    // A null character is valid UTF-8 and raises no decoding error, so it needs a test of its own.
    if (decode.hasError() || text.contains(QChar(0)))
        throw EImportRefused(QStringLiteral("The import file %1 is not a text file.").arg(path));
    QStringList lines = SplitTextLines(text);
    // Blank lines at the end are dropped before the check below, which would otherwise refuse a
    // file for them. A file with nothing but blank lines gives an empty list and no error.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].trimmed().isEmpty())
            throw EImportRefused(
                QStringLiteral("%1 line %2: the line is empty.").arg(QFileInfo(path).fileName()).arg(i + 1));
    return lines;
}

ImportRecordReader::ImportRecordReader(
    QString fileName, int lineNumber, QString lineText, std::vector<ImportLineField> fields, int dateStyle)
    : fileName_(std::move(fileName))
    , lineNumber_(lineNumber)
    , lineText_(std::move(lineText))
    , fields_(std::move(fields))
    , dateStyle_(dateStyle)
{
}

// Returns the text as it stands, blanks included, so callers trim it before comparing. front()
// relies on splitImportLine giving at least one field.
const QString& ImportRecordReader::recordType() const { return fields_.front().text; }

void ImportRecordReader::refuse(const QString& reason) const
{
    throw EImportRefused(
        QStringLiteral("%1 line %2: %3").arg(fileName_, QString::number(lineNumber_), reason));
}

void ImportRecordReader::refuseField(int n, const QString& reason) const
{
    refuse(QStringLiteral("field %1 of the %2 record %3.").arg(n).arg(recordType(), reason));
}

int ImportRecordReader::requireFieldCount(std::initializer_list<int> counts, bool trailingComma)
{
    int fields = static_cast<int>(fields_.size());
    if (trailingComma) {
        // Only an unquoted empty piece proves the closing comma; a last field written as "" does
        // not count. For 17 fields and a comma there are 18 pieces, and 17 is compared and
        // returned.
        if (fields_.back().quoted || !fields_.back().text.isEmpty())
            refuse(QStringLiteral("the %1 record does not end with a comma.").arg(recordType()));
        --fields;
    }
    for (int count : counts)
        if (count == fields)
            return fields;
    QStringList allowed;
    for (int count : counts)
        allowed << QString::number(count);
    refuse(QStringLiteral("the %1 record has %2 fields where %3 are expected.")
               .arg(recordType())
               .arg(fields)
               .arg(allowed.join(QStringLiteral(" or "))));
}

// Field 1 is the record type. A number beyond the end refuses the record, so the other readers
// need no bounds check of their own.
const ImportLineField& ImportRecordReader::field(int n) const
{
    if (n < 1 || n > static_cast<int>(fields_.size()))
        refuse(QStringLiteral("the %1 record has no field %2.").arg(recordType()).arg(n));
    return fields_[static_cast<size_t>(n - 1)];
}

void ImportRecordReader::literal(int n, const QString& expected) const
{
    const ImportLineField& f = field(n);
    // Blanks around the value are accepted, but quotes are not: a bare 0 with a blank before it
    // matches "0", while "0" in quotes is refused.
    if (f.quoted || f.text.trimmed() != expected)
        refuseField(n, QStringLiteral("must be %1").arg(expected));
}

void ImportRecordReader::empty(int n) const
{
    const ImportLineField& f = field(n);
    if (f.quoted || !f.text.trimmed().isEmpty())
        refuseField(n, QStringLiteral("must be empty"));
}

QString ImportRecordReader::bare(int n, int maxLength, bool required) const
{
    const ImportLineField& f = field(n);
    if (f.quoted)
        refuseField(n, QStringLiteral("must not be in quotes"));
    if (f.text.contains(u'"'))
        refuseField(n, QStringLiteral("holds a stray double quote"));
    if (required && f.text.trimmed().isEmpty())
        refuseField(n, QStringLiteral("must not be empty"));
    // Padding does not count towards the length: with a limit of 12, a blank and 12 characters
    // pass. The text is returned untrimmed, so it can be longer than maxLength, and callers that
    // need a clean key must trim it.
    if (f.text.size() > maxLength && f.text.trimmed().size() > maxLength)
        refuseField(n, QStringLiteral("is longer than %1 characters").arg(maxLength));
    return f.text;
}

QString ImportRecordReader::quoted(int n, int maxLength, bool required) const
{
    const ImportLineField& f = field(n);
    if (!f.quoted)
        refuseField(n, QStringLiteral("must be in quotes"));
    if (required && f.text.trimmed().isEmpty())
        refuseField(n, QStringLiteral("must not be empty"));
    // Blanks do count here, unlike in bare, because text inside quotes is taken exactly as
    // written.
    if (f.text.size() > maxLength)
        refuseField(n, QStringLiteral("is longer than %1 characters").arg(maxLength));
    return f.text;
}

QString ImportRecordReader::quotedOrEmpty(int n, int maxLength) const
{
    const ImportLineField& f = field(n);
    if (!f.quoted) {
        // empty refuses bare text, so only a blank field gets past it. A field written as "" also
        // gives an empty string, so the caller cannot tell the two apart.
        empty(n);
        return QString();
    }
    return quoted(n, maxLength);
}

// Common first step for whole numbers, numbers and dates: quotes are refused, blanks are trimmed,
// and nullopt means that the field was left blank.
std::optional<QString> ImportRecordReader::unquotedText(int n) const
{
    const ImportLineField& f = field(n);
    if (f.quoted)
        refuseField(n, QStringLiteral("must not be in quotes"));
    const QString text = f.text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<int> ImportRecordReader::optionalInteger(int n, int minimum, int maximum) const
{
    const std::optional<QString> text = unquotedText(n);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const int value = text->toInt(&ok);
    if (!ok)
        refuseField(n, QStringLiteral("is not a whole number"));
    // Both limits are allowed values. The conversion is tested first, so text such as "1.5" is
    // reported as not being a whole number and not as out of range.
    if (value < minimum || value > maximum)
        refuseField(n, QStringLiteral("must lie between %1 and %2").arg(minimum).arg(maximum));
    return value;
}

int ImportRecordReader::integer(int n, int minimum, int maximum) const
{
    return required(n, optionalInteger(n, minimum, maximum));
}

std::optional<double> ImportRecordReader::optionalNumber(int n) const
{
    const std::optional<QString> text = unquotedText(n);
    if (!text)
        return std::nullopt;
    bool ok = false;
    // The C locale fixes the point as decimal sign, whatever the machine's regional settings are.
    // The conversion also accepts words for infinity and not-a-number, so isfinite has to rule
    // those out.
    const double value = QLocale::c().toDouble(*text, &ok);
    if (!ok || !std::isfinite(value))
        refuseField(n, QStringLiteral("is not a number"));
    return value;
}

double ImportRecordReader::number(int n) const { return required(n, optionalNumber(n)); }

bool ImportRecordReader::flag(int n) const { return integer(n, 0, 1) == 1; }

std::optional<QDate> ImportRecordReader::optionalDate(int n) const
{
    const std::optional<QString> text = unquotedText(n);
    if (!text)
        return std::nullopt;
    // The same digits can mean different days in different styles, so the reader carries the date
    // style it was built with. A blank field has already returned nullopt and is not an error
    // here.
    const std::optional<QDate> date = parseHostDate(*text, dateStyle_);
    if (!date)
        refuseField(n, QStringLiteral("is not a date in the accounting date style"));
    return date;
}

QDate ImportRecordReader::date(int n) const { return required(n, optionalDate(n)); }
