/*
 * Turns values from windows and handlers into the typed values a record buffer holds, those into
 * column values for the store, and back again. toFieldValue parses, rounds and range-checks a
 * value, and toStored then encodes the result by storage class; fromStoredInt and fromStoredDouble
 * undo that on reading, and fieldValueText makes the text to show. Two separate choices steer the
 * path: the data-set type from fieldTypeOf picks the conversion, and the storage class from the
 * record manager's type picks the column. Checks sit in toFieldValue and its helpers, so toStored
 * expects values that have already passed through there. Values that cannot be converted end in an
 * EDatabaseError naming the field.
 */
#include "platform/db/FieldCodec.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include "platform/core/Errors.h"
#include "platform/db/FormatSettings.h"

namespace db {

namespace {

// Both ends are inclusive. The defaults span all of qint64, so an empty initializer means no limit
// beyond the type that carries the value.
struct IntegerRange {
    qint64 min = std::numeric_limits<qint64>::min();
    qint64 max = std::numeric_limits<qint64>::max();
};

// Picks the limits by storage type and byte length, for toInteger to check after any conversion.
// Lengths not listed fall back to the widest range of their type.
IntegerRange integerRangeOf(const FieldDef& field)
{
    const int length = field.length;
    switch (field.btrieveType) {
    case BtrieveType::Integer:
        // A one-byte integer is read as a small number 0-255 by the layouts.
        if (length == 1)
            return {0, 255};
        if (length == 2)
            return {-32768, 32767};
        if (length == 4)
            return {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
        return {};
    case BtrieveType::UnsignedBinary:
        if (length == 1)
            return {0, 255};
        if (length == 2)
            return {0, 65535};
        if (length == 4)
            return {0, 4294967295LL};
        // Values travel as qint64, so an unsigned field of another length stops at the signed
        // maximum instead of its own.
        return {0, std::numeric_limits<qint64>::max()};
    // Negative numbers are refused and the upper end is that of the signed integer of the same
    // length, so two bytes end at 32767, not 65535.
    case BtrieveType::AutoInc:
        if (length == 2)
            return {0, 32767};
        if (length == 4)
            return {0, std::numeric_limits<qint32>::max()};
        return {0, std::numeric_limits<qint64>::max()};
    case BtrieveType::Logical:
    case BtrieveType::Bit:
        return {0, 1};
    default:
        return {};
    }
}

// Digits a packed decimal field holds in all (DECIMAL and MONEY two per byte
// less the sign nibble, NUMERIC one per byte); 0 when the field is not one.
int decimalDigitsOf(const FieldDef& field)
{
    switch (field.btrieveType) {
    case BtrieveType::Decimal:
    case BtrieveType::Money:
        // Five bytes are ten nibbles, one of them the sign, which leaves 9 digits.
        return 2 * field.length - 1;
    case BtrieveType::Numeric:
        return field.length;
    default:
        return 0;
    }
}

// A typed value the field cannot take, said as a clerk reads it: "Qty
// Received: 'abc' is not a number." (no record-manager status: nothing was
// asked of the file). what: "a number", "a whole number", ...
[[noreturn]] void invalidValue(const QString& text, const QString& what, const QString& fieldName)
{
    // The three-argument arg() fills all places in one pass, so a "%2" within the typed text is
    // not itself replaced. Status 0 sets this apart from outOfRange, which reports
    // InvalidOperation.
    throw EDatabaseError(QStringLiteral("%1: '%2' is not %3.").arg(fieldName, text, what), 0);
}

// For values that were understood but that the field has no room for; limit is the text in
// brackets that tells what would fit.
[[noreturn]] void outOfRange(const QString& text, const QString& limit, const QString& fieldName)
{
    throw EDatabaseError(QStringLiteral("The value %1 does not fit field '%2' (%3)").arg(text, fieldName, limit),
                         BtrieveStatus::InvalidOperation);
}

// Tries the C locale first, so "1.234" is one and a fraction even where the default locale groups
// thousands with a point. Only text that fails there is read by the default locale. value is
// meaningful only when true is returned.
bool parseDouble(const QString& text, double* value)
{
    bool ok = false;
    *value = QLocale::c().toDouble(text, &ok);
    if (!ok)
        *value = QLocale().toDouble(text, &ok);
    return ok;
}

// Rounds half away from zero at the field's decimals. A value whose scaled
// fraction lies within a few units in the last place of one half rounds away
// too: 1.005 is 1.00499999999999989... in binary and must still round to 1.01,
// as the decimal it was typed as.
double codecPowerOfTen(int exponent)
{
    // Powers up to 10^18 are exact as doubles, so scaling by them adds no error of its own; other
    // exponents, negative ones included, go to std::pow.
    static const double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    return exponent >= 0 && exponent <= 18 ? powers[exponent] : std::pow(10.0, exponent);
}

// Scales, looks at the fraction left, and scales back. For 1.005 at 2 decimals, scaled is about
// 100.49999999999999 and whole is 100; the fraction misses one half by about 1.4e-14, within the
// tolerance of about 5.7e-14, so the result is 101 / 100 = 1.01.
double roundToDecimals(double value, int decimals)
{
    const double scale = codecPowerOfTen(decimals);
    const double scaled = value * scale;
    const double whole = std::trunc(scaled);
    const double magnitude = std::fabs(scaled);
    // Near the end of a double's precision a unit in the last place is a
    // large part of one; there nothing but exact halves round away.
    const double ulps = std::min(4 * (std::nextafter(magnitude, HUGE_VAL) - magnitude), 1e-6);
    if (std::fabs(std::fabs(scaled - whole) - 0.5) <= ulps)
        return (whole + std::copysign(1.0, scaled)) / scale;
    return std::round(scaled) / scale;
}

// Brings a value of any source type to qint64 first, then applies the field's range once at the
// end, so every branch is held to the same limits.
qint64 toInteger(const FieldDef& field, const QVariant& value, const QString& fieldName)
{
    qint64 result = 0;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // 9.2e18 lies just under the qint64 maximum of about 9.223e18. Converting a double beyond
        // that range, or a NaN, to an integer is undefined, so the test must come before the cast.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            outOfRange(QString::number(d), QStringLiteral("not a whole number in range"), fieldName);
        // Halves to even, as the original integer conversion of the data sets did.
        result = qint64(std::nearbyint(d));
        break;
    }
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        bool ok = false;
        // Accepts plain digits with an optional sign. Text such as "12.0" is refused and not
        // rounded, unlike a double holding the same number.
        result = text.toLongLong(&ok);
        if (!ok)
            invalidValue(value.toString(), QStringLiteral("a whole number"), fieldName);
        break;
    }
    case QMetaType::LongLong:
        // Reads the variant's own storage without a conversion; this is valid only because the
        // case label has fixed the exact type held.
        result = *static_cast<const qlonglong*>(value.constData());
        break;
    case QMetaType::Int:
        result = *static_cast<const int*>(value.constData());
        break;
    default: {
        bool ok = false;
        result = value.toLongLong(&ok);
        if (!ok)
            invalidValue(value.toString(), QStringLiteral("a whole number"), fieldName);
        break;
    }
    }
    const IntegerRange range = integerRangeOf(field);
    if (result < range.min || result > range.max)
        outOfRange(QString::number(result), QStringLiteral("%1 to %2").arg(range.min).arg(range.max), fieldName);
    return result;
}

// Yields a finite double that the field can hold: narrowed for 4-byte floats, rounded and
// digit-checked for decimal types, and unchanged for the rest.
double toReal(const FieldDef& field, const QVariant& value, const QString& fieldName)
{
    double result = 0;
    if (value.typeId() == QMetaType::Double) {
        result = *static_cast<const double*>(value.constData());
    } else if (value.typeId() == QMetaType::QString) {
        if (!parseDouble(value.toString().trimmed(), &result))
            invalidValue(value.toString(), QStringLiteral("a number"), fieldName);
    } else {
        bool ok = false;
        result = value.toDouble(&ok);
        if (!ok)
            invalidValue(value.toString(), QStringLiteral("a number"), fieldName);
    }
    // Text can parse to an infinity or a NaN, and a double can arrive as one, so the test follows
    // all three branches.
    if (!std::isfinite(result))
        outOfRange(QString::number(result), QStringLiteral("not a finite number"), fieldName);
    if (field.btrieveType == BtrieveType::Float && field.length == 4) {
        // Compared before the cast, since narrowing a double beyond the range of float is
        // undefined. The cast back gives the value at the precision four bytes keep, so 0.1
        // becomes about 0.100000001.
        if (std::fabs(result) > FLT_MAX)
            outOfRange(QString::number(result), QStringLiteral("a 4-byte floating point number"), fieldName);
        return double(float(result));
    }
    const int digits = decimalDigitsOf(field);
    if (digits > 0) {
        const int decimals = field.decimalsOrBit;
        // Rounding has to come before the limit test. With 5 bytes and 2 decimals there are 9
        // digits and the limit is 10^7: 9999999.995 is below it, but rounds to 10000000.00, which
        // no longer fits and is refused.
        result = roundToDecimals(result, decimals);
        const double limit = codecPowerOfTen(digits - decimals);
        if (std::fabs(result) >= limit)
            outOfRange(QString::number(result, 'f', decimals),
                       QStringLiteral("at most %1 digits before the decimal point").arg(digits - decimals), fieldName);
    }
    return result;
}

// Text must be one of the listed words, whatever its case. Other types follow QVariant's own rule,
// by which a nonzero number is true.
bool toBoolean(const QVariant& value, const QString& fieldName)
{
    if (value.typeId() != QMetaType::QString)
        return value.toBool();
    const QString text = value.toString().trimmed().toLower();
    static const QStringList yes{QStringLiteral("true"), QStringLiteral("t"), QStringLiteral("yes"), QStringLiteral("y"),
                                 QStringLiteral("1")};
    static const QStringList no{QStringLiteral("false"), QStringLiteral("f"), QStringLiteral("no"), QStringLiteral("n"),
                                QStringLiteral("0")};
    if (yes.contains(text))
        return true;
    if (no.contains(text))
        return false;
    invalidValue(value.toString(), QStringLiteral("yes or no"), fieldName);
}

// Returns an invalid date when a date or date-time variant holds none, which toFieldValue turns
// into null. Text that is no date throws instead.
QDate toDate(const QVariant& value, const QString& fieldName)
{
    QDate date;
    switch (value.typeId()) {
    case QMetaType::QDate:
        date = value.toDate();
        break;
    case QMetaType::QDateTime:
        date = value.toDateTime().date();
        break;
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        // The short date format goes first, so text that could be read in both ways is taken as
        // the user's settings write it; ISO is the fallback.
        date = QDate::fromString(text, FormatSettings::ShortDateFormat());
        if (!date.isValid())
            date = QDate::fromString(text, Qt::ISODate);
        if (!date.isValid())
            invalidValue(value.toString(), QStringLiteral("a date"), fieldName);
        break;
    }
    default:
        invalidValue(value.toString(), QStringLiteral("a date"), fieldName);
    }
    if (!date.isValid())
        return {};
    // Applies to dates from all sources, not just typed ones.
    if (date.year() < 1 || date.year() > 9999)
        outOfRange(date.toString(Qt::ISODate), QStringLiteral("years 1 to 9999"), fieldName);
    return date;
}

QTime toTime(const QVariant& value, const QString& fieldName)
{
    switch (value.typeId()) {
    case QMetaType::QTime:
        return value.toTime();
    case QMetaType::QDateTime:
        return value.toDateTime().time();
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        // The first format that matches the whole text wins. "14:30" passes over the formats with
        // seconds, unless the long time format takes it, and is read by the last one.
        for (const QString& format : {FormatSettings::LongTimeFormat(), QStringLiteral("hh:mm:ss.zzz"),
                                      QStringLiteral("hh:mm:ss"), QStringLiteral("hh:mm")}) {
            const QTime time = QTime::fromString(text, format);
            if (time.isValid())
                return time;
        }
        invalidValue(value.toString(), QStringLiteral("a time"), fieldName);
    }
    default:
        invalidValue(value.toString(), QStringLiteral("a time"), fieldName);
    }
}

// Makes the text for a string or memo field, then checks it. Text over the limit is refused for a
// memo but cut for a string, so only a memo reports its excess.
QString toText(const FieldDef& field, TFieldType type, const QVariant& value, const QString& fieldName)
{
    QString text;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
    case QMetaType::QDate:
    case QMetaType::QTime: {
        // Numbers, booleans, dates and times get the text fieldValueText shows for them, so a date
        // put into a text field follows the short date format and a boolean becomes True or False.
        const TFieldType sourceType = value.typeId() == QMetaType::Bool ? TFieldType::ftBoolean
            : value.typeId() == QMetaType::QDate                        ? TFieldType::ftDate
            : value.typeId() == QMetaType::QTime                        ? TFieldType::ftTime
                                                                        : TFieldType::ftFloat;
        text = fieldValueText(sourceType, value);
        break;
    }
    default:
        text = value.toString();
        break;
    }
    // Checked before any cutting, so a NUL past the field's limit is refused as well.
    if (text.contains(QChar(0)))
        throw EDatabaseError(QStringLiteral("The value for field '%1' contains a NUL character").arg(fieldName),
                             BtrieveStatus::InvalidOperation);
    const int limit = maxCharactersOf(field);
    // A limit of 0 means that none is known, and text of any length passes.
    if (limit > 0 && text.size() > limit) {
        if (type == TFieldType::ftMemo)
            throw EDatabaseError(QStringLiteral("The text for field '%1' has %2 characters; it holds at most %3")
                                     .arg(fieldName)
                                     .arg(text.size())
                                     .arg(limit),
                                 BtrieveStatus::DataBufferTooShort);
        text.truncate(limit);
    }
    return text;
}

}

QVariant emptyStoredValue(const FieldDef& field)
{
    switch (storageClassOf(field)) {
    case StorageClass::Text:
        return QString(QLatin1String(""));
    case StorageClass::Real:
        return 0.0;
    case StorageClass::Integer:
        return emptyStoredInteger(field);
    }
    return {};
}

// The defaults here must agree with emptyStoredValue: a row that leaves a column out and one
// written from a null value have to hold the same thing, -1 for times above all, since 0 is
// midnight.
QString columnDeclarationOf(const FieldDef& field)
{
    switch (storageClassOf(field)) {
    case StorageClass::Text:
        return QStringLiteral("TEXT NOT NULL DEFAULT ''");
    case StorageClass::Real:
        return QStringLiteral("REAL NOT NULL DEFAULT 0");
    case StorageClass::Integer:
        return field.btrieveType == BtrieveType::Time ? QStringLiteral("INTEGER NOT NULL DEFAULT -1")
                                                      : QStringLiteral("INTEGER NOT NULL DEFAULT 0");
    }
    return {};
}

// Derives the data-set type mainly from the logical type, while storageClassOf looks at the
// storage type alone. The two can differ, for instance a logical string kept in an integer column,
// and so the functions reading from the store handle mixed pairs.
TFieldType fieldTypeOf(const FieldDef& field)
{
    // Tested before the switch, so that a NOTE is a memo whatever its logical type says.
    if (field.btrieveType == BtrieveType::Note || field.logicalType == LogicalType::Memo)
        return TFieldType::ftMemo;
    switch (field.logicalType) {
    case LogicalType::String:
        return TFieldType::ftString;
    case LogicalType::Boolean:
        return TFieldType::ftBoolean;
    case LogicalType::Date:
        return TFieldType::ftDate;
    case LogicalType::Time:
        return TFieldType::ftTime;
    case LogicalType::SmallInt:
        return TFieldType::ftSmallint;
    case LogicalType::UnsignedSmall:
        return TFieldType::ftWord;
    case LogicalType::Integer:
        // Either mark makes the field an auto-increment one: the subtype of a plain integer or the
        // storage type itself. Money below works in the same way.
        return field.subtype == LogicalSubtype::AutoInc || field.btrieveType == BtrieveType::AutoInc ? TFieldType::ftAutoInc
                                                                                                    : TFieldType::ftInteger;
    case LogicalType::Float:
        return field.subtype == LogicalSubtype::Money || field.btrieveType == BtrieveType::Money ? TFieldType::ftCurrency
                                                                                                : TFieldType::ftFloat;
    default:
        return TFieldType::ftUnknown;
    }
}

// Names the type toFieldValue returns for a non-null value. Integers of all widths share qint64;
// their narrower limits are kept by toInteger, not by the type.
QMetaType::Type valueTypeOf(TFieldType type)
{
    switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
        return QMetaType::QString;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
        return QMetaType::LongLong;
    case TFieldType::ftBoolean:
        return QMetaType::Bool;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
        return QMetaType::Double;
    case TFieldType::ftDate:
        return QMetaType::QDate;
    case TFieldType::ftTime:
        return QMetaType::QTime;
    case TFieldType::ftUnknown:
        break;
    }
    return QMetaType::UnknownType;
}

// A declared size wins over the byte length. Callers take 0 as no limit.
int maxCharactersOf(const FieldDef& field)
{
    switch (field.btrieveType) {
    case BtrieveType::String:
        return field.size > 0 ? field.size : field.length;
    case BtrieveType::ZString:
    case BtrieveType::Note:
        // One byte goes to the terminator: without a declared size, a length of 31 gives 30
        // characters. A length of 0 gives 0, not -1.
        return field.size > 0 ? field.size : std::max(0, field.length - 1);
    default:
        // Other storage types have a limit only when the logical type is text, and then it is the
        // declared size, since their byte length does not count characters.
        return field.logicalType == LogicalType::String || field.logicalType == LogicalType::Memo ? field.size : 0;
    }
}

QVariant toFieldValue(const FieldDef& field, TFieldType type, const QVariant& value, const QString& fieldName)
{
    // The type asked once: each QVariant call here costs a call into Qt.
    const int valueType = value.typeId();
    if (valueType == QMetaType::UnknownType || value.isNull())
        return {};
    // Blank text means no value only for types that are not text: clearing a number or date gives
    // null, while blanks in a string or memo field are themselves the value. The type test has to
    // precede the cast, which reads the variant's storage directly.
    if (valueType == QMetaType::QString && !isTextType(type)
        && static_cast<const QString*>(value.constData())->trimmed().isEmpty())
        return {};
    switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
        if (valueType == QMetaType::QString) {
            // Text that fits as it is (most text set) is kept, not copied.
            const QString& text = *static_cast<const QString*>(value.constData());
            const int limit = maxCharactersOf(field);
            // Both conditions are needed: text that is too long or holds a NUL must go through
            // toText, which cuts or throws.
            if ((limit <= 0 || text.size() <= limit) && !text.contains(QChar(0)))
                return value;
        }
        return toText(field, type, value, fieldName);
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
        return toInteger(field, value, fieldName);
    case TFieldType::ftBoolean:
        return toBoolean(value, fieldName);
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
        return toReal(field, value, fieldName);
    case TFieldType::ftDate: {
        const QDate date = toDate(value, fieldName);
        // A date variant without a valid date counts as no value, the same as null input.
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case TFieldType::ftTime:
        return toTime(value, fieldName);
    case TFieldType::ftUnknown:
        break;
    }
    throw EDatabaseError(QStringLiteral("Field '%1' has a type the record manager does not know").arg(fieldName),
                         BtrieveStatus::InvalidOperation);
}

// Encodes by the column's storage class, using the data-set type only for integers, where dates
// and times need their own encoding. Nothing is range-checked here.
QVariant toStored(const FieldDef& field, TFieldType type, const QVariant& fieldValue)
{
    if (fieldValue.isNull() || !fieldValue.isValid())
        return emptyStoredValue(field);
    switch (storageClassOf(field)) {
    case StorageClass::Text: {
        // A string is shared as it is, without a conversion.
        QString text = fieldValue.typeId() == QMetaType::QString
            ? *static_cast<const QString*>(fieldValue.constData())
            : fieldValue.toString();
        if (field.btrieveType == BtrieveType::String) {
            // Blank-padded strings compare and read back without their padding.
            qsizetype end = text.size();
            // Only blanks at the end go, not tabs or leading blanks: "AB  " becomes "AB" and a
            // text of blanks alone becomes empty. Search keys pass through the same step, so they
            // match what was stored.
            while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
                --end;
            text.truncate(end);
        }
        return text;
    }
    case StorageClass::Real:
        return fieldValue.toDouble();
    case StorageClass::Integer:
        return storedInteger(type, fieldValue);
    }
    return {};
}

// True promises that binding the text directly equals the full conversion, so each step of
// toFieldValue and toStored that alters or refuses text needs its test here. False only means that
// the caller has to convert.
bool isStoredText(const FieldDef& field, TFieldType type, const QString& text)
{
    if (!isTextType(type) || storageClassOf(field) != StorageClass::Text)
        return false;
    const int limit = maxCharactersOf(field);
    const qsizetype length = text.size();
    if (limit > 0 && length > limit)
        return false;
    // The last character is enough: if it is no blank, toStored has nothing to strip.
    if (field.btrieveType == BtrieveType::String && length > 0 && text.back() == QLatin1Char(' '))
        return false;
    const QChar* characters = text.constData();
    for (qsizetype i = 0; i < length; ++i)
        if (characters[i].isNull())
            return false;
    return true;
}

// The value must be non-null and of the type valueTypeOf gives; a null is to be replaced by
// emptyStoredInteger beforehand.
qint64 storedInteger(TFieldType type, const QVariant& fieldValue)
{
    if (type == TFieldType::ftDate)
        return fieldValue.toDate().toJulianDay();
    if (type == TFieldType::ftTime) {
        const int ms = fieldValue.toTime().msecsSinceStartOfDay();
        // Drops the last digit of the milliseconds, as the column keeps hundredths: 12:34:56.789
        // is 45296789 and is stored as 45296780. It cuts and does not round, so the result never
        // reaches the next day.
        return ms - ms % 10;
    }
    switch (fieldValue.typeId()) {
    case QMetaType::LongLong:
        return *static_cast<const qlonglong*>(fieldValue.constData());
    case QMetaType::Double:
        // A floating-point value in an integer column is rounded with halves away from zero,
        // unlike toInteger, which rounds them to even.
        return std::llround(fieldValue.toDouble());
    default:
        return fieldValue.toLongLong();
    }
}

// Undoes storedInteger, with the empty markers turned back into null. Float and text results serve
// fields whose data-set type differs from their integer column.
QVariant fromStoredInt(TFieldType type, qint64 value)
{
    switch (type) {
    case TFieldType::ftDate:
        // Day 0 is the mark for no date, so it must not reach fromJulianDay, which would make a
        // real date far in the past of it.
        return value == 0 ? QVariant() : QVariant(QDate::fromJulianDay(value));
    case TFieldType::ftTime:
        // Any negative number counts as no time, while 0 is midnight. A day has 86400000
        // milliseconds, so the narrowing to int loses nothing.
        return value < 0 ? QVariant() : QVariant(QTime::fromMSecsSinceStartOfDay(int(value)));
    case TFieldType::ftBoolean:
        return value != 0;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
        return double(value);
    case TFieldType::ftString:
    case TFieldType::ftMemo:
        return QString::number(value);
    default:
        return value;
    }
}

// Counterpart of fromStoredInt for REAL columns. Whole-number types are rounded, so that a value
// stored slightly off, such as 2.9999999999, still reads as 3.
QVariant fromStoredDouble(TFieldType type, double value)
{
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
        return qint64(std::llround(value));
    case TFieldType::ftBoolean:
        return value != 0;
    default:
        return value;
    }
}

// Null gives an empty text for all types. The output follows the default locale and the current
// date and time formats, so it is meant for showing, not for storing or comparing.
QString fieldValueText(TFieldType type, const QVariant& value)
{
    // Text held as text, by far the most read, needs no conversion.
    if (isTextType(type) && value.metaType().id() == QMetaType::QString)
        return *static_cast<const QString*>(value.constData());
    if (value.isNull() || !value.isValid())
        return {};
    switch (type) {
    case TFieldType::ftBoolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency: {
        QLocale locale;
        // Without this, an English locale would show 1234.5 as "1,234.5".
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 is 0.30000000000000004 as a
        // double and shows as 0.3.
        return locale.toString(value.toDouble(), 'g', 15);
    }
    case TFieldType::ftDate:
        return value.toDate().toString(FormatSettings::ShortDateFormat());
    case TFieldType::ftTime:
        return value.toTime().toString(FormatSettings::LongTimeFormat());
    default:
        return value.toString();
    }
}

}
