/*
 * Turns values into formula text by wrapping them in delimiters of the language. Strings accept
 * any content because the delimiter is escaped by doubling, while field names and dates have no
 * escape and are therefore checked first, with a throw before any text is built. The lists join
 * finished items, so an empty list gives [].
 */
#include "platform/report/FormulaText.h"

#include "platform/report/ReportError.h"

namespace report {

namespace {

    QString quoted(const QString& value, QChar quote)
    {
        QString doubled = value;
        doubled.replace(quote, QString(2, quote));
        return quote + doubled + quote;
    }

    bool validName(const QString& name)
    {
        return !name.trimmed().isEmpty() && !name.contains(u'{') && !name.contains(u'}');
    }

}

QString quoteString(const QString& value) { return quoted(value, u'"'); }

QString quoteSingle(const QString& value) { return quoted(value, u'\''); }

QString fieldReference(const QString& table, const QString& field)
{
    // Only the table is barred from holding a dot, so the first dot marks its end: table Orders
    // with field a.b gives {Orders.a.b}.
    if (!validName(table) || table.contains(u'.') || !validName(field))
        throw EReportError(ReportErrorCode::FormulaError,
            QStringLiteral("'%1.%2' cannot be used as a field name.").arg(table, field));
    return u'{' + table + u'.' + field + u'}';
}

QString dateLiteral(const QDate& date)
{
    if (!date.isValid())
        throw EReportError(
            ReportErrorCode::FormulaError, QStringLiteral("An invalid date cannot be put into a formula."));
    return QStringLiteral("Date(%1,%2,%3)").arg(date.year()).arg(date.month()).arg(date.day());
}

QString stringList(const QStringList& values)
{
    QStringList items;
    for (const QString& value : values)
        items << quoteString(value);
    return u'[' + items.join(u',') + u']';
}

QString numberList(const QList<qint64>& values)
{
    QStringList items;
    for (const qint64 value : values)
        items << QString::number(value);
    return u'[' + items.join(u',') + u']';
}

}
