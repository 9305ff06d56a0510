/*
 * Copies the plain files of an open shared folder into a private folder and checks stores for
 * damage. SnapshotFolder filters the names and asks FolderEntryAt what stands at each;
 * SnapshotFile then sends a store through SQLite's backup in CopyStore and other files through
 * CopyFileAt. Names go to the file system as raw bytes and are decoded for matching and messages.
 * A failure throws Exception, and files copied before it stay in target.
 */
#include "maintenance/StoreSnapshot.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/core/Errors.h"
#include "platform/core/ShownNames.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/SharedFolderVfs.h"
#include "platform/os/DescriptorPaths.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/os/PrivateFolder.h"
#include "platform/os/SharedFolder.h"

namespace {

// How long a copy waits for a workstation's transaction to end.
constexpr int kBusyTimeoutMs = 30000;

// A store's path as messages name it: one put together in a private folder
// below the folder it is put together for.
QString shownStore(const QByteArray& path)
{
    const QString decoded = QFile::decodeName(path);
    return IsDescriptorPath(decoded) ? ShownName(ShownPath(decoded)) : ShownName(path);
}

class Connection final {
public:
    Connection(const QByteArray& path, int flags)
    {
        db::UseSharedFolderFileLayer();
        const int result = sqlite3_open_v2(path.constData(), &handle_, flags, nullptr);
        if (result != SQLITE_OK) {
            const QString refusal = db::TakeFileLayerRefusal();
            throw Exception(QStringLiteral("Cannot open ") + shownStore(path) + QStringLiteral(": ")
                + (refusal.isEmpty() ? QString::fromUtf8(
                       handle_ != nullptr ? sqlite3_errmsg(handle_) : sqlite3_errstr(result))
                                     : refusal));
        }
        sqlite3_busy_timeout(handle_, kBusyTimeoutMs);
    }
    ~Connection() { sqlite3_close_v2(handle_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* handle() const { return handle_; }

private:
    sqlite3* handle_ = nullptr;
};

// An empty mask list matches nothing. The wildcard pattern is anchored, so "*.qzdb" takes "A.QZDB"
// but not "a.qzdb.bak"; "*.*" is handled apart because as a pattern it would miss a name without a
// dot, such as "README".
bool Matches(const QString& name, const QStringList& masks)
{
    for (const QString& mask : masks) {
        if (mask == QLatin1String("*.*") || mask == QLatin1String("*"))
            return true;
        const QRegularExpression pattern(
            QRegularExpression::wildcardToRegularExpression(mask), QRegularExpression::CaseInsensitiveOption);
        if (pattern.match(name).hasMatch())
            return true;
    }
    return false;
}

QByteArray pathIn(const QString& folder, const QByteArray& name)
{
    return QFile::encodeName(folder) + '/' + name;
}

// Whatever stood under name in target is removed first, so that SQLite starts the copy from a new
// file; there may be nothing to remove, so that result is not checked.
void CopyStore(const QByteArray& source, const PrivateFolder& target, const QByteArray& name)
{
    ::unlinkat(target.Descriptor(), name.constData(), 0);
    // Opened for writing where it may be, so that a journal a dead program
    // left is rolled back into the store first, as the next program to open
    // it would; a store on a read-only medium is read as it is.
    std::unique_ptr<Connection> opened;
    try {
        opened = std::make_unique<Connection>(source, SQLITE_OPEN_READWRITE);
    } catch (const Exception&) {
        opened = std::make_unique<Connection>(source, SQLITE_OPEN_READONLY);
    }
    const Connection& from = *opened;
    const Connection to(pathIn(target.Path(), name), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (backup == nullptr)
        throw Exception(QStringLiteral("Cannot copy ") + ShownName(source) + QStringLiteral(": ")
            + QString::fromUtf8(sqlite3_errmsg(to.handle())));
    // All pages in one step: the source's read lock is held from the first
    // page to the last, so the copy is one committed state of the store.
    const int result = sqlite3_backup_step(backup, -1);
    // Finished before the result is judged, so that the backup is released on the failing path
    // too, and before both connections close.
    sqlite3_backup_finish(backup);
    // With -1 as the page count, only SQLITE_DONE means a full copy; a source still locked after
    // the busy timeout ends here as an error.
    if (result != SQLITE_DONE) {
        // A journal refused at the store says why (platform/db/SharedFolderVfs).
        const QString refusal = db::TakeFileLayerRefusal();
        throw Exception(QStringLiteral("Cannot copy ") + ShownName(source) + QStringLiteral(": ")
            + (refusal.isEmpty() ? QString::fromUtf8(sqlite3_errstr(result)) : refusal));
    }
}

}

// The endings are tested on any name, not just a store's: "sales.qzdb-journal" and "notes-JOURNAL"
// both count as working files. The lock file has to match as a whole name.
bool IsWorkingFile(const QString& name)
{
    return name.endsWith(QLatin1String("-journal"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".ini.lock"), Qt::CaseInsensitive)
        || name.compare(QLatin1String(DatabaseFolder::kLockFile), Qt::CaseInsensitive) == 0
        || IsTemporaryName(QFile::encodeName(name));
}

FolderEntry FolderEntryAt(const SharedFolder& folder, const QByteArray& name)
{
    struct stat status { };
    if (::fstatat(folder.Descriptor(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        throw Exception(QStringLiteral("Cannot copy ") + ShownName(pathIn(folder.Path(), name))
            + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(status.st_mode))
        return FolderEntry::Link;
    if (S_ISDIR(status.st_mode))
        return FolderEntry::Folder;
    // A link count above 1 means the file has another name somewhere, perhaps outside this folder.
    // Links and folders have to be sorted out before this test, which would throw for both.
    if (!S_ISREG(status.st_mode) || status.st_nlink != 1)
        throw Exception(QStringLiteral("Cannot copy ") + ShownName(pathIn(folder.Path(), name))
            + QStringLiteral(": ") + NotPlainFileRefusal());
    return FolderEntry::File;
}

// The extension alone decides: "ORDERS.QZDB" goes through the backup, since a plain copy could
// catch a store halfway through a transaction.
void SnapshotFile(const SharedFolder& folder, const QByteArray& name, const PrivateFolder& target)
{
    if (QFile::decodeName(name).endsWith(QLatin1String(".qzdb"), Qt::CaseInsensitive)) {
        CopyStore(pathIn(folder.Path(), name), target, name);
        return;
    }
    // Copied without following a link planted since the look before.
    const QString failure = CopyFileAt(folder.Descriptor(), name, target.Descriptor(), name);
    if (!failure.isEmpty())
        throw Exception(QStringLiteral("Cannot copy ") + ShownName(pathIn(folder.Path(), name))
            + QStringLiteral(": ") + failure);
}

FolderSnapshot SnapshotFolder(
    const SharedFolder& folder, const PrivateFolder& target, const QStringList& masks)
{
    FolderSnapshot snapshot;
    for (const QByteArray& name : EncodedEntryNamesIn(folder.Descriptor())) {
        const QString decoded = QFile::decodeName(name);
        // Skipped before FolderEntryAt looks at them, because a working file may vanish at any
        // moment and a name that is gone throws there.
        if (IsWorkingFile(decoded) || !Matches(decoded, masks))
            continue;
        switch (FolderEntryAt(folder, name)) {
        case FolderEntry::Folder:
            continue;
        case FolderEntry::Link:
            snapshot.links << ShownName(name);
            continue;
        case FolderEntry::File:
            break;
        }
        SnapshotFile(folder, name, target);
        // Counted once the copy has succeeded: with "*.*", a folder holding a.qzdb,
        // a.qzdb-journal, a link and a subfolder gives copied 1 and one entry in links.
        ++snapshot.copied;
    }
    return snapshot;
}

void CheckStoreIntegrity(const QString& path) { CheckStoreIntegrity(QFile::encodeName(path)); }

void CheckStoreIntegrity(const QByteArray& encodedPath)
{
    const QString path = shownStore(encodedPath);
    const Connection store(encodedPath, SQLITE_OPEN_READONLY);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(store.handle(), "PRAGMA integrity_check", -1, &statement, nullptr) != SQLITE_OK)
        throw Exception(path + QStringLiteral(" is not a data store: ")
            + QString::fromUtf8(sqlite3_errmsg(store.handle())));
    // Only the first row is read: an intact store gives the single row "ok", a damaged one its
    // first problem. A failing step puts SQLite's error text in the verdict, which is not "ok" and
    // so throws as well.
    const int result = sqlite3_step(statement);
    const QString verdict = result == SQLITE_ROW
        ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)))
        : QString::fromUtf8(sqlite3_errmsg(store.handle()));
    // The verdict was copied into a QString before this, as finalizing frees the column text.
    sqlite3_finalize(statement);
    if (verdict != QLatin1String("ok"))
        throw Exception(path + QStringLiteral(" is damaged: ") + verdict);
}
