#pragma once
// Standard zip archives on top of QuaZip, for three users: the backup of a
// data folder and the unpacking of a backup or of the empty-data template into
// a data folder (folder in, folder out), and the spreadsheet layer, whose
// .xlsx workbooks are zip packages read and written in memory.
//
// Extraction trusts no entry name: an absolute name, a name with a ".."
// component or a symbolic link would put data outside the target folder, so
// the whole archive is refused, before anything is written, with that entry
// named in the error. Names are checked again against the target's real path
// when each file is written, so a link already inside the target cannot lead
// out either.

#include <functional>
#include <memory>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace zip {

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
    // Asked for each existing file in AskPerFile mode, with its full path:
    // true replaces it, false keeps it.
    std::function<bool(const QString& filePath)> confirmOverwrite;
    Progress progress;
};

// Extracts every entry of `archivePath` below `targetFolder` (created with
// its parents when missing), keeping the entries' relative folders. Files are
// written with the default permissions, not the archive's attributes; a
// read-only file being replaced is replaced all the same. Returns the number
// of files written.
// Throws Exception when the archive cannot be read or is damaged, when an
// entry would land outside the target (nothing is written then), or when a
// file cannot be written.
int extractAll(const QString& archivePath, const QString& targetFolder, const ExtractOptions& options = {});

// An archive held in memory, for packages read part by part.
class ZipReader final {
public:
    // Opens the archive in `data`; `sourceName` goes into every error. Throws
    // Exception when `data` is not a readable zip archive.
    ZipReader(const QByteArray& data, const QString& sourceName);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    QStringList entryNames() const;
    // Entry names are compared without regard to case.
    bool contains(const QString& name) const;
    // The uncompressed content of entry `name`. Throws Exception when the
    // entry is missing, larger than `maxSize` bytes, or fails its checksum.
    QByteArray read(const QString& name, qint64 maxSize) const;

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
