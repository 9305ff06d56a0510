#pragma once
// Files the program writes in folders other users share: the data folder, the
// company folder, the folders of import and export files and of backups.
// Whoever can write such a folder can put a symbolic link where one of the
// program's files goes, pointing at a file of the user running the program;
// writing through it would append to or replace that file, and copying it
// would put that file's content where the others can read it. A hard link
// does the same without being a link by name, and a named pipe makes the
// program wait forever for a writer. So no file is written, read or copied
// through a link at its name (refused with LinkRefusal()), and none that is
// not a regular file with a single link (refused with NotPlainFileRefusal(),
// opened without waiting: O_NONBLOCK); the caller's message passes the
// reason on to the user. A link planted while a whole file is being saved is
// replaced by the new file, never followed. A file that another program saves
// whole (renamed over its name) while it is opened is left with no name, not
// a second one: the new file under the name is opened instead.
//
// A file with a second name is refused by both names where it can, after a
// server's round trip: a share that cannot rename without replacing (NFS)
// names a new file by a link and removes its temporary name after. Such a
// temporary name left by a kill or a failed removal goes at the next
// opening, as do files left under one that no running program holds
// (the first file made in a folder by a process, and each save, clear the
// folder of them).
//
// A path below a folder opened as a SharedFolder (platform/os/SharedFolder)
// is reached through that open folder, never by its name again; a write by
// path there is refused when the folder refuses it (WriteRefusalFor).
//
// Each function returns an empty string when it succeeded, else the reason it
// failed, which the caller puts into its own message naming the file. Where
// the file system lacks what giving a new file its name takes (a rename that
// keeps what stands at the name or a hard link; a rename over a file that is
// open), the reason names what it lacks, and the new file made under a
// temporary name is removed.

#include <functional>
#include <optional>

#include <QByteArray>
#include <QFile>
#include <QString>

#include "platform/os/SharedFileModes.h"

// The reason given when the name is a symbolic link.
QString LinkRefusal();

// The reason given when the name holds a pipe, a device, a folder or a file
// with other hard links.
QString NotPlainFileRefusal();

// Whether name is one a program gives a file while it makes it, before
// the file takes its own name (or one a killed program left).
bool IsTemporaryName(const QByteArray& name);

// Whether path itself, not what it points at, is a symbolic link.
bool IsSymbolicLink(const QString& path);

// Why the file at path is none the program reads or copies (LinkRefusal or
// NotPlainFileRefusal); empty when it is a regular file with one link, or
// when nothing stands there.
QString PlainFileRefusal(const QString& path);

// Appends bytes at the end of path in one write (so that lines written by
// several workstations at once land whole, one after the other), creating
// the file when missing.
[[nodiscard]] QString AppendToFile(const QString& path, const QByteArray& bytes);
// The same for the file name in the open folder (a descriptor).
[[nodiscard]] QString AppendToFileAt(int folder, const QByteArray& name, const QByteArray& bytes);

// Saves bytes as path: written to a new file beside it and on disk before it
// takes the name in one step, so a kill leaves the old file or the new one,
// never half of it. The new file has what the folder gives every file the
// program makes there (platform/os/SharedFileModes), whatever the file it
// replaces had: someone who can write the folder may have planted that one.
[[nodiscard]] QString SaveFileWhole(const QString& path, const QByteArray& bytes);

// Copies the file from as the file to, saved as SaveFileWhole saves it.
[[nodiscard]] QString CopyFileWhole(const QString& from, const QString& to);

// Reads the whole file at path into bytes.
[[nodiscard]] QString ReadFileWhole(const QString& path, QByteArray& bytes);

// Removes the file at path (a link there is removed, not what it points
// at); a file already gone is no failure.
[[nodiscard]] QString RemoveFile(const QString& path);

// Opens the file at path, or name in the open folder, with flags (O_RDONLY,
// O_RDWR, O_CREAT, ...; O_NOFOLLOW and O_CLOEXEC are added) and checks it as
// above, for a caller that keeps the descriptor (a lock file). A file it
// makes has made, when given, else what the folder gives every file the
// program makes there (platform/os/SharedFileModes); it gets them under a
// temporary name and only then its own, where nothing stands at it: others
// opening it at once (two workstations making a lock file) never meet it
// shut to them. Returns the descriptor, or -1 with failure set.
int OpenPlainFile(const QString& path, int flags, QString& failure);
int OpenPlainFileAt(int folder, const QByteArray& name, int flags, QString& failure,
    const std::optional<SharedFileMode>& made = std::nullopt);

// Makes the folder name in the open folder with what the folder gives a
// folder the program makes there (GiveNewFolderMode), made so under a
// temporary name and then given its own where nothing stands at it.
// Returns whether it made it; false with failure empty when something
// stands at the name already, else with failure set.
bool MakeSharedFolderAt(int folder, const QByteArray& name, QString& failure);

// Opens the folder name in the open folder parent, never through a link.
// Where a share cannot rename without replacing, a colleague's program
// makes a new folder under its name and gives it its mode a moment later
// (MakeSharedFolderAt): a folder of another user's shut to this one, or
// lacking what the rule gives, is looked at again for a server's round
// trip. The descriptor, or -1 with errno set.
int OpenSharedFolderAt(int parent, const QByteArray& name);

// A file saved as SaveFileWhole saves one, for content written piece by
// piece: Open() makes the new file beside path, Device() writes it, and
// Commit() puts it on disk and gives it path's name, through the open folder
// and without opening the file again; the name must then hold the file
// written, else Commit() fails. Destroyed uncommitted, it leaves nothing.
class FileSavedWhole final {
public:
    explicit FileSavedWhole(QString path);
    // The file name in the open folder (a descriptor, duplicated here).
    FileSavedWhole(int folder, QByteArray name);
    ~FileSavedWhole();
    FileSavedWhole(const FileSavedWhole&) = delete;
    FileSavedWhole& operator=(const FileSavedWhole&) = delete;

    // The new file gets the mode and group of the file of its name in the
    // open folder modes (a descriptor, kept open by the caller until
    // Open()), or, where none stands, what a new file there gets: for a file
    // put together in one folder to replace one in another. Call before
    // Open().
    void TakeModesFrom(int modes) { modes_ = modes; }

    [[nodiscard]] QString Open();
    // Writes bytes at the end of the new file, straight to its descriptor:
    // a failure, also after part of the bytes went (a disk that fills up),
    // gives the system's reason. Not mixed with Device(), which buffers.
    [[nodiscard]] QString Write(const QByteArray& bytes);
    // The new file, open for writing after Open(), for a writer that wants
    // a QIODevice.
    QFile& Device() { return file_; }
    [[nodiscard]] QString Commit();

    // A full disk for tests: from the given size on, a new file's writes
    // fail with ENOSPC as a full disk fails them; negative, never.
    static qint64 DiskFullAt;

private:
    QString path_;
    int folder_ = -1;
    bool placed_ = false;
    int descriptor_ = -1;
    int modes_ = -1;
    QByteArray name_;
    QByteArray temporary_;
    QFile file_;
    bool named_ = false;
};

// Copies the file fromName in the open folder fromFolder as toName in the
// open folder toFolder (names as bytes, which need not be UTF-8): read as
// ReadFileWhole reads (a link, a pipe or a file with other hard links
// refused) and saved as FileSavedWhole saves, a piece at a time; with
// modes set (a descriptor), the copy's mode and group as TakeModesFrom
// gives them.
[[nodiscard]] QString CopyFileAt(
    int fromFolder, const QByteArray& fromName, int toFolder, const QByteArray& toName, int modes = -1);

// Copies the regular files directly in the open folder from (a private
// folder of the user running the program) into the open folder to (toPath
// names it in messages), each by CopyFileAt under its own name, bytes as
// they are, modes as given there; afterEachFile, when set, runs after each
// file. Throws Exception naming the file that cannot be copied.
void CopyFilesIntoFolder(
    int from, int to, const QString& toPath, const std::function<void()>& afterEachFile = {}, int modes = -1);
