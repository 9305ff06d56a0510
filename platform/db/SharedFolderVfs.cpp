#include "platform/db/SharedFolderVfs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/core/ShownNames.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/StoreTurns.h"
#include "platform/os/DescriptorPaths.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/os/SharedFileModes.h"
#include "platform/os/SharedFolder.h"

namespace db {

namespace {

    sqlite3_vfs* underlying = nullptr;
    sqlite3_vfs sharedFolderVfs {};

    // Why this layer last refused a store or a journal, for the message of
    // the error SQLite then reports (TakeFileLayerRefusal).
    thread_local QString lastRefusal;

    int refused(const QString& why)
    {
        lastRefusal = why;
        return SQLITE_CANTOPEN;
    }

    // The name a file is opened under must outlive the file (SQLite's file
    // layer keeps it); the few names of the stores and their journals are
    // kept for the process, never destroyed: a store closed by a static's
    // destructor at the process's end may still open a journal.
    const char* keptName(const QByteArray& name)
    {
        static auto& mutex = *new std::mutex;
        static auto& names = *new std::unordered_set<std::string>;
        const std::lock_guard lock(mutex);
        return names.insert(name.toStdString()).first->c_str();
    }

    QByteArray absoluteName(const char* name)
    {
        return QFile::encodeName(QDir::cleanPath(QFileInfo(QFile::decodeName(name)).absoluteFilePath()));
    }

    // name, or the same file reached through the shared folder that holds
    // it. SQLite names a store, its journal or the folder by the full name
    // its file layer gave (fullNameAsGiven): absolute already, and read as
    // it stands, since this runs for every transaction.
    const char* throughFolder(const char* name)
    {
        if (name == nullptr)
            return name;
        const QByteArray through
            = PathThroughSharedFolder(QByteArray::fromRawData(name, qsizetype(qstrlen(name))));
        return through.isEmpty() ? name : keptName(through);
    }

    // A file SQLite names (absolute): its folder, opened by the path of the
    // folder (through a descriptor where the name is), and its name there.
    struct Place {
        explicit Place(const char* path)
        {
            const QByteArray whole(path);
            const qsizetype slash = whole.lastIndexOf('/');
            name = whole.mid(slash + 1);
            shown = ShownPath(QFile::decodeName(path));
            folder = ::open(
                slash <= 0 ? "/" : whole.left(slash).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        ~Place()
        {
            if (folder >= 0)
                ::close(folder);
        }
        Place(const Place&) = delete;
        Place& operator=(const Place&) = delete;

        int folder = -1;
        QByteArray name;
        // The file as messages name it.
        QString shown;
    };

    QString reasonOf(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

    // The stores keep a rollback journal, never a WAL file: a WAL file and
    // its index beside a store are no program's record of a change to it.
    // SQLite would take a WAL file's pages as the store's at its next read
    // and write them into the store, whoever put the file there; so the
    // store is refused, naming the file, before anything reads it. An
    // empty file SQLite leaves unread.
    QString walRefusal(int folder, const QByteArray& store, const QString& shownStore)
    {
        for (const auto& [suffix, what] : { std::pair { "-wal", "WAL file" }, std::pair { "-shm", "WAL index" } }) {
            struct stat status { };
            const QByteArray name = store + suffix;
            if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0
                || (S_ISREG(status.st_mode) && status.st_size == 0))
                continue;
            return QStringLiteral("a %1 %2 stands beside it, which the program never makes (its data files keep "
                                  "a rollback journal), so it is not applied; nothing was changed. Remove it to "
                                  "use the data file")
                .arg(QLatin1String(what), ShownName(shownStore + QLatin1String(suffix)));
        }
        return {};
    }

    // A store SQLite is about to open: refused when a link, a pipe, a device
    // or a folder stands at its name (SQLite would follow or wait on it);
    // made, when it is to be made, with what the folder gives every file
    // the program makes there (SQLite's own would have the user's umask).
    int prepareStore(const char* name, int flags)
    {
        const Place place(name);
        if (place.folder < 0)
            return SQLITE_CANTOPEN;
        struct stat status { };
        if (::fstatat(place.folder, place.name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(status.st_mode))
                return refused(ShownName(place.shown) + QStringLiteral(": ") + LinkRefusal());
            if (!S_ISREG(status.st_mode))
                return refused(ShownName(place.shown) + QStringLiteral(": ") + NotPlainFileRefusal());
            if (const QString wal = walRefusal(place.folder, place.name, place.shown); !wal.isEmpty())
                return refused(wal);
            return SQLITE_OK;
        }
        if (errno != ENOENT || (flags & SQLITE_OPEN_CREATE) == 0)
            return SQLITE_OK;
        QString failure;
        const int made = OpenPlainFileAt(place.folder, place.name, O_RDWR | O_CREAT, failure);
        if (made < 0)
            return refused(ShownName(place.shown) + QStringLiteral(": ") + failure);
        ::close(made);
        return SQLITE_OK;
    }

    // Whether the user uid is of the group gid, as the system's user
    // database lists its groups.
    bool userOfGroup(uid_t uid, gid_t gid)
    {
        std::vector<char> buffer(16384);
        struct passwd entry { };
        struct passwd* found = nullptr;
        if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
            return false;
        if (found->pw_gid == gid)
            return true;
        int count = 64;
        std::vector<gid_t> groups;
        groups.resize(std::size_t(count));
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
            groups.resize(std::size_t(count));
            if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0)
                return false;
        }
        groups.resize(std::size_t(count));
        return std::find(groups.begin(), groups.end(), gid) != groups.end();
    }

    // Whether the user uid may write a file of that status, by its
    // permissions as the system applies them (owner, else group, else all).
    bool mayWrite(uid_t uid, const struct stat& file)
    {
        if (uid == 0)
            return true;
        if (uid == file.st_uid)
            return (file.st_mode & S_IWUSR) != 0;
        if (userOfGroup(uid, file.st_gid))
            return (file.st_mode & S_IWGRP) != 0;
        return (file.st_mode & S_IWOTH) != 0;
    }

    QString groupName(gid_t gid)
    {
        std::vector<char> buffer(16384);
        struct group entry { };
        struct group* found = nullptr;
        if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
            return ShownName(QByteArray(found->gr_name));
        return QStringLiteral("id %1").arg(gid);
    }

    QString userName(uid_t uid)
    {
        std::vector<char> buffer(16384);
        struct passwd entry { };
        struct passwd* found = nullptr;
        if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
            return ShownName(QByteArray(found->pw_name));
        return QStringLiteral("user id %1").arg(uid);
    }

    // The name of the store whose journal is named journal.
    QByteArray storeOfJournal(const QByteArray& journal) { return journal.chopped(int(qstrlen("-journal"))); }

    // Whether every user of the group gid may write a file of that status.
    bool groupMayWrite(gid_t gid, const struct stat& file)
    {
        return (file.st_mode & S_IWOTH) != 0 || (file.st_gid == gid && (file.st_mode & S_IWGRP) != 0);
    }

    // Why the journal found at a store (its status) cannot be taken for one
    // a program changing the store left: someone who cannot write the store
    // could have written it, and rolling it back would write his pages into
    // the store. Who could have written it: its owner (who may always give
    // himself the right), the users of its group where its mode lets them
    // write, and every user where its mode lets all write and its folder
    // lets all in. Whatever its name, its owner and mode tell: whoever may
    // write the folder can rename any file there to it, a file the program
    // made open to all as well. Empty when each of them may write the store
    // (this user included, however the system lets him).
    QString forgedJournalRefusal(const Place& journal, const struct stat& status)
    {
        const QByteArray storeName = storeOfJournal(journal.name);
        struct stat store { };
        struct stat folder { };
        if (::fstatat(journal.folder, storeName.constData(), &store, AT_SYMLINK_NOFOLLOW) != 0
            || ::fstat(journal.folder, &folder) != 0)
            return QStringLiteral("its journal %1 cannot be checked: %2")
                .arg(ShownName(journal.shown), reasonOf(errno));
        const auto refusal = [&journal](const QString& writers) {
            return QStringLiteral(
                "its journal %1 %2, so it is no record of a change to it and is not applied; "
                "nothing was changed")
                .arg(ShownName(journal.shown), writers);
        };
        if (status.st_uid != ::geteuid() && !mayWrite(status.st_uid, store))
            return refusal(
                QStringLiteral("belongs to %1, who cannot write the data file").arg(userName(status.st_uid)));
        const QString mode = QStringLiteral("mode %1").arg(status.st_mode & 0777, 4, 8, QLatin1Char('0'));
        if ((status.st_mode & S_IWOTH) != 0 && (folder.st_mode & S_IXOTH) != 0
            && (store.st_mode & S_IWOTH) == 0)
            return refusal(QStringLiteral(
                "may be written by every user (%1), and not every user may write the data file")
                               .arg(mode));
        if ((status.st_mode & S_IWGRP) != 0 && !groupMayWrite(status.st_gid, store))
            return refusal(
                QStringLiteral("may be written by the users of group %1 (%2), who cannot write the data file")
                    .arg(groupName(status.st_gid), mode));
        return {};
    }

    // A store's journal, opened by this layer and handed to SQLite as it
    // was opened: without waiting (a pipe put at the name, as someone who
    // can write the folder may do between two openings, would hold every
    // workstation's postings on the store), checked to be a regular file of
    // its own and a journal someone who may write the store left.
    struct JournalFile {
        sqlite3_file base;
        int descriptor;
        // The journal's folder until the first sync, which puts the new
        // journal's entry on disk too; -1 when the journal was not made here.
        int folder;
    };

    JournalFile& journalOf(sqlite3_file* file) { return *reinterpret_cast<JournalFile*>(file); }

    int journalClose(sqlite3_file* file)
    {
        JournalFile& journal = journalOf(file);
        if (journal.folder >= 0)
            ::close(journal.folder);
        return ::close(journal.descriptor) == 0 ? SQLITE_OK : SQLITE_IOERR_CLOSE;
    }

    int journalRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
    {
        auto* into = static_cast<char*>(buffer);
        int got = 0;
        while (got < amount) {
            const ssize_t read
                = ::pread(journalOf(file).descriptor, into + got, std::size_t(amount - got), offset + got);
            if (read < 0 && errno == EINTR)
                continue;
            if (read < 0)
                return SQLITE_IOERR_READ;
            if (read == 0)
                break;
            got += int(read);
        }
        if (got == amount)
            return SQLITE_OK;
        // SQLite's contract: what lies past the end reads as zeros.
        std::memset(into + got, 0, std::size_t(amount - got));
        return SQLITE_IOERR_SHORT_READ;
    }

    int journalWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
    {
        if (diskFilled())
            return SQLITE_FULL;
        const auto* from = static_cast<const char*>(buffer);
        int put = 0;
        while (put < amount) {
            const ssize_t written
                = ::pwrite(journalOf(file).descriptor, from + put, std::size_t(amount - put), offset + put);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return written < 0 && errno == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_WRITE;
            put += int(written);
        }
        return SQLITE_OK;
    }

    int journalTruncate(sqlite3_file* file, sqlite3_int64 size)
    {
        return ::ftruncate(journalOf(file).descriptor, size) == 0 ? SQLITE_OK : SQLITE_IOERR_TRUNCATE;
    }

    int journalSync(sqlite3_file* file, int)
    {
        JournalFile& journal = journalOf(file);
        // As SQLite's own layer syncs on Linux: the data and the size.
        if (::fdatasync(journal.descriptor) != 0)
            return SQLITE_IOERR_FSYNC;
        if (journal.folder >= 0) {
            // As SQLite's own layer does, the folder's sync is no condition:
            // some file systems cannot sync a folder.
            [[maybe_unused]] const int synced = ::fsync(journal.folder);
            ::close(journal.folder);
            journal.folder = -1;
        }
        return SQLITE_OK;
    }

    int journalFileSize(sqlite3_file* file, sqlite3_int64* size)
    {
        struct stat status { };
        if (::fstat(journalOf(file).descriptor, &status) != 0)
            return SQLITE_IOERR_FSTAT;
        *size = status.st_size;
        return SQLITE_OK;
    }

    // A journal is never locked itself: the store's locks guard it.
    int journalLock(sqlite3_file*, int) { return SQLITE_OK; }

    int journalCheckReservedLock(sqlite3_file*, int* reserved)
    {
        *reserved = 0;
        return SQLITE_OK;
    }

    int journalFileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }

    // SQLite's own layer's default.
    int journalSectorSize(sqlite3_file*) { return 4096; }

    int journalDeviceCharacteristics(sqlite3_file*) { return 0; }

    const sqlite3_io_methods journalMethods
        = { 1, journalClose, journalRead, journalWrite, journalTruncate, journalSync, journalFileSize,
              journalLock, journalLock, journalCheckReservedLock, journalFileControl, journalSectorSize,
              journalDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr };

    int openJournal(const char* name, sqlite3_file* file, int flags, int* outFlags)
    {
        Place place(name);
        if (place.folder < 0)
            return SQLITE_CANTOPEN;
        const bool make = (flags & SQLITE_OPEN_CREATE) != 0;
        QString failure;
        // A new journal gets the store's mode and group, so that it may be
        // written by whom the store may, and by no one else (see
        // forgedJournalRefusal).
        const int descriptor = OpenPlainFileAt(place.folder, place.name,
            ((flags & SQLITE_OPEN_READWRITE) != 0 ? O_RDWR : O_RDONLY) | (make ? O_CREAT : 0)
                | ((flags & SQLITE_OPEN_EXCLUSIVE) != 0 ? O_EXCL : 0),
            failure, ExistingFileMode(place.folder, storeOfJournal(place.name)));
        if (descriptor < 0)
            return refused(
                QStringLiteral("its journal %1 cannot be opened: %2").arg(ShownName(place.shown), failure));
        struct stat status { };
        if (::fstat(descriptor, &status) != 0)
            failure = QStringLiteral("its journal %1 cannot be checked: %2")
                          .arg(ShownName(place.shown), reasonOf(errno));
        else
            failure = forgedJournalRefusal(place, status);
        if (!failure.isEmpty()) {
            ::close(descriptor);
            return refused(failure);
        }
        auto& journal = journalOf(file);
        journal.descriptor = descriptor;
        journal.folder = make ? std::exchange(place.folder, -1) : -1;
        journal.base.pMethods = &journalMethods;
        if (outFlags != nullptr)
            *outFlags = flags;
        return SQLITE_OK;
    }

    int openThroughFolder(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
    {
        file->pMethods = nullptr;
        const char* through = throughFolder(name);
        if (through != nullptr && (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0)
            return openJournal(through, file, flags, outFlags);
        // A WAL file put beside a store after it was opened (prepareStore).
        if (through != nullptr && (flags & SQLITE_OPEN_WAL) != 0) {
            const Place wal(through);
            const QByteArray store = wal.name.chopped(int(qstrlen("-wal")));
            const QString refusal
                = wal.folder < 0 ? QString() : walRefusal(wal.folder, store, wal.shown.chopped(int(qstrlen("-wal"))));
            return refused(refusal.isEmpty() ? QStringLiteral("a WAL file %1 was opened beside it, which the program never makes").arg(ShownName(wal.shown)) : refusal);
        }
        if (through != nullptr && (flags & SQLITE_OPEN_MAIN_DB) != 0) {
            if (const int prepared = prepareStore(through, flags); prepared != SQLITE_OK)
                return prepared;
            return OpenStoreTakingTurns(underlying, through, file, flags, outFlags);
        }
        return underlying->xOpen(underlying, through, file, flags, outFlags);
    }

    int deleteThroughFolder(sqlite3_vfs*, const char* name, int syncFolder)
    {
        return underlying->xDelete(underlying, throughFolder(name), syncFolder);
    }

    int accessThroughFolder(sqlite3_vfs*, const char* name, int flags, int* result)
    {
        // SQLite looks for a store's journal (and its WAL file) at every
        // read transaction. A file of an open folder is looked at relative
        // to the folder's descriptor, as SQLite's own layer would answer by
        // its name: by the name, the kernel walks /proc each time, half
        // again the cost of the look (a keyed read's time, 1.4 -> 1.6 times
        // raw SQLite's). A store of an opened data folder is named through
        // the folder's descriptor already, so the shared folders are not
        // searched for its journal's name (a twentieth of a keyed read).
        std::optional<FileInDescriptorFolder> file = FileInDescriptorFolderOf(name);
        const char* through = name;
        if (!file) {
            through = throughFolder(name);
            if (through != name)
                file = FileInDescriptorFolderOf(through);
        }
        if (file) {
            if (flags == SQLITE_ACCESS_EXISTS) {
                // Filled by a look that succeeds, read only then.
                struct stat status;
                *result = ::fstatat(file->descriptor, file->name, &status, 0) == 0
                    && (!S_ISREG(status.st_mode) || status.st_size > 0);
            } else {
                *result = ::faccessat(file->descriptor, file->name, R_OK | W_OK, 0) == 0;
            }
            return SQLITE_OK;
        }
        return underlying->xAccess(underlying, through, flags, result);
    }

    // The name as given, made absolute: SQLite's own would resolve a link
    // in it, which is what the shared folder's opening already refused, and
    // would turn a name through an open folder into the folder's path.
    int fullNameAsGiven(sqlite3_vfs*, const char* name, int size, char* out)
    {
        const QByteArray absolute = absoluteName(name);
        // Names through an open folder's or a private folder's descriptor
        // (platform/db/StoreFolder, platform/os/PrivateFolder) are kept as
        // given: resolved, they would lead by the folder's name again.
        if (!IsDescriptorPath(QFile::decodeName(absolute)) && PathThroughSharedFolder(absolute).isEmpty())
            return underlying->xFullPathname(underlying, name, size, out);
        if (absolute.size() >= size)
            return SQLITE_CANTOPEN;
        std::memcpy(out, absolute.constData(), std::size_t(absolute.size()) + 1);
        return SQLITE_OK;
    }

}

void UseSharedFolderFileLayer()
{
    static const int registered = [] {
        underlying = sqlite3_vfs_find(nullptr);
        sharedFolderVfs = *underlying;
        sharedFolderVfs.pNext = nullptr;
        sharedFolderVfs.zName = "qz-shared-folders";
        sharedFolderVfs.szOsFile = std::max(StoreTurnsFileSize(*underlying), int(sizeof(JournalFile)));
        sharedFolderVfs.xOpen = openThroughFolder;
        sharedFolderVfs.xDelete = deleteThroughFolder;
        sharedFolderVfs.xAccess = accessThroughFolder;
        sharedFolderVfs.xFullPathname = fullNameAsGiven;
        return sqlite3_vfs_register(&sharedFolderVfs, 1);
    }();
    Q_UNUSED(registered);
}

QString TakeFileLayerRefusal() { return std::exchange(lastRefusal, QString()); }
}
