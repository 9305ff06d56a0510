#include "maintenance/FolderBackup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/FolderSettings.h"
#include "maintenance/FolderSwap.h"
#include "maintenance/StoreSnapshot.h"
#include "platform/core/Errors.h"
#include "platform/core/ShownNames.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/os/PrivateFolder.h"
#include "platform/os/SharedFolder.h"
#include "platform/settings/Paths.h"

namespace {

// Holds USERCURR of a data folder exclusively: no other program has the
// data open while it lives (every running program keeps USERCURR open).
class ExclusiveData final {
public:
    explicit ExclusiveData(const QString& folder)
    {
        if (!DatabaseFolder::Exists(folder)
            || !DatabaseFolder::FileExists(folder, QStringLiteral("USERCURR")))
            return;
        database_.SetDirectory(folder);
        table_.SetTableName(QStringLiteral("USERCURR"));
        table_.SetExclusive(true);
        try {
            table_.Open();
        } catch (const EDatabaseError&) {
            throw Exception(QStringLiteral("Another workstation has the data in ") + folder
                + QStringLiteral(" open. Please exit all other sessions before restoring."));
        }
    }
    ~ExclusiveData() { database_.Close(); }
    ExclusiveData(const ExclusiveData&) = delete;
    ExclusiveData& operator=(const ExclusiveData&) = delete;

private:
    TtbDatabase database_;
    TtbTable table_ { &database_ };
};

bool IsStore(const QByteArray& name)
{
    return QFile::decodeName(name).endsWith(QLatin1String(".qzdb"), Qt::CaseInsensitive);
}

bool StandsIn(const PrivateFolder& folder, const QByteArray& name)
{
    struct stat status { };
    return ::fstatat(folder.Descriptor(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

// The old folder's own files, read through the open folder; its stores only
// when the user is asked about each file the archive would replace (the
// archive brings its stores). Returns the links left out.
QStringList CopyOwnFiles(const SharedFolder& from, const PrivateFolder& to, bool withStores)
{
    QStringList links;
    for (const QByteArray& name : EncodedEntryNamesIn(from.Descriptor())) {
        if (IsWorkingFile(QFile::decodeName(name)))
            continue;
        switch (FolderEntryAt(from, name)) {
        case FolderEntry::Folder:
            continue;
        case FolderEntry::Link:
            links << ShownName(name);
            continue;
        case FolderEntry::File:
            break;
        }
        if (!IsStore(name) || withStores)
            SnapshotFile(from, name, to);
    }
    return links;
}

// A store of the old folder that the archive lacks stays as it was.
void CopyMissingStores(const SharedFolder& from, const PrivateFolder& to)
{
    for (const QByteArray& name : EncodedEntryNamesIn(from.Descriptor()))
        if (IsStore(name) && !StandsIn(to, name) && FolderEntryAt(from, name) == FolderEntry::File)
            SnapshotFile(from, name, to);
}
}

QString BackupFileName(const QString& name)
{
    return QFileInfo(name).suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0
        ? name
        : name + QStringLiteral(".zip");
}

QString BackupNameCharacters(const QString& typed)
{
    QString kept;
    for (const QChar c : typed)
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_'))
            kept += c;
    return kept;
}

BackupResult BackUpFolder(
    const QString& sourceFolder, const QString& archivePath, const zip::Progress& progress)
{
    // Both folders opened once: read and written through, never by name.
    const SharedFolder source(sourceFolder);
    const SharedFolder target(QFileInfo(archivePath).absolutePath());
    const PrivateFolder snapshot(source.Path());
    BackupResult result;
    result.links = SnapshotFolder(source, snapshot, { QStringLiteral("*.*") }).links;
    result.archived = zip::archiveFolder(QDir(target.Path()).filePath(QFileInfo(archivePath).fileName()),
        snapshot.Path(), { QStringLiteral("*.*") }, progress);
    return result;
}

QString RestoreDataFolder(const QString& kqCtlFile)
{
    return Paths::FindCaseInsensitive(DataFolderOf(QFileInfo(kqCtlFile).absolutePath()));
}

RestoreResult RestoreBackup(const QString& archive, const QString& kqCtlFile, const RestoreOptions& options)
{
    const QString dataFolder = RestoreDataFolder(kqCtlFile);
    const SharedFolder company(QFileInfo(kqCtlFile).absolutePath());
    const SharedFolder parent(QFileInfo(dataFolder).path(), SharedFolder::IfMissing::Create);
    const SharedFolder data(dataFolder, SharedFolder::IfMissing::Create);
    // Put together and checked in a private folder first, where nobody else
    // can change a file between the check and the copy; messages name its
    // files as the data folder's.
    const PrivateFolder staging(data.Path());
    RestoreResult result;
    // The old folder's files first, so that what the archive lacks (and what
    // the user keeps) stays as it was.
    result.links = CopyOwnFiles(data, staging, options.promptForOverwrite);
    zip::ExtractOptions extract;
    extract.overwrite = options.promptForOverwrite ? zip::Overwrite::AskPerFile : zip::Overwrite::Replace;
    extract.confirmOverwrite
        = [&](const QString& path) { return !options.confirmOverwrite || options.confirmOverwrite(path); };
    extract.progress = options.progress;
    zip::extractAll(archive, staging.Path(), extract);
    CopyMissingStores(data, staging);
    // A journal beside a store would be applied to it on the next open.
    QList<QByteArray> stores;
    for (const QByteArray& name : EncodedEntryNamesIn(staging.Descriptor())) {
        if (IsWorkingFile(QFile::decodeName(name))
            && ::unlinkat(staging.Descriptor(), name.constData(), 0) != 0)
            throw Exception(QStringLiteral("Cannot remove ") + ShownName(name));
        if (IsStore(name))
            stores << name;
    }
    if (stores.isEmpty() || !DatabaseFolder::Exists(staging.Path()))
        throw Exception(QStringLiteral("The backup ") + archive + QStringLiteral(" holds no data files."));
    for (const QByteArray& store : std::as_const(stores)) {
        try {
            CheckStoreIntegrity(QFile::encodeName(staging.Path()) + '/' + store);
        } catch (const Exception& damaged) {
            throw Exception(QStringLiteral("The backup ") + archive
                + QStringLiteral(" does not restore intact data: ") + damaged.message());
        }
    }
    BuildFolder building(data, QStringLiteral("restore"), options.afterBuildFolderMade);
    building.CopyFilesFrom(staging, options.afterFileBuilt);
    const ExclusiveData exclusive(data.Path());
    building.TakePlaceOfData();
    // A data folder with nothing in it (made by this restore, on a machine
    // without the company's data) is not worth keeping.
    if (data.EntryNames().isEmpty() && building.RemoveOldData())
        return result;
    result.keptFolder = building.KeepOldData();
    return result;
}

QString LinksLeftOutMessage(const QStringList& links)
{
    QStringList shown;
    for (const QString& link : links)
        shown << ShownName(link);
    return QStringLiteral("These files of the data folder are symbolic links, which the program does not "
                          "follow; they were left out:\r")
        + shown.join(QLatin1Char('\r'));
}
