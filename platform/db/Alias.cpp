/*
 * Maps an alias to a folder through a registry value under the current user: ResolveAlias reads
 * what WriteAlias stores.
 */
#include "platform/db/Alias.h"

#include "platform/core/Errors.h"
#include "platform/settings/Paths.h"
#include "platform/settings/Registry.h"

static QString aliasKey(const QString& alias)
{
    return QStringLiteral("\\SOFTWARE\\Titan\\Btrieve\\Aliases\\") + alias;
}

QString ResolveAlias(const QString& alias)
{
    TRegistry registry(RegistryRoot::CurrentUser);
    // A backslash in the alias would lead to a deeper key, and an empty alias to the parent of
    // them all, so both are refused before a key is opened.
    if (alias.trimmed().isEmpty() || alias.contains(QLatin1Char('\\')) || !registry.OpenKeyReadOnly(aliasKey(alias)))
        throw EDatabaseError(QStringLiteral("The alias '%1' is not defined").arg(alias), BtrieveStatus::FileNotFound);
    const QString folder = registry.ReadString(QStringLiteral("PhysicalName"));
    if (folder.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("The alias '%1' names no folder").arg(alias), BtrieveStatus::FileNotFound);
    return Paths::FindCaseInsensitive(Paths::NativePath(folder));
}

void WriteAlias(const QString& alias, const QString& folder)
{
    TRegistry registry(RegistryRoot::CurrentUser);
    if (!registry.OpenKey(aliasKey(alias), true))
        throw EDatabaseError(QStringLiteral("The alias '%1' cannot be written").arg(alias), BtrieveStatus::IoError);
    // Stored as given: the path is converted and matched to the disk only when the alias is
    // resolved.
    registry.WriteString(QStringLiteral("PhysicalName"), folder);
}
