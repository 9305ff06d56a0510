// Update from Billing on the sample company against the host stand-in's
// billing lines: CUST-01's STUD-2X4 line booked as a job issue and marked,
// the lines of no stock item cleared, and a failure at every write of the
// posting: the stock side is all or nothing, and once it is booked a line is
// only marked by the next run, never booked twice.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KDDM.h"
#include "data/host/UKQJCDM.h"
#include "data/host/UKQBLDM.h"
#include "hostexchange/BillingSales.h"
#include "hostexchange/CostSend.h"
#include "inventory/ItemMasterRules.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Table.h"
#include "tests/hostexchange/BillingFixture.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

using namespace hostexchange;

namespace {

const QString stud = QStringLiteral("STUD-2X4");

class BillingSalesTest : public ::testing::Test {
protected:
    BillingSalesTest()
    {
        inventory::GenerateAllBillingCodes(QZDM->KQDATA);
        billingfixture::offerJobIssues();
    }

    static void setJobIssues(bool on)
    {
        TtbTable control(&QZDM->KQDATA);
        OpenTableOn(control, "control");
        control.Edit();
        control.FieldByName(QStringLiteral("snjiissues")).SetAsBoolean(on);
        control.Post();
    }
    void failAtEveryWriteThenRetake(const QString& retakeLocation, bool jobIssuesOnRetake);

    static std::unique_ptr<BillingSalesUpdate> opened()
    {
        auto update = std::make_unique<BillingSalesUpdate>(*QZDM, *KQBLDM, KQ->Session());
        update->Load();
        return update;
    }
    static BillingLine* studLine(BillingSalesUpdate& update)
    {
        for (BillingLine& line : update.Lines)
            if (line.standardItem == stud)
                return &line;
        return nullptr;
    }
    // type|quantity|job|category of the billing rows of STUD-2X4.
    static QStringList studRows()
    {
        TtbTable trans(&QZDM->KQDATA);
        OpenTableOn(trans, "ictrans");
        QStringList rows;
        for (; !trans.Eof(); trans.Next()) {
            const int type = trans.FieldByName(QStringLiteral("transactiontype")).AsInteger();
            if ((type == 8 || type == 12) && trans.FieldByName(QStringLiteral("itemcode")).AsString().trimmed() == stud)
                rows << QStringLiteral("%1|%2|%3|%4")
                            .arg(type)
                            .arg(trans.FieldByName(QStringLiteral("quantity")).AsFloat())
                            .arg(trans.FieldByName(QStringLiteral("job")).AsString().trimmed())
                            .arg(trans.FieldByName(QStringLiteral("category")).AsString().trimmed());
        }
        return rows;
    }
    static double mainQuantity()
    {
        TtbTable rows(&QZDM->KQDATA);
        OpenTableOn(rows, "itemlocs");
        return rows.Locate(QStringLiteral("itemcode;location"), QVariantList { stud, QStringLiteral("MAIN") })
            ? rows.FieldByName(QStringLiteral("qtyonhand")).AsFloat()
            : -999;
    }
    static QString marks() { return billingfixture::lineMarks(); }

    OrderEntryCompany company;
};

TEST_F(BillingSalesTest, TheStockLineBecomesAJobIssueAndClearMarksTheOthers)
{
    auto update = opened();
    ASSERT_EQ(update->Lines.size(), 3u);
    BillingLine* line = studLine(*update);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(update->Status(*line), QString());
    EXPECT_EQ(update->Status(update->Lines[1]), QStringLiteral("Not a stock item. Will not be updated"));
    const double before = mainQuantity();
    line->location = QStringLiteral("MAIN");
    update->Lines[1].location = QStringLiteral("SHOP");
    EXPECT_EQ(update->PostSales(QDate(2026, 12, 1)).size(), 1);
    ASSERT_EQ(studRows().size(), 1);
    EXPECT_TRUE(studRows().front().startsWith(QStringLiteral("12|-40|")));
    EXPECT_TRUE(studRows().front().endsWith(QStringLiteral("|MAT")));
    EXPECT_DOUBLE_EQ(mainQuantity(), before - 40);
    EXPECT_EQ(marks(), QStringLiteral("100"));
    // The lines left keep the locations given them.
    ASSERT_EQ(update->Lines.size(), 2u);
    EXPECT_EQ(update->Lines[0].location, QStringLiteral("SHOP"));

    update->Clear();
    EXPECT_EQ(marks(), QStringLiteral("111"));
    EXPECT_TRUE(update->Lines.empty());
}

// The job issue is booked under the host's keys, as a stock issue is: the
// inquiries find it by them, and the cost send hands the host the job and
// cost code it knows, blanks and all.
TEST_F(BillingSalesTest, AJobIssueKeepsTheHostsKeysIntoTheCostSend)
{
    auto update = opened();
    BillingLine* line = studLine(*update);
    ASSERT_NE(line, nullptr);
    line->location = QStringLiteral("MAIN");
    update->PostSales(QDate(2026, 12, 1));
    TtbTable trans(&QZDM->KQDATA);
    OpenTableOn(trans, "ictrans");
    ASSERT_TRUE(trans.Locate(QStringLiteral("transactiontype"), 12));
    const QString job = trans.FieldByName(QStringLiteral("job")).AsString();
    const QString costCode = trans.FieldByName(QStringLiteral("costcode")).AsString();
    EXPECT_EQ(job, FormatJob(QStringLiteral("24-1002")));
    EXPECT_EQ(job, QStringLiteral("    241002"));
    EXPECT_EQ(costCode, FormatCostCode(QStringLiteral("06-10-100")));
    EXPECT_EQ(trans.FieldByName(QStringLiteral("category")).AsString(), QStringLiteral("MAT"));

    CostSendOptions options;
    options.destination = testsupport::freshDir(QStringLiteral("billing-send"));
    options.dateFormat = QStringLiteral("MM/dd/yyyy");
    const CostSendResult sent = CostSend(QZDM->KQDATA, CostSend::HostRules(KQJCDM)).Run(options);
    const QStringList direct = sent.jobCost.lines.filter(QRegularExpression(QStringLiteral("^DC,")));
    ASSERT_EQ(direct.size(), 1) << sent.jobCost.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(direct[0].startsWith(QStringLiteral("DC,    241002,,     0610100,MAT,5,")))
        << direct[0].toStdString();
}

// The line fails at every write in turn; once booked, the run that takes it
// again is given retakeLocation and, with jobIssuesOnRetake false, finds job
// issues turned off: it still only marks the line.
void BillingSalesTest::failAtEveryWriteThenRetake(const QString& retakeLocation, bool jobIssuesOnRetake)
{
    const double before = mainQuantity();
    for (int write = 1;; ++write) {
        auto update = opened();
        BillingLine* line = studLine(*update);
        ASSERT_NE(line, nullptr) << "write " << write;
        line->location = QStringLiteral("MAIN");
        FaultInjection::FailAtWrite(write);
        QString failure;
        try {
            update->PostSales(QDate(2026, 12, 1));
        } catch (const Exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        FaultInjection::Clear();
        if (failure.isEmpty())
            FAIL() << "no write failed";
        if (failure.startsWith(QStringLiteral("An error occurred processing"))) {
            // The stock side rolled back whole.
            EXPECT_TRUE(studRows().isEmpty()) << "write " << write;
            EXPECT_DOUBLE_EQ(mainQuantity(), before);
            continue;
        }
        // Booked, not marked: the line is offered again, and the next run
        // only marks it.
        EXPECT_EQ(studRows().size(), 1);
        EXPECT_EQ(marks(), QStringLiteral("000"));
        setJobIssues(jobIssuesOnRetake);
        auto again = opened();
        BillingLine* offered = studLine(*again);
        ASSERT_NE(offered, nullptr);
        offered->location = retakeLocation;
        EXPECT_TRUE(again->PostSales(QDate(2026, 12, 1)).isEmpty());
        EXPECT_EQ(studRows().size(), 1);
        EXPECT_DOUBLE_EQ(mainQuantity(), before - 40);
        EXPECT_EQ(marks(), QStringLiteral("100"));
        break;
    }
}

TEST_F(BillingSalesTest, AFailureAtAnyWriteNeverBooksALineTwice)
{
    failAtEveryWriteThenRetake(QStringLiteral("MAIN"), true);
}

TEST_F(BillingSalesTest, ALineBookedBeforeIsFoundUnderAnotherLocationAndType)
{
    failAtEveryWriteThenRetake(QStringLiteral("SHOP"), false);
}

}

namespace {

TEST(BillingCostingRule, TheLocationAverageFirstThenTheItemsThenTheMostRecentCost)
{
    struct Case {
        const char* name;
        BillingStockFigures figures;
        double cost, markup;
    };
    // method, location qty/value, item qty/value, most recent, standard.
    const Case cases[] = {
        { "location average", { 1, 10, 25, 20, 80, 9, 7 }, 2.5, 2.5 },
        { "item average when the location holds nothing", { 1, 0, 0, 20, 80, 9, 7 }, 4, 4 },
        { "most recent cost when nothing is held", { 1, 0, 0, 0, 0, 9, 7 }, 9, 0 },
        { "standard cost marks up at standard", { 2, 10, 25, 20, 80, 9, 7 }, 2.5, 7 },
        { "standard cost item holding nothing", { 2, 0, 0, 0, 0, 0, 7 }, 7, 7 },
        { "most recent cost marks up at it", { 5, 10, 25, 20, 80, 9, 7 }, 2.5, 9 },
        { "a negative location is still its own average", { 4, -2, -6, 20, 80, 9, 7 }, 3, 3 },
    };
    for (const Case& c : cases) {
        const BillingUnitValues unit = BillingCostingRule(c.figures);
        EXPECT_DOUBLE_EQ(unit.cost, c.cost) << c.name;
        EXPECT_DOUBLE_EQ(unit.markup, c.markup) << c.name;
    }
}

}
