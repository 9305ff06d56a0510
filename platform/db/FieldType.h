#pragma once
// The data-set types of fields, as the windows and handlers see them.

enum class TFieldType {
    ftUnknown,
    ftString,   // STRING or ZSTRING: QString
    ftSmallint, // INTEGER of 1 or 2 bytes: qint64
    ftInteger,  // INTEGER of 4 bytes: qint64
    ftWord,     // unsigned binary: qint64
    ftAutoInc,  // AUTOINC: qint64, 0 asks for the next number
    ftBoolean,  // LOGICAL or BIT: bool
    ftFloat,    // FLOAT, DECIMAL, NUMERIC: double
    ftCurrency, // MONEY or a float with the money subtype: double
    ftDate,     // DATE: QDate
    ftTime,     // TIME: QTime
    ftMemo,     // NOTE: QString
};

// Where a field's value comes from.
enum class TFieldKind {
    fkData,       // a column of the file
    fkCalculated, // set by OnCalcFields for each record
    fkLookup,     // looked up in another data set by key fields
};
