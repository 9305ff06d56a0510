/*
 * Checks the lookups that tell whether a code typed on an order line exists in the host's ledgers,
 * and the one that gives a tax group's rate. Both tests run against a sample company opened by the
 * fixture, so the expected answers depend on that company's records. Codes with a host format go
 * through the same Format functions first, since the lookup is given the stored form of a key.
 */
#include "orders/LineHostCodes.h"

#include <gtest/gtest.h>

#include "data/host/HostKeyFormat.h"
#include "platform/core/Errors.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

class LineHostCodesTest : public ::testing::Test {
protected:
    OrderEntryCompany company;
};

TEST_F(LineHostCodesTest, CodesAreLookedUpInTheirLedgersOfTheSampleCompany)
{
    // The job column matters for extras, which belong to one job: extra 2 is found under 24-1001,
    // while extra 1 is not found under 24-1002.
    const struct {
        const char* field;
        QString value;
        const char* job;
        bool exists;
    } cases[] = {
        { "job", QStringLiteral("24-1001"), "", true },
        { "job", QStringLiteral("99-9999"), "", false },
        { "extra", QStringLiteral("2"), "24-1001", true },
        { "extra", QStringLiteral("7"), "24-1001", false },
        { "extra", QStringLiteral("1"), "24-1002", false },
        { "costcode", FormatCostCode(QStringLiteral("03-30-100")), "", true },
        { "costcode", FormatCostCode(QStringLiteral("03-30-999")), "", false },
        { "category", QStringLiteral("mat"), "", true },
        { "category", QStringLiteral("XYZ"), "", false },
        { "equipment", FormatEquipment(QStringLiteral("EXC-002")), "", true },
        { "equipment", FormatEquipment(QStringLiteral("EXC-999")), "", false },
        { "equipcostcode", FormatEquipCostCode(QStringLiteral("02-20")), "", true },
        { "equipcostcode", FormatEquipCostCode(QStringLiteral("09-90")), "", false },
        { "glaccount", FormatGLAccount(QStringLiteral("01-10-51000.00")), "", true },
        { "glaccount", FormatGLAccount(QStringLiteral("01-10-51999.00")), "", false },
        { "taxgroup", QStringLiteral("ORT"), "", true },
        { "taxgroup", QStringLiteral("10"), "", true },
        { "taxgroup", QStringLiteral("NONE"), "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(LineHostCodeExists(QLatin1String(c.field), c.value, QLatin1String(c.job)), c.exists)
            << c.field << " " << c.value.toStdString();
    // A field that is no host code raises an Exception instead of answering false.
    EXPECT_THROW(LineHostCodeExists(QStringLiteral("location"), QStringLiteral("MAIN"), {}), Exception);
}

TEST_F(LineHostCodesTest, ATaxGroupGivesItsRateAndAnUnknownOneNothing)
{
    // The optional keeps an unknown group apart from a group whose rate is zero.
    EXPECT_EQ(HostTaxGroupRate(QStringLiteral("ORT")), std::optional<double>(7.5));
    EXPECT_EQ(HostTaxGroupRate(QStringLiteral("10")), std::optional<double>(6.0));
    EXPECT_EQ(HostTaxGroupRate(QStringLiteral("NONE")), std::nullopt);
}

}
