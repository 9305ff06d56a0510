#pragma once
// One record of a host import file (the commitment, invoice and inventory-cost
// files share these forms): fields separated by commas, the record ended by
// a comma after its last field. A quoted field never holds a double quote or
// a line break (a double quote becomes two apostrophes, a line break a blank),
// so no stored value can end a field or a record early; a bare field that
// would need either refuses the send (ESendRefused) naming the record's
// subject. Numbers always use "." whatever the workstation's locale.

#include <optional>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "platform/core/Errors.h"

// A record that cannot be written safely; the send stops before anything is
// marked.
class ESendRefused final : public Exception {
public:
    using Exception::Exception;
};

namespace ImportForms {

// Up to `precision` significant digits, trailing zeros and a needless point
// dropped; exponent notation ("1.5E-6", "1E16") when the value is below
// 0.00001 or its integer part has more than `precision` digits.
QString general(double value, int precision);
// The "number" form (15 digits) and the "general-8" form.
inline QString number(double value) { return general(value, 15); }
inline QString general8(double value) { return general(value, 8); }
// Exactly `decimals` decimals, rounded half away from zero; exponent notation
// when the integer part has more than 12 digits.
QString fixed(double value, int decimals);
// The date in format (a Qt date format); empty for a null date.
QString date(const QDate& value, const QString& format);
// The date only when it is later than now minus `days` days, else empty.
QString recentDate(const QDateTime& value, int days, const QDateTime& now, const QString& format);

// The header rule: the first `count` characters, keeping blanks, digits,
// letters A-Z and a-z and - / % @ # $ ! & * . ; a double quote becomes ''.
QString headerClean(const QString& value, int count);
// The line rule: the first 380 characters, keeping the header rule's set and
// the double quote, each double quote then written as ''.
QString lineClean(const QString& value);

}

class ImportRecord final {
public:
    // type: the first field ("C", "CI", ...); subject names what the record
    // comes from in a refusal ("order 1001").
    ImportRecord(const QString& type, QString subject);

    ImportRecord& bare(const QString& text);
    // A text as stored, in double quotes (a double quote as '', a line break
    // as a blank).
    ImportRecord& quoted(const QString& text);
    ImportRecord& empty();
    ImportRecord& integer(qint64 value);
    ImportRecord& flag(bool value);

    // The line: every field followed by a comma.
    QString line() const;
    // The line without the comma after its last field.
    QString lineEndingAtLastField() const;

private:
    void add(QStringView field);

    QString subject_;
    QString type_;
    QString text_; // every field so far, each followed by a comma
};
