#include "data/FolderSettings.h"

#include <memory>

#include <QDir>
#include <QFileInfo>

#include "platform/os/LinkSafeFiles.h"
#include "platform/os/SharedFolder.h"
#include "platform/settings/Paths.h"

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

QString DataFolderOf(const QString& companyFolder)
{
    return Paths::JoinPath(companyFolder, QStringLiteral("PVData/Qzdata"));
}

namespace {

std::unique_ptr<SharedFolder> openedCompany;
std::unique_ptr<SharedFolder> openedData;

}

void OpenCompanyFolders(bool createDataFolder)
{
    auto company = std::make_unique<SharedFolder>(DataRoot);
    std::unique_ptr<SharedFolder> data;
    const QString dataPath = QDir::cleanPath(Paths::FindCaseInsensitive(DataFolder));
    if (createDataFolder) {
        const SharedFolder parent(QFileInfo(dataPath).path(), SharedFolder::IfMissing::Create);
        data = std::make_unique<SharedFolder>(dataPath, SharedFolder::IfMissing::Create);
    } else if (QFileInfo(dataPath).isDir() || IsSymbolicLink(dataPath)) {
        data = std::make_unique<SharedFolder>(dataPath);
    }
    openedData = std::move(data);
    openedCompany = std::move(company);
}

void CloseCompanyFolders()
{
    openedData.reset();
    openedCompany.reset();
}

const SharedFolder* OpenedDataFolder() { return openedData.get(); }
