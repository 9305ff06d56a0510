#pragma once
// The data folder of the settings editor's tests: empty files, the alias and
// the program-wide folder and view settings of a Purchasing session.

#include <QString>
#include <QStringList>

#include "data/FolderSettings.h"
#include "platform/db/Alias.h"
#include "shell/ControlAccountRules.h"
#include "tests/data/DataFixture.h"
#include "tests/support/TestSupport.h"

namespace settingstest {

// The messages of a test without the notice that every opening gives while
// the fixture has no host general ledger.
inline QStringList withoutLedgerNotice(QStringList messages)
{
    messages.removeAll(LedgerUnavailable);
    return messages;
}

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
