#pragma once
// A data folder for the order type selection tests: POCTRL with the types in
// use and their numbering methods (the purchase-order sequence at 40, type 2's
// own sequence B-nnn at 5), CONTROL with user numbers "/" + 3 digits and
// location numbers "-" + 4 digits, the stock location MAIN (prefix MN, next 2)
// and, when rights are given, the USERS record of "jsmith" (prefix JS, next 9).

#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include <QVariantMap>

#include "orders/OrderRecords.h"
#include "tests/data/NumberingModules.h"

namespace typeselectiontest {

struct UserRights {
    bool types[orders::kOrderTypeCount] = {};
    int defaultType = 0;
};

UserRights rights(std::initializer_list<int> types, int defaultType);

// Opens the data modules on such a folder under the session name JSMITH.
std::unique_ptr<numberingtest::NumberingModules> openFolder(const std::vector<int>& typesInUse,
    const std::vector<int>& methods, const std::optional<UserRights>& user, const QVariantMap& extraControl = {});

}
