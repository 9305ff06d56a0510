/*
 * Joins the compiled table layouts to the folder code of DatabaseFolder, both for filling a new
 * data folder and for bringing an older one up to date. Both paths pass the same list from
 * dataFolderLayouts.
 */
#include "tables/DataFolderFiles.h"

#include <QDir>
#include <QFileInfo>

#include "platform/core/Errors.h"
#include "platform/db/DatabaseFolder.h"
#include "tables/TableDefinitions.h"
#include "tables/TableMap.h"

namespace tables {

namespace {

    // The store layer names only the store file when it cannot open or write
    // it; a folder or store without write permission is named here instead.
    void checkWritable(const QString& folder)
    {
        const QStringList paths
            = { folder, QDir(folder).filePath(QLatin1String(DatabaseFolder::kDocumentsStore)),
                  QDir(folder).filePath(QLatin1String(DatabaseFolder::kWorkstationStore)) };
        for (const QString& path : paths) {
            const QFileInfo info(path);
            // A path that does not exist yet passes, since creating it is the purpose of the call.
            if (info.exists() && !info.isWritable())
                throw EDatabaseError(
                    QStringLiteral("The data files of %1 cannot be created: %2 cannot be written")
                        .arg(folder, path),
                    BtrieveStatus::AccessDenied);
        }
    }

}

std::vector<const TableDef*> dataFolderLayouts()
{
    std::vector<const TableDef*> layouts = dataFolderDefinitions(Store::Documents);
    for (const TableDef* def : dataFolderDefinitions(Store::Workstation))
        layouts.push_back(def);
    return layouts;
}

QStringList createDataFiles(const QString& folder)
{
    // Runs before anything is created, so a refusal here leaves the folder untouched.
    checkWritable(folder);
    return DatabaseFolder::CreateMissingFiles(folder, dataFolderLayouts());
}

void updateDataFolderLayout(TtbDatabase& data)
{
    // The files an older folder may lack; the full layout list goes along separately for the
    // missing keys.
    std::vector<const TableDef*> laterFiles;
    for (const char* name : { "WOOWED", "SMOWED", "IMPLINES" })
        laterFiles.push_back(findDefinition(QLatin1String(name)));
    DatabaseFolder::UpdateLayout(data, laterFiles, dataFolderLayouts());
}

}
