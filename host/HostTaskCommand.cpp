/*
 * Builds the argument vectors that HostTaskArguments::parse takes apart. The caller's values stay
 * separate list entries, so blanks inside them cannot shift the fields.
 */
#include "host/HostTaskCommand.h"

#include "platform/settings/Registry.h"

namespace HostTaskCommand {

namespace {

    QString vendorEntryWithoutUser()
    {
        TRegistry reg(RegistryRoot::LocalMachine);
        if (reg.OpenKeyReadOnly(SettingsKey) && reg.ValueExists(VendorEntryWithoutUserValue))
            return reg.ReadString(VendorEntryWithoutUserValue);
        return VendorEntryWithoutUserDefault;
    }

}

QStringList importTask(const QString& task, const QString& userId, const QString& credential)
{
    return { QStringLiteral("mti"), task.trimmed(), userId, credential };
}

QStringList vendorEntry(const QString& userId, const QString& credential, const QString& vendor)
{
    if (!userId.isEmpty())
        return { QStringLiteral("mti"), QStringLiteral("3160"), userId, credential, vendor };
    // With the default setting and vendor V1 this gives mti, 3160, 1, 1, V1. The vendor is added
    // after the split, so its blanks survive.
    QStringList arguments = vendorEntryWithoutUser().split(u' ', Qt::SkipEmptyParts);
    arguments << vendor;
    return arguments;
}

}
