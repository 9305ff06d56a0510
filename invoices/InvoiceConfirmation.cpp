/*
 * Carries a receipt line's confirmed figures into the invoice. Assigning a confirmed field derives
 * the figures that depend on it, and storing the receipt line creates, changes or deletes its
 * invoice line and corrects the order line. Commands assign the figures and then store through
 * RunAction, which adds the transaction, the totals and the recovery after a failure. The helpers
 * share one invoice line cursor, so FindInvoiceLine or an append has to place it before it is
 * read. Flags such as DetailOpen, FieldEventsOff and resetTaxPending_ decide which rules run and
 * must not outlive their command.
 */
#include "invoices/InvoiceConfirmation.h"

#include <cmath>

#include "data/ItemPricing.h"
#include "data/Money.h"
#include "data/ReceiptKinds.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "invoices/APInvData.h"
#include "invoices/InvoiceLineRules.h"
#include "invoices/InvoiceRecords.h"
#include "invoices/InvoiceTaxDistribution.h"
#include "orders/LineHostCodes.h"
#include "platform/core/Errors.h"
#include "platform/core/ScopedFlag.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DialogService.h"
#include "receiving/ReceiptNumbering.h"
#include "receiving/TaxDistribution.h"

namespace {

// The topic behind the Help button of the warning on a stock line's confirmed quantity.
constexpr int stockConfirmationHelpContext = 23;

using fieldaccess::editing;
using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;

const QString confirmationRolledBack
    = QStringLiteral("An error occurred while changing this invoice. Your database has been rolled back.");

// Amounts compared in the currency's four decimals.
qint64 tenThousandths(double amount) { return std::llround(amount * 10000); }

// Returns a closed table that the caller owns; openCursor opens it at its first use.
std::unique_ptr<TtbTable> keyedCursor(TtbDatabase* database, const char* file, const char* index)
{
    auto table = std::make_unique<TtbTable>(database);
    table->SetTableName(QLatin1String(file));
    table->SetIndexFieldNames(QLatin1String(index));
    GuardInvoiceTable(*table, file);
    return table;
}

// Only a null or an empty string counts as empty. A numeric 0 is a value and is copied.
bool isEmptyLineCode(const QVariant& value)
{
    return value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
}

void openCursor(TtbTable& table)
{
    if (!table.Active())
        table.Open();
}

}

// Static, so shared by all objects of the class: while it is true, none of them shows the rate
// message.
bool InvoiceConfirmation::RateWarningGiven = false;

TField& InvoiceConfirmation::Line(const char* name)
{
    // The first use of a name inserts a null entry, which is then filled; later uses skip the
    // lookup. The stored pointers rely on the table keeping its field objects.
    TField*& field = lineFields_[name];
    if (field == nullptr)
        field = &fieldOf(data_.RecTrans, name);
    return *field;
}

// Gives the field of whatever record invoiceLine_ stands on. Before assigning through it, the
// cursor must be on the right line and in edit or insert state.
TField& InvoiceConfirmation::Inv(const char* name)
{
    TField*& field = invoiceLineFields_[name];
    if (field == nullptr)
        field = &fieldOf(*invoiceLine_, name);
    return *field;
}

InvoiceConfirmation::InvoiceConfirmation(APInvData& data)
    : data_(data)
{
    // The cursors use the receipt lines' database, the one on which RunAction opens its
    // transaction, so their stores are undone together with the line's.
    TtbDatabase* database = data_.RecTrans.Database();
    invoiceLine_ = keyedCursor(database, "apintrans", "invoiceno;receiptlineno");
    orderLine_ = keyedCursor(database, "podetail", "polineno");
    receiptTax_ = keyedCursor(database, "rectax", "RecLineNo");
    receiptHeader_ = keyedCursor(database, "recheader", "recnumber");
}

InvoiceConfirmation::~InvoiceConfirmation() = default;

void InvoiceConfirmation::Attach()
{
    TtbTable& lines = data_.RecTrans;
    // The calculated field is added before the fields are prepared, so the lookups below find it
    // with the others.
    lines.AddCalculatedField(QStringLiteral("ConfirmStatus"), TFieldType::ftInteger);
    lines.PrepareFields();
    statusField_ = &fieldOf(lines, "ConfirmStatus");
    confirmedField_ = &fieldOf(lines, "confirmed");
    confirmedHereField_ = &fieldOf(lines, "conftt");
    lines.OnCalcFields = [this](TDataSet& d) { CalcFields(d); };
    lines.BeforeEdit = [this](TDataSet& d) { BeforeEdit(d); };
    lines.BeforePost = [this](TDataSet& d) { BeforePost(d); };
    const auto bind = [&lines](const char* name, auto validate, auto change) {
        TField& field = fieldOf(lines, name);
        field.OnValidate = validate;
        field.OnChange = change;
    };
    bind(
        "confirmedqty", [this](TField& f) { confirmedqtyValidate(f); },
        [this](TField& f) { confirmedqtyChange(f); });
    bind(
        "confirmedrate", [this](TField& f) { confirmedrateValidate(f); },
        [this](TField& f) { confirmedrateChange(f); });
    bind(
        "confirmedvalue", [this](TField& f) { confirmedvalueValidate(f); },
        [this](TField& f) { confirmedvalueChange(f); });
    bind(
        "retentioncode", [this](TField& f) { retentioncodeValidate(f); },
        [this](TField& f) { retentioncodeChange(f); });
}

// --- the line's figures --------------------------------------------------------------------

double InvoiceConfirmation::ReceivedRate() const
{
    const TtbTable& line = data_.RecTrans;
    // A stored rate wins; otherwise the rate comes from value and quantity: 10.50 for 4 gives
    // 2.625. Without a quantity it is 0, which avoids the division.
    const double rate = number(line, "recrate");
    if (rate != 0)
        return rate;
    const double quantity = number(line, "qtyreceived");
    return quantity != 0 ? number(line, "valuereceived") / quantity : 0.0;
}

int InvoiceConfirmation::LineStatus() const
{
    // Gives 1 for a line confirmed on this invoice, 2 for one confirmed elsewhere and 0 for an
    // open one. The conftt mark is tested first, because a line confirmed here carries both marks.
    if (confirmedHereField_->AsBoolean())
        return 1;
    return confirmedField_->AsBoolean() ? 2 : 0;
}

// The rule of LineStatus written out on the cached fields. Change both together, or the status
// shown and the commands' tests disagree.
void InvoiceConfirmation::CalcFields(TDataSet&)
{
    // Runs on every move over the lines: the fields are looked up once.
    statusField_->SetAsInteger(confirmedHereField_->AsBoolean() ? 1 : confirmedField_->AsBoolean() ? 2 : 0);
}

bool InvoiceConfirmation::ConfirmedElsewhere() const { return LineStatus() == 2; }

// --- field rules ---------------------------------------------------------------------------------

void InvoiceConfirmation::confirmedqtyChange(TField&)
{
    const double value = RoundCurrency(Line("confirmedqty").AsFloat() * Line("confirmedrate").AsFloat());
    if (tenThousandths(Line("confirmedvalue").AsFloat()) != tenThousandths(value)) {
        // While the flag is up, confirmedvalueValidate asks nothing, since the value follows from
        // a figure the user has already answered for. An equal value is not assigned again, so the
        // value's change rules do not run for it.
        const ScopedFlag assigning(ValueFromQuantityAndRate);
        Line("confirmedvalue").SetAsFloat(value);
    }
    // The line's split no longer fits its tax; it is reset when the line is stored.
    if (!confirmedUnchanged_ && !data_.BatchUpdate)
        resetTaxPending_ = true;
}

void InvoiceConfirmation::confirmedrateChange(TField&)
{
    // The test for a positive quantity guards the division. With 4 received for 10.50 the unit
    // rate is 2.625, so a confirmed rate of 2.75 gives the message.
    const double received = Line("qtyreceived").AsFloat();
    if (!RateWarningGiven && received > 0
        && Line("confirmedrate").AsFloat() > Line("valuereceived").AsFloat() / received) {
        RateWarningGiven = true;
        dialogs().showMessage(QStringLiteral("The confirmed rate is greater than the received unit rate."));
    }
    RateWarningGiven = true;
    // A line of a value alone (no quantity) keeps its value: no rate makes it.
    const double quantity = Line("confirmedqty").AsFloat();
    if (quantity == 0)
        return;
    const ScopedFlag assigning(ValueFromQuantityAndRate);
    Line("confirmedvalue").SetAsFloat(RoundCurrency(quantity * Line("confirmedrate").AsFloat()));
}

void InvoiceConfirmation::confirmedvalueChange(TField&)
{
    // A value equal to the received one takes the received tax as it stands, so no rounding
    // difference creeps in. Otherwise the group's rate applies: 200 at 7 percent gives 14. A group
    // whose rate is not found leaves the tax amount unchanged.
    if (TaxInUse()) {
        const double value = Line("confirmedvalue").AsFloat();
        const QString group = Line("taxgroup").AsString().trimmed();
        if (tenThousandths(value) == tenThousandths(Line("valuereceived").AsFloat())) {
            Line("confirmedtaxamount").SetAsFloat(Line("taxamount").AsFloat());
        } else if (group.isEmpty()) {
            Line("confirmedtaxamount").SetAsFloat(0);
        } else if (const std::optional<double> rate = HostTaxGroupRate(group)) {
            Line("confirmedtaxamount").SetAsFloat(RoundCurrency(value * *rate / 100));
        }
    }
    ComputeRetention(false);
}

// With override the result also goes to retentionoverride, which BeforePost prefers to the rule's
// own calculation. A change of value passes false and refreshes retentionamt alone; a new
// retention code passes true.
void InvoiceConfirmation::ComputeRetention(bool override)
{
    const QString code = Line("retentioncode").AsString().trimmed();
    // Without a code or an order line both retention fields keep what they hold.
    if (code.isEmpty() || !FindOrderLine())
        return;
    const double received = Line("valuereceived").AsFloat();
    // The order line's received value already includes this line, so the line's part is taken off
    // and passed separately.
    double retention = CalcRetention(*QZDM, code, number(*orderLine_, "revextendedvalue"),
        number(*orderLine_, "valuereceived") - received, received);
    // The retainage also covers the tax.
    if (received != 0)
        retention += retention * Line("taxamount").AsFloat() / received;
    retention = RoundCurrency(retention);
    Line("retentionamt").SetAsFloat(retention);
    if (override)
        Line("retentionoverride").SetAsFloat(retention);
}

void InvoiceConfirmation::retentioncodeValidate(TField& field)
{
    // A blank code is allowed and means no rule; anything else has to be among the stored rules.
    const QString code = field.AsString().trimmed();
    if (code.isEmpty())
        return;
    TtbTable& rules = QZDM->Retentions;
    const TableScope scope(rules);
    if (!rules.Locate(QStringLiteral("retrulecode"), code, {}))
        throw Exception(QStringLiteral("Invalid retainage code."));
}

void InvoiceConfirmation::retentioncodeChange(TField&) { ComputeRetention(true); }

// --- over-confirmation ------------------------------------------------------------------------

bool InvoiceConfirmation::CheckOverConfirmation(ConfirmedFigure kind, double receivedValue,
    double receivedRate, double receivedQuantity, double confirmedValue, double confirmedRate,
    double confirmedQuantity)
{
    // More than 0.009 over counts, compared in the currency's four decimals.
    const auto over = [receivedValue](double value) {
        // Against 100.00 received, 100.0090 differs by 90 units and passes, while 100.01 differs
        // by 100 and raises the question.
        return tenThousandths(value) - tenThousandths(receivedValue) > 90;
    };
    const QString valueText = QStringLiteral("You are confirming more than the received value of this line.");
    QStringList texts;
    // Each kind tests the figure being typed and, for quantity and rate, the value it would make.
    // Both texts can apply, and they are shown in one question.
    switch (kind) {
    case ConfirmedFigure::Quantity:
        if (confirmedQuantity > receivedQuantity)
            texts << QStringLiteral("You are confirming more than was received.");
        if (over(confirmedQuantity * confirmedRate))
            texts << valueText;
        break;
    case ConfirmedFigure::Rate:
        if (tenThousandths(confirmedRate) > tenThousandths(receivedRate))
            texts << QStringLiteral("Your confirmation rate is greater than the received rate.");
        if (over(confirmedQuantity * confirmedRate))
            texts << valueText;
        break;
    case ConfirmedFigure::Value:
        if (over(confirmedValue))
            texts << QStringLiteral("You are exceeding the received value of this line.");
        break;
    }
    if (texts.isEmpty())
        return false;
    // True means the user answered No and the figure has to be refused. Nothing exceeded, or a
    // Yes, gives false.
    return dialogs().ask(MessageKind::Warning,
               texts.join(QLatin1Char('\n')) + QStringLiteral("\nDo you want to continue?"),
               DialogButton::Yes | DialogButton::No)
        == DialogButton::No;
}

void InvoiceConfirmation::confirmedqtyValidate(TField& field)
{
    // The questions belong to the open detail window; commands that assign figures while it is
    // closed are not interrupted.
    if (!DetailOpen)
        return;
    const TtbTable& line = data_.RecTrans;
    const double quantity = field.AsFloat();
    // A stock line has an item code but neither a job nor a piece of equipment.
    const bool stockLine = !text(line, "itemcode").trimmed().isEmpty()
        && text(line, "job").trimmed().isEmpty() && text(line, "equipment").trimmed().isEmpty();
    // Confirming nothing or exactly what was received needs no warning.
    if (stockLine && quantity != 0 && quantity != number(line, "qtyreceived")) {
        MessageRequest warning;
        warning.kind = MessageKind::Warning;
        warning.text
            = QStringLiteral("Adjusting this quantity will adjust the item quantity on hand.\n No further "
                             "invoice lines can be applied to this receipt line once this invoice has "
                             "been posted.");
        warning.buttons = DialogButton::Ok | DialogButton::Cancel;
        warning.helpContext = stockConfirmationHelpContext;
        // DeclineFigure throws, so after a Cancel the second question below is not asked.
        if (dialogs().message(warning) == DialogButton::Cancel)
            DeclineFigure(field);
    }
    // The new quantity comes from the field being validated, while value and rate are the ones the
    // line holds so far.
    if (CheckOverConfirmation(ConfirmedFigure::Quantity, number(line, "valuereceived"), ReceivedRate(),
            number(line, "qtyreceived"), number(line, "confirmedvalue"), number(line, "confirmedrate"),
            quantity))
        DeclineFigure(field);
}

// Does not return: EAbort refuses the assignment without another message, as the user has just
// answered a question.
void InvoiceConfirmation::DeclineFigure(const TField& field)
{
    ShowFigureAgain(field.FieldName());
    throw EAbort();
}

void InvoiceConfirmation::confirmedrateValidate(TField& field)
{
    if (!DetailOpen)
        return;
    const TtbTable& line = data_.RecTrans;
    if (CheckOverConfirmation(ConfirmedFigure::Rate, number(line, "valuereceived"), ReceivedRate(),
            number(line, "qtyreceived"), number(line, "confirmedvalue"), field.AsFloat(),
            number(line, "confirmedqty")))
        DeclineFigure(field);
}

void InvoiceConfirmation::confirmedvalueValidate(TField& field)
{
    // A value derived from quantity and rate was already judged by the rule of the figure that
    // changed; asking here would repeat the question.
    if (!DetailOpen || ValueFromQuantityAndRate)
        return;
    const TtbTable& line = data_.RecTrans;
    if (CheckOverConfirmation(ConfirmedFigure::Value, number(line, "valuereceived"), ReceivedRate(),
            number(line, "qtyreceived"), field.AsFloat(), number(line, "confirmedrate"),
            number(line, "confirmedqty")))
        DeclineFigure(field);
}

// --- the line's record events -------------------------------------------------------------------

void InvoiceConfirmation::BeforeEdit(TDataSet&)
{
    // Commands raise these flags for their own edits, so this check covers an edit begun outside
    // them.
    if (data_.FieldEventsOff || data_.BatchUpdate)
        return;
    data_.CheckInvoiceChangeable();
}

// Puts invoiceLine_ on the invoice line made from the current receipt line. On false the cursor
// must not be read as that line.
bool InvoiceConfirmation::FindInvoiceLine()
{
    openCursor(*invoiceLine_);
    return invoiceLine_->FindKey(
        { data_.InvoiceNumber(), fieldOf(data_.RecTrans, "receiptlineno").AsLargeInt() });
}

TtbTable& InvoiceConfirmation::InvoiceLine() { return *invoiceLine_; }

std::unordered_set<qint64> InvoiceConfirmation::InvoicedReceiptLines() const
{
    // Read through a table of its own, so neither invoiceLine_ nor the window's tables move.
    TtbTable lines(data_.RecTrans.Database());
    OpenInvoiceTable(lines, "apintrans", "invoiceno;receiptlineno");
    lines.SetRange({ data_.InvoiceNumber() }, { data_.InvoiceNumber() });
    const TFieldColumns numbers = lines.ReadFieldColumns({ "receiptlineno" });
    std::unordered_set<qint64> invoiced;
    for (int i = 0; i < numbers.RecordCount(); ++i)
        invoiced.insert(numbers.Value(i, 0).toLongLong());
    return invoiced;
}

bool InvoiceConfirmation::MayBeInvoiced()
{
    // Without the set the answer is yes, meaning that the caller has to search. With it, lines not
    // in the set are spared the search, which holds only as long as each new invoice line is added
    // to the set.
    return !invoicedLines_ || invoicedLines_->contains(Line("receiptlineno").AsLargeInt());
}

bool InvoiceConfirmation::FindOrderLine()
{
    // A number below 1 means the receipt line belongs to no order line, so there is nothing to
    // correct.
    const qint64 orderLine = fieldOf(data_.RecTrans, "polineno").AsLargeInt();
    if (orderLine < 1)
        return false;
    openCursor(*orderLine_);
    // Read afresh: another workstation's confirmation may have moved it.
    return orderLine_->FindKey({ orderLine });
}

void InvoiceConfirmation::ShowLineTaxRows()
{
    TtbTable& rows = data_.INVTAX;
    openCursor(rows);
    // Limits INVTAX to the rows of the line under invoiceLine_, so that cursor has to be placed,
    // and numbered if it is new, beforehand.
    const qint64 invoiceLine = fieldOf(*invoiceLine_, "invoicelineno").AsLargeInt();
    rows.SetRange({ invoiceLine }, { invoiceLine });
}

// Brings the invoice into step with the receipt line about to be stored. Not confirmed and not
// invoiced does nothing; not confirmed but invoiced takes the invoice line away; confirmed changes
// the existing line or appends one. The order line is corrected by differences, so they are worked
// out before the invoice line's old figures are overwritten.
void InvoiceConfirmation::BeforePost(TDataSet&)
{
    if (data_.BatchUpdate) {
        // The mark is dropped here too; left standing, it would reset the tax of the next line
        // stored outside the batch.
        resetTaxPending_ = false;
        return;
    }
    TtbTable& line = data_.RecTrans;
    const bool confirmed = Line("confirmed").AsBoolean();
    const bool found = MayBeInvoiced() && FindInvoiceLine();
    // The old split goes before the new tax is written further down. A line that is not invoiced
    // yet has no split to reset.
    if (resetTaxPending_) {
        resetTaxPending_ = false;
        if (found)
            ResetConfirmedLineTax();
    }
    TtbTable& invoiceLine = *invoiceLine_;
    const double confirmedQuantity = Line("confirmedqty").AsFloat();
    const double confirmedValue = Line("confirmedvalue").AsFloat();
    const auto correctOrderLine = [&](double valueChange, double quantityChange) {
        // Adding nothing (a line confirmed as received) writes nothing.
        if ((valueChange == 0 && quantityChange == 0) || !FindOrderLine())
            return;
        TtbTable& order = *orderLine_;
        // The order line is changed by adding, not by setting, so what other receipt lines
        // contributed to it remains.
        order.Edit();
        fieldaccess::set(order, "valuereceived", number(order, "valuereceived") + valueChange);
        fieldaccess::set(order, "qtyrecd", number(order, "qtyrecd") + quantityChange);
        order.Post();
    };
    if (!confirmed) {
        if (!found)
            return;
        // Rule C: the order line back to as received, the invoice line and its rows gone.
        correctOrderLine(Line("valuereceived").AsFloat() - Inv("valuereceived").AsFloat(),
            Line("qtyreceived").AsFloat() - Inv("qtyreceived").AsFloat());
        if (data_.INVTAX.Active()) {
            // The tax rows are found by the invoice line's number, so they have to go while that
            // line still exists.
            ShowLineTaxRows();
            while (!data_.INVTAX.IsEmpty())
                data_.INVTAX.Delete();
        }
        invoiceLine.Delete();
        return;
    }
    if (found) {
        // The order line already reflects the invoiced figures, so a changed line is measured
        // against those and a new one against the received figures. With 10 received, confirming 8
        // adds -2; changing that to 9 later adds 9 - 8 = 1.
        correctOrderLine(confirmedValue - Inv("valuereceived").AsFloat(),
            confirmedQuantity - Inv("qtyreceived").AsFloat());
        invoiceLine.Edit();
    } else {
        correctOrderLine(confirmedValue - Line("valuereceived").AsFloat(),
            confirmedQuantity - Line("qtyreceived").AsFloat());
        openCursor(invoiceLine);
        invoiceLine.Append();
        // Drawn in memory, stored once at the commit.
        Inv("invoicelineno").SetAsInteger(NextInvLineNo(*QZDM));
        Inv("invoiceno").SetAsString(data_.InvoiceNumber());
        Inv("supplier").SetAsString(data_.Vendor());
        Inv("receiptno").SetAsString(Line("recnumber").AsString());
        Inv("receiptlineno").SetAsInteger(Line("receiptlineno").AsLargeInt());
        // Keeps the set complete during ConfirmAll, so a later store of this line searches for the
        // invoice line instead of appending a second one.
        if (invoicedLines_)
            invoicedLines_->insert(Line("receiptlineno").AsLargeInt());
        for (const char* name : { "ponumber", "polineno", "poline", "taxgroup", "job", "extra", "costcode",
                 "category", "itemcode", "SupplierItemCode", "equipment", "equipcostcode", "eqodometer",
                 "glaccount", "location" }) {
            // A new record's fields start empty: most of a line's codes stay so.
            const QVariant value = Line(name).Value();
            if (!isEmptyLineCode(value))
                Inv(name).SetValue(value);
        }
        Inv("retentionrule").SetAsString(Line("retentioncode").AsString());
        Inv("emWOID").SetAsString(Line("emWoID").AsString());
        QString description = Line("description").AsString();
        // A receipt line without a description borrows the order line's short one.
        if (description.trimmed().isEmpty())
            description = data_.OrderLineShortDescription(Line("polineno").AsLargeInt());
        Inv("description").SetAsString(description);
        Inv("recprorate").SetAsFloat(Line("prorateamount").AsFloat());
        Inv("recadsupprorate").SetAsFloat(Line("altsupprorate").AsFloat());
    }
    Inv("qtyreceived").SetAsFloat(confirmedQuantity);
    const double rate = Line("confirmedrate").AsFloat();
    // A confirmed rate is taken as it is; otherwise 30 for 12 gives 2.5. With neither a rate nor a
    // quantity the field is left as it was.
    if (rate != 0)
        Inv("rate").SetAsFloat(rate);
    else if (confirmedQuantity != 0)
        Inv("rate").SetAsFloat(confirmedValue / confirmedQuantity);
    Inv("uom").SetAsString(Line("recuom").AsString());
    Inv("qtyinsum").SetAsFloat(confirmedQuantity * Line("recconvfact").AsFloat());
    Inv("convfact").SetAsFloat(Line("recconvfact").AsFloat());
    Inv("valuereceived").SetAsFloat(confirmedValue);
    // The invoice line's tax is the line's own confirmed tax plus its share of the add-on tax. It
    // is assigned only when it differs in the four decimals.
    const double tax = RoundCurrency(Line("confirmedtaxamount").AsFloat() + Line("proratetaxamt").AsFloat());
    if (tenThousandths(Inv("tax").AsFloat()) != tenThousandths(tax))
        Inv("tax").SetAsFloat(tax);
    // An override that is not 0 wins over the rule. With neither, the retention is not touched.
    const double override = Line("retentionoverride").AsFloat();
    const QString rule = Line("retentioncode").AsString();
    if (override != 0)
        Inv("retention").SetAsFloat(override);
    else if (!rule.trimmed().isEmpty())
        fieldaccess::set(invoiceLine, "retention",
            InvoiceLineRetention(*line.Database(), rule, confirmedValue, tax, Line("polineno").AsLargeInt()));
    Inv("approvalid").SetAsString(Line("approvalid").AsString());

    // The receipt's tax rows fit only a line confirmed for the whole received quantity, and they
    // are copied once, when the invoice line is new.
    if (!found && TaxInUse() && APTaxUse() == 3 && tax != 0
        && tenThousandths(confirmedQuantity) == tenThousandths(Line("qtyreceived").AsFloat()))
        CopyReceiptTaxRows();
    // When the tax has already been distributed, that split is kept. The flag counts for one store
    // and is cleared below.
    if (!TaxesDistributed && tax != 0) {
        SplitSingleTax();
        if (TaxInUse() && APTaxUse() == 3) {
            // The line is only noted here; RunAction opens the dialogs after the commit, so the
            // transaction does not wait for the user.
            if (DistributionAsked())
                distributions_.push_back(Line("receiptlineno").AsLargeInt());
            else
                SettleLineTaxRows();
        }
    }
    TaxesDistributed = false;
    if (editing(invoiceLine))
        invoiceLine.Post();
}

void InvoiceConfirmation::SplitSingleTax()
{
    TtbTable& invoiceLine = *invoiceLine_;
    const double tax = number(invoiceLine, "tax");
    const bool liability = TaxLiabilityVendor(data_.Vendor());
    // Both columns are written, so a split left from before cannot add to the new one.
    fieldaccess::set(invoiceLine, "taxLB", liability ? tax : 0.0);
    fieldaccess::set(invoiceLine, "taxAC", liability ? 0.0 : tax);
}

bool InvoiceConfirmation::DistributionAsked() const
{
    // Setting 0 asks for each line and 1 asks except while all lines are being confirmed; with
    // other values no dialog comes and the rows are settled directly.
    const int prompt = SavedInvoiceTaxPrompt(InvoiceTaxPromptKind::Confirmed);
    return prompt == 0 || (prompt == 1 && !ConfirmingAll);
}

void InvoiceConfirmation::CopyReceiptTaxRows()
{
    TtbTable& receiptRows = *receiptTax_;
    openCursor(receiptRows);
    openCursor(data_.INVTAX);
    const qint64 receiptLine = fieldOf(data_.RecTrans, "receiptlineno").AsLargeInt();
    receiptRows.SetRange({ receiptLine }, { receiptLine });
    // A receipt line without tax rows leaves the invoice line with the single split made
    // afterwards.
    if (receiptRows.IsEmpty())
        return;
    TtbTable& rows = data_.INVTAX;
    const bool addonTax = number(data_.RecTrans, "proratetaxamt") != 0;
    ShowLineTaxRows();
    for (receiptRows.First(); !receiptRows.Eof(); receiptRows.Next()) {
        rows.Append();
        for (const char* name : { "ReceiptNo", "RecLineNo", "PoNumber", "TaxType", "ActualTax", "LiabilityTa",
                 "sortorder", "linetax" })
            fieldOf(rows, name).SetValue(fieldOf(receiptRows, name).Value());
        // The copied columns describe the receipt; the keys that tie the row to this invoice are
        // set separately.
        fieldOf(rows, "invoicelineno").SetAsInteger(fieldOf(*invoiceLine_, "invoicelineno").AsLargeInt());
        fieldOf(rows, "invoiceNo").SetAsString(data_.InvoiceNumber());
        fieldOf(rows, "supplier").SetAsString(data_.Vendor());
        if (addonTax)
            ProrateRowAddonTax(TaxTypeRatePercent(text(rows, "TaxType")));
        rows.Post();
    }
    // Each row's share is worked out alone, so together they can miss the line's add-on tax by
    // cents; the balancing closes that gap.
    if (addonTax)
        BalanceAddonTax();
}

// --- the invoice line's tax operations ------------------------------------------------------------

void InvoiceConfirmation::SumLineTaxes()
{
    ShowLineTaxRows();
    SumInvoiceLineTaxes(*invoiceLine_, data_.INVTAX);
}

// Puts the line's tax back into one column and deletes its rows. The taxLB and taxAC pair takes
// the whole tax, the other pair only the line's own: with 14 own and 1.50 from add-ons they get
// 15.50 and 14. It searches for the invoice line itself and stores it, so the caller has to open a
// new edit afterwards.
void InvoiceConfirmation::ResetConfirmedLineTax()
{
    if (!FindInvoiceLine())
        return;
    TtbTable& invoiceLine = *invoiceLine_;
    const TtbTable& line = data_.RecTrans;
    invoiceLine.Edit();
    const double own = number(line, "confirmedtaxamount");
    const double whole = RoundCurrency(own + number(line, "proratetaxamt"));
    const bool liability = TaxLiabilityVendor(data_.Vendor());
    fieldaccess::set(invoiceLine, "taxLB", liability ? whole : 0.0);
    fieldaccess::set(invoiceLine, "taxAC", liability ? 0.0 : whole);
    fieldaccess::set(invoiceLine, "recTaxLB", liability ? own : 0.0);
    fieldaccess::set(invoiceLine, "rexTaxAC", liability ? 0.0 : own);
    invoiceLine.Post();
    if (!data_.INVTAX.Active())
        return;
    ShowLineTaxRows();
    while (!data_.INVTAX.IsEmpty())
        data_.INVTAX.Delete();
}

void InvoiceConfirmation::ProrateRowAddonTax(double ratePercent)
{
    TtbTable& rows = data_.INVTAX;
    // The row's add-on tax is the line's add-on amount at the row's rate, 50 at 7 percent being
    // 3.50. The row's own actual and liability taxes go along to decide the split.
    const auto [actual, liability]
        = SplitAddonTax(number(data_.RecTrans, "prorateamount") * ratePercent / 100,
            number(rows, "ActualTax"), number(rows, "LiabilityTa"));
    // A row being appended is already open for changes, a stored one is not. In both cases the
    // caller posts it.
    if (!editing(rows))
        rows.Edit();
    fieldaccess::set(rows, "ProrateAC", actual);
    fieldaccess::set(rows, "ProrateLB", liability);
}

void InvoiceConfirmation::BalanceAddonTax()
{
    TtbTable& rows = data_.INVTAX;
    ShowLineTaxRows();
    // Summed in whole cents, so the comparison is exact and no fractions build up over the rows.
    qint64 sum = 0;
    for (rows.First(); !rows.Eof(); rows.Next())
        sum += std::llround(number(rows, "ProrateAC") * 100) + std::llround(number(rows, "ProrateLB") * 100);
    const qint64 wanted = std::llround(number(data_.RecTrans, "proratetaxamt") * 100);
    if (sum == wanted || rows.IsEmpty())
        return;
    rows.Last();
    // Example: rows adding up to 5.00 against 5.01 wanted leave 0.01 for the last row; with 1.67
    // liability and no actual part it becomes 1.68.
    const double difference = static_cast<double>(wanted - sum) / 100;
    const double actual = number(rows, "ProrateAC");
    const double liability = number(rows, "ProrateLB");
    // The remainder goes to the larger part by magnitude, whatever its sign,
    // so that the rows always add up to the line's add-on tax; a row with no
    // add-on tax yet takes it where its own tax lies.
    const bool toLiability = actual == 0 && liability == 0
        ? number(rows, "ActualTax") == 0 && number(rows, "LiabilityTa") != 0
        : std::fabs(liability) > std::fabs(actual);
    rows.Edit();
    if (toLiability)
        fieldaccess::set(rows, "ProrateLB", RoundCentsAwayFromZero(liability + difference));
    else
        fieldaccess::set(rows, "ProrateAC", RoundCentsAwayFromZero(actual + difference));
    rows.Post();
}

// The order matters: the shares are set row by row, then balanced, and only then summed into the
// invoice line, so the line gets the final figures. Without add-on tax just the sum is taken.
void InvoiceConfirmation::SettleLineTaxRows()
{
    ShowLineTaxRows();
    TtbTable& rows = data_.INVTAX;
    if (number(data_.RecTrans, "proratetaxamt") != 0) {
        for (rows.First(); !rows.Eof(); rows.Next()) {
            ProrateRowAddonTax(TaxTypeRatePercent(text(rows, "TaxType")));
            rows.Post();
        }
        BalanceAddonTax();
    }
    SumLineTaxes();
}

// --- commands --------------------------------------------------------------------------------

bool InvoiceConfirmation::RunAction(const std::function<void()>& change)
{
    // Runs a change as one transaction: all its stores and the new totals are kept, or none are.
    // BeforePost fills this list while the change runs, so it starts empty. False means that the
    // change was rolled back and the message shown; EAbort is passed on to the caller.
    distributions_.clear();
    {
        // The block ends this flag before the tax dialogs below, which start actions of their own.
        const ScopedFlag action(inAction_);
        TtbDatabase& database = *data_.RecTrans.Database();
        try {
            TransactionGuard transaction(database);
            // Held open for the action: each new invoice line draws its number from it.
            const TableScope counters(QZDM->APCtl);
            change();
            data_.APINTrans.Refresh();
            {
                // Callers usually raise these flags for their own assignments. They are lowered
                // here so that the totals run with the normal rules, still inside the transaction.
                const ScopedFlag eventsOn(data_.FieldEventsOff, false);
                const ScopedFlag batchOff(data_.BatchUpdate, false);
                data_.RecalcTotals();
            }
            transaction.Commit();
        } catch (...) {
            // Marks left by the abandoned store would otherwise act on the next line stored.
            resetTaxPending_ = false;
            TaxesDistributed = false;
            // The rollback undid the stores: the views go back to the records.
            for (TtbTable* table : { &data_.RecTrans, &data_.APINTrans, &data_.INVTAX, &data_.APINHead,
                     &data_.APINDetail, invoiceLine_.get(), orderLine_.get() })
                if (editing(*table))
                    table->Cancel();
            // Refreshed only after the pending edits above are cancelled, so no table is reread in
            // the middle of a change.
            for (TtbTable* table :
                { &data_.APINHead, &data_.APINDetail, &data_.APINTrans, &data_.RecTrans, &data_.RecHeader })
                if (table->Active())
                    table->Refresh();
            if (data_.INVTAX.Active())
                data_.INVTAX.Refresh();
            data_.View().ShowInvoice();
            try {
                // Thrown again to sort it by type: EAbort stands first and goes on without a
                // message, other exceptions of the library become the message, and foreign ones
                // leave the function.
                throw;
            } catch (const EAbort&) {
                throw;
            } catch (const Exception&) {
                dialogs().error(confirmationRolledBack);
                return false;
            }
        }
    }
    data_.APINTrans.Refresh();
    // The invoice line of the line just stored becomes current.
    if (!data_.RecTrans.IsEmpty() && data_.RecTrans.State() == TDataSetState::dsBrowse)
        data_.APINTrans.Locate(
            QStringLiteral("receiptlineno"), fieldOf(data_.RecTrans, "receiptlineno").AsLargeInt());
    // The tax dialogs come once the confirmation is stored; each settles its
    // rows in an action of its own.
    const std::vector<long long> asked = std::move(distributions_);
    // The local list carries the lines from here on, because each nested RunAction empties the
    // member at its start.
    distributions_.clear();
    for (const long long receiptLine : asked) {
        // The dialog works on the current lines, so both cursors are placed first; a line that can
        // no longer be found is skipped.
        if (!data_.RecTrans.Locate(QStringLiteral("receiptlineno"), receiptLine) || !FindInvoiceLine())
            continue;
        DistributeTax();
        RunAction([this] {
            // Searched again, since the dialog and the start of the action may have moved the
            // cursor.
            if (FindInvoiceLine()) {
                SettleLineTaxRows();
                if (editing(*invoiceLine_))
                    invoiceLine_->Post();
            }
        });
    }
    // The confirmation was committed before the dialogs, so a nested action that returns false
    // does not change this answer.
    return true;
}

// With sentAsPosted an invoice already sent counts as posted. The toggle passes false and opening
// the detail passes true, so the detail is the stricter of the two.
void InvoiceConfirmation::CheckLineChangeable(const char* posted, const char* voided, bool sentAsPosted) const
{
    const TtbTable& header = data_.APINHead;
    if (fieldOf(header, "posted").AsBoolean() || (sentAsPosted && fieldOf(header, "postedtokq").AsBoolean()))
        throw Exception(QLatin1String(posted));
    if (fieldOf(header, "voided").AsBoolean())
        throw Exception(QLatin1String(voided));
}

// Leaves the line in edit state with the received figures and both marks set; the caller stores or
// cancels it.
void InvoiceConfirmation::ConfirmInFull()
{
    TtbTable& line = data_.RecTrans;
    if (!editing(line))
        line.Edit();
    // The quantity comes first, because the fallback rate divides by it and the rate's change rule
    // multiplies by it.
    Line("confirmedqty").SetAsFloat(Line("qtyreceived").AsFloat());
    Line("confirmed").SetAsBoolean(true);
    Line("conftt").SetAsBoolean(true);
    double rate = Line("recrate").AsFloat();
    if (rate == 0 && Line("confirmedqty").AsFloat() != 0)
        rate = Line("valuereceived").AsFloat() / Line("confirmedqty").AsFloat();
    // The rate first: its change rule derives a value, which the received
    // value and tax then replace, so a line confirmed in full carries what
    // was received (4 at 2.5 received for 10.50 stays 10.50).
    Line("confirmedrate").SetAsFloat(rate);
    // With a quantity the rate's rule has just assigned the value, and the
    // value's rules have run on it: when that is the received value already,
    // assigning it again would change nothing.
    const double received = Line("valuereceived").AsFloat();
    if (Line("confirmedqty").AsFloat() == 0 || Line("confirmedvalue").AsFloat() != received)
        Line("confirmedvalue").SetAsFloat(received);
    Line("confirmedtaxamount").SetAsFloat(Line("taxamount").AsFloat());
}

// True also covers the cases with nothing to do: the grid not focused, no line, or a line
// confirmed elsewhere. False comes only from a rolled-back action.
bool InvoiceConfirmation::ToggleLineConfirmation(bool gridFocused)
{
    data_.LockInvoice();
    static const char* const posted = "Invoice is posted. You cannot edit the detail";
    CheckLineChangeable(posted, "Invoice is Voided. You cannot edit the detail", false);
    TtbTable& line = data_.RecTrans;
    if (!gridFocused || line.IsEmpty() || ConfirmedElsewhere())
        return true;
    const ScopedFlag eventsOff(data_.FieldEventsOff);
    // Read before the edit, which changes the marks it depends on.
    const bool unconfirm = LineStatus() == 1;
    // The figures are assigned before the action, so that any question of
    // the field rules is answered before anything is written.
    try {
        line.Edit();
        if (unconfirm) {
            // With the quantity at 0 its change rule brings the value to 0 as well. The rate is
            // cleared last, when its rule finds no quantity and leaves the value alone.
            fieldaccess::set(line, "confirmedqty", 0);
            fieldaccess::set(line, "confirmedvalue", 0);
            fieldaccess::set(line, "confirmedtaxamount", 0);
            fieldOf(line, "confirmed").SetAsBoolean(false);
            fieldOf(line, "conftt").SetAsBoolean(false);
            fieldaccess::set(line, "confirmedrate", 0);
        } else {
            ConfirmInFull();
        }
    } catch (...) {
        if (editing(line))
            line.Cancel();
        // No store will follow to use up this mark, so it is cleared with the cancelled edit.
        resetTaxPending_ = false;
        throw;
    }
    const QString receipt = text(line, "recnumber");
    return RunAction([&] {
        line.Post();
        if (!unconfirm)
            return;
        openCursor(*receiptHeader_);
        // A receipt marked as having nothing to invoice has an open line again, so it goes back to
        // a delivery docket.
        if (receiptHeader_->FindKey({ receipt })
            && fieldOf(*receiptHeader_, "type").AsInteger() == ReceiptType::NothingToInvoice) {
            receiptHeader_->Edit();
            fieldOf(*receiptHeader_, "type").SetAsInteger(ReceiptType::DeliveryDocket);
            receiptHeader_->Post();
        }
    });
}

bool InvoiceConfirmation::ConfirmAll()
{
    data_.LockInvoice();
    data_.CheckInvoiceChangeable();
    TtbTable& line = data_.RecTrans;
    // DistributionAsked reads this flag: with setting 1 no tax dialog comes for the lines
    // confirmed here.
    const ScopedFlag all(ConfirmingAll);
    const ScopedFlag eventsOff(data_.FieldEventsOff);
    // The rate warning, when a line would give it, comes before the action.
    // Only five fields of each line are looked at: they are read alone.
    if (!RateWarningGiven) {
        const TFieldColumns lines
            = line.ReadFieldColumns({ "qtyreceived", "recrate", "valuereceived", "confirmed", "conftt" });
        for (int i = 0; i < lines.RecordCount() && !RateWarningGiven; ++i) {
            const double received = lines.AsFloat(i, 0);
            const double rate = lines.AsFloat(i, 1);
            const bool elsewhere = !lines.AsBoolean(i, 4) && lines.AsBoolean(i, 3);
            // A stored rate of 0 cannot exceed: ConfirmInFull then derives the rate from the
            // received value and quantity, which makes the two equal.
            if (!elsewhere && received > 0 && rate != 0 && rate > lines.AsFloat(i, 2) / received) {
                // Raised here, it also keeps confirmedrateChange from opening the message inside
                // the transaction.
                RateWarningGiven = true;
                dialogs().showMessage(
                    QStringLiteral("The confirmed rate is greater than the received unit rate."));
            }
        }
    }
    return RunAction([&] {
        // Read inside the transaction: until it ends only these stores add
        // lines to the invoice (and note them).
        invoicedLines_ = InvoicedReceiptLines();
        // Drops the set when the action ends, by a throw as well. A set left behind would hide
        // lines invoiced later from MayBeInvoiced.
        const struct Forget {
            std::optional<std::unordered_set<qint64>>& lines;
            ~Forget() { lines.reset(); }
        } forget { invoicedLines_ };
        WithControlsDisabled(line, [&] {
            for (line.First(); !line.Eof(); line.Next()) {
                // Lines confirmed elsewhere are left alone. A line already confirmed here, even in
                // part, is set to its received figures again.
                if (LineStatus() == 2)
                    continue;
                ConfirmInFull();
                line.Post();
            }
        });
    });
}

// Prepares the current line for the detail window and leaves it in edit state. False means that
// the window should not open. After true, EndDetail has to be called at the end, since ApplyDetail
// and CancelDetail lower DetailOpen only while they run.
bool InvoiceConfirmation::BeginDetail(bool gridFocused)
{
    static const char* const posted = "Invoice is posted. You cannot edit the detail";
    if (data_.IsPosted())
        throw Exception(QLatin1String(posted));
    data_.LockInvoice();
    TtbTable& line = data_.RecTrans;
    if (line.IsEmpty() || fieldOf(line, "receiptlineno").AsLargeInt() < 1)
        return false;
    // Only the cursor's move matters here; a line not invoiced yet is no obstacle.
    FindInvoiceLine();
    if (!gridFocused)
        return false;
    CheckLineChangeable(posted, "Invoice is Voided. You cannot edit the detail", true);
    if (ConfirmedElsewhere())
        return false;
    // Set outright and not by a scoped flag, because it has to last beyond this call, until
    // EndDetail.
    data_.FieldEventsOff = true;
    RateWarningGiven = true;
    // When the line already holds the received figures, loading them again is no change, and
    // confirmedqtyChange must not mark its tax split for a reset.
    confirmedUnchanged_
        = tenThousandths(number(line, "confirmedqty")) == tenThousandths(number(line, "qtyreceived"))
        && tenThousandths(number(line, "confirmedvalue")) == tenThousandths(number(line, "valuereceived"))
        && tenThousandths(number(line, "confirmedrate")) == tenThousandths(ReceivedRate());
    try {
        line.Edit();
        // The window starts from the received figures, which replace those of an earlier partial
        // confirmation.
        fieldaccess::set(line, "confirmedqty", number(line, "qtyreceived"));
        fieldaccess::set(line, "confirmedvalue", number(line, "valuereceived"));
        double rate = number(line, "recrate");
        if (rate == 0 && number(line, "confirmedqty") != 0)
            rate = number(line, "valuereceived") / number(line, "confirmedqty");
        fieldaccess::set(line, "confirmedrate", rate);
    } catch (...) {
        EndDetail();
        if (editing(line))
            line.Cancel();
        throw;
    }
    confirmedUnchanged_ = false;
    // Raised only after the figures are loaded, so that loading them asks no questions; from here
    // on the user's entries do.
    DetailOpen = true;
    return true;
}

bool InvoiceConfirmation::ApplyDetail()
{
    TtbTable& line = data_.RecTrans;
    if (!editing(line))
        line.Edit();
    fieldOf(line, "confirmed").SetAsBoolean(true);
    fieldOf(line, "conftt").SetAsBoolean(true);
    // Lowered during the store, so an assignment made by it cannot raise the window's questions
    // again.
    const ScopedFlag detailClosed(DetailOpen, false);
    return RunAction([&] { line.Post(); });
}

void InvoiceConfirmation::CancelDetail()
{
    TtbTable& line = data_.RecTrans;
    if (!editing(line))
        line.Edit();
    const ScopedFlag detailClosed(DetailOpen, false);
    // Nothing is stored here. The line stays in edit state without its marks, so a later store
    // takes BeforePost's way for an unconfirmed line.
    fieldOf(line, "confirmed").SetAsBoolean(false);
    fieldOf(line, "conftt").SetAsBoolean(false);
}

void InvoiceConfirmation::EndDetail()
{
    DetailOpen = false;
    data_.FieldEventsOff = false;
    confirmedUnchanged_ = false;
}

// Without a pending edit there is nothing to store, which counts as success.
bool InvoiceConfirmation::StorePendingLine()
{
    TtbTable& line = data_.RecTrans;
    if (!editing(line))
        return true;
    const ScopedFlag eventsOff(data_.FieldEventsOff);
    return RunAction([&] { line.Post(); });
}

void InvoiceConfirmation::EditLineTaxes()
{
    if (data_.RecTrans.IsEmpty() || !FindInvoiceLine())
        return;
    // An invoice line without tax has nothing to distribute, so the dialog is not opened.
    if (number(*invoiceLine_, "tax") == 0) {
        dialogs().showMessage(QStringLiteral("You can not edit taxes for an unconfirmed line"));
        return;
    }
    DistributeTax();
}

bool InvoiceConfirmation::RemoveReceipt(const QString& receiptNumber)
{
    TtbTable& line = data_.RecTrans;
    const ScopedFlag eventsOff(data_.FieldEventsOff);
    const QString receipt = receiptNumber.trimmed();
    // Limits the lines to this receipt before the walk, which would otherwise unconfirm lines of
    // other receipts.
    data_.ShowReceiptLines(receiptNumber);
    return RunAction([&] {
        WithControlsDisabled(line, [&] {
            for (line.First(); !line.Eof(); line.Next()) {
                // Only lines confirmed on this invoice are undone; open ones and those of other
                // invoices stay as they are.
                if (LineStatus() != 1)
                    continue;
                line.Edit();
                fieldaccess::set(line, "confirmedqty", 0);
                fieldaccess::set(line, "confirmedvalue", 0);
                fieldaccess::set(line, "confirmedtaxamount", 0);
                fieldOf(line, "confirmed").SetAsBoolean(false);
                fieldOf(line, "conftt").SetAsBoolean(false);
                fieldaccess::set(line, "confirmedrate", 0);
                // The store does the rest: BeforePost finds the line unconfirmed, corrects the
                // order line and deletes the invoice line.
                line.Post();
            }
        });
        // The invoice's other lines of this receipt go too.
        TtbTable receiptLines(line.Database());
        OpenInvoiceTable(receiptLines, "apintrans", "invoiceno;receiptno");
        receiptLines.SetRange(
            { data_.InvoiceNumber(), receiptNumber }, { data_.InvoiceNumber(), receiptNumber });
        // No step in the loop header, because after a Delete the following row is already current
        // and a Next would skip it.
        for (receiptLines.First(); !receiptLines.Eof();) {
            // The index holds only invoice and receipt number, so the vendor is compared to spare
            // another vendor's invoice of the same number.
            if (text(receiptLines, "supplier") == data_.Vendor())
                receiptLines.Delete();
            else
                receiptLines.Next();
        }
        openCursor(*receiptHeader_);
        if (receiptHeader_->FindKey({ receiptNumber })
            && fieldOf(*receiptHeader_, "type").AsInteger() != ReceiptType::DeliveryDocket) {
            receiptHeader_->Edit();
            fieldOf(*receiptHeader_, "type").SetAsInteger(ReceiptType::DeliveryDocket);
            receiptHeader_->Post();
        }
        TtbTable& links = data_.APINDetail;
        for (links.First(); !links.Eof(); links.Next())
            if (text(links, "receiptno").trimmed() == receipt) {
                // One link ties the receipt to the invoice, so the walk stops after deleting it.
                links.Delete();
                break;
            }
    });
}
