// The field rules of item classes and stock locations on the sample company,
// whose host ledger uses GL prefixes (level B) and tax groups.

#include "inventory/ItemClassRules.h"
#include "inventory/LocationRules.h"

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "platform/core/Errors.h"
#include "platform/db/Table.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

// A field typed into, and what the field then holds or why it was refused.
struct FieldCase {
    const char* field;
    // The typed value is handed to SetValue as it stands, so a case can pass text, a number or a
    // boolean.
    QVariant typed;
    QVariant stored; // the old value stays when refused
    // The exact message of the refusal, or an empty string when the value must be accepted.
    const char* refusal;
};

// The members are built in the order they are declared and destroyed in reverse. The company
// therefore has to stay ahead of the table, whose initialiser already goes through QZDM.
class SetupRulesTest : public ::testing::Test {
protected:
    // Types each case into the current record of table, in edit.
    void typeCases(TtbTable& table, const std::vector<FieldCase>& cases)
    {
        // The cases share one record and run in order, so a row sees what the rows before it
        // stored. That is why a refused tax group NOPE is expected to leave ORT behind when ORT
        // was typed just before.
        for (const FieldCase& c : cases) {
            SCOPED_TRACE(std::string(c.field) + " " + c.typed.toString().toStdString());
            TField& field = table.FieldByName(QLatin1String(c.field));
            // SetValue has three outcomes: it returns, it throws an Exception whose text must
            // match word for word, or it throws EAbort, which is matched by the word "(silent)"
            // instead of a message.
            try {
                field.SetValue(c.typed);
                EXPECT_STREQ(c.refusal, "") << "accepted";
            } catch (const Exception& refusal) {
                EXPECT_EQ(refusal.message(), QLatin1String(c.refusal));
            } catch (const EAbort&) {
                EXPECT_STREQ(c.refusal, "(silent)");
            }
            // Checked after a refusal as well as after an acceptance. Both sides are compared as
            // text, so a blank field matches "" and a boolean that was set is written "True" in
            // the cases, not as a QVariant's own "true".
            EXPECT_EQ(field.AsString(), c.stored.toString());
        }
    }

    OrderEntryCompany company;
    ScriptedDialogService script;
    TtbTable table { &QZDM->KQDATA };
};

TEST_F(SetupRulesTest, ClassFieldsAreFoundInTheHostAndHeldInKeyForm)
{
    ASSERT_TRUE(GLPresent);
    table.SetTableName(QStringLiteral("icclass"));
    // The rules go on after the table is named and before it is opened, the order used throughout
    // these tests.
    inventory::AttachItemClassRules(table);
    table.Open();
    table.Append();
    // An account is held without its point and right-justified to ten places: 14000.00 becomes
    // three blanks and 1400000. The refusal still quotes the account as it was typed.
    typeCases(table,
        {
            { "class", "bolts", "BOLTS", "" },
            { "stockaccount", "14000.00", "   1400000", "" },
            // Leading zeros left out: the key form is what the host has.
            { "revaccount", "4000000", "   4000000", "" },
            { "costaccount", "77777.00", "", "Base Account 77777.00 not found." },
            { "taxgroup", "ORT", "ORT", "" },
            { "taxgroup", "NOPE", "ORT", "Invalid tax group." },
        });
    table.Post();
    // The code was accepted while the record was new. Once the record is stored and back in edit,
    // the same field refuses a change and keeps BOLTS.
    table.Edit();
    typeCases(table, { { "class", "NUTS", "BOLTS", "You can not change an item class code." } });
    table.Cancel();
}

TEST_F(SetupRulesTest, AClassAnItemNamesIsNotDeleted)
{
    table.SetTableName(QStringLiteral("icclass"));
    inventory::AttachItemClassRules(table);
    table.Open();
    ASSERT_TRUE(table.Locate(QStringLiteral("class"), QStringLiteral("FASTEN")));
    try {
        table.Delete();
        FAIL() << "deleted";
    } catch (const Exception& refusal) {
        EXPECT_EQ(refusal.message(),
            QStringLiteral(
                "This class is currently assigned to an Item Code ANCHOR-1/2 and cannot be deleted."));
    }
    // The refused deletion must leave the record in the table, not merely raise the message.
    EXPECT_TRUE(table.Locate(QStringLiteral("class"), QStringLiteral("FASTEN")));
    // A class no item names goes.
    table.Append();
    table.FieldByName(QStringLiteral("class")).SetAsString(QStringLiteral("SPARE"));
    table.Post();
    // No Locate is needed: the record just posted is still the current one.
    table.Delete();
    EXPECT_FALSE(table.Locate(QStringLiteral("class"), QStringLiteral("SPARE")));
}

TEST_F(SetupRulesTest, LocationFieldsFollowTheirRules)
{
    // SMPresent is a global that outlives the test, so it is switched back at the end.
    SMPresent = true;
    table.SetTableName(QStringLiteral("location"));
    // The 4 is the digit limit of the next order number: 12345 is refused below and 1234 is
    // stored.
    inventory::AttachLocationRules(table, 4);
    table.Open();
    ASSERT_TRUE(table.Locate(QStringLiteral("location"), QStringLiteral("MAIN")));
    table.Edit();
    // MAIN takes its SM location first, so that the new record can be refused a number that is
    // already matched.
    table.FieldByName(QStringLiteral("smlocation")).SetAsInteger(inventory::MainStoreLocation);
    table.Post();

    table.Append();
    // The order of the SM rows matters. Synchronising is refused while the SM location is blank,
    // accepted once 3 is stored, and from then on the location can not go back to 0. The reserved
    // prefix is typed as "ra" but refused as "RA", so it is put in capitals before the check.
    typeCases(table,
        {
            { "location", "prop", "PROP", "" },
            { "prefix", "9999", "", "Prefix not found." },
            { "prefix", "0210", QStringLiteral("0210").rightJustified(20), "" },
            { "poprefix", "ra", "", "\"RA\" is reserved for Return Authorizations." },
            { "poprefix", "pr", "PR", "" },
            { "nextpono", 12345, "", "The next order number takes at most 4 digits." },
            { "nextpono", 1234, 1234, "" },
            { "taxgroup", "NOPE", "", "Invalid tax group." },
            // A new record's fields are blank until set.
            { "smsync", true, "", "Please enter a valid SM Location before selecting Synchronize with SM" },
            { "smlocation", 999, "", "SM Location already Matched with Location MAIN" },
            { "smlocation", 3, 3, "" },
            { "smsync", true, "True", "" },
            { "smlocation", 0, 3, "You must enter a valid SM Location" },
        });
    table.Post();
    EXPECT_TRUE(table.Locate(QStringLiteral("location"), QStringLiteral("PROP")));
    SMPresent = false;
}

TEST_F(SetupRulesTest, ALocationNeedsACodeAndWithPrefixesAPrefix)
{
    table.SetTableName(QStringLiteral("location"));
    inventory::AttachLocationRules(table, 0);
    table.Open();
    table.Append();
    table.FieldByName(QStringLiteral("description")).SetAsString(QStringLiteral("No code"));
    // A missing code stops the post with EAbort, which carries no message to compare, unlike the
    // blank prefix further down.
    EXPECT_THROW(table.Post(), EAbort);
    table.FieldByName(QStringLiteral("location")).SetAsString(QStringLiteral("YARD"));
    try {
        table.Post();
        FAIL() << "stored";
    } catch (const Exception& refusal) {
        EXPECT_EQ(refusal.message(), QStringLiteral("Prefix can not be blank"));
    }
    // The record is still being inserted after two refused posts. With GLPresent off the blank
    // prefix no longer matters and the same record is stored. The global is set back at once for
    // the tests that follow.
    GLPresent = false;
    table.Post();
    GLPresent = true;
    EXPECT_TRUE(table.Locate(QStringLiteral("location"), QStringLiteral("YARD")));
}

}
