// The scratch pad's arithmetic and totals, the checklist dates and the
// insurance of a subcontract order: copied from the vendor, refreshed and
// checked at commit, on the sample company.

#include <gtest/gtest.h>

#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "orders/POEntryData.h"
#include "orders/POOrderActions.h"
#include "orders/ScratchPad.h"
#include "orders/SubcontractDetails.h"
#include "platform/core/Errors.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ScriptedDialogService.h"
#include "data/UGFDM.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

// The amount is the product of the rate and the three quantities, with each zero replaced by one,
// so 12.5, 4, 0 and 2 give 12.5 x 4 x 1 x 2 = 100 and a row of zeros gives 1 rather than 0.
TEST(ScratchRowAmountTest, ZeroFactorsCountAsOneAndOnlyOrderEntryCaps)
{
    struct Case {
        double rate, q1, q2, q3;
        ScratchPadKind kind;
        double amount;
    };
    // The last two rows share the same factors: their product of 1e12 is cut to kScratchAmountCap
    // in order entry but comes through whole on an order card. The -3 row shows that a negative
    // rate keeps its sign.
    const Case cases[] = {
        { 12.5, 4, 0, 2, ScratchPadKind::OrderEntry, 100 },
        { 12.5, 4, 0, 2, ScratchPadKind::OrderCard, 100 },
        { 0, 0, 0, 0, ScratchPadKind::OrderEntry, 1 },
        { -3, 2, 0, 0, ScratchPadKind::OrderCard, -6 },
        { 1e6, 1e6, 1, 1, ScratchPadKind::OrderEntry, kScratchAmountCap },
        { 1e6, 1e6, 1, 1, ScratchPadKind::OrderCard, 1e12 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScratchRowAmount(c.rate, c.q1, c.q2, c.q3, c.kind), c.amount)
            << c.rate << " x " << c.q1 << " x " << c.q2 << " x " << c.q3;
}

// One missing piece is enough to fail a group, so each failing case below spoils a single value
// and leaves the others good.
TEST(InsuranceGroupFailsTest, BlankCompanyOrPolicyExpiredOrBlankExpiryFail)
{
    const QDate orderDate(2024, 6, 1);
    // Cover that runs out on the order date itself still counts; the case that expires on 31 May,
    // one day earlier, fails.
    EXPECT_FALSE(orders::InsuranceGroupFails("Mutual", "GL-1", QDate(2024, 6, 1), orderDate));
    // A name or policy made only of spaces is treated as blank.
    EXPECT_TRUE(orders::InsuranceGroupFails("  ", "GL-1", QDate(2025, 1, 1), orderDate));
    EXPECT_TRUE(orders::InsuranceGroupFails("Mutual", " ", QDate(2025, 1, 1), orderDate));
    EXPECT_TRUE(orders::InsuranceGroupFails("Mutual", "GL-1", QDate(2024, 5, 31), orderDate));
    EXPECT_TRUE(orders::InsuranceGroupFails("Mutual", "GL-1", QDate(), orderDate));
}

// Members are built in the order declared and destroyed in reverse, so the installation goes
// before the script it refers to, and details_ goes before the company. Keep that order when
// adding members.
class SubcontractDetailsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        EXPECT_EQ(script.failures(), QStringList());
        // An answer that was queued but never asked for fails the test too, so each queued answer
        // also proves that its question appeared.
        EXPECT_EQ(script.pendingSteps(), 0);
    }
    // A subcontract order with one row of subcontract details.
    void appendSubcontract(const QString& number, const QString& vendor, const QDate& date)
    {
        // Only header values are passed here. The order's poheadsd row comes from
        // setGeneralLiability or from the commit itself.
        company.appendOrder({ { QStringLiteral("ponumber"), number },
            { QStringLiteral("supplier"), FormatVendor(vendor) }, { QStringLiteral("postatus"), 1 },
            { QStringLiteral("potype"), QStringLiteral("4") }, { QStringLiteral("podate"), date } });
    }
    TtbTable& details()
    {
        // The table is opened on first use and then stays open for the rest of the test. Callers
        // share its one cursor, so a FindKey by one moves the record that the next one reads.
        if (!details_.Active()) {
            details_.SetTableName(QStringLiteral("poheadsd"));
            details_.Open();
        }
        return details_;
    }
    // The general-liability group of the order's details, the other groups complete.
    void setGeneralLiability(
        const QString& number, const QString& company, const QString& policy, const QDate& expiry)
    {
        TtbTable& table = details();
        // An existing row is edited rather than added again, which lets the level cases rewrite S1
        // over and over.
        if (table.FindKey({ number }))
            table.Edit();
        else
            table.Append();
        // Only the key and the general-liability fields are written. The other groups keep what
        // the row already holds, so tests that use this row hold their levels at 1, where blank
        // cover passes.
        table.FieldByName(QStringLiteral("ponumber")).SetAsString(number);
        table.FieldByName(QStringLiteral("sglco")).SetAsString(company);
        table.FieldByName(QStringLiteral("sglpcy")).SetAsString(policy);
        // An invalid date is stored as a null value, which is how the cases with QDate() get a
        // blank expiry.
        table.FieldByName(QStringLiteral("sglexpd"))
            .SetValue(expiry.isValid() ? QVariant(expiry) : QVariant());
        table.Post();
    }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    TtbTable details_ { &QZDM->KQDATA };
};

// Level 1 passes even with everything blank, levels 2 and 3 warn on an order, and level 4 refuses.
// A warning can be accepted with Ok, while a refusal leaves no choice.
TEST_F(SubcontractDetailsTest, TheInsuranceCheckWarnsOrRefusesByLevel)
{
    enum class Outcome { Passes, Warns, Refused };
    struct Case {
        int level;
        const char* company;
        const char* policy;
        QDate expiry;
        Outcome outcome;
    };
    const QDate orderDate(2024, 6, 1);
    const QDate later(2025, 6, 30);
    const QDate earlier(2024, 1, 31);
    const Case cases[] = {
        { 1, "", "", QDate(), Outcome::Passes },
        { 2, "Mutual", "GL-1", later, Outcome::Passes },
        { 2, "", "GL-1", later, Outcome::Warns },
        { 3, "Mutual", "", later, Outcome::Warns },
        { 3, "Mutual", "GL-1", earlier, Outcome::Warns },
        { 4, "Mutual", "GL-1", later, Outcome::Passes },
        { 4, "Mutual", "GL-1", earlier, Outcome::Refused },
        { 4, "Mutual", "GL-1", QDate(), Outcome::Refused },
        { 4, "", "GL-1", later, Outcome::Refused },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "level " << c.level << " company '" << c.company << "' policy '"
                                          << c.policy << "' expiry " << c.expiry.toString().toStdString());
        setGeneralLiability(
            QStringLiteral("S1"), QLatin1String(c.company), QLatin1String(c.policy), c.expiry);
        // The check is handed the table and no order number, so the cursor has to be on S1 before
        // the call.
        details().FindKey({ QStringLiteral("S1") });
        // Only the first level, the one for general liability, varies; the other three stay at 1
        // so that their blank groups cannot affect the outcome.
        const std::array<int, 4> levels { c.level, 1, 1, 1 };
        // Messages pile up over the whole loop, so each case compares with the count at its own
        // start: no more for a pass, exactly one more for a refusal.
        const auto before = script.messages().size();
        switch (c.outcome) {
        case Outcome::Passes:
            EXPECT_NO_THROW(orders::CheckSubcontractInsurance(
                details(), orderDate, levels, orders::InsuranceCheckUse::Order));
            EXPECT_EQ(script.messages().size(), before);
            break;
        case Outcome::Warns:
            // The same warning is raised twice: Ok lets the check return, and Cancel ends it with
            // EAbort. Each answer is queued just before the call that uses it.
            script.answer(DialogButton::Ok, QStringLiteral("insurance details for this subcontractor"));
            EXPECT_NO_THROW(orders::CheckSubcontractInsurance(
                details(), orderDate, levels, orders::InsuranceCheckUse::Order));
            script.answer(DialogButton::Cancel, QStringLiteral("insurance details for this subcontractor"));
            EXPECT_THROW(orders::CheckSubcontractInsurance(
                             details(), orderDate, levels, orders::InsuranceCheckUse::Order),
                EAbort);
            break;
        case Outcome::Refused:
            EXPECT_THROW(orders::CheckSubcontractInsurance(
                             details(), orderDate, levels, orders::InsuranceCheckUse::Order),
                EAbort);
            EXPECT_EQ(script.messages().size(), before + 1);
            break;
        }
    }
    // On a receipt level 3 refuses what an order only warns about.
    setGeneralLiability(QStringLiteral("S1"), QStringLiteral("Mutual"), QString(), later);
    details().FindKey({ QStringLiteral("S1") });
    EXPECT_THROW(orders::CheckSubcontractInsurance(
                     details(), orderDate, { 3, 1, 1, 1 }, orders::InsuranceCheckUse::Receipt),
        EAbort);
}

TEST_F(SubcontractDetailsTest, AChecklistTickKeepsTheDateOfItsFirstTick)
{
    TtbTable& table = details();
    table.PrepareFields();
    // The dates are attached before the row is appended, so the ticks set below already stamp
    // them.
    orders::AttachChecklistDates(table);
    table.Append();
    table.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("S1"));
    table.FieldByName(QStringLiteral("sinscr")).SetAsBoolean(true);
    EXPECT_EQ(table.FieldByName(QStringLiteral("sinscdt")).AsDateTime().date(), QDate::currentDate());
    const QDate first(2024, 3, 1);
    // A past date replaces today's stamp, because a second stamping on the same day could not be
    // told from the first. Clearing the tick and setting it again must leave 1 March 2024 in
    // place.
    table.FieldByName(QStringLiteral("sinscdt")).SetAsDate(first);
    table.FieldByName(QStringLiteral("sinscr")).SetAsBoolean(false);
    table.FieldByName(QStringLiteral("sinscr")).SetAsBoolean(true);
    EXPECT_EQ(table.FieldByName(QStringLiteral("sinscdt")).AsDateTime().date(), first);
    // The bonds' Received ticks stamp their own dates.
    table.FieldByName(QStringLiteral("sprbrec")).SetAsBoolean(true);
    EXPECT_EQ(table.FieldByName(QStringLiteral("sprbddt")).AsDateTime().date(), QDate::currentDate());
    table.Post();
}

// The sample's subcontractor PACELEC has general liability that ran out on
// 31 January 2024; 310 is covered to mid-2025.
class SubcontractCommitTest : public SubcontractDetailsTest {
protected:
    // Gives the order one account line of 500 and then commits it as it stands in the files,
    // without order entry's data object. An EAbort from CommitOrder passes through to the caller.
    POOrderActions::Outcome commit(const QString& number)
    {
        TtbTable header(&QZDM->KQDATA);
        header.SetTableName(QStringLiteral("poheader"));
        header.Open();
        header.FindKey({ number });
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("podetail"));
        lines.SetIndexFieldNames(QStringLiteral("ponumber"));
        lines.Open();
        // The range limits the line table to this order, and it needs the index on ponumber set
        // above.
        lines.SetRange({ number }, { number });
        lines.Append();
        lines.FieldByName(QStringLiteral("ponumber")).SetAsString(number);
        // Line numbers run 901, 902 and so on, so repeated commits within one test do not reuse a
        // number.
        lines.FieldByName(QStringLiteral("polineno")).SetAsInteger(900 + ++linesAppended_);
        lines.FieldByName(QStringLiteral("glaccount")).SetAsString(QStringLiteral("01-10-55000.00"));
        lines.FieldByName(QStringLiteral("origextendedvalue")).SetAsFloat(500);
        lines.Post();
        header.Edit();
        // Nothing here totals the lines into the header, so the amount is set by hand to match the
        // line's 500.
        header.FieldByName(QStringLiteral("poorigamount")).SetAsFloat(500);
        header.Post();
        POEntryFlags flags;
        POOrderActions actions(QZDM->KQDATA, header, lines, flags, *GFDM);
        return actions.CommitOrder();
    }
    int linesAppended_ = 0;
    bool committed(const QString& number)
    {
        const TableScope orders(QZDM->POH);
        // An order that is not found counts as not committed, and the field is read only once the
        // key has been found.
        return QZDM->POH.FindKey({ number })
            && QZDM->POH.FieldByName(QStringLiteral("committed")).AsBoolean();
    }
};

TEST_F(SubcontractCommitTest, ExpiredLiabilityIsRefusedAtLevelFourAndWarnedAtLevelTwo)
{
    appendSubcontract(QStringLiteral("S7"), QStringLiteral("PACELEC"), QDate(2024, 6, 1));
    company.setOrderControl({ { QStringLiteral("subins1"), 4 } });
    // No answer is queued, so the refusal has to come before the commit question; a question
    // without an answer would show up in TearDown.
    EXPECT_THROW(commit(QStringLiteral("S7")), EAbort);
    EXPECT_FALSE(committed(QStringLiteral("S7")));
    // The commit created the details with the vendor's cover.
    ASSERT_TRUE(details().FindKey({ QStringLiteral("S7") }));
    // The details row outlives the refused commit. It holds the vendor's expiry of 31 January
    // 2024, which is before the order date of 1 June and so is what fails the check.
    EXPECT_EQ(details().FieldByName(QStringLiteral("sglpcy")).AsString(), QStringLiteral("GL-448812"));
    EXPECT_EQ(details().FieldByName(QStringLiteral("sglexpd")).AsDateTime().date(), QDate(2024, 1, 31));

    company.setOrderControl({ { QStringLiteral("subins1"), 2 } });
    // The answers follow the order of the questions: first the insurance warning, then the commit
    // itself.
    script.answer(DialogButton::Ok, QStringLiteral("insurance details for this subcontractor"))
        .answer(DialogButton::Yes, QStringLiteral("Commit the order?"));
    appendSubcontract(QStringLiteral("S8"), QStringLiteral("PACELEC"), QDate(2024, 6, 1));
    EXPECT_EQ(commit(QStringLiteral("S8")), POOrderActions::Outcome::Committed);
    EXPECT_TRUE(committed(QStringLiteral("S8")));
}

// With all four levels at 1 no cover is checked, yet the comparison with the vendor's cover still
// runs and asks about each group separately.
TEST_F(SubcontractCommitTest, NewerVendorCoverIsOfferedEvenWhenNothingIsChecked)
{
    appendSubcontract(QStringLiteral("S9"), QStringLiteral("310"), QDate(2024, 6, 1));
    setGeneralLiability(
        QStringLiteral("S9"), QStringLiteral("Old Mutual"), QStringLiteral("GL-1"), QDate(2024, 1, 1));
    company.setOrderControl({ { QStringLiteral("subins1"), 1 }, { QStringLiteral("subins2"), 1 },
        { QStringLiteral("subins3"), 1 }, { QStringLiteral("subins4"), 1 } });
    // Every group is newer at the vendor; only general liability is taken.
    const QString changed = QStringLiteral("insurance details for this vendor have changed");
    script.answer(DialogButton::Yes, changed)
        .answer(DialogButton::No, changed)
        .answer(DialogButton::No, changed)
        .answer(DialogButton::No, changed)
        .answer(DialogButton::Yes, QStringLiteral("Commit the order?"));
    EXPECT_EQ(commit(QStringLiteral("S9")), POOrderActions::Outcome::Committed);
    // The details table was already open before the commit changed the row, so it is refreshed
    // before being read again.
    details().Refresh();
    ASSERT_TRUE(details().FindKey({ QStringLiteral("S9") }));
    EXPECT_EQ(details().FieldByName(QStringLiteral("sglco")).AsString(),
        QStringLiteral("Columbia Mutual Insurance"));
    EXPECT_EQ(details().FieldByName(QStringLiteral("sglexpd")).AsDateTime().date(), QDate(2025, 6, 30));
    // The second offer was declined, so this group stays blank although the vendor has cover for
    // it.
    EXPECT_TRUE(details().FieldByName(QStringLiteral("satco")).AsString().isEmpty());
}

}
