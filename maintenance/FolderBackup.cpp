#include "maintenance/FolderBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "maintenance/FolderSwap.h"
#include "maintenance/StoreSnapshot.h"
#include "platform/core/Errors.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/settings/Paths.h"

namespace {

const QString kRestoreFolderName = QStringLiteral("QZData.restore");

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

bool IsStore(const QString& name) { return name.endsWith(QLatin1String(".qzdb"), Qt::CaseInsensitive); }

// The old folder's own files; its stores only when the user is asked about
// each file the archive would replace (the archive brings its stores).
// Returns the links left out.
QStringList CopyOwnFiles(const QString& from, const QString& to, bool withStores)
{
    const QDir source(from);
    QStringList links;
    for (const QString& name : source.entryList(QDir::Files | QDir::Hidden)) {
        if (IsWorkingFile(name))
            continue;
        if (IsSymbolicLink(source.filePath(name))) {
            links << name;
            continue;
        }
        if (IsStore(name)) {
            if (withStores)
                SnapshotFolder(from, to, { name });
            continue;
        }
        const QString failure = CopyFileWhole(source.filePath(name), QDir(to).filePath(name));
        if (!failure.isEmpty())
            throw Exception(
                QStringLiteral("Cannot copy ") + source.filePath(name) + QStringLiteral(": ") + failure);
    }
    return links;
}

// A store of the old folder that the archive lacks stays as it was.
void CopyMissingStores(const QString& from, const QString& to)
{
    const QDir source(from);
    for (const QString& name : source.entryList({ QStringLiteral("*.qzdb") }, QDir::Files))
        if (!QFileInfo::exists(QDir(to).filePath(name)))
            SnapshotFolder(from, to, { name });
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
    QTemporaryDir snapshot;
    if (!snapshot.isValid())
        throw Exception(QStringLiteral("Cannot create a temporary folder for the backup"));
    BackupResult result;
    result.links = SnapshotFolder(sourceFolder, snapshot.path(), { QStringLiteral("*.*") }).links;
    result.archived = zip::archiveFolder(archivePath, snapshot.path(), { QStringLiteral("*.*") }, progress);
    return result;
}

QString RestoreDataFolder(const QString& kqCtlFile)
{
    const QString company = QFileInfo(kqCtlFile).absolutePath();
    return Paths::FindCaseInsensitive(Paths::JoinPath(company, QStringLiteral("pvdata/qzdata")));
}

RestoreResult RestoreBackup(const QString& archive, const QString& kqCtlFile, const RestoreOptions& options)
{
    const QString dataFolder = RestoreDataFolder(kqCtlFile);
    if (!QDir().mkpath(dataFolder))
        throw Exception(QStringLiteral("Cannot create ") + dataFolder);
    const QString parent = QFileInfo(dataFolder).path();
    const QString building = QDir(parent).filePath(kRestoreFolderName);
    // Made here and now: whatever stood under the name (a link included) is gone.
    if (!RemoveFolder(building) || !QDir().mkdir(building))
        throw Exception(QStringLiteral("Cannot create ") + building);
    RestoreResult result;
    try {
        // The old folder's files first, so that what the archive lacks (and
        // what the user keeps) stays as it was.
        result.links = CopyOwnFiles(dataFolder, building, options.promptForOverwrite);
        zip::ExtractOptions extract;
        extract.overwrite = options.promptForOverwrite ? zip::Overwrite::AskPerFile : zip::Overwrite::Replace;
        extract.confirmOverwrite = [&](const QString& path) {
            return !options.confirmOverwrite
                || options.confirmOverwrite(QDir(dataFolder).filePath(QFileInfo(path).fileName()));
        };
        extract.progress = options.progress;
        zip::extractAll(archive, building, extract);
        CopyMissingStores(dataFolder, building);
        // A journal beside a store would be applied to it on the next open.
        for (const QString& name : QDir(building).entryList(QDir::Files | QDir::Hidden))
            if (IsWorkingFile(name) && !QFile::remove(QDir(building).filePath(name)))
                throw Exception(QStringLiteral("Cannot remove ") + name);
        const QStringList stores = QDir(building).entryList({ QStringLiteral("*.qzdb") }, QDir::Files);
        if (stores.isEmpty() || !DatabaseFolder::Exists(building))
            throw Exception(
                QStringLiteral("The backup ") + archive + QStringLiteral(" holds no data files."));
        for (const QString& store : stores)
            CheckStoreIntegrity(QDir(building).filePath(store));
        const ExclusiveData exclusive(dataFolder);
        ExchangeFolders(dataFolder, building);
    } catch (...) {
        RemoveFolder(building);
        throw;
    }
    const QString kept = NumberedOldFolder(parent);
    result.keptFolder = QDir().rename(building, kept) ? kept : building;
    return result;
}

QString LinksLeftOutMessage(const QStringList& links)
{
    return QStringLiteral("These files of the data folder are symbolic links, which the program does not "
                          "follow; they were left out:\r")
        + links.join(QLatin1Char('\r'));
}
