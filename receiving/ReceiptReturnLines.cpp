/*
 * Keeps the credit a vendor gives on return lines consistent and copies each stored line to a
 * receipt line with negated values. The constructor attaches the rules to the return-line dataset
 * before it is opened. A typed value is checked, its rule works out the dependent fields, and the
 * row is posted inside RunEntry, where the post event writes the mirror row in the same
 * transaction. LineRecalcActive and LoadingReceiptLines, both held by the window's data, tell the
 * handlers which field changes and posts do not come from the user.
 */
#include "receiving/ReceiptReturnLines.h"

#include <QVariantList>

#include "data/Money.h"
#include "data/Uutils.h"
#include "data/host/KQGlobals.h"
#include "orders/LineHostCodes.h"
#include "orders/OrderRows.h"
#include "platform/core/Errors.h"
#include "platform/core/ScopedFlag.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"
#include "receiving/PORecData.h"
#include "receiving/ReceiptLineRules.h"
#include "returns/RAReturnTypes.h"

namespace {

using fieldaccess::editing;
using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::set;
using fieldaccess::text;

// The factor to stocking units; a line without one counts 1.
double returnConversion(const TDataSet& line)
{
    // A conversion of 0 would turn the stocking quantity into 0 whatever was credited; read as 1,
    // a credit of 5 stays 5.
    const double conversion = number(line, "conversion");
    return conversion == 0 ? 1 : conversion;
}

// Callers hold LineRecalcActive, otherwise each zero assigned here would start the change rules
// and store a half-cleared line. The unit and the conversion are left alone.
void clearCredit(TDataSet& line)
{
    for (const char* name : { "credqty", "credamount", "credtax", "credqtyinsum", "credrate" })
        set(line, name, 0);
}

}

ReceiptReturnLines::ReceiptReturnLines(PORecData& data)
    : data_(data)
{
    TtbTable& lines = data_.RADetail;
    lines.AddCalculatedField(QStringLiteral("Status"), TFieldType::ftInteger);
    lines.PrepareFields();
    lines.OnCalcFields = [](TDataSet& line) {
        fieldOf(line, "Status").SetAsInteger(LineStatus(fieldOf(line, "complete").AsBoolean()));
    };
    lines.BeforeEdit = [this](TDataSet& line) { BeforeEdit(line); };
    lines.AfterPost = [this](TDataSet& line) { AfterPost(line); };
    // A change typed in the grid is recalculated and stored at once; the
    // handlers' own assignments (LineRecalcActive) are not changes of the user.
    const auto typed = [this](void (ReceiptReturnLines::*rule)()) {
        return [this, rule](TField&) {
            // A rule assigns other fields, whose OnChange lands here again. Without this test,
            // filling in the rate during a quantity change would start a second recalculation and
            // store the row midway.
            if (data_.LineRecalcActive || data_.LoadingReceiptLines)
                return;
            {
                // The inner block lowers the flag again before StoreLine, so the row is posted
                // once, after the whole rule has run.
                const ScopedFlag active(data_.LineRecalcActive);
                (this->*rule)();
            }
            StoreLine();
        };
    };
    fieldOf(lines, "racode").OnChange = typed(&ReceiptReturnLines::ReturnTypeChange);
    fieldOf(lines, "credqty").OnChange = typed(&ReceiptReturnLines::CreditQuantityChange);
    fieldOf(lines, "credrate").OnChange = typed(&ReceiptReturnLines::CreditRateChange);
    fieldOf(lines, "credamount").OnChange = typed(&ReceiptReturnLines::CreditAmountChange);
    // Unit and tax have no dependent fields, so they are just stored. A typed tax stands until a
    // later change of quantity, rate or amount works it out anew.
    for (const char* name : { "creduom", "credtax" })
        fieldOf(lines, name).OnChange = [this](TField&) {
            if (!data_.LineRecalcActive && !data_.LoadingReceiptLines)
                StoreLine();
        };
    fieldOf(lines, "credqty").OnValidate = [this](TField& f) { CreditQuantityValidate(f); };
    fieldOf(lines, "credamount").OnValidate = [this](TField& f) { CreditAmountValidate(f); };
}

bool ReceiptReturnLines::IsCreditReturnType(int racode) const
{
    // A type that is not in the table counts as giving no credit.
    for (const RAReturnType& type : ReadReturnTypes(*data_.RADetail.Database()))
        if (type.racode == racode)
            return type.credit;
    return false;
}

int ReceiptReturnLines::LineStatus(bool complete) { return complete ? 4 : 3; }

// completedtt marks completion on this receipt and is set together with complete, so complete
// without it means another receipt closed the line.
bool ReceiptReturnLines::CompletedElsewhere(bool complete, bool completedThisReceipt)
{
    return complete && !completedThisReceipt;
}

int ReceiptReturnLines::ExpressColumnHelpContext(const QString& field)
{
    const std::pair<const char*, int> topics[] = { { "racode", 6225 }, { "credqty", 6226 },
        { "creduom", 6227 }, { "credrate", 6228 }, { "credamount", 6229 }, { "credtax", 6230 } };
    for (const auto& [name, topic] : topics)
        if (field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return topic;
    return 0;
}

// --- completing and reopening ----------------------------------------------------------------

void ReceiptReturnLines::ToggleRALineComplete(bool gridFocused)
{
    TtbTable& line = data_.RADetail;
    if (data_.ReceiptNumber().trimmed().isEmpty() || text(data_.RecDetail, "ponumber").trimmed().isEmpty()
        || line.IsEmpty() || fieldOf(line, "ralineno").AsInteger() < 1 || !gridFocused)
        return;
    {
        // With the flag up the line's own amount is copied as it stands. For quantity 3, rate 3.33
        // and amount 10.00, the change rules would recalculate the credit to 9.99.
        const ScopedFlag active(data_.LineRecalcActive);
        const bool credit = IsCreditReturnType(fieldOf(line, "racode").AsInteger());
        // Edit raises the BeforeEdit guard, so a refused line is left before any value has
        // changed. A line already in edit has been through it.
        if (!editing(line))
            line.Edit();
        if (fieldOf(line, "complete").AsBoolean()) {
            // With its credit cleared, a credit line loses its receipt line when stored; a line of
            // another type keeps its mirror, with the complete mark taken off.
            if (credit)
                clearCredit(line);
            fieldOf(line, "complete").SetAsBoolean(false);
            fieldOf(line, "completedtt").SetAsBoolean(false);
        } else {
            if (credit) {
                set(line, "credqty", number(line, "quantity"));
                set(line, "credamount", number(line, "amount"));
                // Needs credamount, so it must follow that assignment.
                CreditTax();
                set(line, "conversion", returnConversion(line));
                fieldOf(line, "creduom").SetAsString(text(line, "uom"));
                set(line, "credqtyinsum", number(line, "credqty") * returnConversion(line));
                set(line, "credrate", number(line, "rate"));
            } else {
                // The message does not stop the completion: the line is marked complete below,
                // without a credit.
                dialogs().information(
                    QStringLiteral("This line has not created a credit value due to the RA Type."));
            }
            fieldOf(line, "complete").SetAsBoolean(true);
            fieldOf(line, "completedtt").SetAsBoolean(true);
        }
    }
    StoreLine();
}

// --- the edit guard ------------------------------------------------------------------------

void ReceiptReturnLines::BeforeEdit(TDataSet& line)
{
    // Loading rows and preparing the window must not meet the refusals or lock the receipt.
    if (!data_.ReceiptWindowActivated || data_.LoadingReceiptLines)
        return;
    if (CompletedElsewhere(fieldOf(line, "complete").AsBoolean(), fieldOf(line, "completedtt").AsBoolean()))
        throw Exception(
            QStringLiteral("You can not edit this detail as it has been completed on another receipt."));
    const TtbTable& header = data_.RecHeader;
    if (fieldOf(header, "posted").AsBoolean())
        throw Exception(QStringLiteral("Receipt is posted. You cannot edit the detail"));
    if (fieldOf(header, "voided").AsBoolean()) {
        dialogs().showMessage(QStringLiteral("Order is Voided. You cannot edit the detail"));
        throw EAbort();
    }
    // The lock comes last, so a refused edit does not take it.
    data_.LockReceipt();
}

// --- the credit -----------------------------------------------------------------------------

void ReceiptReturnLines::ReturnTypeChange()
{
    TtbTable& line = data_.RADetail;
    // Changing to a type that gives credit leaves the values alone. For other types the credit is
    // zeroed, and an existing mirror is kept with zeros.
    if (IsCreditReturnType(fieldOf(line, "racode").AsInteger()))
        return;
    clearCredit(line);
    set(line, "conversion", returnConversion(line));
}

// Starts the longest chain: quantity, rate, amount, tax, completion. With quantity 5, an empty
// rate filled from 12.50 and conversion 12, credqtyinsum becomes 60 and credamount 62.50; a tax
// rate of 8 gives credtax 5.00, and the line becomes complete.
void ReceiptReturnLines::CreditQuantityChange()
{
    TtbTable& line = data_.RADetail;
    // Just a zero rate is filled in, so a rate the user typed survives a change of quantity.
    if (number(line, "credrate") == 0)
        set(line, "credrate", number(line, "rate"));
    if (text(line, "creduom").trimmed().isEmpty())
        fieldOf(line, "creduom").SetAsString(text(line, "uom"));
    set(line, "credqtyinsum", number(line, "credqty") * returnConversion(line));
    CreditRateChange();
}

void ReceiptReturnLines::CreditRateChange()
{
    TtbTable& line = data_.RADetail;
    set(line, "credamount", RoundCurrency(number(line, "credrate") * number(line, "credqty")));
    CreditAmountChange();
}

// A typed amount enters the chain here and leaves rate and quantity untouched, so the amount need
// not equal their product.
void ReceiptReturnLines::CreditAmountChange()
{
    CreditTax();
    CompletionRule();
}

void ReceiptReturnLines::CreditTax()
{
    TtbTable& line = data_.RADetail;
    if (!TaxInUse())
        return;
    // When the tax group yields no rate, the tax already on the line stays.
    if (const std::optional<double> rate = HostTaxGroupRate(text(line, "taxgroup").trimmed()))
        set(line, "credtax", RoundCurrency(number(line, "credamount") * *rate / 100));
}

void ReceiptReturnLines::CompletionRule()
{
    TtbTable& line = data_.RADetail;
    const bool credited = number(line, "credqty") != 0 || number(line, "credamount") != 0;
    // A line without credit whose type gives none keeps its marks, since it is completed by double
    // click. A credit line brought back to zero is reopened.
    if (!credited && !IsCreditReturnType(fieldOf(line, "racode").AsInteger()))
        return;
    fieldOf(line, "complete").SetAsBoolean(credited);
    fieldOf(line, "completedtt").SetAsBoolean(credited);
}

void ReceiptReturnLines::CreditQuantityValidate(TField& field)
{
    // Zero passes for any type, so that a credit can be cleared after the type has changed.
    if (field.AsFloat() != 0 && !IsCreditReturnType(fieldOf(data_.RADetail, "racode").AsInteger()))
        throw Exception(
            QStringLiteral("This line is not a return for credit line and therefore cannot have a quantity"));
}

void ReceiptReturnLines::CreditAmountValidate(TField& field)
{
    if (field.AsFloat() != 0 && !IsCreditReturnType(fieldOf(data_.RADetail, "racode").AsInteger()))
        throw Exception(
            QStringLiteral("This line is not a return for credit line and therefore cannot have a value."));
}

// --- storing with the mirror ---------------------------------------------------------------------

void ReceiptReturnLines::StoreLine()
{
    TtbTable& line = data_.RADetail;
    if (!editing(line))
        return;
    // Posting inside the entry puts the mirror written by AfterPost into the same transaction.
    // After a rollback the row is read again, so it does not go on showing values that were not
    // stored.
    if (!data_.Lines().RunEntry([&line] { line.Post(); }))
        orders::RereadAfterRollback(line);
}

void ReceiptReturnLines::AfterPost(TDataSet&)
{
    if (!data_.LoadingReceiptLines)
        MirrorLine();
}

void ReceiptReturnLines::MirrorLine()
{
    const TtbTable& line = data_.RADetail;
    TtbTable& mirror = data_.RecTrans;
    const QString returnNo = text(line, "ranumber");
    const int lineNo = fieldOf(line, "ralineno").AsInteger();
    const bool credit = IsCreditReturnType(fieldOf(line, "racode").AsInteger());
    const bool credited = number(line, "credqty") != 0 || number(line, "credamount") != 0;
    // The mirror is found by return number and line number, held in the receipt line's order
    // columns.
    const bool found = !mirror.IsEmpty()
        && mirror.Locate(QStringLiteral("ponumber;polineno"), QVariantList { returnNo.trimmed(), lineNo });
    // A credit line with nothing credited has no receipt line: neither kept
    // nor written anew.
    if (credit && !credited) {
        if (found)
            mirror.Delete();
        return;
    }
    if (found) {
        mirror.Edit();
    } else {
        // Job, cost and item fields, description and account are copied when the mirror is
        // created; later updates leave them as they are, except the tax group.
        mirror.Append();
        fieldOf(mirror, "recnumber").SetAsString(data_.ReceiptNumber());
        fieldOf(mirror, "ponumber").SetAsString(returnNo);
        fieldOf(mirror, "polineno").SetAsInteger(lineNo);
        for (const char* name :
            { "job", "extra", "costcode", "category", "itemcode", "equipment", "equipcostcode", "taxgroup" })
            fieldOf(mirror, name).SetValue(fieldOf(line, name).Value());
        fieldOf(mirror, "description").SetAsString(RichTextToPlain(text(line, "description")).left(30));
        if (!text(line, "location").trimmed().isEmpty())
            fieldOf(mirror, "location").SetAsString(text(line, "location"));
        fieldOf(mirror, "glaccount").SetAsString(text(line, "account"));
    }
    // A new mirror of a line without credit skips these values and just carries the complete mark.
    // An existing one is always updated, so that a cleared credit reaches it. Rate and conversion
    // stay positive: a credit of 5 at 12.50 becomes quantity -5 and value -62.50, and quantity
    // times rate still gives the value.
    if (found || credit) {
        // The vendor's credit is a receipt of negative quantity and value.
        set(mirror, "origpoqty", -number(line, "quantity"));
        set(mirror, "origpovalue", -number(line, "amount"));
        fieldOf(mirror, "taxgroup").SetAsString(text(line, "taxgroup"));
        set(mirror, "taxamount", -number(line, "credtax"));
        set(mirror, "qtyreceived", -number(line, "credqty"));
        set(mirror, "recrate", number(line, "credrate"));
        set(mirror, "valuereceived", -number(line, "credamount"));
        fieldOf(mirror, "recuom").SetAsString(text(line, "creduom"));
        set(mirror, "recconvfact", number(line, "conversion"));
        set(mirror, "recqtyinsum", -number(line, "credqtyinsum"));
    }
    fieldOf(mirror, "complete").SetAsBoolean(fieldOf(line, "complete").AsBoolean());
    // Runs while the mirror is still in edit, after its tax group and amount are set; the argument
    // is true for a newly added row.
    data_.Lines().ReceiptLineTax(!found);
    mirror.Post();
}
