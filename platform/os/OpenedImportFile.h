#pragma once
// The file an import takes, opened once. Import files stand in folders other
// users write (the host's and the estimating programs' exports land at fixed
// names), so by the end of a run the name may hold another file: a new
// export, a link, a pipe. An import therefore opens its file once, as
// platform/os/LinkSafeFiles opens the program's own files (through the open
// folder, never through a link, without waiting, a regular file of its own),
// reads it from that descriptor, and keeps what the file was: its device,
// inode, size and times, and what was read (hashed only when asked). After its
// commit it removes, rewrites or renames the name only while the name still
// holds that very file unchanged; a file that changed meanwhile is left where
// it is, and the caller tells the clerk so. Before it writes anything the
// import asks whether the folder will let it remove or rewrite the file, so
// a file whose records went in is never left looking like one that did not.
//
// A file is taken whole or not at all: a read that fails part way (a share
// that drops) refuses the file, and so does a file whose size or times
// moved while it was read (a writer still at it): its time of last status
// change too, which no writer can set back as it can the time of
// modification. An import of line records waits, besides, until it has
// itself seen its file stand unchanged for a quiet period
// (kImportFileQuietPeriod): such a file is complete, its last line a record
// whatever it ends with. The file's times do not say how long it has stood:
// some servers move them only when the writer closes the file, some never.
// While the file changes the import reads it again and waits on, a few
// seconds at most, and then refuses it as still being written.

#include <chrono>
#include <ctime>
#include <functional>

#include <sys/types.h>

#include <QByteArray>
#include <QString>

// How long a file of line records must have stood unchanged to be taken as
// complete. Exporters write a file in well under that, and a clerk waits a
// couple of seconds without a thought; the import waits at most three times
// as long for a file still changing.
inline constexpr std::chrono::milliseconds kImportFileQuietPeriod { 2000 };

// What a file is and how it stood when it was read.
struct ImportFileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 changedSeconds = 0;
    qint64 changedNanoseconds = 0;
    // The time of its last status change, which its writer cannot set.
    qint64 statusSeconds = 0;
    qint64 statusNanoseconds = 0;
    bool operator==(const ImportFileIdentity&) const = default;
};

// Called while an import waits for its file to stand unchanged: the
// milliseconds waited so far and the most it waits.
using ImportFileWaiting = std::function<void(int waited, int longest)>;

class OpenedImportFile final {
public:
    // Opens the file at path and reads it whole. Throws Exception with
    // missingMessage when nothing stands at the name, "The import file
    // <path> cannot be used: <reason>." at once when it is a symbolic link,
    // a pipe, a device, a folder or a file with other hard links, or when a
    // read fails or gives fewer bytes than the file holds, and
    // StillBeingWritten() when the file changed while it was read.
    OpenedImportFile(const QString& path, const QString& missingMessage);
    // The same for a file of line records, taken once the import has seen
    // it stand unchanged, in its size, times and bytes, for QuietPeriod:
    // waiting is called as the wait goes on, and the file is read again after
    // each change; StillBeingWritten() when it has not stood still within
    // three quiet periods.
    OpenedImportFile(const QString& path, const QString& missingMessage, const ImportFileWaiting& waiting);
    ~OpenedImportFile();
    OpenedImportFile(const OpenedImportFile&) = delete;
    OpenedImportFile& operator=(const OpenedImportFile&) = delete;

    const QString& Path() const { return path_; }
    // The file's name in its folder.
    QString FileName() const;
    const QByteArray& Bytes() const { return bytes_; }
    const ImportFileIdentity& Identity() const { return identity_; }
    // SHA-256 of the bytes read, in hex: worked out at the first call and
    // kept, so a file is hashed whole once at most (most imports never ask).
    const QByteArray& Digest() const;
    // SHA-256 of the first length bytes read, in hex (Digest() for them all).
    QByteArray DigestOf(qsizetype length) const;
    // The file's folder, open (for files the import writes beside it).
    int Folder() const { return folder_; }

    // Why the file could not be removed, rewritten or renamed after the
    // import (a folder that takes no new file, a full disk); empty when it
    // can. A new file of room bytes is made and removed beside it to find
    // out (a rewrite needs room for what it writes).
    QString ChangeRefusal(qint64 room = 0) const;
    // Empty while the name still holds the file read, unchanged, in the
    // folder still reachable at its path; ChangedReason() when the file
    // changed, was replaced or is gone; else why it could not be checked.
    QString ChangeSinceRead() const;
    // Throws StillBeingWritten() when the file changed since it was read,
    // and "The import file <path> cannot be used: <reason>." when it could
    // not be checked; for an import to call just before it writes.
    void RefuseIfChanged() const;

    // Each of these acts only while ChangeSinceRead() is empty; each returns
    // empty when done, else why not (ChangedReason() when the file changed).
    [[nodiscard]] QString RemoveIfUnchanged() const;
    // Saves bytes in the file's place, whole (as SaveFileWhole saves).
    [[nodiscard]] QString RewriteIfUnchanged(const QByteArray& bytes) const;
    // Gives the file newName in its folder; never replaces a file there.
    [[nodiscard]] QString RenameIfUnchanged(const QString& newName) const;

    // NameBesideFile(FileName(), marker).
    QString NameBeside(const QString& marker) const;
    // The first name beside the file that nothing holds: for "take-off.xls"
    // and marker "backup", "take-off.backup.xls", then "take-off.backup2.xls"...
    QString FreeNameBeside(const QString& marker) const;
    // Saves bytes as the file name in the file's folder, whole (as
    // SaveFileWhole saves). Empty when saved, else why not.
    [[nodiscard]] QString SaveBeside(const QString& name, const QByteArray& bytes) const;

    // After the commit: the file rewritten to hold only bytes (what it is
    // to keep: rejects, lines not taken), or, where it changed or cannot be
    // rewritten, bytes saved under a free name beside it. Empty when
    // rewritten; else the clerk's note that the taken (say "orders") went in
    // and where the kept (say "orders not imported") now stand. kept empty
    // says bytes keep nothing (nothing was rejected nor left): then no file
    // is saved beside, and the note names none. Throws when bytes can be
    // saved nowhere, so nothing the file was to keep is lost unseen.
    [[nodiscard]] QString RewriteOrSaveBeside(const QByteArray& bytes, const QString& taken, const QString& kept) const;

    // Removes the file name beside the import file (one the import saved
    // there); a file already gone is no failure.
    void RemoveBeside(const QString& name) const;
    // Gives the file besideName in the same folder the import file's name,
    // once the import file has left it (RenameIfUnchanged); never replaces a
    // file that took the name meanwhile. Empty when done, else why not.
    [[nodiscard]] QString PutInItsPlace(const QString& besideName) const;

    // The reason given when the name no longer holds the file read.
    static QString ChangedReason();
    // "The import file <path> is still being written: import it again when
    // it is complete."
    QString StillBeingWritten() const;

    // For tests: when set, ChangeRefusal() gives its answer for the file at
    // path when that is not empty (a full disk, or a folder that refuses a
    // user who, like the tests' root, may write anywhere).
    static std::function<QString(const QString& path)> ChangeRefusalFault;
    // For tests: when set, reads the file in ::read's place (a read that
    // fails part way, a file that grows as it is read).
    static std::function<ssize_t(int descriptor, void* buffer, size_t size)> ReadCall;
    // The quiet period a file of line records must have stood unchanged
    // (kImportFileQuietPeriod; tests that write their files moments before
    // they import them shorten it, to none at all).
    static std::chrono::milliseconds QuietPeriod;
    // For tests: when set, every time read of the file passes through it (a
    // folder whose times do not move while a file is written).
    static std::function<void(struct timespec& time)> TimeKept;
    // For tests: when set, called as soon as RenameIfUnchanged has taken the
    // file from its name (a kill before anything else takes the name).
    static std::function<void()> Renamed;

private:
    enum class Waits { No, UntilQuiet };
    OpenedImportFile(
        const QString& path, const QString& missingMessage, Waits waits, const ImportFileWaiting& waiting);
    [[noreturn]] void refuse(const QString& reason) const;
    // Reads the file whole from its start into bytes_ and identity_; false
    // when it changed while it was read.
    bool readWhole();
    // Reads the file again until it has stood unchanged for QuietPeriod.
    void waitUntilQuiet(bool readWhole, const ImportFileWaiting& waiting);
    // A new file of its own beside the import file, open for writing; -1
    // with errno set when none can be made. probe takes its name.
    int makeProbe(QByteArray& probe) const;

    QString path_;
    QByteArray name_;
    int folder_ = -1;
    int descriptor_ = -1;
    QByteArray bytes_;
    // Digest(), once asked.
    mutable QByteArray digest_;
    ImportFileIdentity identity_;
};

// The name fileName takes with marker before its suffix: for "take-off.xls"
// and marker "backup", "take-off.backup.xls". Its own part is cut short
// where the whole would be longer than a folder allows, so every name made
// beside a user's file fits.
QString NameBesideFile(const QString& fileName, const QString& marker);

// The clerk's message for a file that was changed or replaced during the
// import and so was left as it stands: what it held when it was read went in,
// and a rerun takes only what did not.
QString ImportFileLeftMessage(const QString& path);
