/*
 * Splits a table name at its semicolons: the first piece names the file, and each later one is
 * recognised by its prefix or refused with an error, never ignored.
 */
#include "platform/db/TableName.h"

#include <QStringList>

#include "platform/core/Errors.h"
#include "platform/settings/Paths.h"

namespace db {

TableNameParts parseTableName(const QString& tableName)
{
    const QStringList parts = tableName.split(QLatin1Char(';'));
    TableNameParts result;
    result.file = parts.first().trimmed();
    if (result.file.isEmpty())
        throw EDatabaseError(QStringLiteral("Table name '%1' names no file").arg(tableName), BtrieveStatus::InvalidOperation);
    result.hasPath = result.file.contains(QLatin1Char('/')) || result.file.contains(QLatin1Char('\\'));
    if (result.hasPath)
        result.file = Paths::NativePath(result.file);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        // The trimmed copy only serves to recognise the option. An owner is cut from the untrimmed
        // piece, so its blanks survive: "; Owner: x1" gives " x1". Empty pieces are passed over,
        // and a repeated option replaces the earlier one.
        const QString option = parts[i].trimmed();
        if (option.startsWith(QLatin1String("RES:"), Qt::CaseInsensitive))
            result.definition = option.mid(4).trimmed();
        else if (option.startsWith(QLatin1String("Owner:"), Qt::CaseInsensitive))
            result.owner = parts[i].mid(parts[i].indexOf(QLatin1Char(':')) + 1);
        else if (!option.isEmpty())
            throw EDatabaseError(QStringLiteral("Table name '%1' has the unknown part '%2'").arg(tableName, option),
                                 BtrieveStatus::InvalidOperation);
    }
    return result;
}

}
