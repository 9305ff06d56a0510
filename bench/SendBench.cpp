#include "bench/SendBench.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStringList>

#include "bench/OrderFolders.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"

namespace bench {

SendCompany& sendCompany()
{
    static SendCompany shared;
    return shared;
}

ConnectedFolder::ConnectedFolder(const QString& folder)
{
    database.SetDirectory(folder);
    TtbTable control(&database);
    control.SetTableName(QStringLiteral("control"));
    control.Open();
}

QString outFolder(const QString& folder) { return QDir(folder).filePath(QStringLiteral("out")); }

QString freshSendCopy(const QString& source)
{
    const QString folder = freshCopyOf(source);
    QDir().mkpath(outFolder(folder));
    return folder;
}

QString sendEndState(const QString& folder, const QString& query, const QStringList& tables, int columns,
    const QString& fileName)
{
    db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    QString resolved = query;
    for (const QString& table : tables)
        resolved = resolved.arg(tableOf(sql, table.toLatin1().constData()));
    db::StatementScope statement(sql.cached(resolved));
    statement->step();
    QStringList parts;
    for (int column = 0; column < columns; ++column) {
        int bytes = 0;
        const char* text = statement->columnText(column, &bytes);
        parts << QString::fromUtf8(text, bytes);
    }
    QFile file(QDir(outFolder(folder)).filePath(fileName));
    file.open(QIODevice::ReadOnly);
    parts << QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex());
    return parts.join(QLatin1Char('|'));
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

}
