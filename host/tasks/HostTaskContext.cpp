/*
 * Works out where a task's ledgers and import file lie from the company and installation settings,
 * and whether the user holds a right.
 */
#include "host/tasks/HostTaskContext.h"

#include <QDir>
#include <QFileInfo>

#include "platform/settings/Paths.h"

QString HostTaskContext::ledgerBase(const QString& code) const
{
    return Paths::WithTrailingSeparator(company.fileFolder(code, companyFolder).value_or(companyFolder));
}

QString HostTaskContext::ledgerFolder(const QString& code, const QString& folderName) const
{
    return Paths::FindCaseInsensitive(ledgerBase(code) + QStringLiteral("PVData/") + folderName);
}

QString HostTaskContext::requireLedgerFolder(
    const QString& code, const QString& folderName, const QString& title) const
{
    const QString folder = ledgerFolder(code, folderName);
    // A plain file of that name is refused too.
    if (!QFileInfo(folder).isDir())
        throw Exception(
            QStringLiteral("The %1 ledger %2 does not exist.").arg(title, QDir::toNativeSeparators(folder)));
    return folder;
}

QString HostTaskContext::importFile(const QString& fileName) const
{
    const QString exportFolder
        = company.fileFolder(QStringLiteral("TXT"), companyFolder).value_or(companyFolder);
    // fileName is joined without a separator, so importFolder has to return one at its end.
    return Paths::FindCaseInsensitive(
        installation.importFolder(program->settingsSection, exportFolder) + fileName);
}

bool HostTaskContext::userMay(const QString& module, int option) const
{
    // With security off the user is not looked up at all; with it on, an unknown user gets false.
    if (!company.securityEnabled)
        return true;
    const HostUser* user = company.findUser(userId);
    return user != nullptr && HostCompanyFile::userMayUse(*user, module, option);
}
