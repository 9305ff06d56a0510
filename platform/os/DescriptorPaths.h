#pragma once
// Paths through an open folder's descriptor ("/proc/self/fd/N"), which the
// kernel resolves through the descriptor whatever stands at the folder's name
// since: how the stores of an opened folder and the files of a private folder
// are named to what opens files by a path (SQLite, the zip extraction). They
// need the system's /proc, and they mean nothing to a user: messages name the
// folder such a path stands for (ShownPath), never the path itself.

#include <optional>

#include <QString>

// The path through the open folder (a descriptor).
QString DescriptorPath(int descriptor);
// Whether path lies below a path through a descriptor.
bool IsDescriptorPath(const QString& path);

// A file right in the folder of a path through a descriptor
// ("/proc/self/fd/N/name"): the descriptor and the file's name there, so
// that it may be reached relative to the descriptor (fstatat) without the
// kernel walking /proc at every call; nothing for any other path (name
// points into path).
struct FileInDescriptorFolder {
    int descriptor = -1;
    const char* name = nullptr;
};
std::optional<FileInDescriptorFolder> FileInDescriptorFolderOf(const char* path);

// Why files cannot be reached through the open folder's descriptor path
// (the system's /proc is not mounted, or it leads elsewhere); empty when
// they can.
QString DescriptorPathRefusal(int descriptor);

// While it lives, ShownPath names paths through the descriptor as the
// folder shown (its path, as messages name it).
class ShownDescriptorPath final {
public:
    ShownDescriptorPath(int descriptor, const QString& shown);
    ~ShownDescriptorPath();
    ShownDescriptorPath(const ShownDescriptorPath&) = delete;
    ShownDescriptorPath& operator=(const ShownDescriptorPath&) = delete;

private:
    QString path_;
};

// path, or, when it lies below a descriptor path that a ShownDescriptorPath
// names, the same below the folder it names.
QString ShownPath(const QString& path);
