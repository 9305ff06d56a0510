/*
 * Derives the program-wide folder and user values at start-up, each folder from the one before, so
 * the assignments must keep their order.
 */
#include "shell/ProgramSettings.h"

void LoadFolderAndUserSettings(const StartupArguments& arguments, const QString& currentFolder)
{
    DataRoot = currentFolder;
    if (arguments.startupMode() == StartupMode::ImportOnly && !arguments.importDataRoot.trimmed().isEmpty())
        DataRoot = arguments.importDataRoot;
    // A root already ending in "/" gets no second one.
    CompanyFolder = DataRoot.endsWith(QLatin1Char('/')) ? DataRoot : DataRoot + QLatin1Char('/');
    DataFolder = DataFolderOf(CompanyFolder) + QLatin1Char('/');

    HostUserID = arguments.hostUserId;
    UserID = HostUserID;
    UserCredential = arguments.credential;
}
