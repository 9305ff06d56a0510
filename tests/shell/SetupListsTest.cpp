// The custom descriptions and the setup lists over a real data folder:
// Load Defaults, the item-code size, one store for three records, address
// codes, standard-text codes, job price lists and custom lists.

#include "shell/CustomDescriptions.h"
#include "shell/SetupTableRules.h"

#include <tuple>

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "data/MailTexts.h"
#include "data/UQZDM.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/shell/SettingsDataFolder.h"

using datafixture::AppendRecord;
using datafixture::FirstValue;
using datafixture::RecordCount;

namespace {

// Each test gets its own data folder and a new data module. The dialog service is a member, so it
// exists before SetUp runs and records the messages of the whole test.
class SetupListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This also sets the program-wide folder, mode and user values, so it comes before the
        // data module is created.
        folder = settingstest::createDataFolder();
        QZDM = std::make_unique<TQZDM>();
    }
    void TearDown() override { QZDM.reset(); }

    // Reads the first record from the folder itself, so it sees what was stored and not an edit
    // still pending in a table.
    QVariant stored(const char* table, const char* field)
    {
        return FirstValue(folder, QLatin1String(table), QLatin1String(field));
    }

    // The table comes back closed, so a test can attach its rules before opening it. It works on
    // QZDM's database and must not outlive QZDM; the tests keep it in locals, which are gone
    // before TearDown.
    std::unique_ptr<TtbTable> open(const char* name)
    {
        auto table = std::make_unique<TtbTable>(&QZDM->KQDATA);
        table->SetTableName(QLatin1String(name));
        return table;
    }

    ScriptedDialogService script;
    QString folder;
};

TEST_F(SetupListsTest, LoadDefaultsStoresEveryDefaultTheWindowShowsOrNot)
{
    // Every seeded value differs from its default, for example 15 against 10 and "Task" against
    // "Job", so a default found later proves that Load Defaults replaced what was on file.
    AppendRecord(folder, QStringLiteral("sysdesc"),
        { { QStringLiteral("itemcodes"), 15 }, { QStringLiteral("jobn"), QStringLiteral("Task") },
            { QStringLiteral("jobs"), 3 }, { QStringLiteral("physicaln"), QStringLiteral("Physical") } });
    AppendRecord(
        folder, QStringLiteral("poemail"), { { QStringLiteral("poreject"), QStringLiteral("No.") } });
    CustomDescriptions values(QZDM->KQDATA);
    values.LoadDefaults();
    values.Store();
    // Storing alone is not what the next check looks at: InsuranceType3 is a program-wide
    // variable, read here after the values have been applied.
    values.ApplyProgramWide();
    EXPECT_EQ(InsuranceType3, QStringLiteral("Workers Compensation"));

    // The first four fields had other values on file. The last three were not seeded, so they show
    // that defaults reach fields the record left alone.
    const std::pair<const char*, QVariant> expected[] = {
        { "itemcodes", 10 },
        { "jobn", QStringLiteral("Job") },
        { "jobs", 8 },
        { "physicaln", QStringLiteral("Delivery Docket") },
        { "icuser9", QStringLiteral("IVUser 9") },
        { "podetusr3show", 2 },
        { "couser8", QStringLiteral("CO User 8") },
    };
    // Both sides are compared as text, so the number 10 matches however the field returns it, and
    // trimming ignores padding around stored text.
    for (const auto& [field, value] : expected)
        EXPECT_EQ(stored("sysdesc", field).toString().trimmed(), value.toString()) << field;
    // The expected texts come from the list of mail fields itself, so a field added there is
    // checked here without a change to the test.
    for (const MailTextField& text : MailTextFields())
        EXPECT_EQ(stored("poemail", text.fieldName).toString(), QLatin1String(text.defaultText))
            << text.fieldName;
    // The requisition text lives in REQCTRL and not with the other mail texts. No record was added
    // there beforehand, so storing has to create one.
    EXPECT_EQ(stored("reqctrl", "EmailMsg").toString(),
        QStringLiteral("Requisition No. %P is ready for you to process"));
}

TEST_F(SetupListsTest, TheItemCodeSizeKeepsToOneToTwenty)
{
    CustomDescriptions values(QZDM->KQDATA);
    // Zero and -1 lie below the range and 25 above it; each is refused by an exception.
    for (const int refused : { 0, 25, -1 }) {
        EXPECT_THROW(values.SetItemCodeSize(refused), Exception) << refused;
    }
    // Both ends of the range are themselves allowed.
    for (const int taken : { 1, 20 }) {
        values.SetItemCodeSize(taken);
        EXPECT_EQ(values.Value(QStringLiteral("itemcodes")).toInt(), taken);
    }
}

TEST_F(SetupListsTest, AFailedStoreStoresNoneOfTheThreeRecords)
{
    AppendRecord(folder, QStringLiteral("sysdesc"), { { QStringLiteral("pouser1"), QStringLiteral("Old") } });
    AppendRecord(
        folder, QStringLiteral("poemail"), { { QStringLiteral("poreject"), QStringLiteral("Old text") } });
    CustomDescriptions values(QZDM->KQDATA);
    // One change for each of the three records, so that a store has to write SYSDESC, POEMAIL and
    // REQCTRL.
    values.SetText(QStringLiteral("pouser1"), QStringLiteral("Phase"));
    values.SetMailText(QStringLiteral("poreject"), QStringLiteral("New text"));
    values.SetMailText(QLatin1String(RequisitionMailField), QStringLiteral("Req %P"));
    // SYSDESC and POEMAIL are written; the third write, REQCTRL's, fails.
    FaultInjection::FailAtWrite(3);
    // Two writes have already gone through when the third fails, so the old values found below
    // mean that those two were undone.
    EXPECT_THROW(values.Store(), EDatabaseError);
    // The fault is cleared before the retry, which has to be able to write.
    FaultInjection::Clear();
    EXPECT_EQ(stored("sysdesc", "pouser1").toString().trimmed(), QStringLiteral("Old"));
    EXPECT_EQ(stored("poemail", "poreject").toString(), QStringLiteral("Old text"));
    EXPECT_EQ(RecordCount(folder, QStringLiteral("reqctrl")), 0);
    // The values stay for another try, which stores all three.
    values.Store();
    EXPECT_EQ(stored("sysdesc", "pouser1").toString().trimmed(), QStringLiteral("Phase"));
    EXPECT_EQ(stored("reqctrl", "EmailMsg").toString(), QStringLiteral("Req %P"));
}

// A code is the stem ACMESUP of the vendor ACMESUPPLY and three digits. The number after the
// highest is taken first; once 999 is in use the first gap is taken, so 001 and 999 give 002. With
// 001 to 999 all used the call throws.
TEST_F(SetupListsTest, AlternateAddressCodesTakeTheNextOrFirstFreeNumber)
{
    struct Case {
        const char* name;
        std::vector<const char*> codes;
        const char* expected; // nullptr: refused
    };
    std::vector<const char*> all;
    // This list owns the bytes that the pointers in "all" refer to, so it must stay unchanged for
    // as long as the cases are used.
    std::vector<QByteArray> allCodes;
    for (int n = 1; n <= 999; ++n)
        allCodes.push_back(QStringLiteral("ACMESUP%1").arg(n, 3, 10, QLatin1Char('0')).toLatin1());
    for (const QByteArray& code : allCodes)
        all.push_back(code.constData());
    // Even in the "none" case the table holds ACME005 of the vendor ACME, whose name begins like
    // ACMESUPPLY. The answer ACMESUP001 shows that vendors are matched by the whole name.
    const Case cases[] = {
        { "two addresses", { "ACMESUP001", "ACMESUP002" }, "ACMESUP003" },
        { "none", {}, "ACMESUP001" },
        { "after 999", { "ACMESUP001", "ACMESUP999" }, "ACMESUP002" },
        { "all used", all, nullptr },
    };
    for (const Case& c : cases) {
        auto shipTo = open("apvshipto");
        shipTo->Open();
        // Every case starts from an empty table, or the codes of the case before would count as
        // used.
        shipTo->EmptyTable();
        std::vector<datafixture::FixtureRecord> records;
        for (const char* code : c.codes)
            records.push_back({ QStringLiteral("apvshipto"),
                { { QStringLiteral("vendorid"), QStringLiteral("ACMESUPPLY") },
                    { QStringLiteral("shiptocode"), QLatin1String(code) } } });
        // Another vendor's codes count for nothing.
        records.push_back({ QStringLiteral("apvshipto"),
            { { QStringLiteral("vendorid"), QStringLiteral("ACME") },
                { QStringLiteral("shiptocode"), QStringLiteral("ACME005") } } });
        // The table is closed before the fixture adds its records to the same file.
        shipTo->Close();
        datafixture::AppendRecords(folder, records);
        if (c.expected == nullptr)
            EXPECT_THROW(NextShipToCode(QZDM->KQDATA, QStringLiteral("ACMESUPPLY")), Exception) << c.name;
        else
            EXPECT_EQ(NextShipToCode(QZDM->KQDATA, QStringLiteral("ACMESUPPLY")), QLatin1String(c.expected))
                << c.name;
    }
}

TEST_F(SetupListsTest, AStoredStandardTextKeepsItsCode)
{
    AppendRecord(folder, QStringLiteral("arinvstd"),
        { { QStringLiteral("stdtextcode"), QStringLiteral("DELIVER") },
            { QStringLiteral("stdtext"), QStringLiteral("Text") } });
    auto texts = open("arinvstd");
    AttachStdTextRules(*texts);
    texts->Open();
    texts->Edit();
    texts->FieldByName(QStringLiteral("stdtextcode")).SetAsString(QStringLiteral("OTHER"));
    // The exception is caught here instead of with EXPECT_THROW because its text is checked too.
    try {
        texts->Post();
        FAIL() << "the new code was stored";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(),
            QStringLiteral("You cannot modify an existing code. You must delete the record first and then "
                           "add a new record."));
    }
    // The refused post leaves the edit pending. Cancelling drops it, so the append below starts
    // from a clean state.
    texts->Cancel();
    EXPECT_EQ(stored("arinvstd", "stdtextcode").toString().trimmed(), QStringLiteral("DELIVER"));
    // A new row with text but no code is refused.
    texts->Append();
    texts->FieldByName(QStringLiteral("stdtext")).SetAsString(QStringLiteral("More"));
    EXPECT_THROW(texts->Post(), Exception);
}

TEST_F(SetupListsTest, RetainageRulesNeedAUniqueCodeAndPercentagesWithinRange)
{
    AppendRecord(
        folder, QStringLiteral("poretrule"), { { QStringLiteral("retrulecode"), QStringLiteral("R10") } });
    auto rules = open("poretrule");
    AttachRetentionRules(*rules);
    rules->Open();
    rules->Append();
    // The values lie on and just past the limits: parameter1 takes 100 but not 100.5, parameter2
    // nothing below zero, and parameter4 goes up to 99999.
    const std::tuple<const char*, double, bool> values[]
        = { { "parameter1", 100, true }, { "parameter1", 100.5, false }, { "parameter2", -1, false },
              { "parameter3", 0, true }, { "parameter4", 99999, true }, { "parameter4", 100000, false } };
    // The range is checked when a field is set, not at the post. All values go into the same
    // unposted row, so a refusal does not end the insert.
    for (const auto& [field, value, taken] : values) {
        if (taken)
            EXPECT_NO_THROW(rules->FieldByName(QLatin1String(field)).SetAsFloat(value)) << field << value;
        else
            EXPECT_THROW(rules->FieldByName(QLatin1String(field)).SetAsFloat(value), Exception)
                << field << value;
    }
    EXPECT_THROW(rules->Post(), Exception); // no code
    rules->FieldByName(QStringLiteral("retrulecode")).SetAsString(QStringLiteral("R10"));
    // R10 is already on file. The user is told in a dialog, and EAbort then stops the post.
    EXPECT_THROW(rules->Post(), EAbort);
    // This is the whole list of messages, so the refusals before it came as exceptions without a
    // dialog.
    EXPECT_EQ(script.messages(), QStringList { QStringLiteral("Retainage code must be unique.") });
    // The row stays open in insert state, so the user can correct the code and need not type the
    // row again.
    EXPECT_EQ(rules->State(), TDataSetState::dsInsert);
    EXPECT_EQ(RecordCount(folder, QStringLiteral("poretrule")), 1);
}

TEST_F(SetupListsTest, JobPriceListsRefuseUnknownCodesAndRepeatedPairs)
{
    AppendRecord(folder, QStringLiteral("icpricecode"),
        { { QStringLiteral("pricelistcode"), QStringLiteral("CONTR") } });
    auto codes = open("icpricecode");
    auto prices = open("icjobpricing");
    // The rules of the price table look up codes in the other table, which is declared first and
    // is therefore destroyed last.
    AttachJobPriceListRules(*prices, *codes);
    codes->Open();
    prices->Open();
    prices->Append();
    // Without the host ledgers no job or vendor exists.
    EXPECT_THROW(
        prices->FieldByName(QStringLiteral("job")).SetAsString(QStringLiteral("99-9999")), Exception);
    EXPECT_THROW(
        prices->FieldByName(QStringLiteral("vendor")).SetAsString(QStringLiteral("NOBODY")), Exception);
    try {
        prices->FieldByName(QStringLiteral("pricelist")).SetAsString(QStringLiteral("NONE"));
        FAIL() << "an unknown price list was taken";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(), InvalidPriceListMessage(QStringLiteral("NONE")));
    }
    // CONTR is on file and is accepted. Job and vendor stay blank, and the blank pair counts as a
    // pair like another one.
    prices->FieldByName(QStringLiteral("pricelist")).SetAsString(QStringLiteral("CONTR"));
    prices->Post();
    // The same job and vendor again: refused with the message and dropped.
    prices->Append();
    prices->FieldByName(QStringLiteral("pricelist")).SetAsString(QStringLiteral("CONTR"));
    EXPECT_THROW(prices->Post(), EAbort);
    EXPECT_EQ(
        script.messages(), QStringList { QStringLiteral("Only one Price List can be applied to each Job.") });
    // Unlike a repeated retainage code, which keeps its row open, a repeated pair loses its row
    // and the table goes back to browsing.
    EXPECT_EQ(prices->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(RecordCount(folder, QStringLiteral("icjobpricing")), 1);
    // A row without a price list is not stored on closing.
    prices->Append();
    // The appended row is still pending here, and closing drops it without storing it.
    CloseJobPriceList(*prices);
    EXPECT_EQ(RecordCount(folder, QStringLiteral("icjobpricing")), 1);
    EXPECT_TRUE(script.failures().isEmpty()) << script.failures().join(QLatin1Char('\n')).toStdString();
}

TEST_F(SetupListsTest, ACustomListRowTheFileRefusesIsReportedNotStored)
{
    AppendRecord(
        folder, QStringLiteral("poduser1"), { { QStringLiteral("userfield1"), QStringLiteral("PHASE1") } });
    auto list = open("poduser1");
    AttachCustomListRules(*list);
    list->Open();
    list->Append();
    list->FieldByName(QStringLiteral("userfield1")).SetAsString(QStringLiteral("PHASE1"));
    // PHASE1 is already in the list, so the file itself refuses the row and the rules turn that
    // into a message and EAbort.
    EXPECT_THROW(list->Post(), EAbort);
    EXPECT_EQ(list->State(), TDataSetState::dsInsert);
    EXPECT_EQ(RecordCount(folder, QStringLiteral("poduser1")), 1);
    // An assertion that ends the test, because first() below needs a message to be there.
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages().first().startsWith(QStringLiteral("This entry was not stored")));
}

}
