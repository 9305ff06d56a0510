#pragma once
// The folder and user settings of the running program: set once at start-up
// from the command line and the current folder, read by every screen.
// Folders end with a "/" so that a file name can be appended directly.

#include <QString>

#include "shell/StartupArguments.h"

// The company's folder: the current folder at
// start, or argument 8 in import-only mode.
extern QString DataRoot;
// DataRoot + "/".
extern QString CompanyFolder;
// The program's own data folder: CompanyFolder + "PVData/Qzdata/".
extern QString DataFolder;
// The host user id (argument 4); UserID is the program's user id, the same value.
extern QString HostUserID;
extern QString UserID;
// The host credential (argument 5). Kept in memory for the host library and
// programs that need it; never written to a file, the registry or a log.
extern QString UserCredential;
// "orders" in the Orders view, "Inventory" in the Inventory view, empty
// before a view is chosen.
extern QString ModeKey;

// Sets DataRoot, CompanyFolder and DataFolder from currentFolder, or in
// import-only mode from argument 8 (taken as given) when that is not blank;
// sets HostUserID, UserID and UserCredential from arguments 4 and 5.
void LoadFolderAndUserSettings(const StartupArguments& arguments, const QString& currentFolder);
