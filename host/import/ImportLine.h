#pragma once
// Reading the host import files (JCCommit.TXT, APInv.txt, icexport.Txt,
// Eqexport.Txt): comma-separated records, one per line, some fields in double
// quotes that are never escaped. A file is taken whole or not at all: the
// first malformed line refuses the file with EImportRefused naming the line.

#include <QDate>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <vector>

#include "platform/core/Errors.h"

// A file refused by an import, with the reason ("JCCommit.TXT line 4: ...").
class EImportRefused final : public Exception {
public:
    using Exception::Exception;
};

struct ImportLineField {
    QString text;
    bool quoted = false;
};

// Splits one line. A field that begins with a double quote runs to the next
// double quote that is followed by a comma or by the end of the line (so a
// quoted text may hold commas). nullopt when a quoted field is not closed.
std::optional<std::vector<ImportLineField>> splitImportLine(const QString& line);

// The lines of an import file: UTF-8 text, lines ended by CR LF, LF or CR
// alone; blank lines at the end are dropped. Throws EImportRefused when the file cannot be
// read, is not UTF-8 text, or has a blank line between records.
QStringList readImportLines(const QString& path);

// The fields of one record, read by their numbers in the layout (1-based).
// Every accessor throws EImportRefused naming the file, line and field.
class ImportRecordReader final {
public:
    ImportRecordReader(
        QString fileName, int lineNumber, QString lineText, std::vector<ImportLineField> fields, int dateStyle);

    int lineNumber() const { return lineNumber_; }
    const QString& lineText() const { return lineText_; }
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    const QString& recordType() const;

    // The record must have one of these field counts; with trailingComma the
    // line must also end with a comma (an empty last field beyond the count).
    int requireFieldCount(std::initializer_list<int> counts, bool trailingComma);

    bool isQuoted(int n) const { return field(n).quoted; }
    void literal(int n, const QString& expected) const;
    void empty(int n) const;
    QString bare(int n, int maxLength, bool required = false) const;
    QString quoted(int n, int maxLength, bool required = false) const;
    QString quotedOrEmpty(int n, int maxLength) const;
    int integer(int n, int minimum, int maximum) const;
    std::optional<int> optionalInteger(int n, int minimum, int maximum) const;
    double number(int n) const;
    std::optional<double> optionalNumber(int n) const;
    bool flag(int n) const;
    std::optional<QDate> optionalDate(int n) const;
    QDate date(int n) const;

    [[noreturn]] void refuse(const QString& reason) const;
    [[noreturn]] void refuseField(int n, const QString& reason) const;

private:
    const ImportLineField& field(int n) const;
    // The trimmed text of a field that must not be quoted; nullopt when empty.
    std::optional<QString> unquotedText(int n) const;
    template <typename T> T required(int n, const std::optional<T>& value) const
    {
        if (!value)
            refuseField(n, QStringLiteral("must not be empty"));
        return *value;
    }

    QString fileName_;
    int lineNumber_ = 0;
    QString lineText_;
    std::vector<ImportLineField> fields_;
    int dateStyle_ = 1;
};

// Parses every line with parseLine(reader) after splitting it; the reader's
// record type is field 1. Unclosed quotes refuse the file.
template <typename ParseLine>
void forEachImportRecord(const QString& path, const QString& fileName, int dateStyle, ParseLine parseLine)
{
    const QStringList lines = readImportLines(path);
    for (int i = 0; i < lines.size(); ++i) {
        std::optional<std::vector<ImportLineField>> fields = splitImportLine(lines[i]);
        if (!fields)
            throw EImportRefused(
                QStringLiteral("%1 line %2: a quoted field is not closed.").arg(fileName).arg(i + 1));
        ImportRecordReader reader(fileName, i + 1, lines[i], std::move(*fields), dateStyle);
        parseLine(reader);
    }
}
