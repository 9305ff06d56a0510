/*
 * Builds test data through the program's own table layer: the files are created from the installed
 * definitions, then filled record by record.
 */
#include "tests/data/GfdmTestFolder.h"

#include "platform/db/DatabaseFolder.h"
#include "platform/db/Table.h"
#include "tables/TableDefinitions.h"

namespace gfdmtest {

void createWorkstationFiles(const QString& folder)
{
    InstallTableDefinitions();
    for (const char* name :
        { "USERS", "USERGROUP", "USERLOCKS", "USERPOST", "USERCURR", "RMENU", "SYSJRNLS" })
        DatabaseFolder::CreateFile(folder, *tables::findDefinition(QLatin1String(name)));
}

void appendRows(
    const QString& folder, const QString& table, const QStringList& fields, const QList<QVariantList>& rows)
{
    TtbDatabase database;
    database.SetDirectory(folder);
    TtbTable file(&database);
    file.SetTableName(table);
    file.Open();
    // Values pair with fields by position, so each row needs at least as many values as there are
    // fields; further values are ignored.
    for (const QVariantList& row : rows) {
        file.Append();
        for (int i = 0; i < fields.size(); ++i)
            file.FieldByName(fields.at(i)).SetValue(row.at(i));
        file.Post();
    }
}

}
