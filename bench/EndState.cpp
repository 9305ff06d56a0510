/*
 * Turns the rows of a store into text and compares the texts of two benchmark runs, so that a
 * difference in what they wrote stops the benchmark with an error. StoreRows opens its own
 * connection to the folder's store and makes one line of each row; SameEndState keeps the first
 * text seen for a size and holds later ones against it, splitting them at the same separators to
 * report what differs. The remaining helpers read statement columns as a record read would, and
 * RawCounter steps a counter in memory between one read and one write.
 */
#include "bench/EndState.h"

#include <benchmark/benchmark.h>

#include <QStringList>

#include "bench/OrderFolders.h"
#include "platform/db/Dictionary.h"
#include "platform/db/Sqlite.h"

#include <sqlite3.h>

namespace bench {

namespace {

    // The columns of a row line that differ from the other's.
    QString differingColumns(const QString& expected, const QString& reached)
    {
        const QStringList mine = expected.split(QStringLiteral(", "));
        const QStringList theirs = reached.split(QStringLiteral(", "));
        QStringList differences;
        // value(i) is empty past the end of a list, so a row that one side lacks is reported with
        // each of its columns against nothing.
        for (int i = 0; i < std::max(mine.size(), theirs.size()); ++i)
            if (mine.value(i) != theirs.value(i))
                differences << mine.value(i) + QStringLiteral(" against ") + theirs.value(i);
        return differences.join(QStringLiteral("; "));
    }

    void appendRows(db::SqlConnection& sql, const QString& file, QStringList& lines)
    {
        const QString table = tableOf(sql, file.toUtf8().constData());
        const QStringList columns = StoreColumns(sql, table);
        QStringList quoted;
        QStringList order;
        for (const QString& column : columns) {
            quoted << QStringLiteral("quote(%1)").arg(db::quoteIdentifier(column));
            order << db::quoteIdentifier(column);
        }
        // Sorting by the same columns that are printed makes the text independent of insertion
        // order: rows that tie are equal in all of them and give equal lines.
        db::StatementScope rows(
            sql.cached(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                           .arg(quoted.join(QStringLiteral(", ")), table, order.join(QStringLiteral(", ")))));
        while (rows->step()) {
            QStringList cells;
            for (int column = 0; column < columns.size(); ++column) {
                int bytes = 0;
                const char* text = rows->columnText(column, &bytes);
                cells << columns[column] + QLatin1Char('=') + QString::fromUtf8(text, bytes);
            }
            lines << file + QStringLiteral(": ") + cells.join(QStringLiteral(", "));
        }
    }

}

QStringList StoreColumns(db::SqlConnection& sql, const QString& table)
{
    QStringList columns;
    db::StatementScope info(sql.cached(QStringLiteral("SELECT name FROM pragma_table_info(?)")));
    info->bindText(1, table.mid(1, table.size() - 2).toUtf8());
    while (info->step()) {
        int bytes = 0;
        const char* name = info->columnText(0, &bytes);
        const QString column = QString::fromUtf8(name, bytes);
        if (column != QLatin1String(db::kRecordIdColumn))
            columns << column;
    }
    return columns;
}

QString StoreRows(const QString& folder, std::initializer_list<const char*> files)
{
    db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    QStringList lines;
    for (const char* file : files)
        appendRows(sql, QLatin1String(file), lines);
    return lines.join(QLatin1Char('\n'));
}

QString StoreRows(const QString& folder)
{
    db::SqlConnection sql(storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    QStringList files;
    {
        // Names whose location has no table are left out, as appendRows would select from a table
        // that does not exist. The fixed order matters because the result is compared as one
        // string.
        db::StatementScope names(
            sql.cached(QStringLiteral("SELECT name FROM qz_file WHERE location IN (SELECT name FROM "
                                      "sqlite_master WHERE type = 'table') "
                                      "ORDER BY name")));
        while (names->step()) {
            int bytes = 0;
            const char* name = names->columnText(0, &bytes);
            files << QString::fromUtf8(name, bytes);
        }
    }
    QStringList lines;
    for (const QString& file : files)
        appendRows(sql, file, lines);
    return lines.join(QLatin1Char('\n'));
}

bool SameEndState(benchmark::State& state, std::map<int, QString>& expected, int size, const QString& reached)
{
    // emplace inserts only when the size has no entry yet, so the first run is accepted as it is
    // and becomes the measure for later ones.
    const auto [kept, first] = expected.emplace(size, reached);
    if (first || kept->second == reached)
        return true;
    // The rows of each file, to report the first difference of each.
    const auto byFile = [](const QString& rows) {
        std::map<QString, QStringList> files;
        for (const QString& row : rows.split(QLatin1Char('\n')))
            files[row.section(QLatin1Char(':'), 0, 0)] << row;
        return files;
    };
    const std::map<QString, QStringList> mine = byFile(kept->second);
    // Not const: the lookup below adds an empty list for a file only the first run has, which is
    // then reported as so many rows against 0.
    std::map<QString, QStringList> theirs = byFile(reached);
    for (const auto& [file, rows] : mine) {
        const QStringList& other = theirs[file];
        if (rows == other)
            continue;
        int row = 0;
        // Stops at the first difference or at the end of the shorter list: 3 rows against 2 with
        // the first two equal gives row 2, counted from 0.
        while (row < rows.size() && row < other.size() && rows[row] == other[row])
            ++row;
        qWarning("%s: %d rows against %d; row %d: %s", qPrintable(file), int(rows.size()), int(other.size()),
            row, qPrintable(differingColumns(rows.value(row), other.value(row))));
    }
    for (const auto& [file, rows] : theirs)
        if (mine.count(file) == 0)
            qWarning("%s: no rows against %d", qPrintable(file), int(rows.size()));
    // SkipWithError does not leave the benchmark's loop by itself; the false tells the caller to
    // do so.
    state.SkipWithError("the two sides end in different states");
    return false;
}

QByteArray ColumnBytes(db::SqlStatement& statement, int column)
{
    int bytes = 0;
    const char* text = statement.columnText(column, &bytes);
    // The bytes are copied, so the result stays valid after the statement steps on.
    return QByteArray(text, bytes);
}

void touchColumns(db::SqlStatement& statement, int first)
{
    const int columns = sqlite3_column_count(statement.raw());
    for (int column = first; column < columns; ++column) {
        int bytes = 0;
        statement.columnText(column, &bytes);
    }
}

int readAll(db::SqlStatement& statement)
{
    db::StatementScope scope(statement);
    int rows = 0;
    while (scope->step()) {
        touchColumns(*scope);
        ++rows;
    }
    return rows;
}

// The store statement is only borrowed from the connection's cache, so the counter must not
// outlive the connection. If read gives no row, counting starts at 0.
RawCounter::RawCounter(db::SqlConnection& sql, const QString& read, const QString& store)
    : store_(store.isEmpty() ? nullptr : &sql.cached(store))
{
    db::StatementScope statement(sql.cached(read));
    if (statement->step())
        next_ = statement->columnInt(0);
}

void RawCounter::store()
{
    if (!store_)
        return;
    db::StatementScope statement(*store_);
    // Writes the next free value, not the last one taken: read 5, take 5, 6 and 7, store 8.
    statement->bindInt(1, next_);
    statement->step();
}

}
