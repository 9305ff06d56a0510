#pragma once
// Folder moves of the data upgrade and the restore. The new data folder is
// built beside the data folder, in its parent, which other users of the
// company may write: under a fresh unguessable name, with a mode that lets
// no one else in (0700; a set-group-id bit taken from a group share aside),
// and filled through the open folder, never by its name, so someone who
// renames it and puts a link in its place redirects nothing. Each file in it
// gets the mode and group of the file it replaces, a new one what the data
// folder gives a new file (platform/os/SharedFileModes), so every other user
// of the data keeps working with it. It takes the data folder's place in one
// step (renameat2 RENAME_EXCHANGE), with the data folder's mode and group,
// and only while each name holds the folder it should, the new folder as
// built and the data folder as opened (device and inode); otherwise nothing
// is exchanged and the old data stay. The old folder then gets the first
// free numbered name.

#include <functional>

#include <QString>

#include "platform/os/SharedFolder.h"

class PrivateFolder;

class BuildFolder final {
public:
    // Makes the new folder beside data, its name beginning with "." +
    // data's name + "." + purpose, and opens it; afterMaking, when set, runs
    // in between with its path (tests replace the folder there). Throws
    // Exception naming the parent folder when it cannot be made, or the new
    // folder when what was opened under its name is not the user's own,
    // mode 0700 and empty; the folder made is then removed while its name
    // still holds it, and anything put in its place left as it stands.
    BuildFolder(const SharedFolder& data, const QString& purpose,
        const std::function<void(const QString& path)>& afterMaking = {});
    // Removes what was built, through the open folder, unless it took the
    // data folder's place.
    ~BuildFolder();
    BuildFolder(const BuildFolder&) = delete;
    BuildFolder& operator=(const BuildFolder&) = delete;

    // Where it was made, for messages and tests.
    QString Path() const;
    // The data folder it is built for.
    const SharedFolder& Data() const { return data_; }

    // Copies the files directly in the private folder from into the new
    // folder through both open folders, each with the mode and group of the
    // data folder's file of its name (a new one with what the data folder
    // gives a new file); afterEachFile, when set, runs after each (with the
    // new folder's path). Throws Exception naming the file.
    void CopyFilesFrom(
        const PrivateFolder& from, const std::function<void(const QString& path)>& afterEachFile = {});

    // Moves the entry name of the data folder (a folder such as QZBackup)
    // into the new folder, or back, through both open folders. False when it
    // could not be moved.
    bool MoveInFromData(const QString& name);
    bool MoveBackToData(const QString& name);

    // Gives the new folder the data folder's mode and group and exchanges
    // the two, checked before and after. Throws Exception when a name does
    // not hold its folder, the mode cannot be given or the exchange fails:
    // nothing is exchanged then.
    void TakePlaceOfData();

    // After the exchange, the old data stand under the new folder's name:
    // gives them the first free numbered name in the parent and returns the
    // path they are kept under, as checked there (device and inode); empty
    // when they no longer stand under either name (someone moved them).
    QString KeepOldData();
    // ... and removes them, through the old folder as opened. Returns
    // whether they are gone.
    bool RemoveOldData();

private:
    bool DataStandsAt(const QString& name) const;

    const SharedFolder& data_;
    QString parentPath_;
    QString name_;
    int parent_ = -1;
    int descriptor_ = -1;
    FolderIdentity identity_;
    bool exchanged_ = false;
};

// The first of parentFolder + "/00001QZD" ... "/10000QZD" that does not
// exist. Throws Exception when all exist.
QString NumberedOldFolder(const QString& parentFolder);
