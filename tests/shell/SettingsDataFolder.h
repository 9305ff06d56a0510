#pragma once
// The data folder of the settings editor's tests: empty files, the alias and
// the program-wide folder and view settings of a Purchasing session.

#include <QString>

#include "data/FolderSettings.h"
#include "platform/db/Alias.h"
#include "tests/data/DataFixture.h"
#include "tests/support/TestSupport.h"

namespace settingstest {

inline QString createDataFolder()
{
    const QString folder = testsupport::freshDir(QStringLiteral("qzdata")) + QLatin1Char('/');
    datafixture::CreateEmptyDataFolder(folder);
    WriteAlias(QStringLiteral("QZData"), folder);
    DataFolder = folder;
    CompanyFolder = QStringLiteral("/company/");
    ModeKey = QStringLiteral("orders");
    UserID = QStringLiteral("JSMITH");
    return folder;
}

}
