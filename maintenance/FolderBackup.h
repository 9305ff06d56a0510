#pragma once
// The file tools' work: a data folder zipped (a consistent copy of each
// store, never a journal) and such a zip restored into a company.
//
// The data folder (and the folder an archive goes to) is opened once, as a
// shared folder (platform/os/SharedFolder), and read or written through.
// A restore never unzips over the live folder: it puts the new folder
// together in a private folder (the old folder's own files, then the
// archive's over them), removes any journal, checks that every store is
// intact, copies it into a folder built beside the data folder
// (maintenance/FolderSwap) and only then exchanges that with the data folder
// while no other workstation has the data open. The old folder is kept under
// the first free numbered name. Any failure before the exchange leaves the
// data folder as it was.

#include <functional>

#include <QString>
#include <QStringList>

#include "platform/zip/Zip.h"

// The backup file name: name + ".zip" unless its extension is ".zip" already.
QString BackupFileName(const QString& name);

// Keeps only the letters A-Z and a-z, the digits and "_" of typed text.
QString BackupNameCharacters(const QString& typed);

struct BackupResult {
    int archived = 0;
    // Files of the folder that are symbolic links: never archived or copied,
    // since that would carry what they point at (anyone who can write the
    // data folder can plant one towards a file of the user running the tools).
    QStringList links;
};

// Zips the files directly in sourceFolder into archivePath (replaced once
// complete); stores as consistent copies, without journals, the lock file or
// symbolic links. Throws Exception naming what failed: a folder refused as
// a shared folder, a file that is a pipe or has other hard links.
BackupResult BackUpFolder(
    const QString& sourceFolder, const QString& archivePath, const zip::Progress& progress = {});

struct RestoreOptions {
    // Asks before an existing file of the data folder is replaced; a file
    // kept is taken from the old folder.
    bool promptForOverwrite = false;
    std::function<bool(const QString& filePath)> confirmOverwrite;
    zip::Progress progress;
    // Runs after each file copied into the folder being built, with that
    // folder's path (tests change the folder there).
    std::function<void(const QString& buildFolder)> afterFileBuilt;
    // Runs between the making of the folder to be built and its opening,
    // with its path (tests replace the folder there).
    std::function<void(const QString& buildFolder)> afterBuildFolderMade;
};

// The data folder that a restore into the company of kqCtlFile fills: its
// DataFolderOf (data/FolderSettings), the levels there found whatever their
// case, a missing one made as the program spells it.
QString RestoreDataFolder(const QString& kqCtlFile);

struct RestoreResult {
    // The folder the old data were kept in, as checked there; empty when
    // there were none or someone moved them meanwhile.
    QString keptFolder;
    // Files of the old folder that are symbolic links: not carried into the
    // restored folder (they stay in the kept one).
    QStringList links;
};

// Restores archive into RestoreDataFolder(kqCtlFile), creating both levels
// when missing. Throws Exception when a folder is refused, the archive is
// refused or damaged, a restored store is not intact, another workstation
// has the data open, a file cannot be written, or the folder built or the
// data folder was replaced meanwhile; the data folder is then as it was.
RestoreResult RestoreBackup(
    const QString& archive, const QString& kqCtlFile, const RestoreOptions& options = {});

// The message that names the links a backup or a restore left out.
QString LinksLeftOutMessage(const QStringList& links);
