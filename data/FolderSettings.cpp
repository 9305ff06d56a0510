#include "data/FolderSettings.h"

#include <memory>
#include <optional>

#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include "platform/core/Errors.h"
#include "platform/core/ShownNames.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/os/SharedFileModes.h"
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

// Refuses the open folder at path when the company's users cannot share it.
void refuseIfSticky(int folder, const QString& path)
{
    if (const QString reason = StickyFolderRefusal(folder); !reason.isEmpty())
        throw Exception(FolderRefusalMessage(path, reason));
}
}

void OpenCompanyFolders(bool createDataFolder)
{
    auto company = std::make_unique<SharedFolder>(DataRoot);
    refuseIfSticky(company->Descriptor(), company->Path());
    std::unique_ptr<SharedFolder> data;
    const QString dataPath = QDir::cleanPath(Paths::FindCaseInsensitive(DataFolder));
    if (createDataFolder) {
        const SharedFolder parent(QFileInfo(dataPath).path(), SharedFolder::IfMissing::Create);
        refuseIfSticky(parent.Descriptor(), parent.Path());
        data = std::make_unique<SharedFolder>(dataPath, SharedFolder::IfMissing::Create);
    } else if (QFileInfo(dataPath).isDir() || IsSymbolicLink(dataPath)) {
        data = std::make_unique<SharedFolder>(dataPath);
        refuseIfSticky(data->ParentDescriptor(), QFileInfo(data->Path()).path());
    }
    if (data)
        refuseIfSticky(data->Descriptor(), data->Path());
    openedData = std::move(data);
    openedCompany = std::move(company);
}

QString DataFolderReplacedRefusal()
{
    if (!openedData)
        return {};
    // Its parent opened afresh by name (through the company folder), as
    // the next start finds it.
    const int parent = OpenFolderDescriptor(QFileInfo(openedData->Path()).path());
    const std::optional<FolderIdentity> standing
        = parent < 0 ? std::nullopt : FolderIdentityAt(parent, openedData->Name());
    if (parent >= 0)
        ::close(parent);
    if (standing == openedData->Identity())
        return {};
    return QStringLiteral(
        "The data folder %1 was replaced by a restore or a data upgrade after this program "
        "opened it: the data it opened are the old data, kept aside, so nothing was written "
        "to them. Close the program and start it again to work on the data in the data "
        "folder now.")
        .arg(QDir::toNativeSeparators(ShownName(openedData->Path())));
}

void CloseCompanyFolders()
{
    openedData.reset();
    openedCompany.reset();
}

const SharedFolder* OpenedDataFolder() { return openedData.get(); }
