#include "hostexchange/CostRecords.h"

#include <utility>
#include <vector>

#include "data/Uutils.h"
#include "hostexchange/ImportRecord.h"
#include "inventory/CostLayers.h"
#include "inventory/ItemMasterRules.h"
#include "inventory/StockTransactions.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/FieldAccess.h"

// Named, so that a build merging the sources of the folder keeps these
// apart from the other files' helpers.
namespace costrecords {

using inventory::StockTransactionType;

constexpr int kDescriptionWidth = 30;
constexpr int kReferenceWidth = 10;

// A description as the host takes it: a double quote becomes two
// apostrophes, then the text with its fixed prefix is cut to 30 characters.
QString cut(const QString& textWithPrefix)
{
    return QString(textWithPrefix).replace(QLatin1Char('"'), QStringLiteral("''")).left(kDescriptionWidth);
}

// A reference part in double quotes (a double quote inside as '').
QString quotedPart(const QString& value)
{
    return QLatin1Char('"') + QString(value).replace(QLatin1Char('"'), QStringLiteral("''")) + QLatin1Char('"');
}

bool costedAtStandardOrLast(int method)
{
    return method == inventory::StandardCostMethod || method == inventory::LastCostMethod;
}

// The records of one transaction: the row, its item, its prefixes and the
// file's settings, and the account terms the writers share.
struct Writer {
    const CostTransaction& r;
    const CostItem& item;
    QString p; // the location's GL prefix
    QString receiving; // the receiving location's
    const CostFileSettings& f;
    CostLines& out;

    QString stock() const { return item.stockAccount.isEmpty() ? f.control.glStock : item.stockAccount; }
    QString cost() const { return item.costAccount.isEmpty() ? f.control.wipMaterials : item.costAccount; }
    QString equipmentCost() const
    {
        return item.costAccount.isEmpty() ? f.control.adjustmentWriteoff : item.costAccount;
    }
    QString revenue() const { return item.revenueAccount.isEmpty() ? f.control.jobRevenue : item.revenueAccount; }
    QString prefixedWith(const QString& prefix, const QString& account) const
    {
        return f.rules.prefixBalanceSheet(prefix + account.trimmed());
    }
    QString prefixed(const QString& account) const { return prefixedWith(p, account); }
    bool creditBlank() const { return r.creditAc.trimmed().isEmpty(); }
    // ICTRANS.description, else the item's.
    QString rowDescription() const { return r.description.isEmpty() ? item.description : r.description; }
    QString item10() const { return r.itemCode.left(kReferenceWidth); }
    // The first ten characters of "sequence/batch".
    QString sequenceAndBatch() const
    {
        return QString(QString::number(f.sequence) + QLatin1Char('/') + QString::number(r.batch)).left(kReferenceWidth);
    }
    QString subject() const { return QStringLiteral("stock transaction %1").arg(r.counter); }
    QString date(const QDate& value) const
    {
        auto found = f.formattedDates.find(value.toJulianDay());
        if (found == f.formattedDates.end())
            found = f.formattedDates.emplace(value.toJulianDay(), ImportForms::date(value, f.dateFormat)).first;
        return found->second;
    }

    QString references(bool directCost) const
    {
        QString parts;
        if (f.reference1)
            parts += quotedPart(sequenceAndBatch()) + QLatin1Char(',');
        if (f.reference2)
            parts += quotedPart(item10());
        if (directCost && f.billingItem)
            parts += QLatin1Char(',') + quotedPart(item10());
        return parts;
    }

    void ledger(const QString& description, const QString& amount, const QString& debit, const QString& credit)
    {
        ImportRecord record(QStringLiteral("GL"), subject());
        record.bare(date(r.date)).bare(date(r.accountingDate)).quoted(description).bare(amount);
        record.bare(debit).bare(credit);
        out.jobCost << record.line() + references(false);
    }

    // A DC record of value (the issue or the billing value); units by the
    // cost type of its category or cost code.
    void directCost(const QString& description, double value, const QString& debit, const QString& credit)
    {
        ImportRecord record(QStringLiteral("DC"), subject());
        record.bare(r.job).bare(r.extra).bare(r.costCode).bare(r.category).bare(QStringLiteral("5"));
        record.bare(date(r.date)).bare(date(r.accountingDate)).quoted(description);
        if (f.rules.keepsUnits && f.rules.keepsUnits(r.costCode, r.category)) {
            record.bare(ImportForms::fixed(-r.quantity, 2));
            record.bare(ImportForms::fixed(r.quantity != 0 ? value / r.quantity : -value, 4));
        } else {
            record.empty().empty();
        }
        record.bare(ImportForms::fixed(-value, 2)).bare(debit).bare(credit);
        out.jobCost << record.line() + references(true);
    }

    // Record C; quotedReference: the sequence and batch in double quotes,
    // else "Seq " and the sequence.
    void equipmentRecord(bool quotedReference, const QString& credit)
    {
        ImportRecord record(QStringLiteral("C"), subject());
        record.bare(r.equipment).bare(r.equipCostCode).bare(ImportForms::fixed(-r.quantity, 4));
        const double unitCost
            = r.quantity != 0 ? (r.markupRate != 0 ? r.markupRate : r.issueValue / r.quantity) : -r.issueValue;
        record.bare(ImportForms::fixed(unitCost, 4)).bare(ImportForms::fixed(-r.issueValue, 4));
        record.bare(date(r.date)).quoted(item.description).bare(item10());
        if (quotedReference)
            record.quoted(sequenceAndBatch());
        else
            record.bare(QStringLiteral("Seq ") + QString::number(f.sequence));
        record.empty().empty().bare(date(r.accountingDate)).empty().bare(credit);
        for (int n = 16; n <= 29; ++n)
            record.empty();
        out.equipment << record.lineEndingAtLastField();
    }

    // The standard or last cost adjustment of a difference, only for items
    // costed at standard or last cost.
    void costAdjustment(double difference, const QString& credit, int decimals)
    {
        if (!costedAtStandardOrLast(item.costingMethod) || difference == 0)
            return;
        const QString what
            = item.costingMethod == 2 ? QStringLiteral("Std Cost Adj ") : QStringLiteral("Last Cost Adj ");
        ledger(cut(what + item.description), ImportForms::fixed(difference, decimals),
            prefixed(f.control.stdCostContra), credit);
    }

    // The intercompany entry that keeps both companies in balance after a
    // record of amount debiting `debited` and crediting `credited` (the
    // charged and the stock side), when their balancing prefixes differ:
    // the credited company's receivable against the debited company's
    // payable, each the intercompany account its prefix records.
    void computedIntercompany(
        const QString& debited, const QString& credited, const QString& description, const QString& amount)
    {
        const BalancingAccounts creditedPrefix = f.rules.balancingPrefix(credited);
        const BalancingAccounts debitedPrefix = f.rules.balancingPrefix(debited);
        if (creditedPrefix.prefix.trimmed() == debitedPrefix.prefix.trimmed())
            return;
        auto side = [this](const BalancingAccounts& prefix, const QString& account) -> QString {
            if (account.trimmed().isEmpty())
                return f.rules.suspenseAccount;
            return prefix.prefix + account.trimmed();
        };
        ledger(description, amount, side(creditedPrefix, creditedPrefix.receivable),
            side(debitedPrefix, debitedPrefix.payable));
    }

    // The intercompany entry of a row whose entry gave its accounts: due
    // where that entry found them in two companies and stored a pair, and
    // worked out here like any other, from the accounts as the record
    // writes them, each side with its own company's account. The stored
    // pair took both from the debited company's prefix record, which gives
    // the other company's number to the credited side where companies keep
    // different ones.
    void enteredIntercompany(
        const QString& debited, const QString& credited, const QString& description, const QString& amount)
    {
        if (!r.icDebitAc.trimmed().isEmpty())
            computedIntercompany(debited, credited, description, amount);
    }
};

QString fixed2(double value) { return ImportForms::fixed(value, 2); }
// A fixed text and the first ten characters of the item code, not cut.
QString withItemCode(const QString& fixedText, const Writer& w) { return fixedText + w.item10(); }

void stockReceipt(Writer& w)
{
    const CostTransaction& r = w.r;
    const QString description = withItemCode(QStringLiteral("Stock Receipt Item "), w);
    const QString interco = withItemCode(QStringLiteral("Interco Receipt "), w);
    if (r.internalTransfer) {
        const double base
            = inventory::RoundLayerValue(inventory::LayerRounding::HalfEven, r.cost / (r.markup + 100) * 100);
        const QString debit = w.creditBlank() ? w.prefixed(w.stock()) : r.debitAc;
        const QString credit = w.prefixed(w.f.control.manufacturingCredit);
        w.ledger(description, ImportForms::number(base), debit, credit);
        w.ledger(
            description, ImportForms::number(r.cost - base), debit, w.prefixed(w.f.control.overheadRecovery));
        w.computedIntercompany(debit, credit, interco, ImportForms::number(r.cost));
        return;
    }
    const QString debit = w.creditBlank() ? w.prefixed(w.stock()) : r.debitAc;
    const QString credit = w.creditBlank() ? w.prefixed(w.f.control.receiptsCredit) : r.creditAc;
    w.ledger(description, fixed2(r.cost), debit, credit);
    // The posting keeps no intercompany pair of a receipt: it is worked out here.
    w.computedIntercompany(debit, credit, interco, fixed2(r.cost));
}

void jobIssue(Writer& w)
{
    const CostTransaction& r = w.r;
    const bool atCost = r.markupRate == 0;
    const QString debit = w.creditBlank() ? w.f.rules.jobCostAccount(r.job, r.extra, r.costCode, r.category).trimmed()
                                          : r.debitAc;
    const QString stockCredit = w.creditBlank() ? w.prefixed(w.stock()) : r.creditAc;
    const QString credit = atCost ? stockCredit : w.prefixed(w.revenue());
    w.directCost(cut(atCost ? w.rowDescription() : w.item.description), r.issueValue, debit, credit);
    if (atCost)
        w.costAdjustment(r.issueValue - r.cost, credit, 2);
    const QString interco = cut(QStringLiteral("Interco Issue ") + w.item.description);
    if (w.creditBlank())
        w.computedIntercompany(debit, credit, interco, fixed2(-r.issueValue));
    else
        w.enteredIntercompany(debit, credit, interco, fixed2(-r.issueValue));
    if (!atCost && r.cost != 0)
        w.ledger(cut(QStringLiteral("COGS ") + w.item.description), fixed2(-r.cost), w.prefixed(w.cost()),
            stockCredit);
}

void physicalAdjustment(Writer& w)
{
    const CostTransaction& r = w.r;
    if (r.cost == 0)
        return;
    const QString debit = w.creditBlank() ? w.prefixed(w.stock()) : w.f.rules.prefixBalanceSheet(r.debitAc);
    const QString credit = w.creditBlank() ? w.prefixed(w.f.control.adjustmentWriteoff) : r.creditAc;
    w.ledger(
        withItemCode(QStringLiteral("Physical Count Item "), w), ImportForms::number(r.cost), debit, credit);
    w.computedIntercompany(
        debit, credit, withItemCode(QStringLiteral("Interco Count "), w), ImportForms::number(r.cost));
}

void issueToAccount(Writer& w)
{
    const CostTransaction& r = w.r;
    const QString credit = w.creditBlank() ? w.prefixed(w.stock()) : r.creditAc;
    w.ledger(cut(w.rowDescription()), fixed2(-r.issueValue), r.debitAc, credit);
    w.costAdjustment(r.issueValue - r.cost, credit, 2);
    const QString interco = cut(QStringLiteral("Interco GL Issue ") + w.item.description);
    if (w.creditBlank())
        w.computedIntercompany(r.debitAc, credit, interco, fixed2(-r.issueValue));
    else
        w.enteredIntercompany(r.debitAc, credit, interco, fixed2(-r.issueValue));
}

// The goods leave the shipping location and reach the receiving one: the
// receiving side is debited and the shipping location's stock credited,
// whether the line stored its accounts (its debit the receiving side, its
// credit the shipping side) or the send works them out. At a marked-up rate
// the shipping company sells the goods: the transfer at cost moves its stock
// to its cost account, and the sale debits the receiving side at the
// marked-up value against its revenue, the value the transfer posting gives
// the receiving location, so that each company's stock account moves as its
// locations' value on hand does and the giver's revenue and cost of goods
// hold the mark-up. The company that gives the goods is the one owed.
void transferOut(Writer& w)
{
    const CostTransaction& r = w.r;
    const bool atCost = r.markupRate == 0;
    const bool debitStored = !r.debitAc.trimmed().isEmpty();
    const bool creditStored = !r.creditAc.trimmed().isEmpty();
    const QString receivingSide = debitStored ? w.f.rules.prefixBalanceSheet(r.debitAc.trimmed())
                                              : w.prefixedWith(w.receiving, w.stock());
    const QString debit = atCost ? receivingSide : w.prefixed(w.cost());
    const QString credit = creditStored ? w.f.rules.prefixBalanceSheet(r.creditAc.trimmed()) : w.prefixed(w.stock());
    const QString amount = ImportForms::number(-r.cost);
    w.ledger(withItemCode(QStringLiteral("Stk Tfr "), w), amount, debit, credit);
    // Worked out from this record's accounts as written, whether the line's
    // entry stored a pair or not: the giver's receivable, the receiver's
    // payable, each its own company's.
    w.computedIntercompany(debit, credit, withItemCode(QStringLiteral("StkTfr Intercompany "), w), amount);
    if (atCost)
        return;
    const QString sale = ImportForms::number(-(r.quantity * r.markupRate));
    const QString revenue = w.prefixed(w.revenue());
    w.ledger(withItemCode(QStringLiteral("Stk Tfr Sale "), w), sale, receivingSide, revenue);
    w.computedIntercompany(receivingSide, revenue, withItemCode(QStringLiteral("StkTfr Sale Interco "), w), sale);
}

// The billing value: the cost for items at standard or last cost, else the
// markup field, which holds the billing sale's cost.
double billingValue(const Writer& w) { return costedAtStandardOrLast(w.item.costingMethod) ? w.r.cost : w.r.markup; }

void billingSale(Writer& w)
{
    const CostTransaction& r = w.r;
    const double value = billingValue(w);
    const QString debit = r.debitAc.trimmed().isEmpty() ? w.prefixed(w.cost()) : r.debitAc.trimmed();
    const QString credit = r.creditAc.trimmed().isEmpty() ? w.prefixed(w.stock()) : r.creditAc.trimmed();
    w.ledger(cut(w.item.description), ImportForms::fixed(-value, 4), debit, credit);
    w.costAdjustment(r.markup - r.cost, w.prefixed(w.stock()), 4);
    w.computedIntercompany(debit, credit, cut(QStringLiteral("Interco Sale ") + w.item.description),
        ImportForms::fixed(-value, 4));
}

void equipmentIssue(Writer& w)
{
    const CostTransaction& r = w.r;
    const bool creditEmpty = r.creditAc.isEmpty();
    const QString credit = creditEmpty ? w.prefixed(w.stock()) : r.creditAc;
    const QString interco = cut(QStringLiteral("Eq Interco Issue ") + w.item.description);
    if (creditEmpty)
        w.computedIntercompany(w.f.rules.equipmentCostAccount(r.equipment, r.equipCostCode).trimmed(), credit,
            interco, fixed2(-r.issueValue));
    else
        w.enteredIntercompany(r.debitAc, credit, interco, fixed2(-r.issueValue));
    w.costAdjustment(r.issueValue - r.cost, credit, 2);
    QString recordCredit;
    if (r.markupRate != 0)
        recordCredit = w.prefixed(w.item.revenueAccount);
    else
        recordCredit = creditEmpty ? w.prefixed(w.stock()) : w.f.rules.prefixBalanceSheet(r.creditAc);
    w.equipmentRecord(!creditEmpty, recordCredit);
    if (r.markupRate != 0 && r.cost != 0)
        w.ledger(cut(QStringLiteral("Eq issue COGS ") + w.item.description), fixed2(-r.cost),
            w.prefixed(w.equipmentCost()), credit);
}

void billingJobIssue(Writer& w)
{
    const CostTransaction& r = w.r;
    const double value = billingValue(w);
    const QString debit = r.debitAc.trimmed().isEmpty()
        ? w.f.rules.jobCostAccount(r.job, r.extra, r.costCode, r.category).trimmed()
        : r.debitAc;
    const QString credit = w.creditBlank() ? w.prefixed(w.stock()) : r.creditAc;
    w.directCost(cut(w.rowDescription()), value, debit, credit);
    w.costAdjustment(r.markup - r.cost, w.prefixed(w.stock()), 2);
    // Of the direct cost's value: the cost differs from it for items at
    // average, LIFO or FIFO cost. Worked out here whether the row carries a
    // pair or not, each side with its own company's account.
    w.computedIntercompany(debit, credit, cut(QStringLiteral("Interco Issue ") + w.item.description), fixed2(-value));
}

void serviceUsage(Writer& w)
{
    const CostTransaction& r = w.r;
    w.ledger(cut(w.rowDescription()), fixed2(-r.issueValue), r.debitAc, r.creditAc);
    w.computedIntercompany(r.debitAc, r.creditAc,
        cut(QStringLiteral("Interco SM Usage ") + w.item.description), fixed2(-r.issueValue));
}

}

namespace CostRecords {

void write(const CostTransaction& row, const CostItem& item, const QString& prefix, const QString& receivingPrefix,
    const CostFileSettings& file, CostLines& lines)
{
    using costrecords::StockTransactionType;
    // The billing sale takes its location's prefix without its blanks.
    const bool billingSale = row.type == int(StockTransactionType::BillingSale);
    costrecords::Writer w { row, item, billingSale ? prefix.trimmed() : prefix, receivingPrefix, file, lines };
    switch (StockTransactionType(row.type)) {
    case StockTransactionType::StockReceipt:
        return costrecords::stockReceipt(w);
    case StockTransactionType::JobIssue:
        return costrecords::jobIssue(w);
    case StockTransactionType::PhysicalAdjustment:
        return costrecords::physicalAdjustment(w);
    case StockTransactionType::IssueToAccount:
        return costrecords::issueToAccount(w);
    case StockTransactionType::TransferOut:
        return costrecords::transferOut(w);
    case StockTransactionType::BillingSale:
        return costrecords::billingSale(w);
    case StockTransactionType::EquipmentIssue:
        return costrecords::equipmentIssue(w);
    case StockTransactionType::BillingJobIssue:
        return costrecords::billingJobIssue(w);
    case StockTransactionType::ServiceUsage:
        return costrecords::serviceUsage(w);
    default:
        // Other stock receipts, transfers in, receipt adjustments and
        // write-offs reach the host with their receipts and invoices.
        return;
    }
}

}

CostTransactionReader::CostTransactionReader(const TDataSet& ictrans)
{
    for (const char* name : { "counter", "transactiontype", "itemcode", "location", "receivinglocation",
             "description", "quantity", "cost", "issuevalue", "markup", "markuprate", "internaltransfer", "job",
             "extra", "costcode", "category", "equipment", "equipcostcode", "date", "accountingdate", "batch",
             "debitac", "creditac", "icdebitac", "iccreditac" })
        fields_.push_back(&fieldaccess::fieldOf(ictrans, name));
}

CostTransaction CostTransactionReader::read() const
{
    auto f = [this](int n) -> const TField& { return *fields_[std::size_t(n)]; };
    CostTransaction row;
    row.counter = f(0).AsLargeInt();
    row.type = f(1).AsInteger();
    row.itemCode = f(2).AsString();
    row.location = f(3).AsString();
    row.receivingLocation = f(4).AsString();
    // A description copied from a rich order line reaches the host plain.
    row.description = RichTextToPlain(f(5).AsString());
    row.quantity = f(6).AsFloat();
    row.cost = f(7).AsFloat();
    row.issueValue = f(8).AsFloat();
    row.markup = f(9).AsFloat();
    row.markupRate = f(10).AsFloat();
    row.internalTransfer = f(11).AsBoolean();
    row.job = f(12).AsString();
    row.extra = f(13).AsString();
    row.costCode = f(14).AsString();
    row.category = f(15).AsString();
    row.equipment = f(16).AsString();
    row.equipCostCode = f(17).AsString();
    row.date = f(18).AsDate();
    row.accountingDate = f(19).AsDate();
    row.batch = f(20).AsInteger();
    row.debitAc = f(21).AsString();
    row.creditAc = f(22).AsString();
    row.icDebitAc = f(23).AsString();
    row.icCreditAc = f(24).AsString();
    return row;
}

CostControlAccounts CostControlAccounts::read(const TDataSet& control)
{
    auto account = [&control](const char* name) { return fieldaccess::text(control, name).trimmed(); };
    return { account("glstockac"), account("adjustmentwriteoff"), account("overheadrecoveryac"),
        account("manufacturingcredit"), account("receiptscredit"), account("stdcostcontra"), account("wipmaterials"),
        account("jobrevenue") };
}

QStringList CostControlAccounts::missingCaptions() const
{
    const std::pair<const QString*, const char*> accounts[] = {
        { &glStock, " GL Stock Account " },
        { &adjustmentWriteoff, " Adjustment Writeoff Account " },
        { &overheadRecovery, " Intercompany Transfer Markup Account " },
        { &manufacturingCredit, " Interco Transfer Cost Account " },
        { &receiptsCredit, " Receipt Credit Account " },
        { &stdCostContra, " Standard Cost Contra Account " },
        { &wipMaterials, " WIP Materials Account " },
        { &jobRevenue, " Default Revenue Account " },
    };
    QStringList missing;
    for (const auto& [value, caption] : accounts)
        if (value->isEmpty())
            missing << QString::fromLatin1(caption);
    return missing;
}
