#include "host/tasks/HostTaskContext.h"

#include "platform/settings/Paths.h"

QString HostTaskContext::ledgerBase(const QString& code) const
{
    return Paths::WithTrailingSeparator(company.fileFolder(code, companyFolder).value_or(companyFolder));
}

QString HostTaskContext::ledgerFolder(const QString& code, const QString& folderName) const
{
    return Paths::FindCaseInsensitive(ledgerBase(code) + QStringLiteral("PVData/") + folderName);
}

QString HostTaskContext::importFile(const QString& fileName) const
{
    const QString exportFolder = company.fileFolder(QStringLiteral("TXT"), companyFolder).value_or(companyFolder);
    return Paths::FindCaseInsensitive(installation.importFolder(program->settingsSection, exportFolder) + fileName);
}

bool HostTaskContext::userMay(const QString& module, int option) const
{
    if (!company.securityEnabled)
        return true;
    const HostUser* user = company.findUser(userId);
    return user != nullptr && HostCompanyFile::userMayUse(*user, module, option);
}
