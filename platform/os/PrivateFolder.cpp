#include "platform/os/PrivateFolder.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include "platform/core/Errors.h"
#include "platform/os/DescriptorPaths.h"

// Named, so that a build merging the folder's sources keeps these apart.
namespace privatefolder {

// Random names tried before giving up: a clash means someone guesses.
constexpr int kNameAttempts = 100;

QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Why others could change the names in the temporary folder (its status);
// empty when only the user or the system can, or each user only his own.
QString placeRefusal(const struct stat& status)
{
    if (status.st_uid != ::geteuid() && status.st_uid != 0)
        return QStringLiteral("it belongs to another user");
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0)
        return QStringLiteral("others may write it and it lacks the sticky bit, so they could rename or "
                              "replace what the program puts there");
    return {};
}

}

QString OwnNewFolderRefusal(int folder)
{
    struct stat status { };
    if (::fstat(folder, &status) != 0)
        return privatefolder::reason(errno);
    if (status.st_uid != ::geteuid())
        return QStringLiteral("it belongs to another user");
    // A folder made in a set-group-id folder (a firm's group share) takes
    // the bit and the group from it; with no access for the group they give
    // nothing away.
    if ((status.st_mode & 07777 & ~S_ISGID) != 0700)
        return QStringLiteral("others may enter it (mode %1, not 700)")
            .arg(status.st_mode & 07777, 3, 8, QLatin1Char('0'));
    if (!EncodedEntryNamesIn(folder).isEmpty())
        return QStringLiteral("it is not empty");
    return {};
}

void RemoveRefusedNewFolder(int parent, const QByteArray& name, const std::optional<FolderIdentity>& made)
{
    // Only the folder made, and only empty: a folder put in its place, or
    // one moved there with files, stays as it stands.
    if (made && FolderIdentityAt(parent, QFile::decodeName(name)) == made)
        ::unlinkat(parent, name.constData(), AT_REMOVEDIR);
}

PrivateFolder::PrivateFolder(const QString& shownAs)
{
    const QString place = QDir::tempPath();
    const auto refuse = [&place](const QString& reason) {
        throw Exception(QStringLiteral("The temporary folder ") + QDir::toNativeSeparators(place)
            + QStringLiteral(" cannot hold the program's private files: ") + reason + QLatin1Char('.'));
    };
    // The temporary folder itself is the user's choice: a link there is
    // followed, and what it leads to is checked.
    place_ = ::open(QFile::encodeName(place).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat status { };
    if (place_ < 0 || ::fstat(place_, &status) != 0)
        refuse(privatefolder::reason(errno));
    std::optional<FolderIdentity> madeFolder;
    try {
        if (const QString refusal = privatefolder::placeRefusal(status); !refusal.isEmpty())
            refuse(refusal);
        bool made = false;
        for (int attempt = 0; attempt < privatefolder::kNameAttempts && !made; ++attempt) {
            name_ = "qz-" + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
            made = ::mkdirat(place_, name_.constData(), 0700) == 0;
            if (!made && errno != EEXIST)
                break;
        }
        if (!made)
            refuse(privatefolder::reason(errno));
        madeFolder = FolderIdentityAt(place_, QString::fromLatin1(name_));
        descriptor_ = ::openat(place_, name_.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor_ < 0)
            refuse(privatefolder::reason(errno));
        if (const QString refusal = OwnNewFolderRefusal(descriptor_); !refusal.isEmpty())
            refuse(QStringLiteral("the folder made there, ") + QString::fromLatin1(name_)
                + QStringLiteral(", was replaced: ") + refusal);
        if (const QString refusal = DescriptorPathRefusal(descriptor_); !refusal.isEmpty())
            refuse(refusal);
        identity_ = *FolderIdentityAt(descriptor_, QStringLiteral("."));
    } catch (...) {
        RemoveRefusedNewFolder(place_, name_, madeFolder);
        if (descriptor_ >= 0)
            ::close(descriptor_);
        ::close(place_);
        throw;
    }
    path_ = DescriptorPath(descriptor_);
    shown_ = std::make_unique<ShownDescriptorPath>(
        descriptor_, shownAs.isEmpty() ? QDir(place).filePath(QString::fromLatin1(name_)) : shownAs);
}

PrivateFolder::~PrivateFolder()
{
    shown_.reset();
    RemoveFolderContents(descriptor_);
    if (FolderIdentityAt(place_, QString::fromLatin1(name_)) == identity_)
        ::unlinkat(place_, name_.constData(), AT_REMOVEDIR);
    ::close(descriptor_);
    ::close(place_);
}
