#include "platform/os/LinkSafeFiles.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include "platform/core/Errors.h"
#include "platform/core/ShownNames.h"
#include "platform/os/ByteLock.h"
#include "platform/os/NameGivingFaults.h"
#include "platform/os/SharedFileModes.h"
#include "platform/os/SharedFolder.h"

namespace {

// Names tried for the new file before giving up: each is random, so a
// clash means someone is filling the folder with guesses.
constexpr int kTemporaryNameAttempts = 100;

// Openings of a name whose file was replaced meanwhile before a reader
// takes the file it opened.
constexpr int kReplacedFileAttempts = 10;

// How long a file with a second name the program cannot account for is
// looked at again before it is refused: longer than a file server's round
// trip, which a program giving a file its name by a link takes before its
// temporary name goes.
constexpr auto kSecondNameWait = std::chrono::milliseconds(100);
constexpr auto kSecondNameRetry = std::chrono::milliseconds(5);

QString reasonOf(int error)
{
    // O_NOFOLLOW meets a link at the name with ELOOP; a pipe without a
    // reader (or a socket) opened for writing answers ENXIO at once.
    if (error == ELOOP)
        return LinkRefusal();
    if (error == ENXIO)
        return NotPlainFileRefusal();
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why a new file could not take its name. Where a share renames only over
// what stands at a name, the program names a new file by a hard link: a
// share that makes neither lacks what a new file needs.
QString namingReason(int error)
{
    if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS)
        return reasonOf(error)
            + QStringLiteral(" (the file system makes neither a rename that keeps what stands at a name nor a "
                             "hard link, one of which the program needs to give a new file its name)");
    return reasonOf(error);
}

// Why a file saved whole could not take its name from the file it replaces.
QString replacingReason(int error)
{
    if (error == EBUSY)
        return reasonOf(error)
            + QStringLiteral(" (the file system does not rename a file over one that is open, which the "
                             "program needs to replace a file whole)");
    return reasonOf(error);
}

// Removes the file name in the open folder that the program made and gave
// up (closed first: a share that keeps a file open to its other users
// refuses to remove it). A FUSE file system learns of the closing a moment
// later, and a share may see the file open until then: tried again for a
// server's round trip.
void removeGivenUpFile(int folder, const QByteArray& name)
{
    const auto since = std::chrono::steady_clock::now();
    while (NameGivingFaults::RemoveGivenUpFile(folder, name) != 0 && errno == EBUSY
        && std::chrono::steady_clock::now() - since < kSecondNameWait)
        std::this_thread::sleep_for(kSecondNameRetry);
}

// Where the file at path stands: its folder, open (through the shared
// folder that holds it, when one does), and its name in it.
class FilePlace final {
public:
    explicit FilePlace(const QString& path)
        : name_(QFile::encodeName(QFileInfo(path).fileName()))
        , folder_(OpenFolderDescriptor(QFileInfo(path).absolutePath()))
        , error_(folder_ < 0 ? errno : 0)
    {
    }
    ~FilePlace()
    {
        if (folder_ >= 0)
            ::close(folder_);
    }
    FilePlace(const FilePlace&) = delete;
    FilePlace& operator=(const FilePlace&) = delete;

    bool opened() const { return folder_ >= 0; }
    int error() const { return error_; }
    QString failure() const { return reasonOf(error_); }
    int folder() const { return folder_; }
    const QByteArray& name() const { return name_; }
    // Hands the open folder over to the caller.
    int release() { return std::exchange(folder_, -1); }

private:
    QByteArray name_;
    int folder_ = -1;
    int error_ = 0;
};

constexpr char kTemporaryPrefix[] = ".qz";
// The longest a 64-bit number is in base 36.
constexpr qsizetype kTemporaryDigits = 13;

QByteArray temporaryName()
{
    // Short and owing nothing to the file's own name: a name near the
    // system's longest must still leave room for it. Drawn from the system,
    // not a generator a forked process shares with its parent: two
    // programs drawing the same names would remove each other's files.
    return kTemporaryPrefix + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
}


// The byte a program keeps locked on a file of its own under a temporary
// name for as long as it makes, writes and names it: a kill leaves the
// file, never the lock, so a file under a temporary name whose byte is free
// is one a program left (removeLeftTemporaryNames). It lies past every byte
// that other locks of the program's files take.
constexpr off_t kHoldByte = std::numeric_limits<off_t>::max() - 1;

// Locks (type F_WRLCK, F_RDLCK) or frees (F_UNLCK) the hold byte of the
// open file, without waiting; the answer of fcntl, errno set.
int holdByte(int descriptor, short type)
{
    struct flock hold = OneByteLock(type, kHoldByte);
    return ::fcntl(descriptor, F_OFD_SETLK, &hold);
}

// Whether the name in the open folder holds the file open at descriptor.
bool holds(int folder, const QByteArray& name, int descriptor)
{
    struct stat opened { };
    struct stat named { };
    return ::fstat(descriptor, &opened) == 0
        && ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Makes the file candidate in the open folder with flags (O_CREAT | O_EXCL
// among them) and holds its hold byte. A program clearing the folder of
// left files may take the new file between the making and the hold: then
// -1 with errno EEXIST, for another name. A file system without locks
// makes the file unheld.
int makeHeldFile(int folder, const QByteArray& candidate, int flags)
{
    const int made = ::openat(folder, candidate.constData(), flags, 0600);
    if (made < 0)
        return -1;
    const short type = (flags & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
    const bool taken = holdByte(made, type) != 0 && (errno == EAGAIN || errno == EACCES);
    if (!taken && holds(folder, candidate, made))
        return made;
    ::close(made);
    errno = EEXIST;
    return -1;
}

// Runs make (which makes something under the name it is given, -1 with
// errno set, EEXIST where the name is taken) under fresh temporary names
// until one is free; what it returned, the name in temporary.
int makeUnderTemporaryName(const std::function<int(const QByteArray&)>& make, QByteArray& temporary)
{
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        temporary = temporaryName();
        const int made = make(temporary);
        if (made >= 0 || errno != EEXIST)
            return made;
    }
    return -1;
}

// Removes the temporary names in the open folder that a program left:
// every second name of a file (the file keeps its own: only a kill or a
// failed removal after the link that named it leaves one), and, unless
// only is set, every file under such a name that no running program holds
// (a kill while it was made or written). With only set, the second names of
// that file alone. Returns how many names went.
int removeLeftTemporaryNames(int folder, const struct stat* only = nullptr)
{
    int removed = 0;
    for (const QByteArray& name : EncodedEntryNamesIn(folder)) {
        struct stat status { };
        if (!IsTemporaryName(name) || ::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(status.st_mode))
            continue;
        if (only != nullptr && (status.st_dev != only->st_dev || status.st_ino != only->st_ino))
            continue;
        if (status.st_nlink > 1) {
            // Not opened: closing a descriptor of a store SQLite has open
            // would drop its locks.
            removed += ::unlinkat(folder, name.constData(), 0) == 0 ? 1 : 0;
            continue;
        }
        if (only != nullptr)
            continue;
        const int opened = ::openat(folder, name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (opened < 0)
            continue;
        struct stat held { };
        if (holdByte(opened, F_WRLCK) == 0 && ::fstat(opened, &held) == 0 && S_ISREG(held.st_mode)
            && held.st_nlink == 1 && holds(folder, name, opened))
            removed += ::unlinkat(folder, name.constData(), 0) == 0 ? 1 : 0;
        ::close(opened);
    }
    return removed;
}

// Clears the open folder of the temporary files programs left
// (removeLeftTemporaryNames), once in this process: a program that makes
// its files in a folder does so at its start. What it keeps is never
// destroyed: a static's destructor may still make a file at the process's
// end, after the statics made later than its own are gone.
void removeLeftTemporaryNamesOnce(int folder)
{
    static auto& mutex = *new std::mutex;
    static pid_t process = 0;
    static auto& cleared = *new std::set<std::pair<dev_t, ino_t>>;
    struct stat status { };
    if (::fstat(folder, &status) != 0)
        return;
    {
        const std::lock_guard lock(mutex);
        // A child forked off starts a process of its own.
        if (process != ::getpid()) {
            process = ::getpid();
            cleared.clear();
        }
        if (!cleared.insert({ status.st_dev, status.st_ino }).second)
            return;
    }
    removeLeftTemporaryNames(folder);
}

// Gives the entry at temporary in the open folder the name, only where
// nothing stands at it (no rename replaces what stands there: it may be a
// colleague's file, opened and locked). A file system that renames only
// over what stands (a network share) gets a second name for a file, its
// temporary one then removed. -1 with errno set, EEXIST where something
// stands at the name.
int placeUnderName(int folder, const QByteArray& temporary, const QByteArray& name, bool file)
{
    if (NameGivingFaults::NoReplaceRenameRefused())
        errno = EINVAL;
    else if (::renameat2(folder, temporary.constData(), folder, name.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL || !file)
        return -1;
    const int linked = NameGivingFaults::Link(folder, temporary, name);
    const int error = errno;
    if (linked == 0)
        NameGivingFaults::AfterLink(name);
    // A share may fail a removal now and then (EIO): tried again. A second
    // name still left goes when the file is next opened by its name or the
    // folder next cleared (removeLeftTemporaryNames).
    constexpr int kRemovalAttempts = 3;
    for (int attempt = 0; attempt < kRemovalAttempts; ++attempt)
        if (NameGivingFaults::RemoveTemporaryName(folder, temporary) == 0 || errno == ENOENT)
            break;
    errno = error;
    return linked;
}

// Makes the file name in the open folder with access flags and mode, never
// under its name before it has its mode: a colleague opening it meanwhile
// would be shut out. It is made under a temporary name, given the mode
// there and then the name, where nothing stands at it. Returns the
// descriptor; -1 with failure empty where something stands at the name (or
// took it from the temporary name: whoever writes the folder may put his
// file there, as he may at the name itself), else with failure set.
int makeUnderName(int folder, const QByteArray& name, int flags, const SharedFileMode& mode, QString& failure)
{
    QByteArray temporary;
    const int made = makeUnderTemporaryName(
        [&](const QByteArray& candidate) {
            return makeHeldFile(folder, candidate,
                (flags & (O_ACCMODE | O_APPEND)) | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        },
        temporary);
    if (made < 0) {
        failure = reasonOf(errno);
        return -1;
    }
    failure = GiveFileMode(made, mode);
    if (failure.isEmpty() && placeUnderName(folder, temporary, name, true) != 0 && errno != EEXIST)
        failure = namingReason(errno);
    if (failure.isEmpty() && holds(folder, name, made)) {
        // A temporary name the share would not remove goes now, while the
        // file is still held.
        if (struct stat status { }; ::fstat(made, &status) == 0 && status.st_nlink > 1)
            removeLeftTemporaryNames(folder, &status);
        holdByte(made, F_UNLCK);
        return made;
    }
    ::close(made);
    removeGivenUpFile(folder, temporary);
    return -1;
}

// Opens name in the open folder with flags, without waiting (a pipe
// opened for reading would wait for a writer) and never through a link. A
// file this call makes (O_CREAT where nothing stood) gets made, or else the
// folder's permissions (platform/os/SharedFileModes), never the user's
// umask, before it takes its name. -1 with failure set.
int openOrMake(int folder, const QByteArray& name, int flags, const std::optional<SharedFileMode>& made,
    QString& failure)
{
    constexpr int kAlways = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    if ((flags & O_CREAT) == 0) {
        const int opened = ::openat(folder, name.constData(), flags | kAlways);
        if (opened < 0)
            failure = reasonOf(errno);
        return opened;
    }
    removeLeftTemporaryNamesOnce(folder);
    const bool mayExist = (flags & O_EXCL) == 0;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        if (mayExist) {
            const int existing = ::openat(folder, name.constData(), (flags & ~O_CREAT) | kAlways);
            if (existing >= 0)
                return existing;
            if (errno != ENOENT) {
                failure = reasonOf(errno);
                return -1;
            }
        }
        const int descriptor
            = makeUnderName(folder, name, flags, made.value_or(NewFileModeIn(folder)), failure);
        if (descriptor >= 0 || !failure.isEmpty())
            return descriptor;
        // Made by another program meanwhile.
        if (!mayExist) {
            failure = reasonOf(EEXIST);
            return -1;
        }
    }
    failure = QStringLiteral("another program kept making and removing it while it was being opened");
    return -1;
}

// The refusal of the file name in the open folder (its status) for its
// second name: the other names it has in the folder, or that it has none
// there, and how long it was waited on.
QString secondNameRefusal(
    int folder, const QByteArray& name, const struct stat& status, std::chrono::milliseconds waited)
{
    QStringList others;
    for (const QByteArray& entry : EncodedEntryNamesIn(folder)) {
        struct stat other { };
        if (entry != name && ::fstatat(folder, entry.constData(), &other, AT_SYMLINK_NOFOLLOW) == 0
            && other.st_dev == status.st_dev && other.st_ino == status.st_ino)
            others << QLatin1Char('"') + ShownName(entry) + QLatin1Char('"');
    }
    const QString where = others.isEmpty()
        ? QStringLiteral("its other name is not in its folder")
        : QStringLiteral("it is also named %1 in its folder").arg(others.join(QStringLiteral(", ")));
    return NotPlainFileRefusal()
        + QStringLiteral(": %1, which the program did not give it (it waited %2 ms for a second name a "
                         "program gives a new file for a moment to go)")
              .arg(where)
              .arg(waited.count());
}

// Where the status of what stands at the name says the program must not
// read or copy it; empty when it is a regular file with one link.
QString refusalOf(const struct stat& status)
{
    if (S_ISLNK(status.st_mode))
        return LinkRefusal();
    if (!S_ISREG(status.st_mode) || status.st_nlink != 1)
        return NotPlainFileRefusal();
    return {};
}
}

bool IsTemporaryName(const QByteArray& name)
{
    const auto prefix = qsizetype(sizeof kTemporaryPrefix - 1);
    if (!name.startsWith(kTemporaryPrefix) || name.size() <= prefix || name.size() > prefix + kTemporaryDigits)
        return false;
    return std::all_of(name.begin() + prefix, name.end(),
        [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

QString LinkRefusal()
{
    return QStringLiteral("it is a symbolic link, which the program does not follow in a shared folder");
}

QString NotPlainFileRefusal()
{
    return QStringLiteral("it is not a regular file of its own (a pipe, a device, a folder or a file with "
                          "other hard links), which the program does not use in a shared folder");
}

bool IsSymbolicLink(const QString& path)
{
    const FilePlace place(path);
    struct stat status { };
    return place.opened()
        && ::fstatat(place.folder(), place.name().constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(status.st_mode);
}

QString PlainFileRefusal(const QString& path)
{
    const FilePlace place(path);
    struct stat status { };
    if (!place.opened()
        || ::fstatat(place.folder(), place.name().constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    return refusalOf(status);
}

int OpenPlainFileAt(int folder, const QByteArray& name, int flags, QString& failure,
    const std::optional<SharedFileMode>& made)
{
    const auto since = std::chrono::steady_clock::now();
    int descriptor = -1;
    struct stat status { };
    for (int replacedAttempt = 1;;) {
        descriptor = openOrMake(folder, name, flags, made, failure);
        if (descriptor < 0)
            return -1;
        if (::fstat(descriptor, &status) != 0) {
            failure = reasonOf(errno);
            ::close(descriptor);
            return -1;
        }
        // A file with a second name may be one a program is giving its name
        // where a rename cannot keep what stands (placeUnderName): its
        // temporary name goes a server's round trip later, or was left by a
        // kill or a failed removal. Such a name is removed here (the file
        // keeps its own); any other second name is waited on for a round
        // trip, then refused by both names.
        if (S_ISREG(status.st_mode) && status.st_nlink > 1) {
            ::close(descriptor);
            const auto waited = std::chrono::steady_clock::now() - since;
            if (removeLeftTemporaryNames(folder, &status) > 0 && waited < kSecondNameWait)
                continue;
            if (waited < kSecondNameWait) {
                std::this_thread::sleep_for(kSecondNameRetry);
                continue;
            }
            failure = secondNameRefusal(folder, name, status,
                std::chrono::duration_cast<std::chrono::milliseconds>(waited));
            return -1;
        }
        // A regular file left without a name since it was opened was
        // replaced (another program saved it whole) or removed: no hard
        // link. The new one under the name is opened, or, while saves keep
        // coming, a reader reads the one it opened as it was.
        if (!S_ISREG(status.st_mode) || status.st_nlink != 0) {
            failure = refusalOf(status);
            break;
        }
        if (replacedAttempt++ == kReplacedFileAttempts) {
            failure = (flags & O_ACCMODE) == O_RDONLY
                ? QString()
                : QStringLiteral("another program kept replacing it while it was being opened");
            break;
        }
        ::close(descriptor);
    }
    if (!failure.isEmpty()) {
        ::close(descriptor);
        return -1;
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

namespace {

constexpr int kOpenFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Whether the folder open at descriptor, in the open folder parent, may
// still be waiting for the mode its maker gives it: another user's folder
// lacking what a folder made there gets for the group or for all.
bool awaitsItsMode(int descriptor, int parent)
{
    struct stat status { };
    if (::fstat(descriptor, &status) != 0 || status.st_uid == ::geteuid())
        return false;
    const SharedFileMode given = NewFileModeIn(parent);
    return (status.st_mode & given.mode) != given.mode
        || (given.group != gid_t(-1) && status.st_gid != given.group);
}

}

int OpenSharedFolderAt(int parent, const QByteArray& name)
{
    const auto since = std::chrono::steady_clock::now();
    for (;;) {
        const int opened = ::openat(parent, name.constData(), kOpenFolderFlags);
        const bool waited = std::chrono::steady_clock::now() - since >= kSecondNameWait;
        if (opened < 0 && (errno != EACCES || waited))
            return -1;
        if (opened >= 0) {
            if (waited || !awaitsItsMode(opened, parent))
                return opened;
            ::close(opened);
        }
        std::this_thread::sleep_for(kSecondNameRetry);
    }
}

bool MakeSharedFolderAt(int folder, const QByteArray& name, QString& failure)
{
    failure.clear();
    QByteArray temporary;
    if (makeUnderTemporaryName(
            [folder](const QByteArray& candidate) { return ::mkdirat(folder, candidate.constData(), 0700); },
            temporary)
        != 0) {
        failure = reasonOf(errno);
        return false;
    }
    int made = ::openat(folder, temporary.constData(), kOpenFolderFlags);
    failure = made < 0 ? reasonOf(errno) : GiveNewFolderMode(made, folder);
    bool placed = failure.isEmpty() && placeUnderName(folder, temporary, name, false) == 0;
    const int error = errno;
    if (!placed)
        ::unlinkat(folder, temporary.constData(), AT_REMOVEDIR);
    if (made >= 0)
        ::close(made);
    if (failure.isEmpty() && !placed && error == EINVAL) {
        // A file system that renames only over what stands (a network
        // share): made under its name and opened up at once.
        placed = ::mkdirat(folder, name.constData(), 0700) == 0;
        made = placed ? ::openat(folder, name.constData(), kOpenFolderFlags) : -1;
        if (placed)
            failure = made < 0 ? reasonOf(errno) : GiveNewFolderMode(made, folder);
        else if (errno != EEXIST)
            failure = reasonOf(errno);
        if (made >= 0)
            ::close(made);
    } else if (failure.isEmpty() && !placed && error != EEXIST) {
        failure = reasonOf(error);
    }
    return placed && failure.isEmpty();
}

int OpenPlainFile(const QString& path, int flags, QString& failure)
{
    if ((flags & (O_ACCMODE | O_CREAT)) != O_RDONLY)
        if (failure = WriteRefusalFor(path); !failure.isEmpty())
            return -1;
    const FilePlace place(path);
    if (!place.opened()) {
        failure = place.failure();
        return -1;
    }
    return OpenPlainFileAt(place.folder(), place.name(), flags, failure);
}

QString AppendToFile(const QString& path, const QByteArray& bytes)
{
    if (QString refusal = WriteRefusalFor(path); !refusal.isEmpty())
        return refusal;
    const FilePlace place(path);
    if (!place.opened())
        return place.failure();
    return AppendToFileAt(place.folder(), place.name(), bytes);
}

QString AppendToFileAt(int folder, const QByteArray& name, const QByteArray& bytes)
{
    QString failure;
    const int descriptor = OpenPlainFileAt(folder, name, O_WRONLY | O_APPEND | O_CREAT, failure);
    if (descriptor < 0)
        return failure;
    // O_APPEND moves to the end and writes in one step; a second write could
    // land after another workstation's.
    const ssize_t written = ::write(descriptor, bytes.constData(), std::size_t(bytes.size()));
    const int writeError = errno;
    ::close(descriptor);
    if (written != bytes.size())
        return written < 0 ? reasonOf(writeError) : QStringLiteral("short write");
    return {};
}

QString ReadFileWhole(const QString& path, QByteArray& bytes)
{
    QString failure;
    const int descriptor = OpenPlainFile(path, O_RDONLY, failure);
    if (descriptor < 0)
        return failure;
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return file.errorString();
    }
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError ? QString() : file.errorString();
}

QString RemoveFile(const QString& path)
{
    if (QString refusal = WriteRefusalFor(path); !refusal.isEmpty())
        return refusal;
    const FilePlace place(path);
    if (!place.opened())
        return place.error() == ENOENT ? QString() : place.failure();
    if (::unlinkat(place.folder(), place.name().constData(), 0) != 0 && errno != ENOENT)
        return reasonOf(errno);
    return {};
}

QString SaveFileWhole(const QString& path, const QByteArray& bytes)
{
    FileSavedWhole file(path);
    const QString failure = file.Open();
    if (!failure.isEmpty())
        return failure;
    if (const QString written = file.Write(bytes); !written.isEmpty())
        return written;
    return file.Commit();
}

QString CopyFileWhole(const QString& from, const QString& to)
{
    QByteArray bytes;
    const QString failure = ReadFileWhole(from, bytes);
    return failure.isEmpty() ? SaveFileWhole(to, bytes) : failure;
}

FileSavedWhole::FileSavedWhole(QString path)
    : path_(std::move(path))
{
}

FileSavedWhole::FileSavedWhole(int folder, QByteArray name)
    : folder_(::fcntl(folder, F_DUPFD_CLOEXEC, 0))
    , placed_(true)
    , name_(std::move(name))
{
}

FileSavedWhole::~FileSavedWhole()
{
    file_.close();
    if (descriptor_ >= 0)
        ::close(descriptor_);
    if (!named_ && !temporary_.isEmpty())
        removeGivenUpFile(folder_, temporary_);
    if (folder_ >= 0)
        ::close(folder_);
}

QString FileSavedWhole::Open()
{
    if (!placed_) {
        if (QString refusal = WriteRefusalFor(path_); !refusal.isEmpty())
            return refusal;
        FilePlace place(path_);
        if (!place.opened())
            return place.failure();
        name_ = place.name();
        folder_ = place.release();
        placed_ = true;
    }
    if (folder_ < 0)
        return reasonOf(EBADF);
    struct stat existing { };
    if (::fstatat(folder_, name_.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(existing.st_mode))
        return LinkRefusal();
    // What a save killed half way left in the folder goes first: no one
    // reads it, and every kill would add one.
    removeLeftTemporaryNames(folder_);
    // A new file under a random hidden name, created here and now (O_EXCL),
    // so nothing planted under that name is opened; held while it is
    // written, so that no other program's clearing takes it.
    descriptor_ = makeUnderTemporaryName(
        [this](const QByteArray& candidate) {
            return makeHeldFile(folder_, candidate, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC);
        },
        temporary_);
    if (descriptor_ < 0) {
        const int error = errno;
        temporary_.clear();
        return reasonOf(error);
    }
    const SharedFileMode mode = modes_ < 0 ? NewFileModeIn(folder_)
                                           : ExistingFileMode(modes_, name_).value_or(NewFileModeIn(modes_));
    if (const QString failure = GiveFileMode(descriptor_, mode); !failure.isEmpty())
        return failure;
    if (!file_.open(descriptor_, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return file_.errorString();
    return {};
}

qint64 FileSavedWhole::DiskFullAt = -1;

QString FileSavedWhole::Write(const QByteArray& bytes)
{
    if (descriptor_ < 0)
        return reasonOf(EBADF);
    // A full disk takes what fits and refuses the rest; QFile reports such
    // a short write without a reason.
    for (qsizetype put = 0; put < bytes.size();) {
        std::size_t size = std::size_t(bytes.size() - put);
        if (DiskFullAt >= 0) {
            const off_t at = ::lseek(descriptor_, 0, SEEK_CUR);
            size = std::min(size, std::size_t(std::max<off_t>(DiskFullAt - at, 0)));
        }
        if (size == 0)
            return reasonOf(ENOSPC);
        const ssize_t written = ::write(descriptor_, bytes.constData() + put, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return reasonOf(written < 0 ? errno : EIO);
        put += written;
    }
    return {};
}

QString FileSavedWhole::Commit()
{
    if (!file_.flush())
        return file_.errorString();
    if (::fsync(descriptor_) != 0)
        return reasonOf(errno);
    if (NameGivingFaults::RenameOverOpenFileRefused())
        return replacingReason(EBUSY);
    // rename() replaces whatever has the name now, a link planted since the
    // check included, and never writes where a link points.
    if (::renameat(folder_, temporary_.constData(), folder_, name_.constData()) != 0)
        return replacingReason(errno);
    named_ = true;
    // Someone who put another file under the temporary name meanwhile gave
    // it the name instead: the name must hold the file written here.
    struct stat written { };
    struct stat named { };
    if (::fstat(descriptor_, &written) != 0
        || ::fstatat(folder_, name_.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0
        || written.st_dev != named.st_dev || written.st_ino != named.st_ino)
        return QStringLiteral("the file was replaced while it was being saved");
    file_.close();
    const int closed = ::close(std::exchange(descriptor_, -1));
    return closed == 0 ? QString() : reasonOf(errno);
}

QString CopyFileAt(
    int fromFolder, const QByteArray& fromName, int toFolder, const QByteArray& toName, int modes)
{
    // Pieces of a few megabytes: a store may be larger than memory allows.
    constexpr qint64 kPiece = qint64(4) << 20;
    QString failure;
    const int descriptor = OpenPlainFileAt(fromFolder, fromName, O_RDONLY, failure);
    if (descriptor < 0)
        return failure;
    QFile input;
    if (!input.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return input.errorString();
    }
    FileSavedWhole output(toFolder, toName);
    output.TakeModesFrom(modes);
    if (failure = output.Open(); !failure.isEmpty())
        return failure;
    while (!input.atEnd()) {
        const QByteArray piece = input.read(kPiece);
        if (piece.isEmpty() && input.error() != QFileDevice::NoError)
            return input.errorString();
        if (const QString written = output.Write(piece); !written.isEmpty())
            return written;
    }
    return output.Commit();
}

void CopyFilesIntoFolder(
    int from, int to, const QString& toPath, const std::function<void()>& afterEachFile, int modes)
{
    for (const QByteArray& name : EncodedEntryNamesIn(from)) {
        struct stat status { };
        if (::fstatat(from, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
            continue;
        if (const QString failure = CopyFileAt(from, name, to, name, modes); !failure.isEmpty())
            throw Exception(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(toPath)
                + QLatin1Char('/') + ShownName(name) + QStringLiteral(": ") + failure);
        if (afterEachFile)
            afterEachFile();
    }
}
