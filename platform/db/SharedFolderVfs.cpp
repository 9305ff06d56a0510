#include "platform/db/SharedFolderVfs.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

#include <sys/stat.h>

#include <sqlite3.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/os/SharedFolder.h"

namespace db {

namespace {

    sqlite3_vfs* underlying = nullptr;
    sqlite3_vfs sharedFolderVfs {};

    // The name a file is opened under must outlive the file (SQLite's file
    // layer keeps it); the few names of the stores and their journals are
    // kept for the process.
    const char* keptName(const QByteArray& name)
    {
        static std::mutex mutex;
        static std::unordered_set<std::string> names;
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

    // Whether a pipe, a device or a folder stands at name. SQLite's own layer
    // opens a store's journal and waits: at a pipe, the first read of a
    // journal (the check for one a dead program left) would hold the program
    // until someone writes into it.
    bool noPlainFileAt(const char* name)
    {
        struct stat status { };
        return name != nullptr && ::stat(name, &status) == 0 && !S_ISREG(status.st_mode);
    }

    int openThroughFolder(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
    {
        const char* through = throughFolder(name);
        if (noPlainFileAt(through))
            return SQLITE_CANTOPEN;
        return underlying->xOpen(underlying, through, file, flags, outFlags);
    }

    int deleteThroughFolder(sqlite3_vfs*, const char* name, int syncFolder)
    {
        return underlying->xDelete(underlying, throughFolder(name), syncFolder);
    }

    int accessThroughFolder(sqlite3_vfs*, const char* name, int flags, int* result)
    {
        return underlying->xAccess(underlying, throughFolder(name), flags, result);
    }

    // A name through an open folder (platform/db/StoreFolder), which only
    // the kernel may resolve: through the descriptor.
    bool throughOpenFolder(const QByteArray& name) { return name.startsWith("/proc/self/fd/"); }

    // The name as given, made absolute: SQLite's own would resolve a link
    // in it, which is what the shared folder's opening already refused, and
    // would turn a name through an open folder into the folder's path.
    int fullNameAsGiven(sqlite3_vfs*, const char* name, int size, char* out)
    {
        const QByteArray absolute = absoluteName(name);
        // Names through an open folder's or a private folder's descriptor
        // (platform/db/StoreFolder, platform/os/PrivateFolder) are kept as
        // given: resolved, they would lead by the folder's name again.
        if (!throughOpenFolder(absolute) && PathThroughSharedFolder(absolute).isEmpty())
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
        sharedFolderVfs.xOpen = openThroughFolder;
        sharedFolderVfs.xDelete = deleteThroughFolder;
        sharedFolderVfs.xAccess = accessThroughFolder;
        sharedFolderVfs.xFullPathname = fullNameAsGiven;
        return sqlite3_vfs_register(&sharedFolderVfs, 1);
    }();
    Q_UNUSED(registered);
}

}
