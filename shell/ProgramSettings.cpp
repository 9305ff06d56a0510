#include "shell/ProgramSettings.h"

QString DataRoot;
QString CompanyFolder;
QString DataFolder;
QString HostUserID;
QString UserID;
QString UserCredential;
QString ModeKey;

void LoadFolderAndUserSettings(const StartupArguments& arguments, const QString& currentFolder)
{
    DataRoot = currentFolder;
    if (arguments.startupMode() == StartupMode::ImportOnly && !arguments.importDataRoot.trimmed().isEmpty())
        DataRoot = arguments.importDataRoot;
    CompanyFolder = DataRoot.endsWith(QLatin1Char('/')) ? DataRoot : DataRoot + QLatin1Char('/');
    DataFolder = CompanyFolder + QStringLiteral("PVData/Qzdata/");

    HostUserID = arguments.hostUserId;
    UserID = HostUserID;
    UserCredential = arguments.credential;
}
