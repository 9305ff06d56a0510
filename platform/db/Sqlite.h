#pragma once
// Thin RAII layer over the SQLite C API: a connection with the settings every
// store uses, prepared statements kept for re-use, binding of Qt values, and the
// one place where SQLite result codes become EDatabaseError with the record
// manager's status (busy -> 84, unique key -> 5, damaged file -> 30, full
// disk -> 18).

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class StoreWait;

// Throws the EDatabaseError for an SQLite result code. context names the file
// or operation ("POHEADER.DAT") and starts the message.
[[noreturn]] void throwSqliteError(sqlite3* handle, int resultCode, const QString& context);

// Throws the refusal of a write a full disk stopped (status 18): what it was
// part of is not written, as the data layer sees to (TtbDatabase). context
// names the file.
[[noreturn]] void throwDiskFull(const QString& context);

class SqlStatement final {
public:
    // Prepares sql on handle; throws EDatabaseError when it does not compile.
    SqlStatement(sqlite3* handle, const QString& sql, const QString& context);
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    // Parameters are 1-based. A null QVariant binds NULL; strings bind as UTF-8;
    // a QByteArray as a blob; bool, integers, double as their SQLite classes.
    void bind(int index, const QVariant& value);
    void bindInt(int index, qint64 value);
    void bindDouble(int index, double value);
    void bindText(int index, const QByteArray& utf8);
    // Binds text as UTF-8: blank text and ASCII text without a converted
    // copy (the statement keeps the bytes until the parameter is bound again).
    void bindString(int index, const QString& text);
    // Binds without a copy: the bytes must stay valid until reset().
    void bindTextUnowned(int index, QByteArrayView utf8);
    void bindBlob(int index, const QByteArray& bytes);
    void bindNull(int index);

    // Runs one step: true when a row is ready, false when done. Throws on error.
    bool step();
    // Resets the statement and clears its bindings; releases any read lock.
    void reset();

    int columnType(int column) const; // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_NULL ...
    qint64 columnInt(int column) const;
    double columnDouble(int column) const;
    // The UTF-8 bytes of a text column, valid until the next step or reset.
    const char* columnText(int column, int* length) const;
    // The same for a column that holds text (or NULL, as no bytes); none
    // for a number or a blob, whose text SQLite would make up.
    std::optional<QByteArrayView> storedText(int column) const;
    // A column as QVariant: qint64, double, QString, QByteArray (blob) or null.
    QVariant column(int column) const;
    // The prepared statement, for the cursor's bulk reads of a row.
    sqlite3_stmt* raw() const { return statement_; }

private:
    friend class SqlConnection;

    // Throws the error of a failed step or exec, noting a full disk.
    [[noreturn]] void fail(int extendedCode);

    sqlite3* handle_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    QString context_;
    // Where the connection that made the statement notes a full disk.
    bool* diskFull_ = nullptr;
    // The bytes of ASCII text bound by bindString, one per parameter (sized
    // once, so a bound pointer never moves).
    std::vector<std::string> text_;
};

// Resets a statement when the scope ends, so that no statement stays active
// (and no read lock of the file stays held) between two calls of the layer.
class StatementScope final {
public:
    explicit StatementScope(SqlStatement& statement) : statement_(statement) {}
    ~StatementScope() { statement_.reset(); }
    StatementScope(const StatementScope&) = delete;
    StatementScope& operator=(const StatementScope&) = delete;
    SqlStatement* operator->() { return &statement_; }
    SqlStatement& operator*() { return statement_; }

private:
    SqlStatement& statement_;
};

class SqlConnection final {
public:
    enum class Mode { OpenExisting, Create, Memory };

    // Opens path. OpenExisting fails with status 12 when the file is missing.
    // Every connection runs in rollback-journal mode with full synchronous
    // writes, no memory mapping and a busy timeout of busyTimeoutMs: the
    // most a statement waits for the store, in turns with other
    // connections where it waits for their writes (StoreTurns.h).
    SqlConnection(const QString& path, Mode mode, int busyTimeoutMs);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    // Runs statements that return no rows. Throws EDatabaseError.
    void exec(const QString& sql);
    // A prepared statement kept for re-use; callers reset it (StatementScope).
    // context names the file in its errors (default: the store file); it is
    // fixed when the statement is first prepared, so the SQL must name the
    // same file each time (it does: the table is part of the SQL).
    SqlStatement& cached(const QString& sql, const QString& context = {});
    qint64 lastInsertRowId() const;
    int changes() const;
    void setBusyTimeout(int milliseconds);
    bool inTransaction() const;
    // Whether a statement of this connection failed for a full disk since
    // forgetDiskFull(): SQLite may have undone only that statement, and the
    // rest of a transaction then cannot stand.
    bool diskFull() const { return diskFull_; }
    void forgetDiskFull() { diskFull_ = false; }

    sqlite3* handle() const { return handle_; }
    const QString& path() const { return path_; }
    // The name errors are reported under (the store file's name).
    const QString& context() const { return context_; }

private:
    sqlite3* handle_ = nullptr;
    QString path_;
    QString context_;
    bool diskFull_ = false;
    std::unique_ptr<StoreWait> wait_;
    std::unordered_map<QString, std::unique_ptr<SqlStatement>> statements_;
};

// Writes text's UTF-16 narrowed to bytes into out (text.size() of them) and
// tells whether all of it was ASCII, whose UTF-8 that then is.
bool narrowAscii(const QString& text, char* out);

// Quotes an identifier for SQL ("a""b").
QString quoteIdentifier(const QString& name);

}
