/*
 * Builds and takes apart paths that lead through an open descriptor, and keeps a process-wide map
 * from such a path to the folder name that messages show. A ShownDescriptorPath holds an entry in
 * the map while it lives, and ShownPath looks it up, both under the map's mutex. Parsing a path
 * and checking that /proc works do not touch the map.
 */
#include "platform/os/DescriptorPaths.h"

#include <cstring>
#include <map>
#include <mutex>

#include <sys/stat.h>

#include <QFile>

namespace descriptorpaths {

struct Shown {
    std::mutex mutex;
    // Descriptor path -> the folder it is shown as; a descriptor number
    // reused by a later folder registers anew.
    std::map<QString, QString> folders;
};

// Never destroyed: folders may be named while other statics end.
Shown& shown()
{
    static auto* const only = new Shown;
    return *only;
}

}

namespace descriptorpaths {

const QLatin1String kPrefix("/proc/self/fd/");

}

QString DescriptorPath(int descriptor) { return descriptorpaths::kPrefix + QString::number(descriptor); }

bool IsDescriptorPath(const QString& path) { return path.startsWith(descriptorpaths::kPrefix); }

std::optional<FileInDescriptorFolder> FileInDescriptorFolderOf(const char* path)
{
    const qsizetype prefix = descriptorpaths::kPrefix.size();
    if (path == nullptr || std::strncmp(path, descriptorpaths::kPrefix.data(), std::size_t(prefix)) != 0)
        return std::nullopt;
    const char* digits = path + prefix;
    int descriptor = 0;
    const char* end = digits;
    // Stopping after nine digits keeps the number within an int; a tenth digit then fails the test
    // for '/' below.
    for (; *end >= '0' && *end <= '9' && end - digits < 9; ++end)
        descriptor = descriptor * 10 + (*end - '0');
    // "/proc/self/fd/12/a.db" gives 12 and "a.db"; a missing number, an empty name or a further
    // folder level gives nothing.
    if (end == digits || *end != '/' || end[1] == '\0' || std::strchr(end + 1, '/') != nullptr)
        return std::nullopt;
    return FileInDescriptorFolder { descriptor, end + 1 };
}

QString DescriptorPathRefusal(int descriptor)
{
    // stat goes through /proc while fstat asks the descriptor itself, so equal device and inode
    // numbers prove that both reach the same folder.
    struct stat through { };
    struct stat opened { };
    if (::stat(QFile::encodeName(DescriptorPath(descriptor)).constData(), &through) == 0
        && ::fstat(descriptor, &opened) == 0 && through.st_dev == opened.st_dev
        && through.st_ino == opened.st_ino)
        return {};
    return QStringLiteral("the system's /proc is not mounted, through which the program reaches the files of "
                          "the folders it opens");
}

ShownDescriptorPath::ShownDescriptorPath(int descriptor, const QString& shown)
    : path_(DescriptorPath(descriptor))
{
    auto& all = descriptorpaths::shown();
    const std::lock_guard lock(all.mutex);
    all.folders[path_] = shown;
}

ShownDescriptorPath::~ShownDescriptorPath()
{
    auto& all = descriptorpaths::shown();
    const std::lock_guard lock(all.mutex);
    // Entries go by path alone, so this object must end before another registers the same
    // descriptor number.
    all.folders.erase(path_);
}

QString ShownPath(const QString& path)
{
    if (!IsDescriptorPath(path))
        return path;
    // The search starts behind the prefix and so finds the slash that ends the number: with 12
    // shown as "/data", "/proc/self/fd/12/a.db" becomes "/data/a.db".
    const qsizetype slash = path.indexOf(QLatin1Char('/'), descriptorpaths::kPrefix.size());
    const QString folder = slash < 0 ? path : path.left(slash);
    auto& all = descriptorpaths::shown();
    const std::lock_guard lock(all.mutex);
    const auto found = all.folders.find(folder);
    if (found == all.folders.end())
        return path;
    return found->second + (slash < 0 ? QString() : path.mid(slash));
}
