// The add-on charge codes: a code never changes once stored, the account is
// a host account kept in key form and required, the cost code a standard one,
// and closing with a code that cannot be stored asks instead of losing it.
#include "invoices/AddChargesData.h"

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "platform/core/Errors.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

// Drives AddChargesData over the sample company's data, with the user's replies queued in a
// ScriptedDialogService before the step that asks for them. Tests type into the fields of the open
// code row through field(), then store, delete or close. storedCodes() counts addchg through a
// table of its own, so a row still being entered in codes does not stand in for a stored one.
// TearDown requires that the script recorded no failures.
class AddChargesDataTest : public ::testing::Test {
protected:
    void SetUp() override { codes.Open(); }
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }
    TField& field(const char* name) { return codes.Codes.FieldByName(QLatin1String(name)); }
    int storedCodes()
    {
        TtbTable table(&QZDM->KQDATA);
        table.SetTableName(QStringLiteral("addchg"));
        table.Open();
        return table.RecordCount();
    }

    // Members are built in this order: the installation needs the script, and the initializer of
    // codes already reads QZDM->KQDATA, so company stands before it.
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    AddChargesData codes { QZDM->KQDATA };
};

TEST_F(AddChargesDataTest, CodesAccountsAndCostCodesFollowTheirRules)
{
    const int before = storedCodes();
    codes.AddNew();
    // Two blanks count as an empty code. The setter shows its message and throws EAbort, and the
    // same row can still be filled in.
    EXPECT_THROW(field("code").SetAsString(QStringLiteral("  ")), EAbort);
    field("code").SetAsString(QStringLiteral("FRT9"));
    field("description").SetAsString(QStringLiteral("Freight"));
    // Post refuses by its exception text, not by a dialog, so this refusal is absent from the
    // message list compared further down.
    EXPECT_EQ(testsupport::refusalOf([&] { codes.Codes.Post(); }), "Account can not be blank");
    EXPECT_THROW(field("account").SetAsString(QStringLiteral("99-99-99999.99")), EAbort);
    field("account").SetAsString(QStringLiteral("01-10-51000.00"));
    EXPECT_EQ(field("account").AsString(), FormatGLAccount(QStringLiteral("01-10-51000.00")));
    EXPECT_THROW(field("costcode").SetAsString(QStringLiteral("77-77-777")), EAbort);
    field("costcode").SetAsString(QStringLiteral("03-30-100"));
    EXPECT_EQ(field("costcode").AsString().trimmed(), FormatCostCode(QStringLiteral("03-30-100")).trimmed());
    codes.Codes.Post();
    EXPECT_EQ(storedCodes(), before + 1);
    EXPECT_EQ(script.messages(),
        (QStringList { QStringLiteral("\"Code\" field cannot be blank, please enter a Code"),
            QStringLiteral("Account not valid."), QStringLiteral("Cost Code does not exist!") }));

    codes.Codes.Edit();
    EXPECT_EQ(testsupport::refusalOf([&] { field("code").SetAsString(QStringLiteral("FRT8")); }),
        "You cannot modify an existing code. You must delete the record first and then add a new record.");
    // The refused change also ends the edit; the record is not left open.
    EXPECT_EQ(codes.Codes.State(), TDataSetState::dsBrowse);

    // Delete line on a code never stored discards it and touches no record.
    codes.AddNew();
    field("code").SetAsString(QStringLiteral("NEW1"));
    script.answer(DialogButton::Yes, QStringLiteral("Are you sure you want to delete this record?"));
    codes.DeleteLine();
    EXPECT_EQ(storedCodes(), before + 1);
}

TEST_F(AddChargesDataTest, ClosingWithACodeThatCannotBeStoredAsksInsteadOfDroppingIt)
{
    codes.AddNew();
    field("code").SetAsString(QStringLiteral("FUEL"));
    script.answer(DialogButton::No, QStringLiteral("could not be saved"));
    EXPECT_FALSE(codes.CloseDown());
    // After No the row is still being inserted, so the user can add the account. After Yes below,
    // the file closes without it.
    EXPECT_EQ(codes.Codes.State(), TDataSetState::dsInsert);
    EXPECT_TRUE(script.messages().contains(QStringLiteral("Account can not be blank")));
    script.answer(DialogButton::Yes, QStringLiteral("could not be saved"));
    EXPECT_TRUE(codes.CloseDown());
    EXPECT_FALSE(codes.Codes.Active());
}

}
