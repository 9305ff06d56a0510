#include "data/FolderSettings.h"

QString DataRoot;
QString CompanyFolder;
QString DataFolder;
QString HostSystemFolder;
QString HostSharedFolder;
QString HostUserID;
QString UserID;
QString UserCredential;
QString SessionUserName;
QString ModeKey;
