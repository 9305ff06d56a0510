#pragma once
// How each field of a record layout is held: its value type in a record buffer,
// its column in a store, and the checks between the two. The store keeps every
// field as a typed, NOT NULL column, so that keys compare without nulls:
//   STRING, ZSTRING, NOTE         TEXT (STRING without its blank padding)
//   INTEGER, UNSIGNED, AUTOINC    INTEGER
//   LOGICAL, BIT                  INTEGER 0/1 (each BIT field its own column;
//                                 the byte the masks share is a layout detail)
//   DATE                          INTEGER Julian day, 0 = no date
//   TIME                          INTEGER milliseconds since midnight (hundredths), -1 = no time
//   FLOAT, DECIMAL, NUMERIC, MONEY REAL (DECIMAL/NUMERIC/MONEY rounded to their decimals)

#include <QMetaType>
#include <QString>
#include <QVariant>

#include "platform/db/FieldType.h"
#include "platform/db/TableDef.h"

namespace db {

enum class StorageClass : quint8 { Integer, Real, Text };

// Inline: asked for every field of every record written or read.
inline StorageClass storageClassOf(const FieldDef& field)
{
    switch (field.btrieveType) {
    case BtrieveType::String:
    case BtrieveType::ZString:
    case BtrieveType::Note:
        return StorageClass::Text;
    case BtrieveType::Float:
    case BtrieveType::Decimal:
    case BtrieveType::Money:
    case BtrieveType::Numeric:
        return StorageClass::Real;
    default:
        return StorageClass::Integer;
    }
}
// "INTEGER NOT NULL DEFAULT 0" and the like, for CREATE TABLE.
QString columnDeclarationOf(const FieldDef& field);
// The column value of a field without a value (0, 0.0, '', -1 for times).
QVariant emptyStoredValue(const FieldDef& field);

TFieldType fieldTypeOf(const FieldDef& field);
// QMetaType of the values of fields of this type in a record buffer.
QMetaType::Type valueTypeOf(TFieldType type);
inline bool isTextType(TFieldType type)
{
    return type == TFieldType::ftString || type == TFieldType::ftMemo;
}
// Characters a string or memo field holds; 0 for other fields.
int maxCharactersOf(const FieldDef& field);

// Converts any value (text, number, bool, date, time) to the value type of the
// field. Text is read as a user types it: numbers in the C or default locale,
// dates in the short date format or ISO, booleans as True/False/T/F/Y/N/Yes/No/1/0.
// Strings longer than the field are cut to its size, as the record manager
// stores them. Returns null for null or empty-text input (no value).
// Throws EDatabaseError naming fieldName (a caption, for what a user typed)
// when the value cannot be converted ("Qty Received: 'abc' is not a
// number.") or does not fit the field (a number beyond its range or digits, a
// memo beyond its size, a text with a NUL character).
QVariant toFieldValue(const FieldDef& field, TFieldType type, const QVariant& value, const QString& fieldName);

// The column value of a field value that toFieldValue produced (null -> empty).
QVariant toStored(const FieldDef& field, TFieldType type, const QVariant& fieldValue);
// Whether text given to a field of that type is its own column value, as
// toStored(toFieldValue(text)) would give it: a text field it fits, without
// a NUL character, nor a blank for a blank-padded field to drop at its end.
// A key searched for by text (most searches) is then bound as it is given.
bool isStoredText(const FieldDef& field, TFieldType type, const QString& text);
// The parts of toStored the record cells share: the integer column value of
// a field value (days for dates, hundredths for times, rounded numbers), and
// the integer column value of a field without a value (-1 for times).
qint64 storedInteger(TFieldType type, const QVariant& fieldValue);
inline qint64 emptyStoredInteger(const FieldDef& field)
{
    return field.btrieveType == BtrieveType::Time ? -1 : 0;
}

// Field value of a column value read from a store.
QVariant fromStoredInt(TFieldType type, qint64 value);
QVariant fromStoredDouble(TFieldType type, double value);

// The text of a field value as AsString gives it (dates in the short date
// format, booleans True/False, numbers with up to 15 significant digits).
QString fieldValueText(TFieldType type, const QVariant& value);

}
