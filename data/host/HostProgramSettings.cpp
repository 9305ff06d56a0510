/*
 * Looks up a host program name in the machine-wide registry, opened read-only, and falls back when
 * key or value is absent.
 */
#include "data/host/HostProgramSettings.h"

#include "host/HostTaskCommand.h"
#include "platform/settings/Registry.h"

QString HostProgramSetting(const QString& value, const QString& fallback)
{
    TRegistry settings(RegistryRoot::LocalMachine);
    if (settings.OpenKeyReadOnly(HostTaskCommand::SettingsKey) && settings.ValueExists(value))
        return settings.ReadString(value);
    return fallback;
}
