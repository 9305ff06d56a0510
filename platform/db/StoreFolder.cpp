#include "platform/db/StoreFolder.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/core/Errors.h"
#include "platform/os/DescriptorPaths.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/os/SharedLocks.h"
#include "platform/settings/Paths.h"

namespace db {

std::unique_ptr<StoreFolder> StoreFolder::Open(const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString shown = ShownPath(absolute);
    int descriptor = -1;
    if (IsDescriptorPath(absolute)) {
        // Already named through a descriptor the program holds (a private
        // folder of its own, platform/os/PrivateFolder): the kernel resolves
        // it through that descriptor, so no name can be swapped under it.
        descriptor = ::open(QFile::encodeName(absolute).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0) {
            if (errno == ENOENT)
                return nullptr;
            throw Exception(FolderRefusalMessage(shown, QString::fromLocal8Bit(std::strerror(errno))));
        }
    } else if (IsInSharedFolder(absolute)) {
        // Reached through the folder opened before, never through a link.
        descriptor = OpenFolderDescriptor(absolute);
        if (descriptor < 0) {
            if (errno == ENOENT)
                return nullptr;
            throw Exception(FolderRefusalMessage(
                absolute, errno == ELOOP ? LinkRefusal() : QString::fromLocal8Bit(std::strerror(errno))));
        }
    } else {
        // Its last name is found whatever its case, as a shared folder's is.
        if (!QFileInfo::exists(Paths::FindCaseInsensitive(absolute)) && !IsSymbolicLink(absolute))
            return nullptr;
        descriptor = OpenFolderAsShared(absolute);
    }
    // Its stores are named through the descriptor: without /proc they could
    // not be found, and the start would take the data for missing.
    struct stat status { };
    QString refusal = ::fstat(descriptor, &status) == 0 ? DescriptorPathRefusal(descriptor)
                                                        : QString::fromLocal8Bit(std::strerror(errno));
    // A private folder is this workstation's alone; in a shared one, stores
    // whose locks stay here would be damaged by the other workstations.
    if (refusal.isEmpty() && !IsDescriptorPath(absolute))
        refusal = SharedLocksRefusal(descriptor);
    if (!refusal.isEmpty()) {
        ::close(descriptor);
        throw Exception(FolderRefusalMessage(shown, refusal));
    }
    return std::unique_ptr<StoreFolder>(
        new StoreFolder(shown, descriptor, { quint64(status.st_dev), quint64(status.st_ino) }));
}

StoreFolder::StoreFolder(QString path, int descriptor, FolderIdentity identity)
    : path_(std::move(path))
    , descriptor_(descriptor)
    , identity_(identity)
    , shown_(descriptor, path_)
{
}

StoreFolder::~StoreFolder() { ::close(descriptor_); }

QString StoreFolder::NameOf(const QString& fileName) const
{
    return DescriptorPath(descriptor_) + QLatin1Char('/') + fileName;
}

bool StoreFolder::Holds(const QString& fileName) const
{
    struct stat status { };
    return ::fstatat(descriptor_, QFile::encodeName(fileName).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(status.st_mode);
}

}
