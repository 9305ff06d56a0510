#pragma once
// A data folder holding the workstation files, for the tests of the
// users-and-locks module and their peer processes.

#include <QString>
#include <QStringList>

namespace gfdmtest {

// Creates folder with USERS, USERGROUP, USERLOCKS, USERPOST, USERCURR, RMENU
// and SYSJRNLS (empty). Installs the compiled table definitions first.
void createWorkstationFiles(const QString& folder);

// Appends one record per value list to a file of folder (field -> value).
void appendRows(
    const QString& folder, const QString& table, const QStringList& fields, const QList<QVariantList>& rows);

}
