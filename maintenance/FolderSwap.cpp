#include "maintenance/FolderSwap.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "platform/core/Errors.h"
#include "platform/core/ShownNames.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/os/PrivateFolder.h"
#include "platform/os/SharedFileModes.h"

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Random names tried before giving up: a clash means someone guesses.
constexpr int kNameAttempts = 100;

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QByteArray encoded(const QString& name) { return QFile::encodeName(name); }

// The first numbered name free in the open parent.
QString firstFreeNumbered(int parent, const QString& parentPath)
{
    for (int number = 1; number <= 10000; ++number) {
        const QString name = QStringLiteral("%1QZD").arg(number, 5, 10, QLatin1Char('0'));
        struct stat status { };
        if (::fstatat(parent, encoded(name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0
            && errno == ENOENT)
            return name;
    }
    throw Exception(QStringLiteral("There is no free folder name for the old data in ") + parentPath);
}
}

BuildFolder::BuildFolder(
    const SharedFolder& data, const QString& purpose, const std::function<void(const QString&)>& afterMaking)
    : data_(data)
    , parentPath_(QFileInfo(data.Path()).path())
    , parent_(::fcntl(data.ParentDescriptor(), F_DUPFD_CLOEXEC, 0))
{
    const auto fail = [this](int error) {
        throw Exception(QStringLiteral("Cannot create a folder in ") + QDir::toNativeSeparators(parentPath_)
            + QStringLiteral(": ") + systemReason(error));
    };
    if (parent_ < 0)
        fail(errno);
    bool made = false;
    for (int attempt = 0; attempt < kNameAttempts && !made; ++attempt) {
        name_ = QLatin1Char('.') + data.Name() + QLatin1Char('.') + purpose + QLatin1Char('.')
            + QString::number(QRandomGenerator::system()->generate64(), 36);
        made = ::mkdirat(parent_, encoded(name_).constData(), 0700) == 0;
        if (!made && errno != EEXIST)
            break;
    }
    if (!made) {
        const int error = errno;
        ::close(parent_);
        fail(error);
    }
    const std::optional<FolderIdentity> madeFolder = FolderIdentityAt(parent_, name_);
    // Whatever stops the building here takes the folder made with it.
    const auto giveUp = [this, &madeFolder] {
        RemoveRefusedNewFolder(parent_, encoded(name_), madeFolder);
        if (descriptor_ >= 0)
            ::close(descriptor_);
        ::close(parent_);
    };
    try {
        if (afterMaking)
            afterMaking(Path());
    } catch (...) {
        giveUp();
        throw;
    }
    descriptor_ = ::openat(parent_, encoded(name_).constData(), kFolderFlags);
    struct stat status { };
    if (descriptor_ < 0 || ::fstat(descriptor_, &status) != 0) {
        const int error = errno;
        giveUp();
        fail(error);
    }
    // Between the making and the opening someone who can write the parent
    // may have put a folder of his own under the name: filled, it would
    // become the data folder, his to read and change. What stands there is
    // left as it is.
    if (const QString refusal = OwnNewFolderRefusal(descriptor_); !refusal.isEmpty()) {
        giveUp();
        throw Exception(QStringLiteral("The folder ") + QDir::toNativeSeparators(ShownName(Path()))
            + QStringLiteral(" made for the new data was replaced before it was opened: ") + refusal
            + QStringLiteral(". The data folder ") + QDir::toNativeSeparators(data.Path())
            + QStringLiteral(" was left as it was."));
    }
    identity_ = { quint64(status.st_dev), quint64(status.st_ino) };
}

BuildFolder::~BuildFolder()
{
    if (!exchanged_) {
        RemoveFolderContents(descriptor_);
        // Only the folder built here: whatever else took its name stays.
        if (FolderIdentityAt(parent_, name_) == identity_)
            ::unlinkat(parent_, encoded(name_).constData(), AT_REMOVEDIR);
    }
    ::close(descriptor_);
    ::close(parent_);
}

QString BuildFolder::Path() const { return parentPath_ + QLatin1Char('/') + name_; }

void BuildFolder::CopyFilesFrom(
    const PrivateFolder& from, const std::function<void(const QString& path)>& afterEachFile)
{
    // Each file as what it replaces in the data folder is (mode and group),
    // a new one as the data folder makes it: the folder built here is the
    // user's own until it takes the data folder's place.
    CopyFilesIntoFolder(
        from.Descriptor(), descriptor_, Path(),
        [this, &afterEachFile] {
            if (afterEachFile)
                afterEachFile(Path());
        },
        data_.Descriptor());
}

bool BuildFolder::MoveInFromData(const QString& name)
{
    return ::renameat(data_.Descriptor(), encoded(name).constData(), descriptor_, encoded(name).constData())
        == 0;
}

bool BuildFolder::MoveBackToData(const QString& name)
{
    return ::renameat(descriptor_, encoded(name).constData(), data_.Descriptor(), encoded(name).constData())
        == 0;
}

bool BuildFolder::DataStandsAt(const QString& name) const
{
    return FolderIdentityAt(parent_, name) == data_.Identity();
}

void BuildFolder::TakePlaceOfData()
{
    const auto refuse = [this](const QString& what) {
        throw Exception(what + QStringLiteral(" The data folder ") + QDir::toNativeSeparators(data_.Path())
            + QStringLiteral(" was left as it was."));
    };
    if (FolderIdentityAt(parent_, name_) != identity_)
        refuse(QStringLiteral("The folder ") + QDir::toNativeSeparators(Path())
            + QStringLiteral(" in which the new data were built was replaced by something else meanwhile."));
    if (!DataStandsAt(data_.Name()))
        refuse(QStringLiteral("Something else was put in the data folder's place meanwhile."));
    // The users of the data folder keep the entry to it the old one gave
    // them, from the moment the new one stands in its place; the new folder
    // is complete, so nothing is given away that the data folder would not.
    struct stat old { };
    if (::fstat(data_.Descriptor(), &old) != 0)
        refuse(QStringLiteral("The permissions of the data folder could not be read: ") + systemReason(errno)
            + QLatin1Char('.'));
    if (const QString failure = GiveFileMode(descriptor_, { mode_t(old.st_mode & 07777), old.st_gid });
        !failure.isEmpty())
        refuse(QStringLiteral("The new data folder could not be given the permissions of the old one: ")
            + failure + QLatin1Char('.'));
    if (::fsync(descriptor_) != 0)
        refuse(QStringLiteral("The new data could not be written to disk: ") + systemReason(errno)
            + QLatin1Char('.'));
    const QByteArray dataName = encoded(data_.Name());
    const QByteArray builtName = encoded(name_);
    if (::renameat2(parent_, dataName.constData(), parent_, builtName.constData(), RENAME_EXCHANGE) != 0)
        throw Exception(QStringLiteral("Cannot exchange %1 and %2: %3")
                            .arg(QDir::toNativeSeparators(data_.Path()), QDir::toNativeSeparators(Path()),
                                systemReason(errno)));
    // Swapped between the checks and the exchange: the exchange undone.
    if (FolderIdentityAt(parent_, data_.Name()) != identity_ || !DataStandsAt(name_)) {
        ::renameat2(parent_, dataName.constData(), parent_, builtName.constData(), RENAME_EXCHANGE);
        refuse(QStringLiteral("Something else was put in the data folder's place while it was exchanged."));
    }
    exchanged_ = true;
}

QString BuildFolder::KeepOldData()
{
    // Named only where they were found: someone who can write the parent may
    // have moved them and put something of his own under the name.
    if (!DataStandsAt(name_))
        return {};
    const QString numbered = firstFreeNumbered(parent_, parentPath_);
    if (::renameat(parent_, encoded(name_).constData(), parent_, encoded(numbered).constData()) == 0)
        name_ = numbered;
    return DataStandsAt(name_) ? Path() : QString();
}

bool BuildFolder::RemoveOldData()
{
    const bool emptied = RemoveFolderContents(data_.Descriptor());
    return emptied && DataStandsAt(name_)
        && ::unlinkat(parent_, encoded(name_).constData(), AT_REMOVEDIR) == 0;
}

QString NumberedOldFolder(const QString& parentFolder)
{
    const int parent = OpenFolderDescriptor(parentFolder);
    if (parent < 0)
        throw Exception(
            QStringLiteral("Cannot open ") + parentFolder + QStringLiteral(": ") + systemReason(errno));
    try {
        const QString name = firstFreeNumbered(parent, parentFolder);
        ::close(parent);
        return QDir(parentFolder).filePath(name);
    } catch (...) {
        ::close(parent);
        throw;
    }
}
