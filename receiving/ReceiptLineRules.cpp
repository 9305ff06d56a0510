/*
 * Turns a figure typed on an order line into a stored receipt line. The constructor hooks the
 * rules to table and field events: validation runs the tolerance check, the change event
 * recalculates the line, and posting the line writes its receipt line in the same transaction.
 * LineRecalcActive keeps the recalculation's own field changes from starting another one, and
 * inEntry_ lets nested entries join the open transaction. The old share must leave the to-date
 * fields before the new one is worked out, because retainage reads the value to date in between.
 * Tax distributions wait in a list until the commit.
 */
#include "receiving/ReceiptLineRules.h"

#include <algorithm>
#include <cmath>

#include "data/ItemPricing.h"
#include "data/Money.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostAccountRules.h"
#include "data/host/KQGlobals.h"
#include "orders/LineHostCodes.h"
#include "orders/OrderRecords.h"
#include "orders/POEntryFlags.h"
#include "platform/core/Errors.h"
#include "platform/core/ScopedFlag.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DialogService.h"
#include "receiving/PORecData.h"
#include "receiving/ReceiptLineFromOrder.h"
#include "receiving/ReceiptStock.h"
#include "receiving/ReceiptTolerance.h"
#include "receiving/TaxDistribution.h"

namespace {

using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::set;
using fieldaccess::text;

const QString rolledBack
    = QStringLiteral("An error occurred during receipting. Your database has been rolled back.");

// Removes the rectax rows of one receipt line. It opens a table object of its own, so the window's
// RecTax view keeps its place. Each pass finds and deletes one match, and a line without rows
// simply ends the loop.
void deleteTaxRows(TtbDatabase& database, long long receiptLine)
{
    TtbTable rows(&database);
    rows.SetTableName(QStringLiteral("rectax"));
    rows.Open();
    while (rows.Locate(QStringLiteral("RecLineNo"), receiptLine))
        rows.Delete();
}

}

ReceiptLineRules::ReceiptLineRules(PORecData& data)
    : data_(data)
{
    BindFields();
}

// The handlers capture this, so the rules object has to live as long as these tables can raise
// events.
void ReceiptLineRules::BindFields()
{
    TtbTable& lines = data_.PODetail;
    lines.PrepareFields();
    data_.RecTrans.PrepareFields();
    // An empty handler leaves whatever the field already has in place; it does not clear it.
    const auto bind
        = [&lines](const char* name, TField::TFieldNotifyEvent validate, TField::TFieldNotifyEvent change) {
              TField& field = fieldOf(lines, name);
              if (validate)
                  field.OnValidate = validate;
              if (change)
                  field.OnChange = change;
          };
    // These kinds are numbered differently from those of CheckReceiptTolerance: here 2 is the rate
    // and 3 the unit, there 2 is the unit and 3 the rate. Mixing them up would recalculate from
    // the wrong field.
    const auto recalc = [this](int kind) {
        return [this, kind](TField&) {
            if (!data_.LineRecalcActive)
                RecalcReceiptLine(kind);
        };
    };
    bind(
        "qtythistran", [this](TField& f) { QuantityValidate(f); }, [this](TField& f) { QuantityChange(f); });
    bind(
        "uomthistran", [this](TField& f) { UnitValidate(f); }, recalc(3));
    bind(
        "thistranunitrate", [this](TField& f) { RateValidate(f); }, recalc(2));
    bind(
        "valuethistran", [this](TField& f) { ValueValidate(f); }, recalc(4));
    // Tax or retainage typed for this receipt: the to-date fields follow.
    const auto shareTyped = [this](TField& field) {
        // Recalculation, loading and Receive All write these fields too; only a figure typed by
        // the user may move the share here.
        if (data_.LineRecalcActive || data_.LoadingReceiptLines || data_.ReceiveAllActive)
            return;
        const ScopedFlag active(data_.LineRecalcActive);
        TDataSet& line = data_.PODetail;
        // The working field already holds the typed figure, so the old share has to come from the
        // stored receipt line.
        MoveShare(line, StoredShare(), -1);
        // Retainage includes a part for tax, so a new tax changes it. A typed retainage is kept as
        // entered.
        if (field.FieldName().compare(QLatin1String("txrecamttt"), Qt::CaseInsensitive) == 0)
            ReceiptLineRetention();
        MoveShare(line, WorkingShare(line), +1);
        // The post runs LineBeforePost, which copies the new tax and retainage to the receipt
        // line, so the next StoredShare matches what was added here.
        RunEntry([&line] { line.Post(); });
    };
    bind("txrecamttt", nullptr, shareTyped);
    bind("retheldthistran", nullptr, shareTyped);
    lines.BeforeEdit = [this](TDataSet& d) { LineBeforeEdit(d); };
    // Order lines are only received against here; the records that get appended are receipt lines,
    // in LineBeforePost.
    lines.BeforeInsert
        = [](TDataSet&) { throw Exception(QStringLiteral("You cannot add new lines to this order.")); };
    lines.BeforePost = [this](TDataSet& d) { LineBeforePost(d); };
    fieldOf(data_.RecTrans, "taxamount").OnChange = [this](TField& f) { ReceiptLineTaxChange(f); };
    data_.RecTrans.BeforeDelete = [this](TDataSet& d) { ReceiptLineBeforeDelete(d); };
}

// --- shares -------------------------------------------------------------------------------

void ReceiptLineRules::MoveShare(TDataSet& line, const ReceiptShare& share, int sign)
{
    // The quantity below is divided by this factor, so zero has to be replaced first.
    if (number(line, "conversionfactor") == 0)
        set(line, "conversionfactor", 1);
    // Units are stocking units, while qtyrecd counts in the order's unit: 24 units at a factor of
    // 12 move qtyrecd by 2 and unitsrecinsum by 24. Money is rounded the same way going out and
    // coming in, so removing a share cancels what adding it did.
    const double factor = number(line, "conversionfactor");
    set(line, "valuereceived",
        RoundCurrency(number(line, "valuereceived") + sign * RoundCurrency(share.value)));
    set(line, "qtyrecd", number(line, "qtyrecd") + sign * share.units / factor);
    set(line, "unitsrecinsum", number(line, "unitsrecinsum") + sign * share.units);
    set(line, "txrecamt", RoundCurrency(number(line, "txrecamt") + sign * RoundCurrency(share.tax)));
    set(line, "retheld", RoundCurrency(number(line, "retheld") + sign * RoundCurrency(share.retention)));
}

ReceiptShare ReceiptLineRules::WorkingShare(const TDataSet& line)
{
    return { number(line, "valuethistran"), number(line, "unitsrecsumttt"), number(line, "txrecamttt"),
        number(line, "retheldthistran") };
}

// Reads the share from the receipt line that LocateReceiptLine finds in RecTrans. With none found,
// all four figures are zero and MoveShare leaves the to-date figures as they are.
ReceiptShare ReceiptLineRules::StoredShare()
{
    if (!data_.LocateReceiptLine())
        return {};
    const TtbTable& stored = data_.RecTrans;
    return { number(stored, "valuereceived"), number(stored, "recqtyinsum"), number(stored, "taxamount"),
        number(stored, "retentionamt") };
}

// The group's rate is a percentage: a value of 200 at 7.5 gives a tax of 15. On each false return
// txrecamttt keeps what it held, so a tax typed by hand survives a recalculation.
bool ReceiptLineRules::ComputeLineTax(TDataSet& line)
{
    if (!TaxInUse())
        return false;
    const QString group = text(line, "taxgroup").trimmed();
    if (group.isEmpty())
        return false;
    const std::optional<double> rate = HostTaxGroupRate(group);
    if (!rate)
        return false;
    set(line, "txrecamttt", RoundCurrency(number(line, "valuethistran") * *rate / 100.0));
    return true;
}

// --- field rules ----------------------------------------------------------------------------

bool ReceiptLineRules::ChecksField(const TField& field) const
{
    // Figures set by code pass unchecked. Otherwise a field is checked when the zoom window is
    // open or when it is the column being typed in, so a change that spills over into another
    // column does not ask a second time.
    if (data_.LineRecalcActive || data_.LoadingReceiptLines)
        return false;
    return data_.ReceiptZoomOpen
        || data_.View().ExpressColumn().compare(field.FieldName(), Qt::CaseInsensitive) == 0;
}

void ReceiptLineRules::QuantityValidate(TField& field)
{
    // A rejected figure ends in EAbort, which stops the assignment before the change event can
    // recalculate. The unit, rate and value checks do the same.
    if (ChecksField(field) && CheckReceiptTolerance(1, field.AsFloat()))
        throw EAbort();
}

void ReceiptLineRules::QuantityChange(TField&)
{
    if (data_.LineRecalcActive)
        return;
    TDataSet& line = data_.PODetail;
    const QString orderUnit = text(line, "unitofmeasure").trimmed();
    // With no unit chosen yet, the order's unit is filled in. That assignment raises the unit's
    // own change event, whose recalculation of kind 3 also uses the new quantity, so a second one
    // of kind 1 is not needed.
    if (text(line, "uomthistran").trimmed().isEmpty() && !orderUnit.isEmpty())
        fieldOf(line, "uomthistran").SetAsString(orderUnit);
    else
        RecalcReceiptLine(1);
}

void ReceiptLineRules::UnitValidate(TField& field)
{
    if (!data_.ReceiptWindowActivated)
        return;
    const TDataSet& line = data_.PODetail;
    const QString item = text(line, "itemcode").trimmed();
    const QString unit = field.AsString().trimmed();
    // Zero stands for a blank item, a blank unit or no known conversion. The warning is only for
    // the last case and does not reject the entry.
    const double factor = item.isEmpty() || unit.isEmpty() ? 0 : UOMConversionFactor(*QZDM, item, unit);
    if (data_.ReceiptZoomOpen && !item.isEmpty() && !unit.isEmpty() && factor == 0)
        dialogs().warning(QStringLiteral("Unit of Measure not valid for item ") + item + QStringLiteral("."));
    // The tolerance check gets the conversion factor, not the unit's text. An unknown factor
    // counts as 1, as it does in RecalcReceiptLine, so both work with the same figure.
    if (ChecksField(field) && CheckReceiptTolerance(2, factor == 0 ? 1 : factor))
        throw EAbort();
}

void ReceiptLineRules::RateValidate(TField& field)
{
    if (ChecksField(field) && CheckReceiptTolerance(3, field.AsFloat()))
        throw EAbort();
}

void ReceiptLineRules::ValueValidate(TField& field)
{
    if (ChecksField(field) && CheckReceiptTolerance(4, field.AsFloat()))
        throw EAbort();
}

void ReceiptLineRules::SetPercentComplete(double percent)
{
    TDataSet& line = data_.PODetail;
    if (line.State() == TDataSetState::dsBrowse)
        line.Edit();
    // Takes this receipt out of the value to date. With 1000 ordered, 300 received to date and 100
    // of that on this receipt, earlier is 200, and 50 percent sets this receipt's value to 500 -
    // 200 = 300. The assignment then triggers the value check and recalculation.
    const double earlier = number(line, "valuereceived") - number(line, "valuethistran");
    fieldOf(line, "valuethistran").SetAsFloat(percent * number(line, "revextendedvalue") * 0.01 - earlier);
}

void ReceiptLineRules::LineBeforeEdit(TDataSet&)
{
    if (!data_.ReceiptWindowActivated || data_.LoadingReceiptLines)
        return;
    const TtbTable& header = data_.RecHeader;
    if (fieldOf(header, "posted").AsBoolean()) {
        dialogs().showMessage(QStringLiteral("Receipt is posted. You cannot edit the detail"));
        throw EAbort();
    }
    if (fieldOf(header, "voided").AsBoolean()) {
        dialogs().showMessage(QStringLiteral("Order is Voided. You cannot edit the detail"));
        throw EAbort();
    }
    // The receipt is claimed before the edit starts, so no figure changes ahead of the claim. A
    // receipt without a number yet has nothing to claim.
    if (!data_.ReceiptNumber().trimmed().isEmpty())
        data_.LockReceipt();
}

// --- tolerance -------------------------------------------------------------------------------

bool ReceiptLineRules::CheckReceiptTolerance(int kind, double entered)
{
    // Receive All sets its figures without a check for each line.
    if (data_.ReceiveAllActive)
        return false;
    const TDataSet& line = data_.PODetail;
    ToleranceEntry entry;
    entry.kind = kind;
    entry.orderType = data_.CurrentDocumentType();
    // The typed figure replaces its own field, and the other three come from the line as it
    // stands. For kind 1 with 5 typed, q is 5 while factor, rate and value are the present ones.
    entry.q = kind == 1 ? entered : number(line, "qtythistran");
    entry.fr = kind == 2 ? entered : number(line, "convfactthistran");
    entry.r = kind == 3 ? entered : number(line, "thistranunitrate");
    entry.v = kind == 4 ? entered : number(line, "valuethistran");
    entry.Qo = number(line, "revqtyordered");
    entry.Qr = number(line, "qtyrecd");
    entry.f = number(line, "conversionfactor");
    entry.ro = number(line, "unitrate");
    entry.Vo = number(line, "revextendedvalue");
    entry.Vr = number(line, "valuereceived");
    // This receipt's figures as last calculated: those its stored line holds.
    if (data_.LocateReceiptLine()) {
        entry.qPrev = number(data_.RecTrans, "qtyreceived");
        entry.vPrev = number(data_.RecTrans, "valuereceived");
    }
    // Completed, but not by this receipt, means that an earlier receipt closed the line.
    entry.completedEarlier
        = fieldOf(line, "completed").AsBoolean() && !fieldOf(line, "completedthistran").AsBoolean();
    std::copy(std::begin(data_.OverrideLimits), std::end(data_.OverrideLimits), std::begin(entry.limits));
    const ToleranceVerdict verdict = ReceiptToleranceVerdict(entry);
    if (!verdict.flagged)
        return false;
    // Level 2 rejects outright. Any other flagged level is a question, and answering No rejects
    // the entry.
    if (verdict.level == 2) {
        dialogs().error(verdict.text);
        return true;
    }
    return !dialogs().confirmYesNo(
        verdict.text + QLatin1Char('\r') + QStringLiteral("Do you want to continue?"), MessageKind::Warning);
}

// --- recalculation ------------------------------------------------------------------------

void ReceiptLineRules::RecalcReceiptLine(int kind)
{
    // Takes the stored share out, derives the value from the typed figure, adds tax and retainage,
    // puts the new share in, settles the back order and posts. Loading and Receive All skip all of
    // it.
    if (data_.LoadingReceiptLines || data_.ReceiveAllActive)
        return;
    const ScopedFlag active(data_.LineRecalcActive);
    TDataSet& line = data_.PODetail;
    if (line.State() == TDataSetState::dsBrowse)
        line.Edit();
    // A new entry reopens a line that this receipt had completed, so that DecideBackorder judges
    // it afresh on the new figures.
    if (fieldOf(line, "completedthistran").AsBoolean()) {
        fieldOf(line, "completedthistran").SetAsBoolean(false);
        fieldOf(line, "completed").SetAsBoolean(false);
    }
    // Out goes exactly what the stored receipt line put in.
    MoveShare(line, StoredShare(), -1);
    const double quantity = number(line, "qtythistran");
    switch (kind) {
    case 1:
    case 2:
        set(line, "valuethistran", number(line, "thistranunitrate") * quantity);
        break;
    case 3: {
        // Restates the order's rate in the received unit. Ordered by a unit of 12 at 24.00 and
        // received singly, the rate is 24 / 12 * 1 = 2.00. Without a unit rate it comes from the
        // ordered value: 240 over 10 * 12 pieces is again 2.00. With no ordered quantity either,
        // the whole ordered value becomes the rate, provided a quantity is entered.
        const double unitFactor = UOMConversionFactor(
            *QZDM, text(line, "itemcode").trimmed(), text(line, "uomthistran").trimmed());
        set(line, "convfactthistran", unitFactor == 0 ? 1 : unitFactor);
        const double factor = number(line, "conversionfactor");
        const double received = number(line, "convfactthistran");
        const double orderedInUnit = factor * number(line, "revqtyordered") / received;
        if (number(line, "unitrate") != 0)
            set(line, "thistranunitrate", number(line, "unitrate") / factor * received);
        else if (orderedInUnit != 0)
            set(line, "thistranunitrate", number(line, "revextendedvalue") / orderedInUnit);
        else if (quantity != 0)
            set(line, "thistranunitrate",
                number(line, "revextendedvalue") != 0 ? number(line, "revextendedvalue")
                                                      : number(line, "unitrate"));
        set(line, "valuethistran", quantity * number(line, "thistranunitrate"));
        break;
    }
    // A typed value stays as entered, and quantity and rate are not derived back from it.
    default:
        break;
    }
    set(line, "unitsrecsumttt", quantity * number(line, "convfactthistran"));
    // The share is final (tax, then retainage on value and tax) before it goes in.
    ComputeLineTax(line);
    ReceiptLineRetention();
    MoveShare(line, WorkingShare(line), +1);
    fieldOf(line, "completed").SetAsBoolean(fieldOf(line, "completedthistran").AsBoolean());
    fieldOf(line, "receivedtosite").SetAsBoolean(fieldOf(line, "receivedthistran").AsBoolean());
    DecideBackorder();
    // On failure RunEntry has already restored and redrawn the receipt, so the lines are refreshed
    // only after success.
    if (RunEntry([&line] { line.Post(); }))
        data_.View().RefreshLines();
}

// Decides whether this receipt completes the line. It must run after the new share went in,
// because it compares the to-date figures with the order, and before RunEntry, so that the
// question does not hold a transaction open.
void ReceiptLineRules::DecideBackorder()
{
    TDataSet& line = data_.PODetail;
    if (data_.CurrentDocumentType() == orders::OrderType::UnitRate || fieldOf(line, "completedthistran").AsBoolean())
        return;
    if (number(line, "qtythistran") == 0 && number(line, "valuethistran") == 0)
        return;
    const double ordered = number(line, "revqtyordered");
    constexpr double epsilon = 1e-9;
    // Quantity decides when one was ordered, otherwise value does. With 10 ordered and 10 received
    // the line is complete without a question; with 8 received it is open. The epsilon keeps
    // floating-point residue from counting as an open remainder.
    const bool open = ordered != 0
        ? ordered - number(line, "qtyrecd") > epsilon
        : number(line, "revextendedvalue") - number(line, "valuereceived") > epsilon;
    bool complete = !open;
    if (open) {
        switch (data_.BackorderChoice) {
        case 1:
            complete = false;
            break;
        case 2:
            complete = true;
            break;
        default:
            // Yes to the back order keeps the line open for a later receipt; No completes it
            // short.
            complete = !dialogs().confirmYesNo(QStringLiteral("Backorder?"));
            break;
        }
    }
    if (complete) {
        fieldOf(line, "completedthistran").SetAsBoolean(true);
        fieldOf(line, "completed").SetAsBoolean(true);
    }
}

void ReceiptLineRules::ReceiptLineRetention()
{
    TDataSet& line = data_.PODetail;
    // While the share is out of the to-date value, valuereceived is what came before.
    const double thisValue = number(line, "valuethistran");
    // Both branches give the value before this receipt. If 300 is received to date including 100
    // now, the second gives 300 - 100 = 200; during a recalculation the 100 is already out and the
    // field itself reads 200.
    const double before
        = data_.LineRecalcActive ? number(line, "valuereceived") : number(line, "valuereceived") - thisValue;
    double retention = CalcRetention(
        *QZDM, text(line, "retentioncode"), number(line, "revextendedvalue"), before, thisValue);
    // Retainage grows in proportion to the tax: 10 on a value of 100 with a tax of 5 becomes
    // 10.50. A zero value is left out because it would be the divisor.
    if (thisValue != 0)
        retention += retention * number(line, "txrecamttt") / thisValue;
    set(line, "retheldthistran", RoundCurrency(retention));
}

// --- the entry's transaction ---------------------------------------------------------------

bool ReceiptLineRules::RunEntry(const std::function<void()>& change)
{
    // An entry started inside another joins its transaction. An exception then passes to the outer
    // call, which rolls everything back together.
    if (inEntry_) {
        change();
        return true;
    }
    distributions_.clear();
    {
        const ScopedFlag entry(inEntry_);
        TtbDatabase& database = *data_.PODetail.Database();
        try {
            TransactionGuard transaction(database);
            change();
            // The totals are recomputed before the commit, so they and the lines are stored or
            // undone together.
            data_.RecalcReceiptTotals();
            transaction.Commit();
        } catch (...) {
            // The rollback undid the stores: the views go back to the records.
            for (TtbTable* table : { &data_.PODetail, &data_.RecTrans, &data_.RecTax, &data_.RecHeader })
                if (table->State() == TDataSetState::dsEdit || table->State() == TDataSetState::dsInsert)
                    table->Cancel();
            for (TtbTable* table : { &data_.RecHeader, &data_.PODetail, &data_.RecTrans })
                table->Refresh();
            data_.View().ShowReceipt();
            // Rethrowing sorts the failure by type: an Exception is reported and becomes false,
            // while anything else goes on to the caller, after the views are restored.
            try {
                throw;
            } catch (const Exception&) {
                dialogs().error(rolledBack);
                return false;
            }
        }
    }
    // By now the transaction is committed and inEntry_ is off again, so the dialog holds up no
    // open transaction. A receipt line that can no longer be found is passed over.
    for (const long long receiptLine : distributions_)
        if (data_.RecTrans.Locate(QStringLiteral("receiptlineno"), receiptLine))
            data_.View().DistributeLineTax();
    distributions_.clear();
    return true;
}

// --- the line post ------------------------------------------------------------------------

void ReceiptLineRules::LineBeforePost(TDataSet& line)
{
    if (data_.LoadingReceiptLines)
        return;
    // Filled before the receipt line is written, because a new receipt line copies glaccount from
    // the order line.
    if (text(line, "glaccount").trimmed().isEmpty())
        fieldOf(line, "glaccount")
            .SetAsString(DefaultGLAccount(text(line, "job"), text(line, "extra"), text(line, "costcode"),
                text(line, "category"), text(line, "equipment"), text(line, "equipcostcode"),
                text(line, "itemcode"), text(line, "location"), text(data_.RecHeader, "supplier")));
    TtbTable& receiptLine = data_.RecTrans;
    const bool found = data_.LocateReceiptLine();
    const double quantity = number(line, "qtythistran");
    const double value = number(line, "valuethistran");
    const bool complete = fieldOf(line, "completedthistran").AsBoolean();
    // A receipt set back to zero keeps no line. The delete event removes its tax rows as well.
    if (found && quantity == 0 && value == 0) {
        receiptLine.Delete();
        return;
    }
    // A line untouched by this receipt has nothing to record.
    if (!found && quantity == 0 && value == 0 && !complete)
        return;
    // An existing receipt line keeps its codes, description and approval; only the figures below
    // are written again.
    if (found) {
        receiptLine.Edit();
    } else {
        receiptLine.Append();
        fieldOf(receiptLine, "recnumber").SetAsString(data_.ReceiptNumber());
        fieldOf(receiptLine, "ponumber").SetAsString(text(data_.RecDetail, "ponumber"));
        CopyOrderLineIntoReceiptLine(line, receiptLine);
        fieldOf(receiptLine, "SupplierItemCode").SetAsString(text(line, "supplieritemcode"));
        fieldOf(receiptLine, "emWoID").SetAsString(text(line, "emwoid"));
        fieldOf(receiptLine, "approvalid")
            .SetAsString(data_.ReceiveAllActive ? data_.ReceiveAllApprovalID
                                                : data_.OrderApprovalID(text(line, "ponumber")));
    }
    const double unitsOrdered = number(line, "unitsinsum");
    const double unitsReceived = number(line, "unitsrecinsum");
    fieldOf(receiptLine, "qtyreceived").SetAsFloat(quantity);
    fieldOf(receiptLine, "recrate").SetAsFloat(number(line, "thistranunitrate"));
    fieldOf(receiptLine, "valuereceived").SetAsFloat(value);
    // Assigning the tax can raise ReceiptLineTaxChange, which clears the split and tax rows when
    // the figure is zero.
    fieldOf(receiptLine, "taxamount").SetAsFloat(number(line, "txrecamttt"));
    fieldOf(receiptLine, "complete").SetAsBoolean(complete);
    fieldOf(receiptLine, "notrecqty")
        .SetAsFloat(ReceiptStock::NotReceivedUnits(complete, unitsOrdered, unitsReceived));
    fieldOf(receiptLine, "receivedtosite").SetAsBoolean(fieldOf(line, "receivedthistran").AsBoolean());
    fieldOf(receiptLine, "origpoqty").SetAsFloat(number(line, "revqtyordered"));
    fieldOf(receiptLine, "origpovalue").SetAsFloat(number(line, "revextendedvalue"));
    fieldOf(receiptLine, "recuom").SetAsString(text(line, "uomthistran"));
    const double factor = number(line, "convfactthistran");
    fieldOf(receiptLine, "recconvfact").SetAsFloat(factor == 0 ? 1 : factor);
    fieldOf(receiptLine, "recqtyinsum").SetAsFloat(number(line, "unitsrecsumttt"));
    fieldOf(receiptLine, "retentionamt").SetAsFloat(number(line, "retheldthistran"));
    fieldOf(receiptLine, "reccondition").SetAsInteger(fieldOf(line, "reccondthistran").AsInteger());
    // Has to come before the post, since it sets fields on the record still being edited.
    ReceiptLineTax(!found);
    receiptLine.Post();
}

void ReceiptLineRules::ReceiptLineTax(bool appended)
{
    TtbTable& receiptLine = data_.RecTrans;
    if (!TaxInUse() || number(receiptLine, "taxamount") == 0)
        return;
    // With a tax use of 3 the single split is made only when the line is appended, so storing the
    // line again does not overwrite it.
    if (APTaxUse() != 3 || appended)
        ApplySingleTax(receiptLine, text(data_.RecHeader, "supplier"));
    if (APTaxUse() != 3)
        return;
    fieldOf(receiptLine, "multitax").SetAsBoolean(true);
    const TaxPrompt prompt = TaxDistribution::SavedPrompt();
    // Only the line number is noted here, as the entry's transaction is still open; RunEntry opens
    // the distribution later. ShowOnReceiveAll asks in both modes, ShowOnReceive only outside
    // Receive All.
    if (prompt == TaxPrompt::ShowOnReceiveAll
        || (prompt == TaxPrompt::ShowOnReceive && !data_.ReceiveAllActive))
        distributions_.push_back(fieldOf(receiptLine, "receiptlineno").AsLargeInt());
}

void ReceiptLineRules::ReceiptLineTaxChange(TField& field)
{
    // Without tax there is nothing left to split, so both split amounts and the distribution rows
    // go. A nonzero tax leaves them alone.
    if (field.AsFloat() != 0)
        return;
    TtbTable& receiptLine = data_.RecTrans;
    fieldOf(receiptLine, "taxamountAC").SetAsFloat(0);
    fieldOf(receiptLine, "taxamountLB").SetAsFloat(0);
    deleteTaxRows(*receiptLine.Database(), fieldOf(receiptLine, "receiptlineno").AsLargeInt());
}

void ReceiptLineRules::ReceiptLineBeforeDelete(TDataSet& line)
{
    // Tax rows refer to the receipt line by its number, so they are removed while that number can
    // still be read.
    deleteTaxRows(*data_.RecTrans.Database(), fieldOf(line, "receiptlineno").AsLargeInt());
}
