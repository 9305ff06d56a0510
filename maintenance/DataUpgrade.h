#pragma once
// The data upgrade: an older data folder of a company is rebuilt in the
// record layouts of this version.
//
// The data folder is opened once, as a shared folder
// (platform/os/SharedFolder). The new folder is put together in a private
// folder, never in the data folder's place: the empty files of this version
// from the template archive, every table converted into them
// (TableConversion), the version written, the side files carried over. Only
// when every table converted completely is it copied into a folder built
// beside the data folder (maintenance/FolderSwap), which takes the data
// folder's place in one checked exchange; the old folder then gets the first
// free numbered name and is deleted (its backup zip went into the new
// folder). Any failure before that leaves the data folder exactly as it
// was, db.ver included, and removes what was built; the log of an abandoned
// conversion is kept in the data folder. While the upgrade runs, db.ver
// holds the "inprogress" marker, which keeps every other start out.

#include <functional>
#include <optional>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "maintenance/TableConversion.h"

class BuildFolder;
class SharedFolder;

struct UpgradeSettings {
    QString companyFolder; // the company folder (its data folder is DataFolderOf it)
    QString templateArchive; // the empty-data archive (host system folder + MISC/QzEpdata.epd)
    QString sessionUserName;
    QString programVersion;
};

struct UpgradeFeedback {
    std::function<void(bool shown)> compressing; // while the backup is zipped
    std::function<void(int percent)> backupProgress;
    std::function<void(const QString& text)> status; // the window's status line
    ConversionFeedback conversion;
    // Runs after each file copied into the folder being built, with that
    // folder's path (tests change the folder there).
    std::function<void(const QString& buildFolder)> afterFileBuilt;
    // Runs between the making of the folder to be built and its opening,
    // with its path (tests replace the folder there).
    std::function<void(const QString& buildFolder)> afterBuildFolderMade;
};

// "QZ" + two-digit year + two-digit month + day without leading zero +
// ".zip" in backupFolder; when that exists "A1".."A8" in place of "QZ" for
// the first free one, else "A9".
QString BackupZipPath(const QString& backupFolder, const QDate& day);

// The marker line of db.ver: "inprogress " + date + two blanks + time +
// three blanks + session name.
QString UpgradeMarker(const QDateTime& when, const QString& sessionUserName);

class DataUpgrade final {
public:
    explicit DataUpgrade(UpgradeSettings settings, UpgradeFeedback feedback = {});

    // The data folder (found whatever the case of its names).
    QString DataFolderPath() const;
    // Whether db.ver's first line holds "inprogress".
    bool InProgress() const;
    // Replaces db.ver with the marker, keeping its former content for
    // RestoreVersionFile. Throws Exception when it cannot be written.
    void WriteMarker();
    // Puts db.ver back as it was before WriteMarker (removed when it was missing).
    void RestoreVersionFile();

    // Runs the migration after WriteMarker. releaseData frees the program's
    // data modules first. Every failure is shown in the upgrade's error box
    // (or, for an incomplete conversion, its own message) and leaves the data
    // folder and db.ver as they were. Returns whether the data folder was
    // replaced by the upgraded one.
    bool Migrate(const std::function<void()>& releaseData);

    // Set once the upgraded folder took the data folder's place.
    bool UpgradeDone() const { return upgradeDone_; }

private:
    QString BackUp(const SharedFolder& data);
    bool Convert(const QString& oldFolder, const QString& newFolder);
    void WriteVersion(const QString& newFolder);
    void CarrySideFiles(const QString& oldFolder, const QString& newFolder);
    void ReplaceDataFolder(BuildFolder& building);
    void status(const QString& text);

    UpgradeSettings settings_;
    UpgradeFeedback feedback_;
    std::optional<QByteArray> formerVersionFile_;
    // Lines for the upgrade log naming the symbolic links of the data folder
    // that the backup and the new folder left out.
    QStringList linksLeftOut_;
    // The backup folder's name in the data folder, as spelled there.
    QString backupFolderName_;
    bool markerWritten_ = false;
    bool upgradeDone_ = false;
};
