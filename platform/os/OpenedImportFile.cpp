/*
 * Opens an import file, reads it whole into memory and keeps its descriptor and its folder's open
 * for the object's life, so that later steps work on the file that was read and not on whatever
 * its path leads to by then. The constructor fills bytes_ and identity_ and, when asked to wait,
 * returns once the content has stood still for QuietPeriod. Removing, rewriting and renaming
 * compare the identity again before they take effect, and give back a reason, empty on success.
 * The functions at the end build names beside the file and a message.
 */
#include "platform/os/OpenedImportFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <thread>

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

// A time as the file system keeps it (as a test gives it, when it does).
struct timespec keptTime(struct timespec time)
{
    if (OpenedImportFile::TimeKept)
        OpenedImportFile::TimeKept(time);
    return time;
}

// Device and inode tell a replaced file, size and times a rewritten one. The status time is taken
// too, because a program can set the modification time back while doing so moves the status time.
ImportFileIdentity identityOf(const struct stat& status)
{
    const struct timespec changed = keptTime(status.st_mtim);
    const struct timespec statusChanged = keptTime(status.st_ctim);
    return { quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size), qint64(changed.tv_sec),
        qint64(changed.tv_nsec), qint64(statusChanged.tv_sec), qint64(statusChanged.tv_nsec) };
}

// Makes room bytes in the open file: what a rewrite of that size needs.
int claimRoom(int descriptor, qint64 room)
{
    if (room <= 0)
        return 0;
    // posix_fallocate returns the error number itself and does not set errno, so its result is
    // compared and returned directly.
    const int claimed = ::posix_fallocate(descriptor, 0, off_t(room));
    if (claimed != EOPNOTSUPP && claimed != EINVAL)
        return claimed;
    // A file system that cannot reserve is written to.
    const QByteArray zeros(qsizetype(std::min<qint64>(room, 1 << 16)), '\0');
    // Writes at most 64 KiB a turn: a room of 150000 goes as 65536, 65536 and 18928 bytes. A short
    // write just leaves more for the next turn.
    for (qint64 left = room; left > 0;) {
        const ssize_t wrote = ::write(descriptor, zeros.constData(), size_t(std::min<qint64>(left, zeros.size())));
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        left -= wrote;
    }
    // A full disk or quota may show only when the data is flushed, as on a network share, so the
    // writes alone do not prove the room.
    return ::fsync(descriptor) == 0 ? 0 : errno;
}

}

std::function<QString(const QString& path)> OpenedImportFile::ChangeRefusalFault;
std::function<ssize_t(int descriptor, void* buffer, size_t size)> OpenedImportFile::ReadCall;
std::chrono::milliseconds OpenedImportFile::QuietPeriod = kImportFileQuietPeriod;
std::function<void(struct timespec& time)> OpenedImportFile::TimeKept;
std::function<void()> OpenedImportFile::Renamed;

OpenedImportFile::OpenedImportFile(const QString& path, const QString& missingMessage)
    : OpenedImportFile(path, missingMessage, Waits::No, {})
{
}

OpenedImportFile::OpenedImportFile(
    const QString& path, const QString& missingMessage, const ImportFileWaiting& waiting)
    : OpenedImportFile(path, missingMessage, Waits::UntilQuiet, waiting)
{
}

OpenedImportFile::OpenedImportFile(
    const QString& path, const QString& missingMessage, Waits waits, const ImportFileWaiting& waiting)
    : path_(path)
    , name_(QFile::encodeName(QFileInfo(path).fileName()))
{
    // The folder is opened first and the file reached through it, so both stay tied together if
    // the path is changed meanwhile. A missing folder gives the same message as a missing file.
    folder_ = OpenFolderDescriptor(QFileInfo(path).absolutePath());
    if (folder_ < 0) {
        if (errno == ENOENT)
            throw Exception(missingMessage);
        refuse(importFileReason(errno));
    }
    try {
        struct stat status { };
        // Looked up before the opening so that a missing file gets the caller's message; any other
        // lookup error is left for OpenPlainFileAt to explain. The name is empty when the path
        // ends in a slash.
        if (name_.isEmpty()
            || (::fstatat(folder_, name_.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT))
            throw Exception(missingMessage);
        QString failure;
        descriptor_ = OpenPlainFileAt(folder_, name_, O_RDONLY, failure);
        if (descriptor_ < 0)
            refuse(failure);
        const bool whole = readWhole();
        if (waits == Waits::UntilQuiet)
            waitUntilQuiet(whole, waiting);
        else if (!whole)
            throw Exception(StillBeingWritten());
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so both descriptors
        // are closed here.
        if (descriptor_ >= 0)
            ::close(descriptor_);
        ::close(folder_);
        throw;
    }
}

void OpenedImportFile::refuse(const QString& reason) const
{
    throw Exception(QStringLiteral("The import file %1 cannot be used: %2.")
                        .arg(QDir::toNativeSeparators(path_), reason));
}

// Takes the identity before and after reading and returns false when they differ, which means a
// writer was at work. After false, bytes_ and identity_ may not belong together and must be read
// again before use.
bool OpenedImportFile::readWhole()
{
    struct stat status { };
    // Goes back to the start because waitUntilQuiet() reads the same descriptor several times.
    if (::lseek(descriptor_, 0, SEEK_SET) != 0 || ::fstat(descriptor_, &status) != 0)
        refuse(importFileReason(errno));
    identity_ = identityOf(status);
    // Read to the end: every failed read refuses the file, never a part
    // taken for the whole.
    bytes_.clear();
    // The size is a hint for the buffer; a file that grows meanwhile is still read to its end.
    bytes_.reserve(qsizetype(status.st_size));
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ReadCall ? ReadCall(descriptor_, chunk.data(), size_t(chunk.size()))
                                     : ::read(descriptor_, chunk.data(), size_t(chunk.size()));
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            refuse(importFileReason(errno));
        }
        bytes_.append(chunk.constData(), qsizetype(got));
    }
    if (::fstat(descriptor_, &status) != 0)
        refuse(importFileReason(errno));
    // Compared before the sizes are: a file growing from 100 to 150 bytes during the read is one
    // still being written, to be read again, and not a failed read.
    if (identityOf(status) != identity_)
        return false;
    if (bytes_.size() != identity_.size)
        refuse(QStringLiteral("%1 of its %2 bytes could be read").arg(bytes_.size()).arg(identity_.size));
    return true;
}

// Returns with bytes_ and identity_ from a read that matched the one before it, at least
// QuietPeriod apart from the last change seen, or throws once three such periods have passed.
// whole says whether the read before the call met a file that held still.
void OpenedImportFile::waitUntilQuiet(bool whole, const ImportFileWaiting& waiting)
{
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    using Clock = std::chrono::steady_clock;
    // With a period of zero a whole file is taken at once, while one that changed during its read
    // meets a limit of zero below and is refused on the first turn.
    if (whole && QuietPeriod <= milliseconds(0))
        return;
    // Often enough to take the file soon after it stands still; a folder on
    // a server is not asked more than four times a second.
    const milliseconds poll = std::clamp(QuietPeriod / 8, milliseconds(5), milliseconds(250));
    // A period of 400 ms gives a poll every 50 ms and a limit of 1200 ms; one of 2000 ms gives 250
    // ms and 6000 ms.
    const milliseconds longest = 3 * QuietPeriod;
    const auto started = Clock::now();
    // The file's own times are no witness: some servers move them only when
    // the writer closes the file, or never. It counts as still from when the
    // import itself last saw it change, and from no earlier.
    auto since = started;
    for (;;) {
        // Tested ahead of the time limit, so a file whose quiet period ends just as the limit is
        // reached is still taken.
        if (whole && Clock::now() - since >= QuietPeriod) {
            // A rewrite of the same length under times that do not move
            // shows only in what the file holds.
            const QByteArray before = bytes_;
            // Kept aside because readWhole() overwrites identity_, and a change since the last
            // poll would otherwise go unnoticed.
            const ImportFileIdentity beforeIdentity = identity_;
            whole = readWhole();
            if (whole && bytes_ == before && identity_ == beforeIdentity)
                return;
            since = Clock::now();
        }
        const auto waited = duration_cast<milliseconds>(Clock::now() - started);
        if (waited >= longest)
            throw Exception(StillBeingWritten());
        if (waiting)
            waiting(int(waited.count()), int(longest.count()));
        // Cut to what is left of the limit, so the wait does not overrun it by a whole poll.
        std::this_thread::sleep_for(std::min(poll, longest - waited));
        struct stat status { };
        if (::fstat(descriptor_, &status) != 0)
            refuse(importFileReason(errno));
        // A read that met a change is repeated even when the identity now matches, since its bytes
        // may mix old and new content. Either case starts the quiet period afresh.
        if (!whole || identityOf(status) != identity_) {
            since = Clock::now();
            whole = readWhole();
        }
    }
}

// Returns the descriptor, or -1 with errno set; the caller closes it and removes the name left in
// probe. The name takes at most 20 bytes: 7 for the prefix and up to 13 base-36 digits.
int OpenedImportFile::makeProbe(QByteArray& probe) const
{
    // A name of its own, short whatever the file's name: a file whose name
    // takes the most a folder allows has room for nothing more.
    probe = ".probe." + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
    return ::openat(folder_, probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

OpenedImportFile::~OpenedImportFile()
{
    ::close(descriptor_);
    ::close(folder_);
}

QString OpenedImportFile::FileName() const { return QFile::decodeName(name_); }

const QByteArray& OpenedImportFile::Digest() const
{
    // The bytes stay as they are once the constructor is done, so the digest is worked out once. A
    // hex SHA-256 has 64 characters, so empty can only mean not yet computed.
    if (digest_.isEmpty())
        digest_ = QCryptographicHash::hash(bytes_, QCryptographicHash::Sha256).toHex();
    return digest_;
}

// length must lie between 0 and the number of bytes read, as first() requires.
QByteArray OpenedImportFile::DigestOf(qsizetype length) const
{
    if (length == bytes_.size())
        return Digest();
    return QCryptographicHash::hash(QByteArrayView(bytes_).first(length), QCryptographicHash::Sha256).toHex();
}

// RefuseIfChanged() and RewriteOrSaveBeside() recognise a change by comparing with this text, so
// ChangeSinceRead() has to return it unaltered, with nothing added.
QString OpenedImportFile::ChangedReason()
{
    return QStringLiteral("the file was changed or replaced while it was being imported");
}

QString OpenedImportFile::StillBeingWritten() const
{
    return QStringLiteral("The import file %1 is still being written: import it again when it is complete.")
        .arg(QDir::toNativeSeparators(path_));
}

// Tries the folder out with a probe file of room bytes and removes it again, leaving the import
// file untouched. Empty means that the probe could be made, filled and removed.
QString OpenedImportFile::ChangeRefusal(qint64 room) const
{
    if (ChangeRefusalFault)
        if (const QString fault = ChangeRefusalFault(path_); !fault.isEmpty())
            return fault;
    // Making and removing a file is what removing, rewriting and renaming
    // the import file ask of its folder.
    QByteArray probe;
    const int made = makeProbe(probe);
    if (made < 0)
        return importFileReason(errno);
    const int claimed = claimRoom(made, room);
    // The error is kept before unlinkat can overwrite errno, and the probe is removed before any
    // failure to fill or close it is reported, so a full disk does not leave it behind.
    const int closed = ::close(made) == 0 ? 0 : errno;
    if (::unlinkat(folder_, probe.constData(), 0) != 0)
        return importFileReason(errno);
    if (claimed != 0 || closed != 0)
        return importFileReason(claimed != 0 ? claimed : closed);
    return {};
}

// Compares the open file, the file now at the name and the folder now at the path with what was
// read. Empty means unchanged; ChangedReason() means changed or gone; any other text means that
// this could not be established, and callers word the cases differently.
QString OpenedImportFile::ChangeSinceRead() const
{
    struct stat named { };
    struct stat opened { };
    if (::fstat(descriptor_, &opened) != 0)
        return QStringLiteral("the file could not be checked: ") + importFileReason(errno);
    if (::fstatat(folder_, name_.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return ChangedReason();
        return QStringLiteral("the file could not be checked: ") + importFileReason(errno);
    }
    // A share unmounted or mounted over answers through the open folder
    // still, but its path no longer leads there.
    struct stat atPath { };
    struct stat folder { };
    const QString folderPath = QFileInfo(path_).absolutePath();
    if (::stat(QFile::encodeName(folderPath).constData(), &atPath) != 0)
        return QStringLiteral("its folder could not be reached: ") + importFileReason(errno);
    if (::fstat(folder_, &folder) != 0 || atPath.st_dev != folder.st_dev || atPath.st_ino != folder.st_ino)
        return QStringLiteral("its folder %1 is no longer the one it was read from (a share unmounted or replaced)")
            .arg(QDir::toNativeSeparators(folderPath));
    if (!S_ISREG(named.st_mode) || identityOf(named) != identity_ || identityOf(opened) != identity_)
        return ChangedReason();
    return {};
}

// A change is told to the user as a file still being written, to be imported again; any other
// reason is passed on as it stands.
void OpenedImportFile::RefuseIfChanged() const
{
    const QString change = ChangeSinceRead();
    if (change == ChangedReason())
        throw Exception(StillBeingWritten());
    if (!change.isEmpty())
        throw Exception(QStringLiteral("The import file %1 cannot be used: %2.")
                            .arg(QDir::toNativeSeparators(path_), change));
}

QString OpenedImportFile::RemoveIfUnchanged() const
{
    if (const QString change = ChangeSinceRead(); !change.isEmpty())
        return change;
    if (::unlinkat(folder_, name_.constData(), 0) != 0)
        return importFileReason(errno);
    return {};
}

// The new content is written in full beside the import file, which keeps its name and content
// until Commit(). Each early return lets FileSavedWhole remove the unfinished file. After a
// success identity_ still describes the old file, so a later ChangeSinceRead() reports a change.
QString OpenedImportFile::RewriteIfUnchanged(const QByteArray& bytes) const
{
    FileSavedWhole file(folder_, name_);
    if (const QString failure = file.Open(); !failure.isEmpty())
        return failure;
    if (const QString written = file.Write(bytes); !written.isEmpty())
        return written;
    // Checked last, just before the new file takes the name.
    if (const QString change = ChangeSinceRead(); !change.isEmpty())
        return change;
    return file.Commit();
}

QString OpenedImportFile::NameBeside(const QString& marker) const { return NameBesideFile(FileName(), marker); }

// For orders.csv and the marker rejects it tries orders.rejects.csv, then orders.rejects2.csv,
// orders.rejects3.csv and so on. A link counts as taken even when it points at nothing, since it
// is not followed.
QString OpenedImportFile::FreeNameBeside(const QString& marker) const
{
    QString candidate = NameBeside(marker);
    struct stat status { };
    for (int n = 2; ::fstatat(folder_, QFile::encodeName(candidate).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
         ++n)
        candidate = NameBeside(marker + QString::number(n));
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

// Empty means the file was rewritten; otherwise the text tells the user what became of it. When
// kept names what bytes holds, they are saved under a free name beside the file, and if that fails
// too an exception carries both reasons, so their loss is not passed over.
QString OpenedImportFile::RewriteOrSaveBeside(const QByteArray& bytes, const QString& taken, const QString& kept) const
{
    const QString failure = RewriteIfUnchanged(bytes);
    if (failure.isEmpty())
        return {};
    // The record of what was taken stays, so none of it is taken again
    // from a file at this name.
    const QString left = failure == ChangedReason()
        ? ImportFileLeftMessage(path_)
        : QStringLiteral("The %1 are in, but the file %2 could not be checked or rewritten: %3; importing it again "
                         "takes none of them twice.")
              .arg(taken, QDir::toNativeSeparators(path_), failure);
    if (kept.isEmpty())
        return left;
    const QString beside = FreeNameBeside(QStringLiteral("rejects"));
    if (const QString saved = SaveBeside(beside, bytes); !saved.isEmpty())
        throw Exception(left + QStringLiteral(" The %1 could not be saved in %2: %3").arg(kept, beside, saved));
    return left + QStringLiteral(" The %1 are in %2.").arg(kept, beside);
}

QString OpenedImportFile::RenameIfUnchanged(const QString& newName) const
{
    if (const QString change = ChangeSinceRead(); !change.isEmpty())
        return change;
    // RENAME_NOREPLACE makes the rename fail where newName is taken, instead of replacing that
    // file. name_ keeps the old name, so a later ChangeSinceRead() reports a change.
    if (::renameat2(folder_, name_.constData(), folder_, QFile::encodeName(newName).constData(), RENAME_NOREPLACE)
        != 0)
        return importFileReason(errno);
    if (Renamed)
        Renamed();
    return {};
}

void OpenedImportFile::RemoveBeside(const QString& name) const
{
    ::unlinkat(folder_, QFile::encodeName(name).constData(), 0);
}

// Gives a file beside it the import file's name, as when undoing RenameIfUnchanged(). If another
// file has come to stand at the name meanwhile, that one stays and the reason is returned.
QString OpenedImportFile::PutInItsPlace(const QString& besideName) const
{
    if (::renameat2(folder_, QFile::encodeName(besideName).constData(), folder_, name_.constData(), RENAME_NOREPLACE)
        != 0)
        return importFileReason(errno);
    return {};
}

// Puts the marker before the last suffix: orders.may.csv with rejects becomes
// orders.may.rejects.csv, and orders becomes orders.rejects.
QString NameBesideFile(const QString& fileName, const QString& marker)
{
    const QFileInfo info(fileName);
    const QString tail = u'.' + marker + (info.suffix().isEmpty() ? QString() : u'.' + info.suffix());
    // The file's own name cut short where the whole would be longer than a
    // folder allows (a name of the most bytes it takes).
    QString base = info.completeBaseName();
    // The limit counts bytes, not characters, so the name is encoded again after each cut. With a
    // limit of 255 and the 12 bytes of .rejects.csv, a plain ASCII base of 250 is cut to 243.
    while (!base.isEmpty() && QFile::encodeName(base + tail).size() > NAME_MAX) {
        base.chop(1);
        // A character outside the basic plane takes two units; when the cut removed its second
        // half, the first goes too, as it cannot be encoded alone.
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    return base + tail;
}

QString ImportFileLeftMessage(const QString& path)
{
    return QStringLiteral("The file %1 was changed or replaced while it was being imported, so it was left as it "
                          "now stands: what it held when it was read was imported, and importing it again takes "
                          "only what was not.")
        .arg(QDir::toNativeSeparators(path));
}
