#pragma once
// The pickers' remembered choices (search order, view, last item): per user,
// one registry key per picker below "Software\Quorvel\Dialogs" ("ItemList",
// "VendorList", "POLookupList").

#include <QString>

// The value name of section, or fallback when it is not stored.
QString ReadDialogSetting(const QString& section, const QString& name, const QString& fallback = QString());
// Stores value under name in section. Throws ERegistryException when the
// registry cannot be written.
void WriteDialogSetting(const QString& section, const QString& name, const QString& value);
