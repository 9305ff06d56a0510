#pragma once
// Fields and dates of the comma-separated files the imports read (receipts,
// orders): one splitter and one date reading for every import, so that a
// line or a date reads the same whichever import meets it.

#include <optional>
#include <vector>

#include <QDate>
#include <QString>
#include <QStringList>

struct FieldDef;

// The value of 1-based field `field` of a line: fields are separated by
// commas; a double quote at the start of the line or right after a comma
// opens a quoted field (commas inside belong to the value), one right before
// a comma or at the end of the line closes it; those quotes are not part of
// the value, any other is kept. A missing field (and field 0) is empty. Lines
// of any length are read in full.
QString SplitCsvField(const QString& line, int field);

// SplitCsvField, then one more unquoting: a value that begins and ends with
// a double quote loses both, after that one that begins and ends with a
// single quote loses both.
QString CsvField(const QString& line, int field);

// Every field of a line as CsvField reads it, the line split once (for
// readers that take many fields of one line).
class CsvFields final {
public:
    explicit CsvFields(const QString& line);
    // CsvField(line, field).
    QString operator()(int field) const;

private:
    QStringList fields_;
};

// The fields of one line as SplitCsvField reads them, the line walked once
// (for readers that ask a line for many of its fields: a field is then found
// without walking the line again from its start).
class CsvFieldSpans final {
public:
    explicit CsvFieldSpans(const QString& line);
    // SplitCsvField(line, field).
    QString operator()(int field) const;
    // SplitCsvField(line, field).trimmed(), taken from the line in one copy.
    QString Trimmed(int field) const;
    // CsvFieldCount(line).
    int Count() const { return int(spans_.size()); }

private:
    struct Span {
        qsizetype start = 0;
        qsizetype end = 0;
    };
    QString line_;
    std::vector<Span> spans_;
};

// The line with 1-based field `field` replaced by value; the other fields
// keep their text as it stands (quotes included). The value is enclosed in
// double quotes, inner double quotes doubled, when it holds a blank, a
// control character, a comma or a double quote. A line with fewer fields
// gains empty ones up to the field.
QString ReplaceCsvField(const QString& line, int field, const QString& value);

// The characters "/-.=_" dropped, then right-justified in 10 (12) blanks;
// a longer code keeps its last 10 (12) characters.
QString RightJustifyKey10(const QString& text);
QString RightJustifyKey12(const QString& text);

// How many fields a line has as SplitCsvField reads it (an empty line has
// one, an empty one).
int CsvFieldCount(const QString& line);

// The reason an import gives a record with fewer fields than its type has.
QString InvalidFieldCountText();

// Whether a line holds a NUL character, which no stored text may hold.
bool HoldsNulCharacter(const QString& line);

// The trimmed text read as a number an import may store; nothing when it is
// not one, is not finite or has more digits before the decimal point than a
// stored amount holds exactly (15), so "inf", "nan", "1e308" and a 20-digit
// number are refused where they are read, not by the store.
std::optional<double> ReadImportNumber(const QString& text);
// A number held as one (a sheet's number cell) by the same rule: what
// ReadImportNumber reads of its every digit (QString::number(value, 'g',
// 17)), without making the text: itself when finite and of at most 15
// digits before the point, a negative zero as zero.
std::optional<double> ImportNumberOf(double value);

// A field of a table definition an import stores what it reads in, found
// once: an import keeps one per field it checks for its whole file (never
// one per line or cell), so that every line's check of a width or a number
// is answered without a look-up.
class ImportField final {
public:
    // Throws Exception for a field the definition does not have (a fault of
    // the caller, not of the file).
    ImportField(const QString& definition, const QString& field);

    // The field's name as given, for messages.
    const QString& Name() const { return name_; }
    // How many characters the text field holds (0 for a field of no fixed
    // length).
    int Characters() const { return characters_; }
    // Why a code is refused: the trimmed code has more characters than the
    // field holds, so the store would cut it, and a look-up of the cut code
    // finds the record of another code that begins the same way. Empty when
    // it fits. caption names the field in the reason: "Item code
    // CUTITEM-ABCDEFGHIJKLXYZ is longer than its 20 characters". A code that
    // is formatted before it is stored (a job reduced to letters and digits)
    // is given as formatted, before any cut.
    QString CodeTooLong(const QString& caption, const QString& code) const;
    // Whether value can be stored in the field (a money field holds 13
    // digits before the decimal point, a 4-byte decimal 5).
    bool Fits(double value) const;
    // ReadImportNumber, and the number fits the field.
    std::optional<double> ReadNumber(const QString& text) const;

private:
    const FieldDef* stored_;
    QString name_;
    int characters_;
};

// The date format with its separator switched between "/" and "-" (any
// other separator becomes "/").
QString SwitchedDateSeparator(const QString& format);

// The text read as a date of format; a day or month written with one digit
// is read as well as one with two. Invalid when it does not convert.
QDate ReadImportDate(const QString& text, QString format);

// A date read with format, else with its separator switched; on success with
// the switched one, format becomes it (for the rest of the caller's run:
// the program's own date format is never touched).
QDate ReadImportDateSwitching(const QString& text, QString& format);
