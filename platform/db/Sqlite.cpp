#include "platform/db/Sqlite.h"

#include <cerrno>
#include <cstring>

#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include "platform/core/Errors.h"
#include "platform/db/SharedFolderVfs.h"
#include "platform/db/StoreTurns.h"
#include "platform/os/LinkSafeFiles.h"

namespace db {

namespace {

    // A write that found no room: SQLite's own code, or an I/O error the
    // system gave for that reason (a sync to a file server).
    bool isDiskFull(sqlite3* handle, int resultCode)
    {
        return (resultCode & 0xff) == SQLITE_FULL
            || ((resultCode & 0xff) == SQLITE_IOERR && handle != nullptr && sqlite3_system_errno(handle) == ENOSPC);
    }

}

void throwDiskFull(const QString& context)
{
    throw EDatabaseError(context + QStringLiteral(": the disk is full (%1), so nothing was posted")
                             .arg(QString::fromLocal8Bit(std::strerror(ENOSPC))),
        BtrieveStatus::DiskFull);
}

void throwSqliteError(sqlite3* handle, int resultCode, const QString& context)
{
    const QString refusal = TakeFileLayerRefusal();
    const QString detail = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString::fromUtf8(sqlite3_errstr(resultCode));
    if (isDiskFull(handle, resultCode))
        throwDiskFull(context);
    switch (resultCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw EDatabaseError(context + QStringLiteral(": the file is in use by another workstation"), BtrieveStatus::RecordInUse);
    case SQLITE_CONSTRAINT:
        if (resultCode == SQLITE_CONSTRAINT_UNIQUE || resultCode == SQLITE_CONSTRAINT_PRIMARYKEY) {
            // "UNIQUE constraint failed: T.a, T.b" -> "a, b"
            QStringList fields = detail.section(QStringLiteral(": "), 1).split(QStringLiteral(", "));
            for (QString& field : fields)
                field = field.section(QLatin1Char('.'), -1);
            throw EDatabaseError(context + QStringLiteral(": key violation, a record with this key value exists (")
                                     + fields.join(QStringLiteral(", ")) + QLatin1Char(')'),
                                 BtrieveStatus::DuplicateKey);
        }
        break;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        throw EDatabaseError(context + QStringLiteral(": the data file is damaged or is not a data file of this system (")
                                 + detail + QLatin1Char(')'),
                             BtrieveStatus::NotAValidFile);
    case SQLITE_CANTOPEN:
        // The file layer refused what stands at the store's or the journal's
        // name: the data file is there, but not to be used as it stands.
        if (!refusal.isEmpty())
            throw EDatabaseError(
                context + QStringLiteral(": the data file cannot be opened (") + refusal + QLatin1Char(')'),
                BtrieveStatus::IoError);
        throw EDatabaseError(context + QStringLiteral(": the data file cannot be opened (") + detail + QLatin1Char(')'),
                             BtrieveStatus::FileNotFound);
    case SQLITE_READONLY:
    case SQLITE_PERM:
        throw EDatabaseError(context + QStringLiteral(": the data file cannot be written (") + detail + QLatin1Char(')'),
                             BtrieveStatus::AccessDenied);
    default:
        break;
    }
    throw EDatabaseError(context + QStringLiteral(": ") + detail, BtrieveStatus::IoError);
}

SqlStatement::SqlStatement(sqlite3* handle, const QString& sql, const QString& context)
    : handle_(handle), context_(context)
{
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(handle_, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
    if (rc != SQLITE_OK)
        throwSqliteError(handle_, rc, context_);
    text_.resize(std::size_t(sqlite3_bind_parameter_count(statement_)) + 1);
}

SqlStatement::~SqlStatement()
{
    sqlite3_finalize(statement_);
}

void SqlStatement::bind(int index, const QVariant& value)
{
    // Text with characters first (most keys and values bound): a null
    // variant's string is empty, so the variant's flag need not be asked.
    if (value.typeId() == QMetaType::QString) {
        const QString& text = *static_cast<const QString*>(value.constData());
        if (!text.isEmpty()) {
            bindString(index, text);
            return;
        }
    }
    if (value.isNull()) {
        bindNull(index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        bindInt(index, value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        bindDouble(index, value.toDouble());
        return;
    case QMetaType::QByteArray:
        bindBlob(index, value.toByteArray());
        return;
    case QMetaType::QString:
        bindString(index, *static_cast<const QString*>(value.constData()));
        return;
    default:
        bindText(index, value.toString().toUtf8());
        return;
    }
}

void SqlStatement::bindInt(int index, qint64 value)
{
    const int rc = sqlite3_bind_int64(statement_, index, value);
    if (rc != SQLITE_OK)
        throwSqliteError(handle_, rc, context_);
}

void SqlStatement::bindDouble(int index, double value)
{
    const int rc = sqlite3_bind_double(statement_, index, value);
    if (rc != SQLITE_OK)
        throwSqliteError(handle_, rc, context_);
}

void SqlStatement::bindText(int index, const QByteArray& utf8)
{
    const int rc = sqlite3_bind_text(statement_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        throwSqliteError(handle_, rc, context_);
}

void SqlStatement::bindString(int index, const QString& text)
{
    if (index <= 0 || std::size_t(index) >= text_.size()) {
        // Out of range: SQLite's own error.
        bindText(index, text.toUtf8());
        return;
    }
    if (text.isEmpty()) {
        bindTextUnowned(index, QByteArrayView("", 0));
        return;
    }
    // Most stored text is ASCII, whose UTF-8 is its UTF-16 narrowed: no
    // allocation for the conversion and none for SQLite's own copy.
    std::string& bytes = text_[std::size_t(index)];
    const qsizetype length = text.size();
    bytes.resize(std::size_t(length));
    if (!narrowAscii(text, bytes.data())) {
        bindText(index, text.toUtf8());
        return;
    }
    bindTextUnowned(index, QByteArrayView(bytes.data(), length));
}

void SqlStatement::bindTextUnowned(int index, QByteArrayView utf8)
{
    // A null pointer would bind NULL rather than empty text.
    const char* data = utf8.isNull() ? "" : utf8.constData();
    const int rc = sqlite3_bind_text(statement_, index, data, int(utf8.size()), SQLITE_STATIC);
    if (rc != SQLITE_OK)
        throwSqliteError(handle_, rc, context_);
}

void SqlStatement::bindBlob(int index, const QByteArray& bytes)
{
    const int rc = sqlite3_bind_blob(statement_, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        throwSqliteError(handle_, rc, context_);
}

void SqlStatement::bindNull(int index)
{
    const int rc = sqlite3_bind_null(statement_, index);
    if (rc != SQLITE_OK)
        throwSqliteError(handle_, rc, context_);
}

bool SqlStatement::step()
{
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The extended code of a failed step is on the connection, not in rc.
    const int extended = sqlite3_extended_errcode(handle_);
    sqlite3_reset(statement_);
    fail(extended);
}

void SqlStatement::fail(int extendedCode)
{
    if (diskFull_ != nullptr && isDiskFull(handle_, extendedCode))
        *diskFull_ = true;
    throwSqliteError(handle_, extendedCode, context_);
}

void SqlStatement::reset()
{
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

int SqlStatement::columnType(int column) const
{
    return sqlite3_column_type(statement_, column);
}

qint64 SqlStatement::columnInt(int column) const
{
    return sqlite3_column_int64(statement_, column);
}

double SqlStatement::columnDouble(int column) const
{
    return sqlite3_column_double(statement_, column);
}

const char* SqlStatement::columnText(int column, int* length) const
{
    // One look-up of the column, then its text and length from the value.
    sqlite3_value* value = sqlite3_column_value(statement_, column);
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    *length = sqlite3_value_bytes(value);
    return text ? text : "";
}

std::optional<QByteArrayView> SqlStatement::storedText(int column) const
{
    const int type = columnType(column);
    if (type == SQLITE_NULL)
        return QByteArrayView();
    if (type != SQLITE_TEXT)
        return std::nullopt;
    int length = 0;
    const char* text = columnText(column, &length);
    return QByteArrayView(text, length);
}

QVariant SqlStatement::column(int column) const
{
    switch (columnType(column)) {
    case SQLITE_INTEGER:
        return QVariant(columnInt(column));
    case SQLITE_FLOAT:
        return QVariant(columnDouble(column));
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(statement_, column)), sqlite3_column_bytes(statement_, column)));
    default: {
        int length = 0;
        const char* text = columnText(column, &length);
        return QVariant(QString::fromUtf8(text, length));
    }
    }
}

SqlConnection::SqlConnection(const QString& path, Mode mode, int busyTimeoutMs)
    : path_(path), context_(mode == Mode::Memory ? QStringLiteral("memory") : QFileInfo(path).fileName())
{
    // SQLite's memory statistics take a global mutex on every allocation it
    // makes; nothing here reads them. Set once, before SQLite starts: a
    // refusal (SQLite already started by someone else) only keeps them.
    static const int memoryStatistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Q_UNUSED(memoryStatistics);
    // A savepoint (TtbDatabase::Mark) keeps the earlier state of each page it
    // changes that the transaction had already changed; past 64 KiB SQLite
    // writes those pages to a temporary file, and keeps writing there for the
    // rest of the transaction: a posting's line behind a mark touches more
    // than that. A few megabytes stay in memory and are dropped at each
    // release; a single statement or mark larger than that still spills.
    static const int savepointJournal = sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, 4 << 20);
    Q_UNUSED(savepointJournal);
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    if (mode != Mode::OpenExisting)
        flags |= SQLITE_OPEN_CREATE;
    UseSharedFolderFileLayer();
    // SQLite would open what a link under the store's name points at, or a
    // file hard-linked there; anyone who can write the data folder could put
    // another user's file under the name.
    const QString refusal = mode == Mode::Memory ? QString() : PlainFileRefusal(path);
    if (!refusal.isEmpty())
        throw EDatabaseError(
            context_ + QStringLiteral(": the data file cannot be opened (") + refusal + QLatin1Char(')'),
            BtrieveStatus::IoError);
    if (mode == Mode::OpenExisting && !QFileInfo::exists(path))
        throw EDatabaseError(context_ + QStringLiteral(": the data file does not exist"), BtrieveStatus::FileNotFound);
    const QByteArray name = mode == Mode::Memory ? QByteArray(":memory:") : path.toUtf8();
    const int rc = sqlite3_open_v2(name.constData(), &handle_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString refused = TakeFileLayerRefusal();
        const QString message = QString::fromUtf8(handle_ ? sqlite3_errmsg(handle_) : sqlite3_errstr(rc));
        sqlite3_close_v2(handle_);
        handle_ = nullptr;
        throw EDatabaseError(context_ + QStringLiteral(": the data file cannot be opened (")
                + (refused.isEmpty() ? message : refused) + QLatin1Char(')'),
            refused.isEmpty() ? BtrieveStatus::FileNotFound : BtrieveStatus::IoError);
    }
    try {
        wait_ = std::make_unique<StoreWait>(handle_, busyTimeoutMs);
        // Several processes write the same files: rollback journal with full
        // synchronous writes (WAL has a corruption race between writing
        // processes and fails on network folders), and no memory mapping.
        // Reading the journal mode also makes SQLite read the header, so a
        // foreign or damaged file fails here, at open.
        exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        exec(QStringLiteral("PRAGMA synchronous=FULL; PRAGMA mmap_size=0; PRAGMA cache_size=-16384; PRAGMA foreign_keys=OFF"));
    } catch (...) {
        sqlite3_close_v2(handle_);
        handle_ = nullptr;
        throw;
    }
}

SqlConnection::~SqlConnection()
{
    statements_.clear();
    if (handle_)
        sqlite3_close_v2(handle_);
}

void SqlConnection::exec(const QString& sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(handle_, sql.toUtf8().constData(), nullptr, nullptr, &error);
    sqlite3_free(error);
    if (rc == SQLITE_OK)
        return;
    const int extended = sqlite3_extended_errcode(handle_);
    diskFull_ = diskFull_ || isDiskFull(handle_, extended);
    throwSqliteError(handle_, extended, context_);
}

SqlStatement& SqlConnection::cached(const QString& sql, const QString& context)
{
    auto found = statements_.find(sql);
    if (found != statements_.end())
        return *found->second;
    // Shapes are bounded: values are always bound as parameters, so a filter
    // or a range with new values re-uses the statement of its shape.
    auto statement = std::make_unique<SqlStatement>(handle_, sql, context.isEmpty() ? context_ : context);
    SqlStatement& result = *statement;
    result.diskFull_ = &diskFull_;
    statements_.emplace(sql, std::move(statement));
    return result;
}

qint64 SqlConnection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(handle_);
}

int SqlConnection::changes() const
{
    return sqlite3_changes(handle_);
}

void SqlConnection::setBusyTimeout(int milliseconds)
{
    wait_->setTimeout(milliseconds);
}

bool SqlConnection::inTransaction() const
{
    return sqlite3_get_autocommit(handle_) == 0;
}

bool narrowAscii(const QString& text, char* out)
{
    // No early exit, so the loop vectorises; text is short.
    const auto* from = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype length = text.size();
    char16_t seen = 0;
    for (qsizetype i = 0; i < length; ++i) {
        seen |= from[i];
        out[i] = char(from[i]);
    }
    return seen < 0x80;
}

QString quoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}
