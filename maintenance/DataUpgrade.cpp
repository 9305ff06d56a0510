/*
 * Drives a one-way rebuild of a company's data folder, in which everything before the final
 * exchange can be undone and nothing after it is. The caller runs WriteMarker and then Migrate,
 * which passes the work through BackUp, Convert, WriteVersion, CarrySideFiles and
 * ReplaceDataFolder in that order. The steps share state: WriteMarker saves what
 * RestoreVersionFile puts back, BackUp finds the folder name that ReplaceDataFolder moves, and the
 * links noted on the way end up in the upgrade log. Once upgradeDone_ is set, a failure is still
 * shown but no longer rolls db.ver back.
 */
#include "maintenance/DataUpgrade.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/FolderSettings.h"
#include "maintenance/FolderSwap.h"
#include "maintenance/StoreSnapshot.h"
#include "maintenance/StoreTables.h"
#include "maintenance/UpgradeLog.h"
#include "platform/core/Errors.h"
#include "platform/core/ShownNames.h"
#include "platform/db/Alias.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/Database.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Sqlite.h"
#include "platform/os/DescriptorPaths.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/os/PrivateFolder.h"
#include "platform/os/SharedFolder.h"
#include "platform/settings/Paths.h"
#include "platform/ui/DialogService.h"
#include "platform/zip/Zip.h"

namespace {

// A release or folder error: its text goes into the error box.
class UpgradeStepError final : public Exception {
public:
    using Exception::Exception;
};

// Holds one of two things: the program version and a newline, as WriteVersion leaves it, or the
// marker line while an upgrade runs.
const QString kVersionFile = QStringLiteral("db.ver");

// The lookup ignores case, so a folder with DB.VER is served too. Callers test for themselves
// whether the file exists.
QString FileIn(const QString& folder, const QString& name)
{
    return Paths::FindCaseInsensitive(Paths::JoinPath(folder, name));
}

void WriteWholeFile(const QString& path, const QByteArray& content)
{
    // The file helpers report failure as a returned text, empty on success. The wrappers here turn
    // that text into an Exception, so Migrate's handlers see it.
    const QString failure = SaveFileWhole(path, content);
    if (!failure.isEmpty())
        throw Exception(QStringLiteral("Cannot write ") + ShownPath(path) + QStringLiteral(": ") + failure);
}

// db.ver as it stands; a pipe, a link or a hard link under its name is
// refused, never waited on.
QByteArray ReadVersionFile(const QString& path)
{
    QByteArray bytes;
    const QString failure = ReadFileWhole(path, bytes);
    if (!failure.isEmpty())
        throw Exception(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + failure);
    return bytes;
}

void CopyFileInto(const QString& from, const QString& folder)
{
    // The copy keeps the name as the source spells it, whatever spelling the caller looked for.
    const QString failure = CopyFileWhole(from, QDir(folder).filePath(QFileInfo(from).fileName()));
    if (!failure.isEmpty())
        throw Exception(QStringLiteral("Cannot copy ") + ShownPath(from) + QStringLiteral(" to ")
            + ShownPath(folder) + QStringLiteral(": ") + failure);
}

// An empty text selects the general wording. Migrate passes a text for UpgradeStepError and an
// empty one for any other Exception, whose reason goes to the log instead.
void ShowUpgradeError(const QString& text)
{
    dialogs().error(text.isEmpty() ? QStringLiteral(
                        "An error occurred during the upgrade procedure. Please refer to the help to "
                        "understand the procedure and determine what recovery procedures may be required.")
                                   : QStringLiteral("An error occurred during the upgrade procedure. \n")
                + text + QStringLiteral("\n")
                + QStringLiteral("Please refer to the help to understand the procedure and determine what "
                                 "recovery procedures may be required."));
}

}

QString BackupZipPath(const QString& backupFolder, const QDate& day)
{
    // 7 March 2024 gives "24037" and 15 November 2024 gives "241115". The month has two digits, so
    // what follows the fourth digit is the day.
    const QString datePart = QStringLiteral("%1%2%3")
                                 .arg(day.year() % 100, 2, 10, QLatin1Char('0'))
                                 .arg(day.month(), 2, 10, QLatin1Char('0'))
                                 .arg(day.day());
    const QDir folder(backupFolder);
    const QString first = folder.filePath(QStringLiteral("QZ") + datePart + QStringLiteral(".zip"));
    if (!QFileInfo::exists(first))
        return first;
    // On 7 March 2024 the first backup is QZ24037.zip, the second A124037.zip and the ninth
    // A824037.zip.
    for (int k = 1; k <= 8; ++k) {
        const QString name
            = folder.filePath(QStringLiteral("A%1").arg(k) + datePart + QStringLiteral(".zip"));
        if (!QFileInfo::exists(name))
            return name;
    }
    // This last name is returned without looking whether it exists, so the loop's end is also the
    // end of the search for a free name.
    return folder.filePath(QStringLiteral("A9") + datePart + QStringLiteral(".zip"));
}

QString UpgradeMarker(const QDateTime& when, const QString& sessionUserName)
{
    // The word at the start is what InProgress searches for; changing one means changing the
    // other. Date and time follow the program's format settings, so the rest of the line is for
    // people to read, not for parsing.
    return QStringLiteral("inprogress ") + when.date().toString(FormatSettings::ShortDateFormat())
        + QStringLiteral("  ") + when.time().toString(FormatSettings::LongTimeFormat())
        + QStringLiteral("   ") + sessionUserName;
}

DataUpgrade::DataUpgrade(UpgradeSettings settings, UpgradeFeedback feedback)
    : settings_(std::move(settings))
    , feedback_(std::move(feedback))
{
}

QString DataUpgrade::DataFolderPath() const
{
    // Looked up afresh on each call. After the exchange the same path leads to the upgraded
    // folder, which is why db.ver must not be restored through it then.
    return Paths::FindCaseInsensitive(DataFolderOf(settings_.companyFolder));
}

bool DataUpgrade::InProgress() const
{
    const QString path = FileIn(DataFolderPath(), kVersionFile);
    // QFileInfo::exists follows links and reports false for a dangling one. The second test sends
    // such a link on to ReadVersionFile, so it does not pass for a missing db.ver.
    if (!QFileInfo::exists(path) && !IsSymbolicLink(path))
        return false;
    // Searches the whole content and minds case. An empty file counts as no upgrade running.
    return ReadVersionFile(path).contains("inprogress");
}

// Call it once, before Migrate: a second call would save the marker itself as the former content,
// and a restore would then bring the marker back.
void DataUpgrade::WriteMarker()
{
    const QString path = FileIn(DataFolderPath(), kVersionFile);
    // No value means db.ver was missing, which differs from an empty file. RestoreVersionFile
    // removes the file in the first case and writes it back empty in the second.
    formerVersionFile_.reset();
    if (QFileInfo::exists(path) || IsSymbolicLink(path))
        formerVersionFile_ = ReadVersionFile(path);
    WriteWholeFile(path,
        (UpgradeMarker(QDateTime::currentDateTime(), settings_.sessionUserName) + QLatin1Char('\n'))
            .toUtf8());
    // Set after the write has succeeded, so if reading or writing db.ver throws, a later
    // RestoreVersionFile leaves the file alone.
    markerWritten_ = true;
}

void DataUpgrade::RestoreVersionFile()
{
    if (!markerWritten_)
        return;
    const QString path = FileIn(DataFolderPath(), kVersionFile);
    if (formerVersionFile_)
        WriteWholeFile(path, *formerVersionFile_);
    else if (const QString failure = RemoveFile(path); !failure.isEmpty())
        throw Exception(QStringLiteral("Cannot remove ") + path + QStringLiteral(": ") + failure);
    // Cleared last: a restore that throws can be tried again, and a second call after a successful
    // one does nothing.
    markerWritten_ = false;
}

// The inner order matters: the program lets go of the data before they are backed up, and the
// backup is complete before anything is built. The result is upgradeDone_ in both handlers, so a
// failure after the exchange still reports that the folder was replaced.
bool DataUpgrade::Migrate(const std::function<void()>& releaseData)
{
    const QString oldFolder = DataFolderPath();
    // Opened once: the old data are read, backed up and replaced through it.
    std::optional<SharedFolder> data;
    try {
        try {
            if (releaseData)
                releaseData();
        } catch (const Exception&) {
            // Rethrown as an UpgradeStepError so that this text reaches the error box.
            throw UpgradeStepError(QStringLiteral("Failed to release KQ database connection."));
        }
        data.emplace(oldFolder);
        BackUp(*data);
        // A notice, not a stop: Convert then logs the case and succeeds, and the new folder holds
        // the empty files of the template.
        if (!DatabaseFolder::Exists(oldFolder))
            dialogs().showMessage(QStringLiteral("No Pervasive files in source directory"));
        // Built in a private folder, where nobody else can change a file; it
        // is copied beside the data folder once it is complete, and
        // messages name its files as the data folder's.
        std::optional<PrivateFolder> staging;
        try {
            staging.emplace(data->Path());
        } catch (const Exception& refusal) {
            throw UpgradeStepError(
                QStringLiteral("Upgrade could not be completed.  Access to the data directory may "
                               "have been denied.\rYou should restart the application.\r")
                + refusal.message());
        }
        const QString newFolder = staging->Path();
        if (!QFileInfo::exists(settings_.templateArchive))
            throw Exception(QStringLiteral("The empty data archive ") + settings_.templateArchive
                + QStringLiteral(" was not found."));
        zip::extractAll(settings_.templateArchive, newFolder);
        // WriteVersion insists on a db.ver in the new folder, so the present one, marker included,
        // is copied to be overwritten there. A link is let through to CopyFileInto rather than
        // passed over as missing.
        if (QFileInfo::exists(FileIn(oldFolder, kVersionFile))
            || IsSymbolicLink(FileIn(oldFolder, kVersionFile)))
            CopyFileInto(FileIn(oldFolder, kVersionFile), newFolder);
        if (!Convert(oldFolder, newFolder)) {
            // The log says which records or tables failed; it stays where
            // View Log finds it.
            UpgradeLog(newFolder).Add(
                QStringLiteral("*************** Upgrade abandoned - the data folder was left as it was"));
            if (const QString failure = RemoveFile(FileIn(oldFolder, QLatin1String(kUpgradeLogFileName)));
                !failure.isEmpty())
                throw Exception(QStringLiteral("Cannot replace the upgrade log: ") + failure);
            CopyFileInto(QDir(newFolder).filePath(QLatin1String(kUpgradeLogFileName)), oldFolder);
            RestoreVersionFile();
            status(QString());
            dialogs().error(
                QStringLiteral("Not every record could be converted, so the data folder was left as it "
                               "was.\rPlease check the upgrade log."));
            return false;
        }
        // Whatever the new folder is to contain must be in the private folder before CopyFilesFrom
        // below.
        WriteVersion(newFolder);
        CarrySideFiles(oldFolder, newFolder);
        UpgradeLog log(newFolder);
        // BackUp and CarrySideFiles both add to this list, so it is written after the two have run
        // and before the log is copied with the other files.
        for (const QString& line : std::as_const(linksLeftOut_))
            log.Add(line);
        BuildFolder building(*data, QStringLiteral("upgrade"), feedback_.afterBuildFolderMade);
        building.CopyFilesFrom(*staging, feedback_.afterFileBuilt);
        ReplaceDataFolder(building);
    } catch (const UpgradeStepError& error) {
        // After the exchange this path leads to the upgraded data, and the old version text would
        // mislabel them.
        if (!upgradeDone_)
            RestoreVersionFile();
        ShowUpgradeError(error.message());
        return upgradeDone_;
    } catch (const Exception& error) {
        if (!upgradeDone_)
            RestoreVersionFile();
        // The box keeps its general wording; the reason goes where View Log
        // finds it, in the data folder as opened (never by a name that may
        // have been made a link).
        try {
            // The folder is unopened here just when opening it was what failed, as a failed
            // release goes to the handler above. There is then no folder to log in.
            if (data)
                UpgradeLog(data->Path())
                    .Add(QStringLiteral("*************** Upgrade failed - ") + error.message());
            else
                qWarning("Data upgrade failed: %s", qUtf8Printable(error.message()));
        } catch (const Exception& logError) {
            // A log that cannot be written must not hide the first failure, so both reasons are
            // printed and the error box still appears.
            qWarning("Data upgrade failed: %s (%s)", qUtf8Printable(error.message()),
                qUtf8Printable(logError.message()));
        }
        ShowUpgradeError(QString());
        return upgradeDone_;
    }
    status(QStringLiteral("Finished Data Migration.\rPlease check the upgrade log before continuing."));
    return true;
}

QString DataUpgrade::BackUp(const SharedFolder& data)
{
    // The backup folder is a shared folder of its own: opened once, refused
    // when a link or spelled twice.
    std::optional<SharedFolder> backupFolder;
    try {
        backupFolder.emplace(
            QDir(data.Path()).filePath(QStringLiteral("QZBackup")), SharedFolder::IfMissing::Create);
    } catch (const Exception& refusal) {
        throw Exception(QStringLiteral("Cannot create backup directory ")
            + QDir(data.Path()).filePath(QStringLiteral("QZBackup")) + QStringLiteral(". ")
            + refusal.message());
    }
    // Kept for ReplaceDataFolder, which has to name the folder as it is spelled on disk.
    backupFolderName_ = backupFolder->Name();
    const QString archive = BackupZipPath(backupFolder->Path(), QDate::currentDate());
    // A temporary folder refused says why, not that the backup failed.
    const PrivateFolder snapshot(data.Path());
    if (feedback_.compressing)
        feedback_.compressing(true);
    try {
        // The stores stand for the record files and the dictionary.
        const FolderSnapshot copied = SnapshotFolder(
            data, snapshot, { QStringLiteral("*.qzdb"), QStringLiteral("*.log"), QStringLiteral("*.ini") });
        for (const QString& name : copied.links)
            linksLeftOut_ << QStringLiteral("Not in the backup, being a symbolic link: ") + name;
        // The masks above have already made the choice, and each chosen name contains a dot, so
        // this one takes the whole snapshot. The db.ver with its marker matches none of them and
        // stays out of the zip.
        zip::archiveFolder(archive, snapshot.Path(), { QStringLiteral("*.*") }, feedback_.backupProgress);
    } catch (const Exception&) {
        // The window's notice has to be taken down on this path as well as on the normal one.
        if (feedback_.compressing)
            feedback_.compressing(false);
        // A plain Exception, so Migrate writes this text to the upgrade log while the box shows
        // the general wording.
        throw Exception(
            QStringLiteral("There were errors while creating backup files. Please check that the data "
                           "is not already in use."));
    }
    if (feedback_.compressing)
        feedback_.compressing(false);
    return archive;
}

bool DataUpgrade::Convert(const QString& oldFolder, const QString& newFolder)
{
    // The new data take the data folder's path once complete: the alias
    // names that, and the conversion writes them where they are put
    // together (a path through a descriptor, which means nothing once the
    // upgrade ends).
    WriteAlias(QStringLiteral("OrigDATA"), oldFolder);
    WriteAlias(QStringLiteral("NEWDATA"), oldFolder);
    TtbDatabase source;
    source.DatabaseName = QStringLiteral("OrigDATA");
    source.SetAliasName(QStringLiteral("OrigDATA"));
    TtbDatabase target;
    target.DatabaseName = QStringLiteral("NEWDATA");
    // The target is reached by directory, unlike the source: its alias names the old folder, and
    // opening it through that would aim the conversion at the data being read.
    target.SetDirectory(newFolder);
    UpgradeLog log(newFolder);
    // With no source there is nothing to convert, and the log still gets its start and finish
    // lines. True lets Migrate go on.
    if (!DatabaseFolder::Exists(oldFolder)) {
        log.Add(QStringLiteral("Source Data Directory = ") + oldFolder.toUpper());
        log.Add(QStringLiteral("*************** Upgrade finished - ") + LogTimestamp());
        return true;
    }
    return TableConversion(source, target, log, feedback_.conversion).Run();
}

void DataUpgrade::WriteVersion(const QString& newFolder)
{
    UpgradeLog log(newFolder);
    try {
        const QString versionFile = FileIn(newFolder, kVersionFile);
        if (!QFile::exists(versionFile))
            throw Exception(QStringLiteral("The new data folder has no db.ver"));
        WriteWholeFile(versionFile, (settings_.programVersion + QLatin1Char('\n')).toUtf8());
        TtbDatabase target;
        target.SetDirectory(newFolder);
        TransactionGuard transaction(target);
        const StoreTable control = FindStoreTable(target, QStringLiteral("Control"));
        control.beginWrite();
        // Touches the one row with the lowest record id: of the ids 3 and 7, row 3 changes. On an
        // empty table min gives NULL, no row matches and the statement still succeeds.
        db::StatementScope update(control.sql().cached(
            QStringLiteral("UPDATE %1 SET databaseformat = ? WHERE %2 = (SELECT min(%2) FROM %1)")
                .arg(control.table, QLatin1String(db::kRecordIdColumn))));
        update->bind(1, control.stored(QStringLiteral("databaseformat"), settings_.programVersion));
        update->step();
        control.endWrite();
        transaction.Commit();
        log.Add(QStringLiteral("Database Version Updated to ") + settings_.programVersion);
    } catch (const Exception&) {
        dialogs().showMessage(
            QStringLiteral("Unable to update database version.  Please check the update log."));
    }
}

void DataUpgrade::CarrySideFiles(const QString& oldFolder, const QString& newFolder)
{
    // Carrying sp.ver keeps the record of which special processing steps the folder has left. A
    // name that is missing is skipped without a message.
    for (const char* name : { "PO.ini", "sp.ver", "ErrLog.txt", "SMSync.txt" }) {
        const QString file = FileIn(oldFolder, QLatin1String(name));
        // Tested before existence, because QFile::exists follows a link and would let one with a
        // live target through to the copy.
        if (IsSymbolicLink(file))
            linksLeftOut_ << QStringLiteral("Not carried over, being a symbolic link: ")
                    + QLatin1String(name);
        else if (QFile::exists(file))
            CopyFileInto(file, newFolder);
    }
}

void DataUpgrade::ReplaceDataFolder(BuildFolder& building)
{
    // The backup goes with the new folder only as it takes the data
    // folder's place, so an abandoned upgrade never takes it along.
    const QString& backups = backupFolderName_;
    const bool moveBackups = !backups.isEmpty();
    // Done before the exchange, as afterwards the old folder is due for deletion and the backup
    // would go with it.
    if (moveBackups && !building.MoveInFromData(backups))
        throw Exception(QStringLiteral("Cannot move ") + QDir(building.Data().Path()).filePath(backups));
    try {
        building.TakePlaceOfData();
    } catch (const Exception& refusal) {
        // The data folder is still the old one, so its backup returns to it.
        if (moveBackups)
            building.MoveBackToData(backups);
        // This type carries the reason into the error box instead of just the log.
        throw UpgradeStepError(
            QStringLiteral("Upgrade could not be completed.  Access to the data directory may have "
                           "been denied.\rYou should restart the application.\r")
            + refusal.message());
    }
    // Set at once, before the calls below that may fail, so that Migrate's handlers neither
    // restore db.ver nor report the data as unchanged.
    upgradeDone_ = true;
    // The marker left with the old folder. Were this still true, RestoreVersionFile would write
    // the former content over the new db.ver.
    markerWritten_ = false;
    // The old data are at the building path now, under their numbered name
    // until they are gone.
    const QString keptAt = building.KeepOldData();
    // A leftover folder does not undo the upgrade; the user is told its name. An empty keptAt
    // means that no name can be given for it.
    if (!building.RemoveOldData())
        dialogs().showMessage(QStringLiteral("Could not remove ")
            + (keptAt.isEmpty() ? QStringLiteral("the old data folder, which was moved meanwhile")
                                : QDir::toNativeSeparators(ShownName(keptAt)))
            + QStringLiteral(". This will need to be done manually."));
}

void DataUpgrade::status(const QString& text)
{
    // The callback is optional, and calling an empty std::function would throw
    // std::bad_function_call.
    if (feedback_.status)
        feedback_.status(text);
}
