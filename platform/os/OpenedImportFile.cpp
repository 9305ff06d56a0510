#include "platform/os/OpenedImportFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "platform/core/Errors.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/os/SharedFolder.h"

namespace {

QString importFileReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

ImportFileIdentity identityOf(const struct stat& status)
{
    return { quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size), qint64(status.st_mtim.tv_sec),
        qint64(status.st_mtim.tv_nsec) };
}

}

std::function<QString(const QString& path)> OpenedImportFile::ChangeRefusalFault;

OpenedImportFile::OpenedImportFile(const QString& path, const QString& missingMessage)
    : path_(path)
    , name_(QFile::encodeName(QFileInfo(path).fileName()))
{
    const auto refuse = [this](const QString& reason) {
        throw Exception(QStringLiteral("The import file %1 cannot be used: %2.")
                            .arg(QDir::toNativeSeparators(path_), reason));
    };
    folder_ = OpenFolderDescriptor(QFileInfo(path).absolutePath());
    if (folder_ < 0) {
        if (errno == ENOENT)
            throw Exception(missingMessage);
        refuse(importFileReason(errno));
    }
    try {
        struct stat status { };
        if (name_.isEmpty()
            || (::fstatat(folder_, name_.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT))
            throw Exception(missingMessage);
        QString failure;
        descriptor_ = OpenPlainFileAt(folder_, name_, O_RDONLY, failure);
        if (descriptor_ < 0)
            refuse(failure);
        if (::fstat(descriptor_, &status) != 0)
            refuse(importFileReason(errno));
        identity_ = identityOf(status);
        QFile file;
        if (!file.open(descriptor_, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            refuse(file.errorString());
        bytes_ = file.readAll();
        if (file.error() != QFileDevice::NoError)
            refuse(file.errorString());
        digest_ = QCryptographicHash::hash(bytes_, QCryptographicHash::Sha256).toHex();
    } catch (...) {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        ::close(folder_);
        throw;
    }
}

OpenedImportFile::~OpenedImportFile()
{
    ::close(descriptor_);
    ::close(folder_);
}

QString OpenedImportFile::FileName() const { return QFile::decodeName(name_); }

QString OpenedImportFile::ChangedReason()
{
    return QStringLiteral("the file was changed or replaced while it was being imported");
}

QString OpenedImportFile::ChangeRefusal() const
{
    if (ChangeRefusalFault)
        if (const QString fault = ChangeRefusalFault(path_); !fault.isEmpty())
            return fault;
    // Making and removing a file is what removing, rewriting and renaming
    // the import file ask of its folder.
    const QByteArray probe
        = '.' + name_ + ".probe." + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    const int made = ::openat(folder_, probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (made < 0)
        return importFileReason(errno);
    ::close(made);
    if (::unlinkat(folder_, probe.constData(), 0) != 0)
        return importFileReason(errno);
    return {};
}

bool OpenedImportFile::Unchanged() const
{
    struct stat named { };
    struct stat opened { };
    return ::fstatat(folder_, name_.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(named.st_mode)
        && ::fstat(descriptor_, &opened) == 0 && identityOf(named) == identity_ && identityOf(opened) == identity_;
}

QString OpenedImportFile::RemoveIfUnchanged() const
{
    if (!Unchanged())
        return ChangedReason();
    if (::unlinkat(folder_, name_.constData(), 0) != 0)
        return importFileReason(errno);
    return {};
}

QString OpenedImportFile::RewriteIfUnchanged(const QByteArray& bytes) const
{
    FileSavedWhole file(folder_, name_);
    if (const QString failure = file.Open(); !failure.isEmpty())
        return failure;
    if (const QString written = file.Write(bytes); !written.isEmpty())
        return written;
    // Checked last, just before the new file takes the name.
    if (!Unchanged())
        return ChangedReason();
    return file.Commit();
}

QString OpenedImportFile::FreeNameBeside(const QString& marker) const
{
    const QFileInfo info(FileName());
    const QString stem = info.completeBaseName() + u'.' + marker;
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    QString candidate = stem + suffix;
    struct stat status { };
    for (int n = 2; ::fstatat(folder_, QFile::encodeName(candidate).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
         ++n)
        candidate = stem + QString::number(n) + suffix;
    return candidate;
}

QString OpenedImportFile::SaveBeside(const QString& name, const QByteArray& bytes) const
{
    FileSavedWhole file(folder_, QFile::encodeName(name));
    if (const QString failure = file.Open(); !failure.isEmpty())
        return failure;
    if (const QString written = file.Write(bytes); !written.isEmpty())
        return written;
    return file.Commit();
}

QString OpenedImportFile::RenameIfUnchanged(const QString& newName) const
{
    if (!Unchanged())
        return ChangedReason();
    if (::renameat2(folder_, name_.constData(), folder_, QFile::encodeName(newName).constData(), RENAME_NOREPLACE)
        != 0)
        return importFileReason(errno);
    return {};
}

void OpenedImportFile::RemoveBeside(const QString& name) const
{
    ::unlinkat(folder_, QFile::encodeName(name).constData(), 0);
}

QString OpenedImportFile::PutInItsPlace(const QString& besideName) const
{
    if (::renameat2(folder_, QFile::encodeName(besideName).constData(), folder_, name_.constData(), RENAME_NOREPLACE)
        != 0)
        return importFileReason(errno);
    return {};
}

QString ImportFileLeftMessage(const QString& path)
{
    return QStringLiteral("The file %1 was changed or replaced while it was being imported, so it was left as it "
                          "now stands; what stands there now was not imported.")
        .arg(QDir::toNativeSeparators(path));
}
