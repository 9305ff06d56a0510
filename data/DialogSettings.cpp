/*
 * Reads and writes picker choices as registry text values, each call opening its own TRegistry on
 * the section's key.
 */
#include "data/DialogSettings.h"

#include "platform/settings/Registry.h"

namespace {

QString sectionKey(const QString& section)
{
    return QStringLiteral("\\Software\\Quorvel\\Dialogs\\") + section;
}

}

QString ReadDialogSetting(const QString& section, const QString& name, const QString& fallback)
{
    TRegistry registry;
    // A value stored as empty text exists, so it does not bring the fallback.
    if (!registry.OpenKeyReadOnly(sectionKey(section)) || !registry.ValueExists(name))
        return fallback;
    return registry.ReadString(name);
}

void WriteDialogSetting(const QString& section, const QString& name, const QString& value)
{
    TRegistry registry;
    registry.OpenKey(sectionKey(section), true);
    registry.WriteString(name, value);
}
