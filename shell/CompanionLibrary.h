#pragma once
// Companion libraries: optional shared libraries installed in the host's
// shared folder that add screens of their own (mobile orders and issues,
// bar codes, TRA-SER items). Each is loaded for one call of one of its entry
// points and unloaded again; the commands that call them are shown only while
// the library is present.

#include <QString>
#include <QStringList>

// The library's path in HostSharedFolder (found whatever the case of its
// name); empty when HostSharedFolder is empty or the file is absent.
QString CompanionLibraryPath(const QString& library);

// Loads library from HostSharedFolder, calls entry with arguments as
// zero-terminated strings (four or six of them), and unloads the library,
// also when the call fails. The entry shows its own windows and returns when
// the user is done; it returns nothing. Throws Exception "Unable To load " +
// library when it cannot be loaded, and Exception with the loader's error
// when the entry point is missing.
void CallCompanionEntry(const QString& library, const QString& entry, const QStringList& arguments);
