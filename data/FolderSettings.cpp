#include "data/FolderSettings.h"

#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include "platform/core/Errors.h"
#include "platform/core/ShownNames.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/os/SharedFileModes.h"
#include "platform/os/SharedFolder.h"
#include "platform/os/SharedLocks.h"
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

// A folder on the way from the company folder down to the data folder, as
// it was when they were opened.
struct OpenedStep {
    // The folder that holds it, by its path, and its name there.
    QString parent;
    QString name;
    FolderIdentity identity;
    // How the refusal names it.
    QString what;
};
std::vector<OpenedStep> openedSteps;

// Every folder from the company folder down to the data folder (the data
// folder alone where it is not below the company folder): replacing any of
// them puts other data at the data folder's path.
std::vector<OpenedStep> stepsDown(const SharedFolder& company, const SharedFolder& data)
{
    const auto stepOf = [](const QString& path, FolderIdentity identity, const QString& what) {
        return OpenedStep { QFileInfo(path).path(), QFileInfo(path).fileName(), identity, what };
    };
    const QString dataNamed = QStringLiteral("The data folder %1");
    const QString top = company.Path() + QLatin1Char('/');
    if (!data.Path().startsWith(top))
        return { stepOf(data.Path(), data.Identity(), dataNamed) };
    std::vector<OpenedStep> steps { stepOf(company.Path(), company.Identity(), QStringLiteral("The company folder %1")) };
    QString path = company.Path();
    int folder = ::fcntl(company.Descriptor(), F_DUPFD_CLOEXEC, 0);
    const QStringList between = data.Path().mid(top.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype index = 0; index + 1 < between.size() && folder >= 0; ++index) {
        path += QLatin1Char('/') + between.at(index);
        const int next = ::openat(
            folder, QFile::encodeName(between.at(index)).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(folder);
        folder = next;
        struct stat status { };
        if (folder >= 0 && ::fstat(folder, &status) == 0)
            steps.push_back(stepOf(path, { quint64(status.st_dev), quint64(status.st_ino) },
                QStringLiteral("The folder %1, which holds the data folder,")));
    }
    if (folder >= 0)
        ::close(folder);
    steps.push_back(stepOf(data.Path(), data.Identity(), dataNamed));
    return steps;
}

// Refuses the open folder at path when the company's users cannot share
// it: it is sticky, or the locks taken in it stay on this workstation.
void refuseUnshareable(int folder, const QString& path)
{
    if (const QString reason = StickyFolderRefusal(folder); !reason.isEmpty())
        throw Exception(FolderRefusalMessage(path, reason));
    RefuseFolderWithoutSharedLocks(folder, path);
}
}

void OpenCompanyFolders(bool createDataFolder)
{
    auto company = std::make_unique<SharedFolder>(DataRoot);
    refuseUnshareable(company->Descriptor(), company->Path());
    std::unique_ptr<SharedFolder> data;
    const QString dataPath = QDir::cleanPath(Paths::FindCaseInsensitive(DataFolder));
    if (createDataFolder) {
        const SharedFolder parent(QFileInfo(dataPath).path(), SharedFolder::IfMissing::Create);
        refuseUnshareable(parent.Descriptor(), parent.Path());
        data = std::make_unique<SharedFolder>(dataPath, SharedFolder::IfMissing::Create);
    } else if (QFileInfo(dataPath).isDir() || IsSymbolicLink(dataPath)) {
        data = std::make_unique<SharedFolder>(dataPath);
        refuseUnshareable(data->ParentDescriptor(), QFileInfo(data->Path()).path());
    }
    if (data)
        refuseUnshareable(data->Descriptor(), data->Path());
    openedSteps = data ? stepsDown(*company, *data) : std::vector<OpenedStep>();
    // Settings, the error log and every other file written by its path in
    // the data folder go where the postings go, or nowhere.
    if (data)
        data->SetWriteRefusal(DataFolderReplacedRefusal);
    openedData = std::move(data);
    openedCompany = std::move(company);
}

QString DataFolderReplacedRefusal()
{
    if (!openedData)
        return {};
    for (const OpenedStep& step : openedSteps) {
        // Its parent opened afresh by its path, as the next start finds it:
        // not through the open folders, which hold what was opened.
        const int parent = ::open(QFile::encodeName(step.parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const std::optional<FolderIdentity> standing
            = parent < 0 ? std::nullopt : FolderIdentityAt(parent, step.name);
        if (parent >= 0)
            ::close(parent);
        if (standing == step.identity)
            continue;
        return step.what.arg(QDir::toNativeSeparators(ShownName(QDir(step.parent).filePath(step.name))))
            + QStringLiteral(
                " was replaced by a restore or a data upgrade after this program "
                "opened it: the data it opened are the old data, kept aside, so nothing was written "
                "to them. Close the program and start it again to work on the data in the data "
                "folder now.");
    }
    return {};
}

void CloseCompanyFolders()
{
    openedData.reset();
    openedCompany.reset();
    openedSteps.clear();
}

const SharedFolder* OpenedDataFolder() { return openedData.get(); }
