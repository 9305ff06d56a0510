#pragma once
// Fills the folder and user settings (data/FolderSettings.h) from the command
// line and the current folder.

#include <QString>

#include "data/FolderSettings.h"
#include "shell/StartupArguments.h"

// Sets DataRoot, CompanyFolder and DataFolder from currentFolder, or in
// import-only mode from argument 8 (taken as given) when that is not blank;
// sets HostUserID, UserID and UserCredential from arguments 4 and 5.
void LoadFolderAndUserSettings(const StartupArguments& arguments, const QString& currentFolder);
