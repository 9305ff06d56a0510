/*
 * Works out from a folder's or file's status which mode and group a file should have, and applies
 * them through an open descriptor. NewFileModeIn and ExistingFileMode only read; GiveFileMode does
 * the changing for both callers below it. Failures come back as the system's text, empty meaning
 * success.
 */
#include "platform/os/SharedFileModes.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace sharedfilemodes {

QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}

// A 2775 folder gives 0660 and the folder's group, a 0777 one 0666, and a 0755 one leaves 0600
// with no group to set.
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
    // The mask keeps only read and write bits: 04755 becomes 0644.
    return SharedFileMode { mode_t(status.st_mode & 0666), status.st_gid };
}

QString GiveFileMode(int descriptor, const SharedFileMode& mode)
{
    struct stat status { };
    if (::fstat(descriptor, &status) != 0)
        return sharedfilemodes::reason(errno);
    // The group is settled before the mode is set, since a refused group change narrows the mode:
    // 0660 becomes 0600, 0666 becomes 0606.
    mode_t given = mode.mode;
    // EPERM: the user is not of the group (see the header).
    if (mode.group != gid_t(-1) && status.st_gid != mode.group
        && ::fchown(descriptor, uid_t(-1), mode.group) != 0) {
        if (errno != EPERM)
            return sharedfilemodes::reason(errno);
        given &= ~mode_t(S_IRWXG);
    }
    if (::fchmod(descriptor, given) != 0)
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
    // Shifting the read bits by two puts them on the execute bits: 0660 gives 0110, so the folder
    // gets 0770.
    given.mode |= (given.mode & 0444) >> 2;
    struct stat status { };
    if (::fstat(descriptor, &status) != 0)
        return sharedfilemodes::reason(errno);
    // fchmod replaces the whole mode, so the set-group-id bit must be carried over or it would be
    // lost.
    given.mode |= status.st_mode & S_ISGID;
    return GiveFileMode(descriptor, given);
}

QString StickyFolderRefusal(int folder)
{
    // A folder whose status cannot be read gets no refusal here. For mode 3775 the message
    // suggests 2775.
    struct stat status { };
    if (::fstat(folder, &status) != 0 || (status.st_mode & S_ISVTX) == 0
        || (status.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return {};
    const auto octal = [](mode_t mode) { return QStringLiteral("%1").arg(mode, 4, 8, QLatin1Char('0')); };
    return QStringLiteral(
        "it has the sticky bit (mode %1), with which each user may replace and remove only the files he "
        "made there, so the company's users would shut one another out of the files they share; clear "
        "it (chmod -t, mode %2)")
        .arg(octal(status.st_mode & 07777), octal(status.st_mode & 07777 & ~S_ISVTX));
}
