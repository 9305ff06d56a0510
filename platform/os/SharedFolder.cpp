#include "platform/os/SharedFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/core/Errors.h"
#include "platform/core/ShownNames.h"
#include "platform/os/DescriptorPaths.h"
#include "platform/os/LinkSafeFiles.h"

namespace {

struct Registration {
    QString path;
    QByteArray encoded;
    const SharedFolder* folder = nullptr;
    // The folder's descriptor that names given to the stores' file layer
    // refer to: kept open for the process, since SQLite keeps the name of a
    // store it opened and checks by it that the store was not moved. Made
    // when the file layer first asks for a name in the folder.
    int lasting = -1;
    // SharedFolder::SetWriteRefusal's check.
    std::function<QString()> writeRefusal;
};

struct Registry {
    std::mutex mutex;
    std::vector<Registration> registrations;
    // One lasting descriptor per folder, by what it is.
    std::map<std::pair<quint64, quint64>, int> lasting;
};

// Never destroyed: folders opened for the session may outlive the statics
// of other files at the process's end.
Registry& registry()
{
    static auto* const only = new Registry;
    return *only;
}

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

QString cleanAbsolute(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// O_NOFOLLOW meets a link with ELOOP.
QString systemReason(int error)
{
    return error == ELOOP ? LinkRefusal() : QString::fromLocal8Bit(std::strerror(error));
}

// The entries of the open folder whose names equal name but for letter case.
QStringList spellingsIn(int folder, const QString& name)
{
    QStringList spellings;
    for (const QString& entry : EntryNamesIn(folder))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            spellings << entry;
    return spellings;
}

// Opens the folder entry in the open folder, never through a link: -1 with
// errno set, ELOOP for a link (which O_DIRECTORY may answer with ENOTDIR).
int openFolderEntry(int folder, const QString& entry)
{
    const QByteArray name = QFile::encodeName(entry);
    const int opened = ::openat(folder, name.constData(), kFolderFlags);
    if (opened >= 0 || errno != ENOTDIR)
        return opened;
    struct stat status { };
    if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode))
        errno = ELOOP;
    else
        errno = ENOTDIR;
    return -1;
}

// Opens the folder name in the open folder, never through a link: the name
// as given, else its one spelling in another case. -1 with errno set.
int openChildFolder(int folder, const QString& name)
{
    const int opened = openFolderEntry(folder, name);
    if (opened >= 0 || errno != ENOENT)
        return opened;
    const QStringList spellings = spellingsIn(folder, name);
    if (spellings.size() != 1) {
        errno = ENOENT;
        return -1;
    }
    return openFolderEntry(folder, spellings.first());
}

// The registered folder that holds path (the innermost, the latest among
// equal paths); null when none does. Call with the registry locked.
const Registration* registrationHolding(const QString& path)
{
    const Registration* best = nullptr;
    for (const Registration& registration : registry().registrations) {
        const bool holds = path.compare(registration.path, Qt::CaseInsensitive) == 0
            || (path.startsWith(registration.path, Qt::CaseInsensitive)
                && path.at(registration.path.size()) == QLatin1Char('/'));
        if (holds && (best == nullptr || registration.path.size() >= best->path.size()))
            best = &registration;
    }
    return best;
}

// A duplicate of the registered folder that holds path, and the names
// below it; -1 when none holds it.
int registeredFolderHolding(const QString& path, QStringList& below)
{
    const std::lock_guard lock(registry().mutex);
    const Registration* best = registrationHolding(path);
    if (best == nullptr)
        return -1;
    below = path.mid(best->path.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return ::fcntl(best->folder->Descriptor(), F_DUPFD_CLOEXEC, 0);
}

[[noreturn]] void refuse(const QString& folder, const QString& reason)
{
    throw Exception(FolderRefusalMessage(folder, reason));
}

}

QString FolderRefusalMessage(const QString& folder, const QString& reason)
{
    return QStringLiteral("The folder ") + QDir::toNativeSeparators(ShownName(folder))
        + QStringLiteral(" cannot be used: ") + reason + QLatin1Char('.');
}

SharedFolder::SharedFolder(const QString& path, IfMissing ifMissing)
{
    const QString absolute = cleanAbsolute(path);
    const qsizetype slash = absolute.lastIndexOf(QLatin1Char('/'));
    const QString parentPath = slash <= 0 ? QStringLiteral("/") : absolute.left(slash);
    const QString given = absolute.mid(slash + 1);
    if (given.isEmpty())
        refuse(absolute, QStringLiteral("it is no folder the program can share"));
    parent_ = OpenFolderDescriptor(parentPath);
    if (parent_ < 0)
        refuse(absolute, systemReason(errno));
    try {
        QStringList spellings = spellingsIn(parent_, given);
        if (spellings.size() > 1)
            refuse(absolute,
                QStringLiteral(
                    "its name is spelled in more than one way in %1 (%2), and the program does not "
                    "choose between them in a shared folder")
                    .arg(QDir::toNativeSeparators(ShownName(parentPath)),
                        ShownName(spellings.join(QStringLiteral(", ")))));
        if (spellings.isEmpty()) {
            if (ifMissing == IfMissing::Refuse)
                refuse(absolute, systemReason(ENOENT));
            // Made open to whom its parent gives a new folder before it
            // takes its name: the user's umask would shut the other users
            // of a group share out, and one opened up afterwards shuts out
            // those who come meanwhile.
            QString failure;
            MakeSharedFolderAt(parent_, QFile::encodeName(given), failure);
            if (!failure.isEmpty())
                refuse(absolute, failure);
            spellings = spellingsIn(parent_, given);
            if (spellings.size() != 1)
                refuse(absolute, systemReason(ENOENT));
        }
        name_ = spellings.first();
        path_ = (parentPath == QLatin1String("/") ? QString() : parentPath) + QLatin1Char('/') + name_;
        descriptor_ = OpenSharedFolderAt(parent_, QFile::encodeName(name_));
        if (descriptor_ < 0) {
            const int error = errno;
            struct stat status { };
            const bool link
                = ::fstatat(parent_, QFile::encodeName(name_).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISLNK(status.st_mode);
            refuse(path_, link ? LinkRefusal() : systemReason(error));
        }
        struct stat status { };
        if (::fstat(descriptor_, &status) != 0)
            refuse(path_, systemReason(errno));
        identity_ = { quint64(status.st_dev), quint64(status.st_ino) };
    } catch (...) {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        ::close(parent_);
        throw;
    }
    Registry& all = registry();
    const std::lock_guard lock(all.mutex);
    all.registrations.push_back({ path_, QFile::encodeName(path_), this, -1, {} });
}

SharedFolder::~SharedFolder()
{
    {
        Registry& all = registry();
        const std::lock_guard lock(all.mutex);
        std::erase_if(all.registrations,
            [this](const Registration& registration) { return registration.folder == this; });
    }
    ::close(descriptor_);
    ::close(parent_);
}

void SharedFolder::SetWriteRefusal(std::function<QString()> check)
{
    Registry& all = registry();
    const std::lock_guard lock(all.mutex);
    for (Registration& registration : all.registrations)
        if (registration.folder == this)
            registration.writeRefusal = check;
}

QString WriteRefusalFor(const QString& path)
{
    const QString absolute = cleanAbsolute(path);
    std::vector<std::function<QString()>> checks;
    {
        Registry& all = registry();
        const std::lock_guard lock(all.mutex);
        for (const Registration& registration : all.registrations) {
            const bool holds = absolute.compare(registration.path, Qt::CaseInsensitive) == 0
                || (absolute.startsWith(registration.path, Qt::CaseInsensitive)
                    && absolute.at(registration.path.size()) == QLatin1Char('/'));
            if (holds && registration.writeRefusal)
                checks.push_back(registration.writeRefusal);
        }
    }
    // Run unlocked: a check may open folders through the registry.
    for (const auto& check : checks)
        if (QString refusal = check(); !refusal.isEmpty())
            return refusal;
    return {};
}

bool SharedFolder::StillAtItsName() const { return FolderIdentityAt(parent_, name_) == identity_; }

QStringList SharedFolder::EntryNames() const { return EntryNamesIn(descriptor_); }

QStringList EntryNamesIn(int folder)
{
    QStringList names;
    for (const QByteArray& name : EncodedEntryNamesIn(folder))
        names << QFile::decodeName(name);
    names.sort();
    return names;
}

QList<QByteArray> EncodedEntryNamesIn(int folder)
{
    QList<QByteArray> names;
    // A listing of its own: a duplicate descriptor would share its position.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return names;
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return names;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(entries);
    std::sort(names.begin(), names.end());
    return names;
}

bool RemoveFolderContents(int folder)
{
    bool all = true;
    for (const QByteArray& entry : EncodedEntryNamesIn(folder)) {
        struct stat status { };
        if (::fstatat(folder, entry.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(status.st_mode)) {
            const int below = ::openat(folder, entry.constData(), kFolderFlags);
            if (below >= 0) {
                all = RemoveFolderContents(below) && all;
                ::close(below);
            }
            all = ::unlinkat(folder, entry.constData(), AT_REMOVEDIR) == 0 && all;
        } else {
            all = ::unlinkat(folder, entry.constData(), 0) == 0 && all;
        }
    }
    return all;
}

std::optional<FolderIdentity> FolderIdentityAt(int folder, const QString& name)
{
    struct stat status { };
    if (::fstatat(folder, QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISDIR(status.st_mode))
        return std::nullopt;
    return FolderIdentity { quint64(status.st_dev), quint64(status.st_ino) };
}

bool IsInSharedFolder(const QString& path)
{
    const std::lock_guard lock(registry().mutex);
    return registrationHolding(cleanAbsolute(path)) != nullptr;
}

int OpenFolderDescriptor(const QString& path)
{
    const QString absolute = cleanAbsolute(path);
    QStringList below;
    int folder = registeredFolderHolding(absolute, below);
    if (folder < 0)
        return ::open(QFile::encodeName(absolute).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const QString& name : std::as_const(below)) {
        const int next = openChildFolder(folder, name);
        const int error = errno;
        ::close(folder);
        if (next < 0) {
            errno = error;
            return -1;
        }
        folder = next;
    }
    return folder;
}

QByteArray PathThroughSharedFolder(const QByteArray& absolutePath)
{
    // SQLite's file layer asks at every transaction (a store's journal):
    // the last slash is found by the C library's search, a tenth of the
    // general one's instructions.
    const void* last = ::memrchr(absolutePath.constData(), '/', std::size_t(absolutePath.size()));
    const qsizetype slash = last == nullptr ? -1 : static_cast<const char*>(last) - absolutePath.constData();
    if (slash <= 0)
        return {};
    const QByteArrayView parent(absolutePath.constData(), slash);
    Registry& all = registry();
    const std::lock_guard lock(all.mutex);
    for (auto registration = all.registrations.rbegin(); registration != all.registrations.rend();
         ++registration) {
        if (registration->encoded.size() != parent.size()
            || qstrnicmp(registration->encoded.constData(), parent.data(), std::size_t(slash)) != 0)
            continue;
        if (registration->lasting < 0) {
            const FolderIdentity identity = registration->folder->Identity();
            int& lasting = all.lasting.try_emplace({ identity.device, identity.inode }, -1).first->second;
            if (lasting < 0) {
                lasting = ::fcntl(registration->folder->Descriptor(), F_DUPFD_CLOEXEC, 0);
                // Kept, as the descriptor is, for the process.
                if (lasting >= 0)
                    new ShownDescriptorPath(lasting, registration->path);
            }
            registration->lasting = lasting;
        }
        if (registration->lasting < 0)
            return {};
        return QFile::encodeName(DescriptorPath(registration->lasting)) + absolutePath.mid(slash);
    }
    return {};
}

int OpenFolderAsShared(const QString& path)
{
    const QString absolute = cleanAbsolute(path);
    int descriptor = -1;
    if (IsInSharedFolder(absolute)) {
        descriptor = OpenFolderDescriptor(absolute);
    } else {
        const SharedFolder opened(absolute);
        descriptor = ::fcntl(opened.Descriptor(), F_DUPFD_CLOEXEC, 0);
    }
    if (descriptor < 0)
        refuse(absolute, systemReason(errno));
    return descriptor;
}
