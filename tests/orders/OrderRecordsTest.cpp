/*
 * Checks the functions that turn an order's stored codes into names, flags and error markers, and
 * the calculated fields of an order line. The code tests run tables of inputs that go past the
 * known codes, so the fallback result is fixed along with the named ones. The line test works on
 * an in-memory data set filled by LineFixture, where CalcOrderLineFields runs through
 * OnCalcFields, and reads the fields before and during an edit.
 */
#include "orders/OrderRecords.h"

#include <gtest/gtest.h>

#include "platform/db/ClientDataSet.h"

using namespace orders;

TEST(OrderRecords, CodeNames)
{
    struct Case {
        int code;
        const char* status;
        const char* approval;
    };
    // One code feeds two separate lookups, so a row does not pair a status with an approval.
    // Outside 1 to 6 the status is empty, while the approval states 4 to 7 fall back to the text
    // of 0.
    const Case cases[] = {
        { 0, "", "Not Requested" },
        { 1, "Pending", "Approval Requested" },
        { 2, "Committed", "Approval Denied" },
        { 3, "Receipt in Progress", "Ready to Commit" },
        { 4, "Partially Received", "Not Requested" },
        { 5, "Complete", "Not Requested" },
        { 6, "Void", "Not Requested" },
        { 7, "", "Not Requested" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OrderStatusName(c.code), QString::fromLatin1(c.status)) << c.code;
        EXPECT_EQ(ApprovalStateName(c.code), QString::fromLatin1(c.approval)) << c.code;
    }
    EXPECT_FALSE(HeaderIsCommitted(OrderStatus::Pending));
    // An order that has gone past Committed still counts as committed.
    EXPECT_TRUE(HeaderIsCommitted(OrderStatus::PartiallyReceived));
}

TEST(OrderRecords, OrderTypeDescriptions)
{
    // Empty, unknown and non-numeric codes fall back to the description of code 1, so the text
    // alone does not tell them apart.
    const std::pair<const char*, const char*> cases[] = {
        { "1", "Purchase Order" },
        { "2", "Blanket Order" },
        { "3", "Unit Rate Order" },
        { "4", "Subcontract Order" },
        { "", "Purchase Order" },
        { "5", "Purchase Order" },
        { "0", "Purchase Order" },
        { "X", "Purchase Order" },
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(OrderTypeDescription(QString::fromLatin1(code)), QString::fromLatin1(name)) << code;
    EXPECT_EQ(OrderTypeCode(OrderType::Subcontract), QStringLiteral("4"));
}

TEST(OrderRecords, InsuranceGroupsNameTheirSubcontractFields)
{
    const std::pair<int, const char*> cases[] = { { 0, "" }, { 1, "sgl" }, { 2, "sat" }, { 3, "swc" }, { 4, "sum" },
        { 5, "" } };
    for (const auto& [group, prefix] : cases)
        EXPECT_EQ(InsuranceFieldPrefix(group), QString::fromLatin1(prefix)) << group;
}

TEST(OrderRecords, PickerStatusLastTrueTestWins)
{
    struct Case {
        bool committed, voided, posted;
        const char* status;
    };
    // The flags may be set together and the later one wins: posted over voided, voided over
    // committed.
    const Case cases[] = {
        { false, false, false, "Pending" },
        { true, false, false, "Committed" },
        { true, true, false, "Voided" },
        { false, true, true, "Committed to accounting" },
        { true, false, true, "Committed to accounting" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PickerStatus(c.committed, c.voided, c.posted), QString::fromLatin1(c.status));
}

TEST(OrderRecords, ErrorMarker)
{
    struct Case {
        const char* field;
        const char* value;
        bool painted;
    };
    // Leading blanks are ignored, but case and length must match, and the field has to be a
    // painted one.
    const Case cases[] = {
        { "job", "ERROR", true },
        { "glaccount", "  ERROR", true },
        { "taxgroup", "ERROR", true },
        { "extra", "ERROR", false }, // may carry it, is not painted
        { "itemcode", "ERROR", false },
        { "job", "error", false }, // only the marker itself
        { "job", "ERRORS", false },
        { "description", "ERROR", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShowsErrorMarker(QString::fromLatin1(c.field), QString::fromLatin1(c.value)), c.painted)
            << c.field << " " << c.value;
}

namespace {

// An order line in memory with the order entry's calculated fields.
class LineFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Field definitions have to be in place before CreateDataSet, which builds the record
        // layout from them.
        lines.AddFieldDef(QStringLiteral("origextendedvalue"), TFieldType::ftCurrency);
        lines.AddFieldDef(QStringLiteral("taxamount"), TFieldType::ftCurrency);
        lines.AddFieldDef(QStringLiteral("notesflag"), TFieldType::ftBoolean);
        for (const QString& code : ErrorMarkerFields())
            lines.AddFieldDef(code, TFieldType::ftString, 25);
        AddOrderLineCalcFields(lines);
        lines.OnCalcFields = [](TDataSet& set) { CalcOrderLineFields(set); };
        lines.CreateDataSet();
        lines.Append();
        lines.FieldByName(QStringLiteral("origextendedvalue")).SetAsFloat(100);
        lines.FieldByName(QStringLiteral("taxamount")).SetAsFloat(7.5);
        lines.FieldByName(QStringLiteral("costcode")).SetAsString(QStringLiteral("ERROR"));
        lines.FieldByName(QStringLiteral("itemcode")).SetAsString(QStringLiteral("ERROR"));
        lines.Post();
    }
    TClientDataSet lines;
};

TEST_F(LineFixture, CalculatedFieldsKeepTheValuesReadBeforeTheEdit)
{
    EXPECT_EQ(lines.FieldByName(QStringLiteral("GrossValue")).AsFloat(), 107.5);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("Notes")).AsInteger(), 0);
    lines.Edit();
    lines.FieldByName(QStringLiteral("origextendedvalue")).SetAsFloat(40);
    lines.FieldByName(QStringLiteral("notesflag")).SetAsBoolean(true);
    // The edit is not posted, yet GrossValue already follows it, 40 + 7.5 = 47.5, while prepostamt
    // and preposttaxamt keep the 100 and 7.5 read before it.
    EXPECT_EQ(lines.FieldByName(QStringLiteral("prepostamt")).AsFloat(), 100);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("preposttaxamt")).AsFloat(), 7.5);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("GrossValue")).AsFloat(), 47.5);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("Notes")).AsInteger(), 1);
    // itemcode is listed here although ShowsErrorMarker does not paint it.
    EXPECT_EQ(FieldsWithErrorMarker(lines), QStringList({ QStringLiteral("costcode"), QStringLiteral("itemcode") }));
}

}
