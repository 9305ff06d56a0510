#pragma once
// The folder and user settings of the running program: set once at start-up
// (from the command line, the current folder and the host's machine-wide
// registry key) and read by every subsystem. They live in the data layer so
// that the data modules read them without depending on the shell.
// Folders end with a "/" so that a file name can be appended directly.

#include <QString>

// The company's folder: the current folder at start, or argument 8 in
// import-only mode.
extern QString DataRoot;
// DataRoot + "/".
extern QString CompanyFolder;
// The program's own data folder: DataFolderOf(CompanyFolder) + "/".
extern QString DataFolder;
// The data folder of the company in companyFolder: "PVData/Qzdata" below
// it, as the program spells it. Whatever makes that folder (the data files'
// creation, a restore, an upgrade) makes it by this spelling, so that the
// next start finds it.
QString DataFolderOf(const QString& companyFolder);
// The host suite's system and shared folders (machine-wide registry key
// "Software\Korrindale\General"); empty when the host is not installed.
extern QString HostSystemFolder;
extern QString HostSharedFolder;
// The host user id (argument 4); UserID is the program's user id, the same value.
extern QString HostUserID;
extern QString UserID;
// The host credential (argument 5). Kept in memory for the host library and
// programs that need it; never written to a file, the registry or a log.
extern QString UserCredential;
// The name under which this workstation's session is registered.
extern QString SessionUserName;
// "orders" in the Orders view, "Inventory" in the Inventory view, empty
// before a view is chosen.
extern QString ModeKey;

class SharedFolder;

// Opens the company folder and its data folder as shared folders for the
// session (platform/os/SharedFolder), in place of those opened before:
// every file of them is then written through the open folders, and a folder
// swapped for a link afterwards redirects nothing. The data folder is
// opened when something stands under its name (a file there is left to the
// caller's checks), or is made with createDataFolder. Throws Exception
// naming a folder that is a symbolic link or is spelled in more than one
// way in its parent, or that the company's users cannot share (the company
// folder, the data folder or the folder that holds it with the sticky bit
// while others may write it: StickyFolderRefusal; or on a file system whose
// locks stay on this workstation: platform/os/SharedLocks), each checked
// before anything is made in it; what was open before stays open then.
void OpenCompanyFolders(bool createDataFolder = false);

// Closes what OpenCompanyFolders opened (the program's session ends).
void CloseCompanyFolders();

// The data folder as opened by OpenCompanyFolders; null when it was not.
const SharedFolder* OpenedDataFolder();

// The refusal of work on the data folder OpenCompanyFolders opened once it,
// or any folder from the company folder down to it, no longer stands at its
// name: a restore, a data upgrade or an administrator put other data there
// since and kept the old aside, and what this program wrote would go to
// those (the message names the folder replaced and the restore). Empty
// while they stand there, and when no data folder was opened. Every write
// by path into the data folder (settings, the error log) asks it too.
QString DataFolderReplacedRefusal();
