/*
 * Checks that the default line columns come from the [PODetail] section of po.INI in the folder
 * passed in, and that a field name maps to its column group.
 */
#include "orders/LineColumns.h"

#include <QFile>

#include <gtest/gtest.h>

#include "data/host/KQGlobals.h"
#include "tests/support/TestSupport.h"

TEST(LineColumns, CompanyDefaultsKeepOnlyOfferedFieldsInFileOrder)
{
    JCPresent = true;
    EQPresent = false;
    EMPresent = false;
    const QString folder = testsupport::freshDir(QStringLiteral("poini"));
    QFile ini(folder + QStringLiteral("/po.INI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Equipment is dropped while EQPresent is false and nonsense is no offered field, so three of
    // the five keys remain.
    ini.write("[General]\nx=1\n[PODetail]\nJob=1\nEquipment=1\nItemCode=1\nnonsense=1\nUnitRate=1\n");
    ini.close();
    EXPECT_EQ(DefaultLineColumns(folder),
        (QStringList { QStringLiteral("Job"), QStringLiteral("ItemCode"), QStringLiteral("UnitRate") }));
    EXPECT_EQ(LineFieldGroup(QStringLiteral("costcode")), LineColumnGroup::JobCodes);
    EXPECT_EQ(LineFieldGroup(QStringLiteral("emwoid")), LineColumnGroup::NotOffered);
    EXPECT_EQ(LineFieldGroup(QStringLiteral("location")), LineColumnGroup::ItemAndLocation);
    // A folder without po.INI gives an empty list, not an error.
    EXPECT_TRUE(DefaultLineColumns(testsupport::freshDir(QStringLiteral("noini"))).isEmpty());
}
