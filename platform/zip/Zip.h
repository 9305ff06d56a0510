#pragma once
// Standard zip archives on top of QuaZip, for three users: the backup of a
// data folder and the unpacking of a backup or of the empty-data template into
// a data folder (folder in, folder out), and the spreadsheet layer, whose
// .xlsx workbooks are zip packages read and written in memory.
//
// Extraction trusts no archive. Every check runs before anything is written,
// and a refused archive writes nothing: an absolute name, a name with a ".."
// component or a symbolic link would put data outside the target folder; two
// names differing in letter case alone (the host's file names are case-blind)
// or a control character in a name (a NUL would cut the name short) could
// not be written as stored; more than kMaxArchiveEntries entries or more than
// kMaxExpandedSize bytes expanded (ExtractOptions) are more than any archive
// this system makes; and every entry is read through once and its checksum tested. Names
// are checked again against the target's real path when each file is
// written, so a link already inside the target cannot lead out either.

#include <functional>
#include <limits>
#include <memory>

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

namespace zip {

// The archives extracted are backups of a data folder (its files, no
// sub-folders: the two stores and a few settings files) and the empty-data
// template (the two stores); these bounds leave room for the largest company.
inline constexpr int kMaxArchiveEntries = 1000;
inline constexpr qint64 kMaxExpandedSize = qint64(16) << 30;

// Percentage of the work done (0..100), rising; the last call reports 100.
using Progress = std::function<void(int percent)>;

// Archives the files directly inside `folder` (no sub-folders) whose names
// match one of `masks` ("*.dat", "*.*"; compared without regard to case, and
// "*.*" also takes names without a dot) into a new archive at `archivePath`,
// entries named by file name. An existing archive is replaced only once the
// new one is complete; the archive itself is never archived. Returns the
// number of files archived (0 gives a valid empty archive).
// Throws Exception naming the file when the folder, a file or the archive
// cannot be read or written.
int archiveFolder(const QString& archivePath, const QString& folder, const QStringList& masks,
    const Progress& progress = {});

// What extraction does with a file that already exists.
enum class Overwrite { Replace, AskPerFile };

struct ExtractOptions {
    Overwrite overwrite = Overwrite::Replace;
    // Asked for each existing file in AskPerFile mode, with its full path
    // as messages name it: true replaces it, false keeps it.
    std::function<bool(const QString& filePath)> confirmOverwrite;
    Progress progress;
    // Bounds of the archive as a whole; an archive past one is refused.
    int maxEntries = kMaxArchiveEntries;
    qint64 maxExpandedSize = kMaxExpandedSize;
};

// Extracts every entry of `archivePath` below `targetFolder` (created with
// its parents when missing), keeping the entries' relative folders; messages
// name a target reached through a private folder's descriptor as the folder
// it is put together for (platform/os/DescriptorPaths ShownPath). Files are
// written with the default permissions, not the archive's attributes; a
// read-only file being replaced is replaced all the same. Returns the number
// of files written.
// Throws Exception when the archive cannot be read or is damaged, or when it
// is refused for a check above (nothing is written then), or when a file
// cannot be written.
int extractAll(const QString& archivePath, const QString& targetFolder, const ExtractOptions& options = {});

// An archive held in memory, for packages read part by part.
class ZipReader final {
public:
    // Opens the archive in `data`; `sourceName` goes into every error. The
    // entries read or opened, together, may state at most `maxInflatedSize`
    // bytes (an entry read twice counts twice): a read or open past it is
    // refused. Throws Exception when `data` is not a readable zip archive.
    ZipReader(const QByteArray& data, const QString& sourceName,
        qint64 maxInflatedSize = std::numeric_limits<qint64>::max());
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    QStringList entryNames() const;
    // Entry names are compared without regard to case.
    bool contains(const QString& name) const;
    // The uncompressed content of entry `name`. Throws Exception when the
    // entry is missing, larger than `maxSize` bytes, or fails its checksum.
    QByteArray read(const QString& name, qint64 maxSize) const;
    // The same as a stream that inflates as it is read, so that a large entry
    // is never held whole. One entry is read at a time: a stream must end
    // (be destroyed) before another entry is opened or read, before
    // contains() and entryNames(), and before its reader. An entry whose
    // directory states more than `maxSize` bytes is refused here, before
    // anything is inflated, and no more than the stated size is ever
    // inflated. Throws Exception when the entry is missing, states too large
    // a size, cannot be opened or another stream still reads. A read of the
    // stream fails (returns -1, errorString() says why) when the data run
    // past `maxSize`, end early or fail their checksum, which is tested when
    // the end is read.
    std::unique_ptr<QIODevice> open(const QString& name, qint64 maxSize) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

struct ZipEntry {
    QString name;
    QByteArray data;
};

// A new archive holding `entries` in this order, compressed. Throws Exception
// when the archive cannot be built.
QByteArray writeArchive(const QList<ZipEntry>& entries);

}
