#pragma once
// Building formula text from values. Every value a program puts into a
// selection formula goes through these functions, so that a quote, a brace or
// a keyword inside the value stays part of the value: the parser reads it
// back as one literal, never as formula text.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace report {

// value in double quotes, each double quote inside doubled:
// 'Smith "A" & Co' -> "Smith ""A"" & Co".
QString quoteString(const QString& value);
// The same in single quotes.
QString quoteSingle(const QString& value);
// "{table.field}". Throws EReportError FormulaError when a name is empty or
// holds a brace or (the table) a dot.
QString fieldReference(const QString& table, const QString& field);
// "Date(y,m,d)" for a valid date. Throws EReportError FormulaError otherwise.
QString dateLiteral(const QDate& date);
// "[" + the values quoted + "]", separated by ",".
QString stringList(const QStringList& values);
// "[" + the numbers + "]", separated by ",".
QString numberList(const QList<qint64>& values);

}
