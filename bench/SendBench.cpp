/*
 * Gives the send benchmarks their common ground: a folder to send from, an end state to compare,
 * and two SQL helpers for raw work on the stores. A benchmark takes a fresh copy of a prepared
 * folder, lets the send write its import file into that copy's out folder, then turns the
 * resulting rows and file hashes into one string, so two runs agree when their strings are equal.
 * The SQL helpers work on a connection the caller owns and keep their statements in its cache.
 */
#include "bench/SendBench.h"

#include <algorithm>
#include <stdexcept>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "bench/EndState.h"
#include "bench/OrderFolders.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"

namespace bench {

SendCompany& sendCompany()
{
    // Constructed on the first call and shared by every later one, so changes made to it carry
    // over between benchmarks.
    static SendCompany shared;
    return shared;
}

ConnectedFolder::ConnectedFolder(const QString& folder)
{
    database.SetDirectory(folder);
    // The table is local and goes when the constructor returns; only the database component
    // outlives it.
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
    // Each pass fills the lowest-numbered marker left, so tables must be listed in the order of
    // %1, %2 and so on.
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

QString sendRowsAndFiles(const QString& folder, std::initializer_list<const char*> files, const QStringList& fileNames)
{
    QString state = StoreRows(folder, files);
    for (const QString& name : fileNames) {
        QFile file(QDir(outFolder(folder)).filePath(name));
        file.open(QIODevice::ReadOnly);
        state += QStringLiteral("\n%1: %2").arg(name,
            QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex()));
    }
    return state;
}

HostFile hostFileOf(const TtbTable& table)
{
    const QString name = table.TableName();
    // For a name such as "dir/file;RES:abc;x" the store is that of "dir" and the definition is
    // "abc"; without ";RES:" the definition is empty.
    return { storeOf(QFileInfo(name.section(QLatin1Char(';'), 0, 0)).path()),
        name.section(QStringLiteral(";RES:"), 1, 1).section(QLatin1Char(';'), 0, 0).toUtf8() };
}

void markRows(db::SqlConnection& sql, const QString& update, const std::vector<qint64>& rows)
{
    constexpr std::size_t perStatement = 64;
    const auto marking = [&](std::size_t count) -> db::SqlStatement& {
        QStringList ids;
        for (std::size_t n = 1; n <= count; ++n)
            ids << QStringLiteral("?%1").arg(n);
        return sql.cached(update.arg(ids.join(QStringLiteral(", "))));
    };
    // 150 rows run as 64, 64 and 22: the full-size statement is looked up once and reused, and the
    // shorter tail gets its own text. With no rows nothing is prepared or run.
    db::SqlStatement* full = rows.size() >= perStatement ? &marking(perStatement) : nullptr;
    for (std::size_t at = 0; at < rows.size(); at += perStatement) {
        const std::size_t count = std::min(rows.size() - at, perStatement);
        db::StatementScope marked(count == perStatement ? *full : marking(count));
        for (std::size_t n = 0; n < count; ++n)
            marked->bindInt(int(n) + 1, rows[at + n]);
        marked->step();
    }
}

QString keyCondition(db::SqlConnection& sql, const QString& table, const QStringList& columns)
{
    db::StatementScope indexes(sql.cached(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND tbl_name = ?")));
    // The catalogue holds table names without quotes, so they are stripped from the quoted name
    // before comparing.
    indexes->bindText(1, QString(table).remove(QLatin1Char('"')).toUtf8());
    while (indexes->step()) {
        int bytes = 0;
        const char* text = indexes->columnText(0, &bytes);
        const QString definition = QString::fromUtf8(text, bytes);
        // Takes the text between the last opening bracket and the next closing one, which is the
        // column list of a plain index.
        const QString inner = definition.section(QLatin1Char('('), -1).section(QLatin1Char(')'), 0, 0);
        const QStringList terms = inner.split(QStringLiteral(", "));
        if (terms.size() < columns.size())
            continue;
        QStringList condition;
        for (int i = 0; i < columns.size(); ++i) {
            if (!terms[i].startsWith(db::quoteIdentifier(columns[i]), Qt::CaseInsensitive))
                break;
            // The term keeps its collation but loses its sort order, which is not valid in a
            // comparison: "b" COLLATE NOCASE DESC becomes "b" COLLATE NOCASE = ?.
            QString term = terms[i];
            for (const QString& order : { QStringLiteral(" ASC"), QStringLiteral(" DESC") })
                if (term.endsWith(order))
                    term.chop(order.size());
            condition << term + QStringLiteral(" = ?");
        }
        // A mismatch leaves the list short, so only an index whose leading terms match every
        // column in the given order is accepted; callers bind values in that order.
        if (condition.size() == columns.size())
            return condition.join(QStringLiteral(" AND "));
    }
    throw std::runtime_error(QStringLiteral("%1 has no index on %2").arg(table, columns.join(u',')).toStdString());
}
}
