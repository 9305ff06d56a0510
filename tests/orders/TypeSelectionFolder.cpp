/*
 * Builds a fresh data folder for the order type selection tests and opens the numbering modules on
 * it. A test first makes its user's type flags, then passes them with the types in use and a
 * numbering method per type. The records go to disk before the modules are opened, so the modules
 * find a complete folder.
 */
#include "tests/orders/TypeSelectionFolder.h"

#include <algorithm>

#include "tests/data/DataFixture.h"
#include "tests/support/TestSupport.h"

namespace typeselectiontest {

namespace {

QString str(const char* text) { return QString::fromLatin1(text); }

}

UserRights rights(std::initializer_list<int> types, int defaultType)
{
    UserRights result;
    // Types count from 1 and the array from 0, so rights({1, 3}, 3) sets types[0] and types[2]. A
    // type must lie between 1 and kOrderTypeCount, as nothing here checks it.
    for (int type : types)
        result.types[type - 1] = true;
    result.defaultType = defaultType;
    return result;
}

std::unique_ptr<numberingtest::NumberingModules> openFolder(const std::vector<int>& typesInUse,
    const std::vector<int>& methods, const std::optional<UserRights>& user, const QVariantMap& extraControl)
{
    using datafixture::AppendRecord;
    const QString folder = testsupport::freshDir(str("types")) + QLatin1Char('/');
    datafixture::CreateEmptyDataFolder(folder);
    QVariantMap poctrl = extraControl;
    // insert replaces a key already there, so these fixed values win over the same key in
    // extraControl.
    poctrl.insert(str("ponextno"), 40);
    poctrl.insert(str("po2nextno"), 5);
    poctrl.insert(str("po2prefix"), str("B"));
    poctrl.insert(str("po2sep"), str("-"));
    poctrl.insert(str("po2segsize"), 3);
    const char* methodFields[] = { "poassignmeth", "po2assignmeth", "po3assignmeth", "po4assignmeth" };
    for (int type = 1; type <= orders::kOrderTypeCount; ++type) {
        poctrl.insert(str("usepo") + QString::number(type),
            std::find(typesInUse.begin(), typesInUse.end(), type) != typesInUse.end());
        // at() throws when methods has fewer than kOrderTypeCount entries, so pass one for each
        // type, used or not.
        poctrl.insert(str(methodFields[type - 1]), methods.at(std::size_t(type - 1)));
    }
    AppendRecord(folder, str("poctrl"), poctrl);
    AppendRecord(folder, str("control"),
        { { str("userseparator"), str("/") }, { str("userincrement"), 3 }, { str("locseparator"), str("-") },
            { str("locincrement"), 4 } });
    AppendRecord(folder, str("location"),
        { { str("location"), str("MAIN") }, { str("poprefix"), str("MN") }, { str("nextpono"), 2 } });
    if (user) {
        QVariantMap record = { { str("userid"), str("jsmith") }, { str("defaultpotype"), user->defaultType },
            { str("poprefix"), str("JS") }, { str("nextpono"), 9 } };
        for (int type = 1; type <= orders::kOrderTypeCount; ++type)
            record.insert(str("potype") + QString::number(type), user->types[type - 1]);
        AppendRecord(folder, str("users"), record);
    }
    return std::make_unique<numberingtest::NumberingModules>(folder, str("JSMITH"));
}

}
