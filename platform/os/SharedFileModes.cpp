#include "platform/os/SharedFileModes.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace sharedfilemodes {

QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}

SharedFileMode NewFileModeIn(int folder)
{
    SharedFileMode given;
    struct stat status { };
    if (::fstat(folder, &status) != 0 || (status.st_mode & S_ISVTX) != 0)
        return given;
    if ((status.st_mode & S_IWGRP) != 0) {
        given.mode |= S_IRGRP | S_IWGRP;
        given.group = status.st_gid;
    }
    if ((status.st_mode & S_IWOTH) != 0)
        given.mode |= S_IROTH | S_IWOTH;
    return given;
}

std::optional<SharedFileMode> ExistingFileMode(int folder, const QByteArray& name)
{
    struct stat status { };
    if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return SharedFileMode { mode_t(status.st_mode & 0666), status.st_gid };
}

QString GiveFileMode(int descriptor, const SharedFileMode& mode)
{
    struct stat status { };
    if (::fstat(descriptor, &status) != 0)
        return sharedfilemodes::reason(errno);
    // EPERM: the user is not of the group (see the header).
    if (mode.group != gid_t(-1) && status.st_gid != mode.group
        && ::fchown(descriptor, uid_t(-1), mode.group) != 0 && errno != EPERM)
        return sharedfilemodes::reason(errno);
    if (::fchmod(descriptor, mode.mode) != 0)
        return sharedfilemodes::reason(errno);
    return {};
}

QString GiveNewFileMode(int descriptor, int folder)
{
    return GiveFileMode(descriptor, NewFileModeIn(folder));
}

QString GiveNewFolderMode(int descriptor, int parent)
{
    SharedFileMode given = NewFileModeIn(parent);
    given.mode |= (given.mode & 0444) >> 2;
    struct stat status { };
    if (::fstat(descriptor, &status) != 0)
        return sharedfilemodes::reason(errno);
    given.mode |= status.st_mode & S_ISGID;
    return GiveFileMode(descriptor, given);
}
