// The inventory-cost records byte for byte, from stock transactions made up
// for each case (the postings of several types come later): units and their
// absence, references and the billing item, quotes and the 30-character cut,
// cost adjustments, an internal-transfer receipt, a transfer out at a markup
// rate with its intercompany entries, an equipment issue's record C, and the
// transaction types that write nothing; and every writer leaving each
// company's ledger in balance, each stock account moving with its stock and
// the company that gives the goods owed.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include <QDate>
#include <QStringList>

#include "hostexchange/CostRecords.h"

namespace {

// Checks the job cost, ledger and equipment records written for one stock transaction at a time.
// The first test compares whole records with literal text. The next two read the records back as
// debits and credits and check rules that must hold for each writer: every company balances, stock
// moves the right way, and the giving company is owed by the taking one. They share a base
// transaction, a base item and file settings with made-up account rules, which each case copies
// and changes. The last test checks the names reported for missing control accounts.
const QString kDay = QStringLiteral("12/15/2026");

// Accounts "PP-NNNN": the balancing prefix is "PP-".
CostFileSettings settings()
{
    CostFileSettings f;
    f.dateFormat = QStringLiteral("MM/dd/yyyy");
    f.sequence = 7;
    // Filled by position, so the order must follow the struct. The expected records show the use
    // of most of them: 1400 stock, 5900 count differences, 4700 and 4800 the cost and markup of
    // internal transfers, 5950 standard cost adjustments, 5100 cost of goods and 4000 revenue.
    f.control = { QStringLiteral("1400"), QStringLiteral("5900"), QStringLiteral("4800"), QStringLiteral("4700"),
        QStringLiteral("2100"), QStringLiteral("5950"), QStringLiteral("5100"), QStringLiteral("4000") };
    f.rules.prefixBalanceSheet = [](const QString& account) { return account; };
    // The company is whatever stands before the first hyphen, with the hyphen put back: 01-5000
    // gives 01-. The receivable and payable numbers come without a prefix and are joined to one by
    // whoever uses them.
    f.rules.balancingPrefix = [](const QString& account) {
        return BalancingAccounts { account.section(QLatin1Char('-'), 0, 0) + QLatin1Char('-'),
            QStringLiteral("19100"), QStringLiteral("29100") };
    };
    // The blank at the end is deliberate: the expected records hold 01-5000 without it, so the
    // writer has to trim what the rule returns.
    f.rules.jobCostAccount = [](const QString&, const QString&, const QString&, const QString&) {
        return QStringLiteral("01-5000 ");
    };
    f.rules.equipmentCostAccount = [](const QString&, const QString&) { return QStringLiteral("02-6000"); };
    // Only MAT keeps units, so a case that clears the category also loses the quantity and unit
    // cost in its record.
    f.rules.keepsUnits = [](const QString&, const QString& category) { return category == QLatin1String("MAT"); };
    f.rules.suspenseAccount = QStringLiteral("99999");
    return f;
}

// Five pieces leaving MAIN at 10.00 each. Quantity, cost and value are negative because the stock
// goes out; the records show them as positive amounts.
CostTransaction jobIssue()
{
    CostTransaction r;
    r.counter = 1;
    r.type = 2;
    r.itemCode = QStringLiteral("ANCHOR-1/2");
    r.location = QStringLiteral("MAIN");
    r.job = QStringLiteral("24-1002");
    r.costCode = QStringLiteral("06-10-100");
    r.category = QStringLiteral("MAT");
    r.quantity = -5;
    r.cost = -50;
    r.issueValue = -50;
    // Both dates are the same, which is why the expected records repeat one day in two fields.
    r.date = r.accountingDate = QDate(2026, 12, 15);
    // With the file's sequence of 7 this makes the first reference, 7/3.
    r.batch = 3;
    return r;
}

// Method 1 is average cost and 2 is standard cost. Only the second brings a cost adjustment record
// when cost and value differ.
CostItem anchor(int method = 1)
{
    CostItem item;
    item.description = QStringLiteral("Anchor bolt 1/2 in");
    item.costingMethod = method;
    return item;
}

// The change is applied to a fresh transaction, item and settings, so a case states just what
// differs from a plain job issue. The equipment list is empty unless a case gives one, and is
// compared all the same, so an unexpected equipment record fails too.
struct Case {
    const char* name;
    std::function<void(CostTransaction&, CostItem&, CostFileSettings&)> change;
    QStringList jobCost;
    QStringList equipment = {};
    QString prefix = QStringLiteral("01-");
    QString receivingPrefix = QStringLiteral("02-");
};

// The start of the job cost record, up to and including the description. It is built from kDay
// when the program starts, so it must stay below it in this file.
const QString kIssueDC = QStringLiteral("DC,24-1002,,06-10-100,MAT,5,%1,%1,\"Anchor bolt 1/2 in\",").arg(kDay);

TEST(CostRecordsTest, RecordsOfEachCaseByteForByte)
{
    const Case cases[] = {
        { "job issue of 5 at 50.00 with units, no references",
            [](CostTransaction&, CostItem&, CostFileSettings&) {}, { kIssueDC + "5.00,10.0000,50.00,01-5000,01-1400," } },
        { "no cost code or category: no units",
            [](CostTransaction& r, CostItem&, CostFileSettings&) { r.category.clear(), r.costCode.clear(); },
            { QStringLiteral("DC,24-1002,,,,5,%1,%1,\"Anchor bolt 1/2 in\",,,50.00,01-5000,01-1400,").arg(kDay) } },
        { "quantity 0: the value negated as unit cost",
            [](CostTransaction& r, CostItem&, CostFileSettings&) { r.quantity = 0; },
            { kIssueDC + "0.00,50.0000,50.00,01-5000,01-1400," } },
        { "both references",
            [](CostTransaction&, CostItem&, CostFileSettings& f) { f.reference1 = f.reference2 = true; },
            { kIssueDC + "5.00,10.0000,50.00,01-5000,01-1400,\"7/3\",\"ANCHOR-1/2\"" } },
        { "reference 2 alone stands first",
            [](CostTransaction&, CostItem&, CostFileSettings& f) { f.reference2 = true; },
            { kIssueDC + "5.00,10.0000,50.00,01-5000,01-1400,\"ANCHOR-1/2\"" } },
        { "billing item without references",
            [](CostTransaction&, CostItem&, CostFileSettings& f) { f.billingItem = true; },
            { kIssueDC + "5.00,10.0000,50.00,01-5000,01-1400,,\"ANCHOR-1/2\"" } },
        { "standard cost adjustment with reference 1 on the GL record too",
            [](CostTransaction& r, CostItem& item, CostFileSettings& f) {
                // The job is charged the value of 50.00 although the stock cost 45. The adjustment
                // of -5.00 corrects this: stock is credited 50 and gets 5 back, which leaves it 45
                // lower.
                r.cost = -45, item = anchor(2), f.reference1 = true;
            },
            { kIssueDC + "5.00,10.0000,50.00,01-5000,01-1400,\"7/3\",",
                QStringLiteral("GL,%1,%1,\"Std Cost Adj Anchor bolt 1/2 i\",-5.00,01-5950,01-1400,\"7/3\",")
                    .arg(kDay) } },
        { "markup rate: revenue credit, quotes and the cut in the cost of goods",
            [](CostTransaction& r, CostItem& item, CostFileSettings&) {
                // The rate is per piece: 5 pieces at 12 make the 60.00 charged to the job against
                // revenue. The cost of 50.00 leaves stock in a second record.
                r.markupRate = 12, r.issueValue = -60, r.category.clear(), r.costCode.clear();
                // Quotes are doubled before the cut, and the COGS prefix counts towards the 30
                // characters, so that record keeps less of the description than the job's own.
                item.description = QStringLiteral("2\" pipe \"sched 40\" black steel");
            },
            { QStringLiteral("DC,24-1002,,,,5,%1,%1,\"2'' pipe ''sched 40'' black st\",,,60.00,01-5000,01-4000,")
                    .arg(kDay),
                QStringLiteral("GL,%1,%1,\"COGS 2'' pipe ''sched 40'' bla\",50.00,01-5100,01-1400,").arg(kDay) } },
        { "job on another balancing prefix: computed intercompany entry",
            [](CostTransaction& r, CostItem&, CostFileSettings& f) {
                // The cost code stays here, which shows that a missing category alone is enough to
                // drop the units.
                r.category.clear();
                // The job now belongs to 03- while the stock is in 01-, so a second record of
                // 50.00 debits the receivable of 01- and credits the payable of 03-.
                f.rules.jobCostAccount
                    = [](const QString&, const QString&, const QString&, const QString&) { return QStringLiteral("03-5000"); };
            },
            { QStringLiteral("DC,24-1002,,06-10-100,,5,%1,%1,\"Anchor bolt 1/2 in\",,,50.00,03-5000,01-1400,").arg(kDay),
                QStringLiteral("GL,%1,%1,\"Interco Issue Anchor bolt 1/2 \",50.00,01-19100,03-29100,").arg(kDay) } },
        { "internal transfer of 110.00 at markup 10",
            [](CostTransaction& r, CostItem&, CostFileSettings&) {
                // The 110 that goes into stock is split into 100 against 4700 and 10 against 4800,
                // and both records debit the same stock account.
                r = jobIssue(), r.type = 1, r.internalTransfer = true, r.cost = 110, r.markup = 10, r.quantity = 4;
            },
            { QStringLiteral("GL,%1,%1,\"Stock Receipt Item ANCHOR-1/2\",100,01-1400,01-4700,").arg(kDay),
                QStringLiteral("GL,%1,%1,\"Stock Receipt Item ANCHOR-1/2\",10,01-1400,01-4800,").arg(kDay) } },
        { "transfer out at cost with blank accounts: the receiving stock debited, the shipper owed",
            [](CostTransaction& r, CostItem&, CostFileSettings&) {
                // With no accounts stored, the debit is built from the receiving prefix, 02-, and
                // the credit from the location's own, 01-.
                r = jobIssue(), r.type = 6, r.quantity = -2, r.cost = -20;
            },
            { QStringLiteral("GL,%1,%1,\"Stk Tfr ANCHOR-1/2\",20,02-1400,01-1400,").arg(kDay),
                QStringLiteral("GL,%1,%1,\"StkTfr Intercompany ANCHOR-1/2\",20,01-19100,02-29100,").arg(kDay) } },
        { "transfer out with the accounts its entry stored in key form: the same sides, the intercompany entry "
          "with each company's own accounts whatever pair it stored, all without the key's blanks",
            [](CostTransaction& r, CostItem&, CostFileSettings&) {
                r = jobIssue(), r.type = 6, r.quantity = -2, r.cost = -20;
                // The stored accounts are padded in front. The blanks must go before the prefix is
                // read, and they must not reach the file.
                r.debitAc = QStringLiteral("   02-1400"), r.creditAc = QStringLiteral("   01-1400");
                // These two are not used as they stand: the expected entry has 19100 and 29100,
                // which come from the balancing rule.
                r.icDebitAc = QStringLiteral("  01-11500"), r.icCreditAc = QStringLiteral("  02-21500");
            },
            { QStringLiteral("GL,%1,%1,\"Stk Tfr ANCHOR-1/2\",20,02-1400,01-1400,").arg(kDay),
                QStringLiteral("GL,%1,%1,\"StkTfr Intercompany ANCHOR-1/2\",20,01-19100,02-29100,").arg(kDay) } },
        { "transfer out at a markup rate to another prefix: the shipper's cost debited, the sale to the stored "
          "receiving account",
            [](CostTransaction& r, CostItem&, CostFileSettings&) {
                // Cost and sale part ways here: 2 pieces cost 20, which moves from stock to cost
                // of goods, and sell at 15 each for 30. The intercompany entry carries the 30,
                // since that is what the receiver owes.
                r = jobIssue(), r.type = 6, r.quantity = -2, r.cost = -20, r.markupRate = 15;
                // Differs from the default 1400, so the expected text shows that the stored
                // receiving account is the one debited.
                r.debitAc = QStringLiteral("02-1410"), r.creditAc = QStringLiteral("01-1400");
                r.icDebitAc = QStringLiteral("01-11500"), r.icCreditAc = QStringLiteral("02-21500");
            },
            { QStringLiteral("GL,%1,%1,\"Stk Tfr ANCHOR-1/2\",20,01-5100,01-1400,").arg(kDay),
                QStringLiteral("GL,%1,%1,\"Stk Tfr Sale ANCHOR-1/2\",30,02-1410,01-4000,").arg(kDay),
                QStringLiteral("GL,%1,%1,\"StkTfr Sale Interco ANCHOR-1/2\",30,01-19100,02-29100,").arg(kDay) } },
        { "equipment issue: intercompany entry, then record C of 29 fields",
            [](CostTransaction& r, CostItem&, CostFileSettings&) {
                // The cost account of the equipment is in 02- and the stock in 01-, so a ledger
                // record with the intercompany entry is needed beside record C.
                r = jobIssue(), r.type = 11, r.job.clear(), r.costCode.clear(), r.category.clear();
                r.equipment = QStringLiteral("EXC-002"), r.equipCostCode = QStringLiteral("100");
                // 7.50 over 2 pieces gives a unit cost of 3.7500. Record C uses four decimals for
                // all three figures, the ledger record two.
                r.quantity = -2, r.cost = r.issueValue = -7.5;
            },
            { QStringLiteral("GL,%1,%1,\"Eq Interco Issue Anchor bolt 1\",7.50,01-19100,02-29100,").arg(kDay) },
            { QStringLiteral("C,EXC-002,100,2.0000,3.7500,7.5000,%1,\"Anchor bolt 1/2 in\",ANCHOR-1/2,Seq 7,,,%1,,"
                             "01-1400,,,,,,,,,,,,,,")
                    .arg(kDay) } },
        { "physical adjustment in the general form",
            [](CostTransaction& r, CostItem&, CostFileSettings&) { r = jobIssue(), r.type = 3, r.cost = 12.5; },
            { QStringLiteral("GL,%1,%1,\"Physical Count Item ANCHOR-1/2\",12.5,01-1400,01-5900,").arg(kDay) } },
        { "physical adjustment of 0 writes nothing",
            [](CostTransaction& r, CostItem&, CostFileSettings&) { r.type = 3, r.cost = 0; }, {} },
        { "transfer in, receipt adjustment: no writer",
            [](CostTransaction& r, CostItem&, CostFileSettings&) { r.type = 7; }, {} },
        { "missing item: blank description, company accounts",
            [](CostTransaction& r, CostItem& item, CostFileSettings&) { item = CostItem(), r.type = 4, r.debitAc = QStringLiteral("01-6100"); },
            { QStringLiteral("GL,%1,%1,\"\",50.00,01-6100,01-1400,").arg(kDay) } },
    };
    for (const Case& c : cases) {
        CostTransaction row = jobIssue();
        CostItem item = anchor();
        CostFileSettings file = settings();
        c.change(row, item, file);
        CostLines lines;
        // The prefixes are passed apart from the row, one for the location and one for the
        // receiving location; only transfers out show the second in the expected text.
        CostRecords::write(row, item, c.prefix, c.receivingPrefix, file, lines);
        EXPECT_EQ(lines.jobCost, c.jobCost) << c.name;
        EXPECT_EQ(lines.equipment, c.equipment) << c.name;
        for (const QString& line : lines.equipment)
            EXPECT_EQ(line.count(QLatin1Char(',')), 28) << c.name << ": 29 fields";
    }
}

// The intercompany pair the entry of an issue or transfer line stores: none
// when debit and credit share a balancing prefix, else the credit's prefix
// with the debit prefix's receivable account and the debit's prefix with
// its payable account.
void enterIntercompanyPair(CostTransaction& r, const CostFileSettings& f)
{
    const BalancingAccounts credit = f.rules.balancingPrefix(r.creditAc);
    const BalancingAccounts debit = f.rules.balancingPrefix(r.debitAc);
    // For a credit of 01-1400 and a debit of 02-6000 this stores 01-19100 and 02-29100. Both
    // numbers come from the debited company's rule, which matters once companies keep different
    // ones.
    if (credit.prefix != debit.prefix)
        r.icDebitAc = credit.prefix + debit.receivable, r.icCreditAc = debit.prefix + debit.payable;
}

// What the records book on each key of their accounts (a company, an
// account): debits less credits, an account whose key is empty left out.
// Record C debits the equipment's cost account.
std::map<QString, double> booked(const CostLines& lines, const QString& equipmentAccount,
    const std::function<QString(const QString& account)>& keyOf)
{
    std::map<QString, double> sums;
    // Adds the amount to the debit's key and takes it from the credit's. Where both accounts have
    // the same key they cancel out, so a sum shows only what crosses between keys. A negative
    // amount turns the sides round by itself.
    const auto book = [&](const QString& debit, const QString& credit, const QString& amount) {
        if (const QString key = keyOf(debit.trimmed()); !key.isEmpty())
            sums[key] += amount.toDouble();
        if (const QString key = keyOf(credit.trimmed()); !key.isEmpty())
            sums[key] -= amount.toDouble();
    };
    for (const QString& line : lines.jobCost) {
        const QStringList fields = line.split(QLatin1Char(','));
        // The amount is field 11 of a DC record and field 4 of a GL record, and in both the debit
        // and credit accounts follow it directly. The split is valid only while the descriptions
        // hold no commas, which is true of the items used here.
        const int amount = fields[0] == QLatin1String("DC") ? 11 : 4;
        book(fields[amount + 1], fields[amount + 2], fields[amount]);
    }
    for (const QString& line : lines.equipment) {
        const QStringList fields = line.split(QLatin1Char(','));
        // Record C names only the credit account, in field 14, with the amount in field 5. The
        // debit side is not in the record, so the caller has to supply it.
        book(equipmentAccount, fields[14], fields[5]);
    }
    return sums;
}

// Every writer, its credit account blank (the send works the accounts out)
// and given (with the pair the entry stored), its other side (job, ledger,
// equipment, receiving location, supplier's credit) in the location's
// company and in another: what one transaction sends, summed per company,
// debit against credit, is nothing in each; the stock account of a
// location whose stock rises ends debited, of one whose stock falls
// credited (a transfer between two locations of one company too); and the
// company that gives the goods (whose stock falls, or the supplier's side of
// stock that rises) is owed, the one that takes them owes. Items at average
// and at standard cost (with cost adjustments), cost and value apart.
TEST(CostRecordsTest, EveryWriterLeavesEachCompanyInBalance)
{
    struct Writer {
        const char* name;
        // Sets the row; other is the other side's prefix, given whether the
        // credit account is given.
        std::function<void(CostTransaction&, const QString& other, bool given)> make;
        bool blankForm = true; // SM usage always stores both accounts
    };
    // Cost and value are given apart, so that a record using one in place of the other shows up as
    // a difference. The inner function copies its arguments, since it is called long after this
    // one has returned.
    const auto issue = [](int type, double cost, double value, double markupRate) {
        return [=](CostTransaction& r, const QString& other, bool given) {
            r.type = type, r.cost = cost, r.issueValue = value, r.markupRate = markupRate;
            if (type == 11)
                r.job.clear(), r.equipment = QStringLiteral("EXC-002"), r.equipCostCode = QStringLiteral("100");
            // A ledger issue has its charge account set in the blank form too; only its credit
            // account is left for the send to work out.
            if (type == 4 || given)
                r.debitAc = other + (type == 11 ? "6000" : type == 4 ? "6100" : "5000");
            if (given)
                r.creditAc = QStringLiteral("01-1400");
        };
    };
    const auto count = [](double cost) {
        return [=](CostTransaction& r, const QString& other, bool given) {
            r.type = 3, r.cost = cost;
            // Stock is on the debit side even when less is found. The cost is then negative, so a
            // debit of -12.5 ends as a credit.
            if (given)
                r.debitAc = QStringLiteral("01-1400"), r.creditAc = other + "5900";
        };
    };
    // The receiving location's prefix is other + "R": its stock account
    // differs from the shipping one's also within one company.
    const auto transfer = [](double markupRate) {
        return [=](CostTransaction& r, const QString& other, bool given) {
            r.type = 6, r.quantity = -2, r.cost = -20, r.markupRate = markupRate;
            // With other at 01- this moves goods from 01-1400 to 01-R1400: two accounts of one
            // company, hence no intercompany entry, but each stock account can still be checked.
            if (given)
                r.debitAc = other + "R1400", r.creditAc = QStringLiteral("01-1400");
        };
    };
    const Writer writers[] = {
        { "stock receipt",
            [](CostTransaction& r, const QString& other, bool given) {
                // Goods come in here, so the other side is the supplier's credit and is the party
                // that gives.
                r.type = 1, r.quantity = 4, r.cost = 110;
                if (given)
                    r.debitAc = QStringLiteral("01-1400"), r.creditAc = other + "2100";
            } },
        { "internal-transfer receipt",
            [](CostTransaction& r, const QString& other, bool given) {
                r.type = 1, r.internalTransfer = true, r.quantity = 4, r.cost = 110, r.markup = 10;
                if (given)
                    r.debitAc = other + "1400", r.creditAc = QStringLiteral("01-2100");
            } },
        { "job issue at cost", issue(2, -45, -50, 0) },
        { "job issue at a marked-up rate", issue(2, -45, -60, 12) },
        { "physical count finding more stock", count(12.5) },
        { "physical count finding less stock", count(-12.5) },
        { "ledger issue", issue(4, -45, -50, 0) },
        { "transfer out at cost", transfer(0) },
        { "transfer out at a marked-up rate", transfer(15) },
        { "billing sale",
            [](CostTransaction& r, const QString& other, bool given) {
                // The billing types keep their value in markup, -50 here, against a cost of -45.
                r.type = 8, r.job.clear(), r.cost = -45, r.markup = -50;
                if (given)
                    r.debitAc = other + "5100", r.creditAc = QStringLiteral("01-1400");
            } },
        { "billing job issue",
            [](CostTransaction& r, const QString& other, bool given) {
                r.type = 12, r.cost = -45, r.markup = -50;
                if (given)
                    r.debitAc = other + "5000", r.creditAc = QStringLiteral("01-1400");
            } },
        { "equipment issue at cost", issue(11, -7.5, -8, 0) },
        { "equipment issue at a marked-up rate", issue(11, -7.5, -10, 5) },
        { "SM usage",
            [](CostTransaction& r, const QString& other, bool) {
                r.type = 13, r.job.clear(), r.cost = r.issueValue = -9.25;
                // Both accounts are set whether or not they are asked for, so this writer is left
                // out of the runs with a blank credit account.
                r.debitAc = other + "6500", r.creditAc = QStringLiteral("01-1400");
            },
            false },
    };
    const CostFileSettings fixture = settings();
    const auto companyOf = [&fixture](const QString& account) { return fixture.rules.balancingPrefix(account).prefix; };
    // Tests the end of the account only, so it also accepts the receiving stock account, such as
    // 02-R1400.
    const auto isStock = [](const QString& account) { return account.endsWith(QLatin1String("1400")); };
    const auto isIntercompany = [](const QString& account) {
        return account.endsWith(QLatin1String("19100")) || account.endsWith(QLatin1String("29100"));
    };
    // Each writer runs for both costing methods, with blank and given accounts, and with the other
    // side in the same or another company. That makes eight runs for each, and four for SM usage.
    for (const Writer& writer : writers)
        for (const int method : { 1, 2 })
            for (const bool given : { false, true })
                for (const QString& other : { QStringLiteral("01-"), QStringLiteral("02-") }) {
                    if (!given && !writer.blankForm)
                        continue;
                    SCOPED_TRACE(QStringLiteral("%1, method %2, credit %3, other side in %4")
                                     .arg(QLatin1String(writer.name))
                                     .arg(method)
                                     .arg(given ? QStringLiteral("given") : QStringLiteral("blank"), other)
                                     .toStdString());
                    CostFileSettings file = settings();
                    const QString equipmentAccount = other + "6000";
                    // The added R stands after the hyphen, so the company read from such an
                    // account is still 01- or 02-.
                    const QString receivingPrefix = other + "R";
                    file.rules.jobCostAccount = [other](const QString&, const QString&, const QString&,
                                                    const QString&) { return other + "5000"; };
                    file.rules.equipmentCostAccount
                        = [equipmentAccount](const QString&, const QString&) { return equipmentAccount; };
                    CostTransaction row = jobIssue();
                    writer.make(row, other, given);
                    // Has to follow make(), which sets the two accounts the pair is derived from.
                    // Blank rows store no pair.
                    if (given)
                        enterIntercompanyPair(row, file);
                    CostLines lines;
                    CostRecords::write(row, anchor(method), QStringLiteral("01-"), receivingPrefix, file, lines);
                    // A writer that produced nothing would balance trivially, so an empty result
                    // stops the test here.
                    ASSERT_FALSE(lines.jobCost.isEmpty() && lines.equipment.isEmpty());
                    const std::string records = (lines.jobCost + lines.equipment).join('\n').toStdString();

                    // The small tolerance is for the binary sums of decimal amounts.
                    for (const auto& [company, sum] : booked(lines, equipmentAccount, companyOf))
                        EXPECT_NEAR(sum, 0, 1e-9) << "company " << company.toStdString() << " of " << records;

                    // cost carries the sign of the movement into the row's
                    // location; a transfer's receiving location takes the
                    // opposite.
                    std::set<QString> giving, taking;
                    // Uses the account itself as the key instead of its company, so that two stock
                    // accounts in one company are kept apart and do not cancel.
                    const auto stockOf
                        = [&isStock](const QString& account) { return isStock(account) ? account : QString(); };
                    for (const auto& [account, sum] : booked(lines, equipmentAccount, stockOf)) {
                        // For a transfer with a cost of -20, the shipping account falls by 20 and
                        // the receiving one rises by 20.
                        const double rise = account.startsWith(receivingPrefix) ? -row.cost : row.cost;
                        // A product above 0 means that the sum booked and the movement have the
                        // same sign. It also fails when the account ends at 0.
                        EXPECT_GT(sum * rise, 0) << account.toStdString() << " ends booked " << sum << " of "
                                                 << records;
                        (rise > 0 ? taking : giving).insert(companyOf(account));
                    }
                    const auto owedBy = [&](const QString& account) {
                        return isIntercompany(account) ? companyOf(account) : QString();
                    };
                    // Only the intercompany accounts are summed, so a positive figure is a net
                    // receivable and a negative one a net payable.
                    for (const auto& [company, owed] : booked(lines, equipmentAccount, owedBy)) {
                        EXPECT_FALSE(owed > 0 && taking.contains(company))
                            << "company " << company.toStdString() << " takes the goods and is owed: " << records;
                        EXPECT_FALSE(owed < 0 && giving.contains(company))
                            << "company " << company.toStdString() << " gives the goods and owes: " << records;
                    }
                }
}

// Companies that keep different intercompany numbers: 01 its receivable
// 19100 and payable 29100, 02 its 18100 and 28100. Every writer whose line
// stores a pair (issues to jobs, ledger accounts and equipment, at cost and
// marked up, billing job issues, transfers at cost and marked up), the
// goods going from 01 to 02 and back: the line entered with its accounts
// and the pair its entry stored (both taken from the debited company's
// prefix record), and the same line with blank accounts that the send works
// out, write the same intercompany entries, each side its own company's
// account: the giver's receivable, the receiver's payable.
TEST(CostRecordsTest, AnEnteredIntercompanyPairTakesEachCompanysOwnAccount)
{
    // Trims first, because accounts may come with blanks around them, then gives 01- the 19100 and
    // 29100 numbers and any other company 18100 and 28100.
    const auto ownNumbers = [](const QString& account) {
        const QString company = account.trimmed().section(QLatin1Char('-'), 0, 0) + QLatin1Char('-');
        const bool first = company == QLatin1String("01-");
        return BalancingAccounts { company, first ? QStringLiteral("19100") : QStringLiteral("18100"),
            first ? QStringLiteral("29100") : QStringLiteral("28100") };
    };
    struct Writer {
        const char* name;
        int type;
        double markupRate;
        const char* charged; // the base account of the taking company's side
    };
    const Writer writers[] = {
        { "job issue at cost", 2, 0, "5000" },
        { "job issue at a marked-up rate", 2, 12, "5000" },
        { "ledger issue", 4, 0, "6100" },
        { "equipment issue at cost", 11, 0, "6000" },
        { "equipment issue at a marked-up rate", 11, 5, "6000" },
        { "billing job issue", 12, 0, "5000" },
        { "transfer out at cost", 6, 0, "1400" },
        { "transfer out at a marked-up rate", 6, 15, "1400" },
    };
    for (const Writer& writer : writers)
        for (const auto& [giver, taker] : { std::pair { QStringLiteral("01-"), QStringLiteral("02-") },
                 std::pair { QStringLiteral("02-"), QStringLiteral("01-") } }) {
            SCOPED_TRACE(QStringLiteral("%1 from %2 to %3").arg(QLatin1String(writer.name), giver, taker).toStdString());
            // Writes one transaction, either with its accounts and pair stored or with them left
            // blank, and returns just the intercompany entries, so that both ways can be compared
            // directly.
            const auto interco = [&](bool entered) {
                CostFileSettings file = settings();
                file.rules.balancingPrefix = ownNumbers;
                const QString charged = taker + QLatin1String(writer.charged);
                file.rules.jobCostAccount
                    = [charged](const QString&, const QString&, const QString&, const QString&) { return charged; };
                file.rules.equipmentCostAccount = [charged](const QString&, const QString&) { return charged; };
                CostTransaction row = jobIssue();
                row.type = writer.type, row.markupRate = writer.markupRate;
                // A marked-up issue is valued at 60 and one at cost at 50, both different from the
                // cost of 45, so an entry made for the wrong amount differs between the two ways
                // or from its partner record.
                row.quantity = -2, row.cost = -45, row.issueValue = writer.markupRate != 0 ? -60 : -50;
                row.markup = -50;
                if (writer.type == 11)
                    row.job.clear(), row.equipment = QStringLiteral("EXC-002"), row.equipCostCode = QStringLiteral("100");
                // A ledger issue needs its charge account in both ways, because nothing else on
                // the row says where the cost goes.
                if (entered || writer.type == 4)
                    row.debitAc = charged;
                if (entered) {
                    row.creditAc = giver + "1400";
                    // From 01- to 02- this stores 01-18100 and 02-28100. The first is the number
                    // of the wrong company, as 01- keeps 19100, so the records are right only if
                    // the writer replaces it.
                    enterIntercompanyPair(row, file);
                    // Makes sure a pair really was stored; without one, both ways would test the
                    // same thing.
                    EXPECT_FALSE(row.icDebitAc.isEmpty());
                }
                CostLines lines;
                CostRecords::write(row, anchor(), giver, taker, file, lines);
                QStringList entries;
                for (const QString& line : lines.jobCost)
                    if (line.contains(QLatin1String("Interco")))
                        entries << line.section(QLatin1Char(','), 3);
                return entries;
            };
            const QStringList entered = interco(true);
            EXPECT_EQ(entered, interco(false));
            // Two empty lists would also be equal, so exactly one entry is required before front()
            // is read.
            ASSERT_EQ(entered.size(), 1) << entered.join('\n').toStdString();
            const QStringList fields = entered.front().split(QLatin1Char(','));
            const auto own = [](const QString& company, const char* first, const char* second) -> QString {
                // Picks the number by company, so own() with 19100 and 18100 gives 01-19100 or
                // 02-18100.
                return company + QLatin1String(company == QLatin1String("01-") ? first : second);
            };
            EXPECT_EQ(fields[2], own(giver, "19100", "18100")) << "the giver's receivable";
            EXPECT_EQ(fields[3], own(taker, "29100", "28100")) << "the taker's payable";
        }
}

TEST(CostRecordsTest, MissingAccountsNamedInCheckingOrder)
{
    CostControlAccounts accounts = settings().control;
    // With all accounts filled there is nothing to report, which is the state the two cleared ones
    // below are measured against.
    EXPECT_TRUE(accounts.missingCaptions().isEmpty());
    accounts.glStock.clear();
    accounts.jobRevenue.clear();
    // The captions are compared with the blanks at both ends, which are part of the text.
    EXPECT_EQ(accounts.missingCaptions(),
        QStringList({ QStringLiteral(" GL Stock Account "), QStringLiteral(" Default Revenue Account ") }));
}

}
