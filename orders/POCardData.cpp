/*
 * Runs the order card over one order: it opens the header, the lines, the subcontract details and,
 * for a receipt, the receipt rows, and applies the card's rules as fields change and lines are
 * stored. Open attaches the shared line rules first, then replaces some of their handlers with the
 * card's own. A line being stored passes PODetailBeforePost, which checks it, starts a transaction
 * and mirrors blanket lines to the receipt, then PODetailAfterPost, which sums the lines into the
 * header and commits. Finish hands back the order's total; CloseDown stores open edits and
 * releases the order claims.
 */
#include "orders/POCardData.h"

#include <QVariantList>

#include "data/ControlSettings.h"
#include "data/DocumentLocks.h"
#include "data/FolderSettings.h"
#include "data/ItemPricing.h"
#include "data/LockHandler.h"
#include "data/Money.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "orders/LineHostCodes.h"
#include "orders/LineKind.h"
#include "orders/OrderRecords.h"
#include "orders/OrderRows.h"
#include "orders/POEntryData.h"
#include "orders/QuantitiesOnOrder.h"
#include "orders/ScratchPad.h"
#include "orders/SubcontractDetails.h"
#include "platform/core/Errors.h"
#include "platform/core/ScopedFlag.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/ui/DialogService.h"

// Input for the next card, to be set before it opens. POCardReceiptNo is read in Open and again
// whenever a line is stored or deleted, so it has to stay the same while a receipt card is in use.
bool POCardEditable = false;
bool POCardForReceipt = false;
QString POCardReceiptNo;
// Output of Finish for a card on a pending order; the other modes leave both values as they were.
QString CardReturnedOrderNo;
double CardReturnedOrderValue = 0;

namespace {

const QString cardCommittedMessage
    = QStringLiteral("This order has already been committed. Use a change order to adjust order");

using fieldaccess::editing;
using fieldaccess::number;
using fieldaccess::text;

// Writing a field through here also runs its OnValidate and OnChange handlers. The price, factor,
// units and value rules below build on that: one assignment can set off several others, so the
// order of assignments matters.
void cardSet(TDataSet& table, const char* field, const QVariant& value)
{
    table.FieldByName(QLatin1String(field)).SetValue(value);
}

// A RECTRANS row of a stock line moves quantities on order.
bool isStockReceiptLine(const TDataSet& receiptLine)
{
    return IsBlank(text(receiptLine, "job")) && IsBlank(text(receiptLine, "equipment"))
        && !IsBlank(text(receiptLine, "ponumber"));
}

}

POCardMode CurrentPOCardMode()
{
    // The editable flag wins: when both flags are set, the card opens for pending orders and not
    // for a receipt.
    if (POCardEditable)
        return POCardMode::PendingOrders;
    return POCardForReceipt ? POCardMode::Receipt : POCardMode::Inquiry;
}

POCardData::POCardData(TtbDatabase& database, POCardMode mode)
    : database_(database)
    , mode_(mode)
{
    SetUpTables(database);
}

POCardData::~POCardData() = default;

void POCardData::SetUpTables(TtbDatabase& database)
{
    // The tables share the card's database, so the writes made through them fall inside the line
    // transaction begun on that same connection.
    for (TtbTable* table : { &POHeader, &PODetail, &POHeadSD, &RecDetail, &RecTrans })
        table->SetDatabase(&database);
    POHeader.Name = QStringLiteral("POHeader");
    POHeader.SetTableName(QStringLiteral("poheader"));
    POHeader.SetIndexFieldNames(QStringLiteral("ponumber"));
    PODetail.Name = QStringLiteral("PODetail");
    PODetail.SetTableName(QStringLiteral("podetail"));
    // The index has to begin with ponumber, the field that links the lines to the header; polineno
    // then gives their order within the order.
    PODetail.SetIndexFieldNames(QStringLiteral("ponumber;polineno"));
    PODetail.SetMasterSource(&dsPOHeader);
    PODetail.SetMasterFields(QStringLiteral("ponumber"));
    POHeadSD.Name = QStringLiteral("POHeadSD");
    POHeadSD.SetTableName(QStringLiteral("poheadsd"));
    POHeadSD.SetIndexFieldNames(QStringLiteral("ponumber"));
    POHeadSD.SetMasterSource(&dsPOHeader);
    POHeadSD.SetMasterFields(QStringLiteral("ponumber"));
    RecDetail.Name = QStringLiteral("RecDetail");
    RecDetail.SetTableName(QStringLiteral("recdetail"));
    // Receipt and order number together select the receipt header, and RecTrans follows it on the
    // same pair, so only this order's rows of the receipt are seen.
    RecDetail.SetIndexFieldNames(QStringLiteral("recnumber;ponumber"));
    RecTrans.Name = QStringLiteral("RecTrans");
    RecTrans.SetTableName(QStringLiteral("rectrans"));
    RecTrans.SetIndexFieldNames(QStringLiteral("recnumber;ponumber"));
    RecTrans.SetMasterSource(&dsRecDetail);
    RecTrans.SetMasterFields(QStringLiteral("recnumber;ponumber"));
    // The calculated fields are added here, before any table is opened, because the set of fields
    // must be complete by then.
    orders::AddOrderHeaderCalcFields(POHeader);
    POHeader.OnCalcFields = [](TDataSet& header) { orders::CalcOrderHeaderFields(header); };
    orders::AddOrderLineCalcFields(PODetail);
    PODetail.OnCalcFields = [](TDataSet& lines) { orders::CalcOrderLineFields(lines); };
}

// Opens the tables in a fixed order: the header first, since the detail tables follow it, and the
// lines only after their rules are in place. Throws when the order does not exist, before any line
// rule is built.
void POCardData::Open(const QString& orderNumber)
{
    orderNumber_ = orderNumber;
    // Read-only is set while the tables are still closed. BeginNoteWork has to close and reopen
    // them to lift it for the same reason.
    const bool readOnly = mode_ == POCardMode::Inquiry;
    POHeader.SetReadOnly(readOnly);
    PODetail.SetReadOnly(readOnly);
    POHeadSD.SetReadOnly(readOnly);
    POHeader.Open();
    POHeader.SetRange({ orderNumber }, { orderNumber });
    if (POHeader.IsEmpty())
        throw Exception(QStringLiteral("Order ") + orderNumber + QStringLiteral(" does not exist."));
    const auto headerErrors = LockedRecordHandler(QStringLiteral("order header"), false, false);
    POHeader.OnEditError = POHeader.OnPostError = headerErrors;
    TField& headerJob = POHeader.FieldByName(QStringLiteral("job"));
    headerJob.OnValidate = [](TField& field) { orders::RefuseHeaderJob(field.AsString()); };
    headerJob.OnChange = [this](TField& field) { HeaderJobChange(field); };
    // A line still being edited is stored before the header enters edit: its
    // store writes the header totals and posts the header, which would end
    // the edit a header control had just begun and lose the control's value.
    POHeader.BeforeEdit = [this](TDataSet&) {
        if (PODetail.Active() && editing(PODetail))
            PODetail.CheckBrowseMode();
    };
    POHeadSD.PrepareFields();
    POHeadSD.OnEditError = POHeadSD.OnPostError = headerErrors;
    // The details row is created when first needed: it takes the order number from the card and
    // the vendor's insurance data from the header, so the header must be open on the order by
    // then.
    POHeadSD.OnNewRecord = [this](TDataSet& details) {
        cardSet(details, "ponumber", orderNumber_);
        orders::CopyOrderVendorInsurance(details, POHeader);
    };
    orders::AttachChecklistDates(POHeadSD);
    POHeadSD.Open();
    if (mode_ == POCardMode::Receipt) {
        // The range pins RecDetail to one receipt and order; RecTrans, opened after it, follows
        // that row.
        RecDetail.Open();
        RecDetail.SetRange({ POCardReceiptNo, orderNumber }, { POCardReceiptNo, orderNumber });
        RecTrans.OnPostError = LockedRecordHandler(QStringLiteral("receipt transaction"), false, false);
        RecTrans.Open();
    }
    // The rules below attach handlers to single fields, so the field objects must exist before the
    // table is opened.
    PODetail.PrepareFields();
    // A separate set of host hooks is kept for the card's own checks, such as the job budget and
    // the ledger account in PODetailBeforePost and the cost codes of a set in ExplodeSet.
    AddHostLineHooks(hostHooks_, POHeader, PODetail);
    // The line rules get a copy of LineHooks, completed with the order claim and the host checks.
    // Hooks the owner sets on LineHooks after Open therefore do not reach the rules, though the
    // card itself still reads LineHooks directly.
    POLineHooks hooks = LineHooks;
    hooks.LockOrder = [this] { LockOrder(); };
    AddHostLineHooks(hooks, POHeader, PODetail);
    LineRules = std::make_unique<POLineRules>(*QZDM, POHeader, PODetail, LineFlags, std::move(hooks));
    // Attach must come before AttachCardRules: the latter overwrites some handlers and picks up
    // others, such as the cost code's OnChange, to call them from its own. Swapped, the shared
    // rules would replace the card's.
    LineRules->Attach();
    AttachCardRules();
    PODetail.Open();
    ScratchPad = std::make_unique<POScratchPad>(
        database_, POHeader, dsPODetail, ScratchPadKind::OrderCard, [this] { LockOrder(); });
    ScratchPad->Open();
}

// Replaces the handlers of the shared line rules where the card differs. Handlers not named here
// stay as LineRules attached them, so a change to the shared rules can still reach the card.
void POCardData::AttachCardRules()
{
    using Event = void (POCardData::*)(TDataSet&);
    // Turns a member function into a handler that captures this; the table's events must not fire
    // after the card is gone.
    const auto bind
        = [this](Event handler) { return [this, handler](TDataSet& line) { (this->*handler)(line); }; };
    PODetail.OnNewRecord = bind(&POCardData::PODetailNewRecord);
    PODetail.BeforeEdit = bind(&POCardData::PODetailBeforeEdit);
    PODetail.BeforeInsert = bind(&POCardData::PODetailBeforeInsert);
    // Drops any handler the shared rules may have set, so nothing more runs after
    // PODetailBeforeInsert and PODetailNewRecord.
    PODetail.AfterInsert = nullptr;
    PODetail.BeforePost = bind(&POCardData::PODetailBeforePost);
    PODetail.AfterPost = bind(&POCardData::PODetailAfterPost);
    PODetail.BeforeCancel = bind(&POCardData::PODetailBeforeCancel);
    PODetail.BeforeDelete = bind(&POCardData::PODetailBeforeDelete);
    PODetail.AfterDelete = bind(&POCardData::PODetailAfterDelete);
    // Only the line's store error is shown; a failed write of a line the card
    // started a transaction for rolls the transaction back first.
    const auto storeError = LockedRecordHandler(QStringLiteral("order detail"), true, false);
    PODetail.OnPostError
        = [this, storeError](TDataSet& line, const EDatabaseError& error, TDataAction& action) {
              RollBackLineTransaction();
              storeError(line, error, action);
          };
    const auto otherErrors = LockedRecordHandler(QStringLiteral("order detail"), false, false);
    // No rollback is needed here: the line transaction starts in PODetailBeforePost or
    // PODetailBeforeDelete, so a failed edit has none of its own to undo.
    PODetail.OnEditError = otherErrors;
    PODetail.OnDeleteError
        = [this, otherErrors](TDataSet& line, const EDatabaseError& error, TDataAction& action) {
              RollBackLineTransaction();
              otherErrors(line, error, action);
          };
    TField& quantity = PODetail.FieldByName(QStringLiteral("origqtyordered"));
    quantity.OnValidate = [this](TField& field) { QuantityValidate(field); };
    quantity.OnChange = [this](TField& field) { QuantityChange(field); };
    PODetail.FieldByName(QStringLiteral("unitrate")).OnChange = [this](TField& field) { RateChange(field); };
    // Units and their factor may change on a committed blanket order too.
    PODetail.FieldByName(QStringLiteral("conversionfactor")).OnValidate = [this](TField& field) {
        // Quantity times factor times rate is the value the line is about to get, since
        // ConversionFactorChange multiplies the rate by the factor. Quantity 10, rate 5 and factor
        // 12 are tested as 600, the same 600 that follows from the new rate of 60.
        RefuseCommittedNonBlanket();
        if (number(PODetail, "origqtyordered") * field.AsFloat() * number(PODetail, "unitrate")
            > 999999999.99)
            throw Exception(
                QStringLiteral("The total order value will be too large. Please enter a smaller quantity."));
    };
    // A cost code entered on a line without a description names the line.
    TField& costCode = PODetail.FieldByName(QStringLiteral("costcode"));
    // The handler is copied before it is replaced; a reference would end up calling itself without
    // end.
    const auto orderEntryCostCodeChange = costCode.OnChange;
    costCode.OnChange = [this, orderEntryCostCodeChange](TField& field) {
        if (orderEntryCostCodeChange)
            orderEntryCostCodeChange(field);
        // A description already on the line is kept, and lines filled by code outside normal mode
        // are left alone.
        if (!LineFlags.NormalMode() || !IsBlank(text(PODetail, "description")) || IsBlank(field.AsString()))
            return;
        const QString description
            = HostCostCodeDescription(text(PODetail, "job"), text(PODetail, "extra"), field.AsString());
        if (!description.isEmpty())
            cardSet(PODetail, "description", description);
    };
    // The card keeps the rate a line has when its job or its stocking units
    // change, a new location prices the item without touching the line's
    // account or tax group, a new unit prices it without a price list, and a
    // factor turns the rate into the price of the line's unit; the retainage
    // column offers the rules as a list only.
    PODetail.FieldByName(QStringLiteral("job")).OnChange
        = [this](TField& field) { LineRules->JobChangeClearsCodes(field); };
    // Without a handler, the units that QuantityChange and ConversionFactorChange write have no
    // further effect on the rate.
    PODetail.FieldByName(QStringLiteral("unitsinsum")).OnChange = nullptr;
    PODetail.FieldByName(QStringLiteral("location")).OnChange = [this](TField& field) { LocationChange(field); };
    PODetail.FieldByName(QStringLiteral("unitofmeasure")).OnChange = [this](TField& field) { UnitChange(field); };
    PODetail.FieldByName(QStringLiteral("conversionfactor")).OnChange
        = [this](TField& field) { ConversionFactorChange(field); };
    PODetail.FieldByName(QStringLiteral("retentioncode")).OnValidate = nullptr;
    TField& value = PODetail.FieldByName(QStringLiteral("origextendedvalue"));
    const auto orderEntryValueChange = value.OnChange;
    value.OnValidate = [this](TField& field) { PODetailorigextendedvalueValidate(field); };
    value.OnChange = orderEntryValueChange;
}

// --- small accessors --------------------------------------------------------------

QString POCardData::HeaderText(const char* field) const { return text(POHeader, field); }
double POCardData::HeaderNumber(const char* field) const { return number(POHeader, field); }
bool POCardData::IsBlanket() const
{
    return orders::OrderTypeOf(HeaderText("potype")) == orders::OrderType::Blanket;
}

// --- the header ------------------------------------------------------------------

void POCardData::HeaderJobChange(TField& field)
{
    // The card takes the job's authorisation even when it is blank.
    orders::TakeHeaderJob(
        field, [this](const char* header, const QString& value) { cardSet(POHeader, header, value); }, true);
}

// --- the order claim -------------------------------------------------------------

void POCardData::LockOrder()
{
    const QString number = HeaderText("ponumber");
    if (number.isEmpty() || lockedNumbers_.contains(number))
        return;
    orders::ClaimOrder(number);
    lockedNumbers_ << number;
}

// Releases just the numbers this card claimed itself, then forgets them, so a second call does
// nothing.
void POCardData::UnlockOrder()
{
    for (const QString& number : std::as_const(lockedNumbers_))
        GFDM->UnlockDocument(DocumentType::PurchaseOrder, number);
    lockedNumbers_.clear();
}

// --- guards -----------------------------------------------------------------------

void POCardData::RefuseReceiptLine(const TDataSet& line) const
{
    const int receiptLine = line.FieldByName(QStringLiteral("i2")).AsInteger();
    if (receiptLine < 1
        || (IsWholeNumber(POCardReceiptNo) && receiptLine != POCardReceiptNo.trimmed().toInt()))
        throw Exception(QStringLiteral("This line was not created on this receipt and can not be edited."));
    // PODetailNewRecord gives new lines the not-sent mark; any other value means the line has left
    // for Job Cost and is closed to the card.
    if (line.FieldByName(QStringLiteral("postingseq")).AsInteger() != kNotSentPostingSeq)
        throw Exception(QStringLiteral("This line can no longer be edited as it has been sent to Job Cost."));
}

// The approval state counts only on pending orders, and only when advanced approval is in use;
// receipts pass whatever the state.
void POCardData::RefuseByApproval() const
{
    if (mode_ == POCardMode::PendingOrders && UseAdvancedApproval)
        orders::RefuseByApprovalState(POHeader.FieldByName(QStringLiteral("approvalstate")).AsInteger());
}

void POCardData::PODetailBeforeEdit(TDataSet& line)
{
    // Up to status 1 neither test applies. Above it, a receipt looks at the single line while the
    // other modes look at the whole order. Storing notes passes the committed test, yet still
    // claims the order and meets the approval test below.
    if (HeaderNumber("postatus") > 1) {
        if (mode_ == POCardMode::Receipt)
            RefuseReceiptLine(line);
        else if (POHeader.FieldByName(QStringLiteral("committed")).AsBoolean() && !storingNotesFlag_)
            throw Exception(cardCommittedMessage);
    }
    LockOrder();
    RefuseByApproval();
    // A set left pending by an earlier edit must not be offered when this one is stored.
    LineFlags.ItemSetPending = false;
}

void POCardData::PODetailBeforeInsert(TDataSet&)
{
    // No committed or void test: a receipt may add lines to a committed order.
    RefuseByApproval();
    LockOrder();
}

void POCardData::PODetailNewRecord(TDataSet& line)
{
    // The shared defaults come first, so the posting mark set afterwards stands.
    LineRules->PODetailNewRecord(line);
    cardSet(line, "postingseq", kNotSentPostingSeq);
}

void POCardData::PODetailBeforeCancel(TDataSet& line) { LineRules->PODetailBeforeCancel(line); }

// --- field rules --------------------------------------------------------------------

void POCardData::RefuseCommittedNonBlanket() const
{
    if (POHeader.FieldByName(QStringLiteral("committed")).AsBoolean() && !IsBlanket())
        throw Exception(cardCommittedMessage);
}

void POCardData::QuantityValidate(TField& field)
{
    RefuseCommittedNonBlanket();
    // The product is tested before the quantity is accepted. A quantity of 1,000,000 at a rate of
    // 1,000 gives 1,000,000,000 and is refused; exactly 999,999,999.99 still passes.
    if (field.AsFloat() * number(PODetail, "unitrate") > 999999999.99)
        throw Exception(
            QStringLiteral("The total order value will be too large. Please enter a smaller quantity."));
}

// Carries a new quantity into value and units. Quantity 4 at rate 25 and factor 12 gives a value
// of 100 and 48 units.
void POCardData::QuantityChange(TField& field)
{
    if (!LineFlags.NormalMode())
        return;
    const double rate = number(PODetail, "unitrate");
    // Without a rate the value was entered as a lump sum, so it is kept and not overwritten with
    // zero.
    if (rate != 0)
        cardSet(PODetail, "origextendedvalue", field.AsFloat() * rate);
    cardSet(PODetail, "unitsinsum", field.AsFloat() * number(PODetail, "conversionfactor"));
}

// Also runs when the card's own rules set the rate, so a new location, unit or factor reaches the
// line's value through here. A rate of zero leaves the value as it stands.
void POCardData::RateChange(TField& field)
{
    RefuseCommittedNonBlanket();
    if (field.AsFloat() != 0)
        cardSet(PODetail, "origextendedvalue", number(PODetail, "origqtyordered") * field.AsFloat());
}

void POCardData::LocationChange(TField& field)
{
    const QString item = text(PODetail, "itemcode");
    TtbTable& items = QZDM->Items;
    openIfClosed(items);
    // An item missing from the item table keeps its rate. Otherwise the price is asked for the
    // line's own unit, with the price list of the job or order and the present rate passed along;
    // writing it updates the value through RateChange.
    if (!item.isEmpty() && items.Locate(QStringLiteral("itemcode"), item, loCaseInsensitive))
        cardSet(PODetail, "unitrate",
            LookupItemPrice(*QZDM, item, HeaderText("supplier"), field.AsString(),
                text(PODetail, "unitofmeasure"), text(PODetail, "job"), LineRules->JobOrOrderPriceList(),
                POHeader.FieldByName(QStringLiteral("podate")).AsDate(), number(PODetail, "unitsinsum"),
                number(PODetail, "unitrate")));
    LineRules->TakeReorderQuantity(item, field.AsString());
}

// Reprices the line in two steps: first the rate of one stocking unit, then the factor, whose
// handler multiplies that rate. Reversing them would leave the stocking unit's price on the line.
// An unknown item changes nothing.
void POCardData::UnitChange(TField& field)
{
    const QString item = text(PODetail, "itemcode");
    TtbTable& items = QZDM->Items;
    openIfClosed(items);
    if (item.isEmpty() || !items.Locate(QStringLiteral("itemcode"), item, loCaseInsensitive))
        return;
    // The price of one stocking unit without a price list (the contract, the
    // vendor's last price or the item's last cost); the factor then makes it
    // the price of the line's unit.
    const QString stockingUnit = items.FieldByName(QStringLiteral("stockinguom")).AsString();
    cardSet(PODetail, "unitrate",
        RoundCurrency(LookupItemPrice(*QZDM, item, HeaderText("supplier"), text(PODetail, "location"),
            stockingUnit, text(PODetail, "job"), QString(), POHeader.FieldByName(QStringLiteral("podate")).AsDate(),
            number(PODetail, "unitsinsum"), 0)));
    // The stocking unit itself, and a unit with no known factor, count as 1. With a stocking price
    // of 2.50 and a box of 12, the factor 12 turns the rate into 30.00, and a quantity of 3 into
    // 36 units.
    double factor = 1;
    if (field.AsString() != stockingUnit)
        if (const double unitFactor = UOMConversionFactor(*QZDM, item, field.AsString()); unitFactor != 0)
            factor = unitFactor;
    cardSet(PODetail, "conversionfactor", factor);
}

// Multiplies the rate found on the line, so that rate has to be the price of one stocking unit at
// this moment, as UnitChange arranges. A factor of zero is ignored, which keeps the rate and units
// from being wiped out.
void POCardData::ConversionFactorChange(TField& field)
{
    const double factor = field.AsFloat();
    if (factor == 0)
        return;
    if (const double rate = number(PODetail, "unitrate"); rate != 0)
        cardSet(PODetail, "unitrate", rate * factor);
    cardSet(PODetail, "unitsinsum", number(PODetail, "origqtyordered") * factor);
}

void POCardData::PODetailorigextendedvalueValidate(TField& field)
{
    if (mode_ != POCardMode::Receipt)
        return;
    const double previous = field.OldValue().toDouble();
    // Replaces the line's old share of the order total with the new one. With a total of 900 and a
    // line going from 100 to 250, the order would come to 1050. Against a blanket value of 1000
    // that draws a warning if the tolerance is 50 or more and is refused if it is less.
    const double orderValue = field.AsFloat() - previous + HeaderNumber("poorigamount");
    const double blanket = HeaderNumber("blanketamt");
    if (orderValue > blanket + BlanketTolerance) {
        // Remembered for ExplodeSet, which catches the exception and uses this to tell a blanket
        // refusal from other failures.
        blanketRefused_ = true;
        throw Exception(
            QStringLiteral("This line will exceed the Blanket Value for this order plus tolerance."));
    }
    if (orderValue > blanket)
        dialogs().warning(QStringLiteral("This line exceeds the Blanket Value for this order."));
}

// --- storing a line -----------------------------------------------------------------

void POCardData::BeginLineTransaction()
{
    if (database_.InTransaction())
        return;
    database_.StartTransaction();
    ownTransaction_ = true;
}

void POCardData::CommitLineTransaction()
{
    if (!ownTransaction_)
        return;
    ownTransaction_ = false;
    database_.Commit();
}

// May be called from several error paths for the same failure: the flag is cleared first, so a
// second call finds nothing to undo.
void POCardData::RollBackLineTransaction()
{
    if (!ownTransaction_)
        return;
    ownTransaction_ = false;
    database_.Rollback();
}

// Checks and completes a line before it is written. The checks run before the transaction starts,
// so a refused line leaves nothing to roll back. When the method returns, the transaction is still
// open: PODetailAfterPost commits it, or the OnPostError handler rolls it back.
void POCardData::PODetailBeforePost(TDataSet& line)
{
    const bool inserting = line.State() == TDataSetState::dsInsert;
    const QString plain = RichTextToPlain(text(line, "description"));
    // A new line without description, value or tax is taken as never filled in: it is cancelled
    // and the store is aborted without a message of its own. An existing line emptied in the same
    // way is still stored.
    if (inserting && IsBlank(plain) && number(line, "origextendedvalue") == 0
        && number(line, "taxamount") == 0) {
        line.Cancel();
        throw EAbort();
    }
    // Moves the focus to the offending column, when the window supplies that hook, and then
    // refuses the store.
    const auto refuseIn = [this](const char* field, const QString& message) {
        if (LineHooks.FocusLineColumn)
            LineHooks.FocusLineColumn(QLatin1String(field));
        throw Exception(message);
    };
    // A job line needs a cost code, and a category only where standard categories exist. The
    // budget is checked last, when the codes it depends on are present.
    if (!IsBlank(text(line, "job"))) {
        if (IsBlank(text(line, "costcode")))
            refuseIn("costcode", QStringLiteral("Cost Code cannot be blank"));
        if (StdCategoriesExist && IsBlank(text(line, "category")))
            refuseIn("category", QStringLiteral("Category cannot be blank"));
        hostHooks_.CheckJobBudget(line);
    }
    // Equipment and its cost code come as a pair: either one without the other is refused.
    if (!IsBlank(text(line, "equipment")) && IsBlank(text(line, "equipcostcode")))
        refuseIn("equipcostcode", QStringLiteral("Equipment Cost Code cannot be blank"));
    if (!IsBlank(text(line, "equipcostcode")) && IsBlank(text(line, "equipment")))
        refuseIn("equipment", QStringLiteral("Equipment Code cannot be blank"));
    // The card has no separate revised figures, so they follow the original ones. They must be set
    // before the mirror runs, because MirrorLineToReceipt reads quantity and value from the
    // revised fields.
    cardSet(line, "shortdescription", plain.left(30));
    cardSet(line, "revqtyordered", number(line, "origqtyordered"));
    cardSet(line, "revextendedvalue", number(line, "origextendedvalue"));
    // The stamp that RefuseReceiptLine later compares to tell this receipt's lines from others.
    if (mode_ == POCardMode::Receipt && IsWholeNumber(POCardReceiptNo))
        cardSet(line, "i2", POCardReceiptNo.trimmed().toInt());
    if (line.FieldByName(QStringLiteral("poline")).AsInteger() < 1) {
        TtbTable stored(&database_);
        stored.SetTableName(QStringLiteral("podetail"));
        stored.SetIndexFieldNames(QStringLiteral("ponumber"));
        stored.Open();
        stored.SetRange({ orderNumber_ }, { orderNumber_ });
        int highest = 0;
        for (stored.First(); !stored.Eof(); stored.Next())
            highest = std::max(highest, stored.FieldByName(QStringLiteral("poline")).AsInteger());
        cardSet(line, "poline", highest + 1);
    }
    // A line without value needs no ledger account. Otherwise a blank account is first given the
    // default, and the result is then checked, so a missing or wrong default is refused as well.
    if (number(line, "origextendedvalue") != 0) {
        if (IsBlank(text(line, "glaccount")))
            LineRules->DefaultLineAccount();
        if (!hostHooks_.HostCodeExists(QStringLiteral("glaccount"), text(line, "glaccount"))) {
            // The column is shown before it is focused, since it may be hidden.
            if (LineHooks.ShowLineColumn)
                LineHooks.ShowLineColumn(QStringLiteral("glaccount"));
            refuseIn("glaccount", QStringLiteral("Invalid General Ledger Account"));
        }
    }
    if (inserting) {
        TField& lineNo = line.FieldByName(QStringLiteral("polineno"));
        // polineno has to be unique over the orders together, not just within this one, so the
        // search is made without a range. A number that is missing, or already stored, is replaced
        // by a fresh one.
        bool used = lineNo.AsLargeInt() <= 0;
        if (!used) {
            TtbTable stored(&database_);
            stored.SetTableName(QStringLiteral("podetail"));
            stored.SetIndexName(QStringLiteral(" 0 - polineno"));
            stored.Open();
            used = stored.FindKey({ lineNo.AsLargeInt() });
        }
        if (used)
            lineNo.SetAsInteger(NextPOLineNo(*QZDM));
    }
    // From here to the header totals every write is one transaction.
    BeginLineTransaction();
    // An exception here ends the store before the line is written, so PODetailAfterPost will not
    // run and the transaction has to be rolled back on the spot.
    try {
        if (mode_ == POCardMode::Receipt && IsBlanket())
            MirrorLineToReceipt();
    } catch (...) {
        RollBackLineTransaction();
        throw;
    }
}

void POCardData::PODetailAfterPost(TDataSet& line)
{
    // A successful store ends the count of lock retries, so the next line starts afresh.
    LockRetryCount = 0;
    try {
        SumLinesIntoHeader(false);
        CommitLineTransaction();
    } catch (...) {
        // Read before the rollback, which clears the flag. Only when the card's own transaction
        // was undone do header, line and receipt rows need to be read again; inside an outer
        // transaction that is left to its owner.
        const bool rolledBack = ownTransaction_;
        RollBackLineTransaction();
        if (rolledBack) {
            orders::RereadAfterRollback(POHeader);
            orders::RereadAfterRollback(line);
            if (RecTrans.Active())
                RecTrans.Refresh();
        }
        throw;
    }
    // Inside a surrounding transaction the receipt rows are not refreshed for every line;
    // ExplodeSet stores many lines in a row.
    if (RecTrans.Active() && !database_.InTransaction())
        RecTrans.Refresh();
    // Runs after the commit, so the line itself stays stored even if adding its components fails.
    // The flag is cleared beforehand, and AddingSetLines keeps the components, which pass through
    // here too, from being exploded in turn.
    if (LineFlags.ItemSetPending && !LineFlags.AddingSetLines) {
        LineFlags.ItemSetPending = false;
        TtbTable& sets = QZDM->icItmset;
        openIfClosed(sets);
        if (sets.Locate(QStringLiteral("itemcode"), text(line, "itemcode"), loCaseInsensitive))
            ExplodeSet();
    }
}

// Recomputes the totals from the stored lines instead of adding differences, so repeated stores
// cannot drift. Lines are read through a separate table, which leaves the card's position alone.
void POCardData::SumLinesIntoHeader(bool afterDelete)
{
    TtbTable orderLines(&database_);
    orderLines.SetTableName(QStringLiteral("podetail"));
    orderLines.SetIndexFieldNames(QStringLiteral("ponumber"));
    orderLines.Open();
    orderLines.SetRange({ orderNumber_ }, { orderNumber_ });
    double value = 0;
    double tax = 0;
    QString firstJob;
    for (orderLines.First(); !orderLines.Eof(); orderLines.Next()) {
        value += number(orderLines, "origextendedvalue");
        tax += number(orderLines, "taxamount");
        if (firstJob.isEmpty() && !IsBlank(text(orderLines, "job")))
            firstJob = text(orderLines, "job");
    }
    // An edit the user has already begun on the header is continued and posted together with the
    // totals.
    if (!editing(POHeader))
        POHeader.Edit();
    // The sum is rounded once at the end, not line by line. Original and revised amounts are kept
    // equal.
    cardSet(POHeader, "poorigamount", RoundCurrency(value));
    cardSet(POHeader, "porevisedamt", RoundCurrency(value));
    // After a deletion the tax totals are written even when tax is not in use, so the deleted
    // line's tax does not stay behind.
    if (afterDelete || TaxInUse()) {
        cardSet(POHeader, "taxtotal", RoundCurrency(tax));
        cardSet(POHeader, "revtaxtotal", RoundCurrency(tax));
    }
    // A header without a job takes the job of the first line that has one; a deletion does not
    // fill it.
    if (!afterDelete && IsBlank(HeaderText("job")) && !firstJob.isEmpty())
        cardSet(POHeader, "job", firstJob);
    POHeader.Post();
}

// --- deleting a line ------------------------------------------------------------------

void POCardData::PODetailBeforeDelete(TDataSet& line)
{
    if (mode_ == POCardMode::Receipt && HeaderNumber("postatus") > 1)
        RefuseReceiptLine(line);
    LockOrder();
    RefuseByApproval();
    // Without a mirror there is nothing to remove, and no transaction is begun; the commit in
    // PODetailAfterDelete then does nothing.
    if (mode_ != POCardMode::Receipt || !IsBlanket())
        return;
    BeginLineTransaction();
    try {
        TtbTable receiptLines(&database_);
        receiptLines.SetTableName(QStringLiteral("rectrans"));
        receiptLines.SetIndexFieldNames(QStringLiteral("recnumber;polineno"));
        receiptLines.Open();
        if (receiptLines.FindKey(
                { POCardReceiptNo, line.FieldByName(QStringLiteral("polineno")).AsLargeInt() })) {
            // The mirror put the line's units on order; they leave with it.
            TakeMirroredUnitsOffOrder(receiptLines);
            receiptLines.Delete();
        }
    } catch (...) {
        RollBackLineTransaction();
        throw;
    }
}

void POCardData::PODetailAfterDelete(TDataSet&)
{
    // The total is summed once the line is gone. If that fails, the rollback restores both the
    // line and its receipt row, and the header and lines are read again to match.
    try {
        SumLinesIntoHeader(true);
        CommitLineTransaction();
    } catch (...) {
        const bool rolledBack = ownTransaction_;
        RollBackLineTransaction();
        if (rolledBack) {
            orders::RereadAfterRollback(POHeader);
            orders::RereadAfterRollback(PODetail);
        }
        throw;
    }
    PODetail.Refresh();
    if (RecTrans.Active())
        RecTrans.Refresh();
}

// --- the receipt mirror -------------------------------------------------------------------

void POCardData::TakeMirroredUnitsOffOrder(TDataSet& receiptLine)
{
    if (!isStockReceiptLine(receiptLine))
        return;
    const double received = number(receiptLine, "recqtyinsum");
    QuantitiesOnOrder(database_).Add(text(receiptLine, "itemcode"), text(receiptLine, "location"),
        -(received + number(receiptLine, "notrecqty")), -received);
}

// Keeps one receipt row per blanket line, found by receipt number and polineno: an existing row is
// updated, or deleted when quantity and value are both zero, and otherwise a new row is added. It
// runs inside the line's transaction, before the line itself is written.
void POCardData::MirrorLineToReceipt()
{
    TDataSet& line = PODetail;
    TtbTable receipt(&database_);
    receipt.SetTableName(QStringLiteral("rectrans"));
    receipt.SetIndexFieldNames(QStringLiteral("recnumber;polineno"));
    receipt.Open();
    const qint64 lineNo = line.FieldByName(QStringLiteral("polineno")).AsLargeInt();
    const bool found = receipt.FindKey({ POCardReceiptNo, lineNo });
    const double quantity = number(line, "revqtyordered");
    const double value = number(line, "revextendedvalue");
    const double units = number(line, "unitsinsum");
    if (found && quantity == 0 && value == 0) {
        TakeMirroredUnitsOffOrder(receipt);
        receipt.Delete();
        return;
    }
    // Sets the line as fully received. The line is still being edited here, so these values are
    // stored by the post already under way and need none of their own.
    const auto markReceived = [&] {
        cardSet(line, "qtyrecd", quantity);
        cardSet(line, "unitsrecinsum", units);
        cardSet(line, "valuereceived", value);
        cardSet(line, "completed", true);
    };
    if (found) {
        receipt.Edit();
        cardSet(receipt, "qtyreceived", quantity);
        cardSet(receipt, "recrate", number(line, "unitrate"));
        cardSet(receipt, "valuereceived", value);
        cardSet(receipt, "taxamount", number(line, "taxamount"));
        cardSet(receipt, "complete", true);
        cardSet(receipt, "receivedtosite", true);
        cardSet(receipt, "origpoqty", quantity);
        cardSet(receipt, "origpovalue", value);
        cardSet(receipt, "recuom", text(line, "unitofmeasure"));
        cardSet(receipt, "recconvfact", number(line, "conversionfactor"));
        if (isStockReceiptLine(receipt)) {
            // Must be worked out before the two quantities are overwritten below. A row with 10
            // units received and 2 not received that now gets 15 changes the quantity on order by
            // 3, not by 15.
            const double change = units - number(receipt, "recqtyinsum") - number(receipt, "notrecqty");
            QuantitiesOnOrder(database_).Add(text(receipt, "itemcode"), text(receipt, "location"), change);
        }
        cardSet(receipt, "recqtyinsum", units);
        cardSet(receipt, "notrecqty", 0.0);
        markReceived();
        receipt.Post();
        return;
    }
    // Tested before Append, so a missing number source does not leave a half-made row.
    if (!NextReceiptLineNo)
        throw Exception(QStringLiteral("Receipt line numbers are not available."));
    receipt.Append();
    cardSet(receipt, "receiptlineno", NextReceiptLineNo());
    cardSet(receipt, "recnumber", POCardReceiptNo);
    cardSet(receipt, "ponumber", orderNumber_);
    cardSet(receipt, "receivedtosite", true);
    for (const char* field : { "job", "extra", "costcode", "category", "itemcode", "equipment",
             "equipcostcode", "glaccount", "taxgroup", "retentioncode" })
        cardSet(receipt, field, text(line, field));
    // A blank location is left unset instead of being written as an empty text.
    if (!IsBlank(text(line, "location")))
        cardSet(receipt, "location", text(line, "location"));
    cardSet(receipt, "polineno", lineNo);
    cardSet(receipt, "poline", line.FieldByName(QStringLiteral("poline")).AsInteger());
    cardSet(receipt, "origpoqty", quantity);
    cardSet(receipt, "origpovalue", value);
    cardSet(receipt, "taxamount", number(line, "taxamount"));
    cardSet(receipt, "qtyreceived", quantity);
    cardSet(receipt, "recrate", number(line, "unitrate"));
    cardSet(receipt, "valuereceived", value);
    cardSet(receipt, "recuom", text(line, "unitofmeasure"));
    cardSet(receipt, "recconvfact", number(line, "conversionfactor"));
    cardSet(receipt, "recqtyinsum", units);
    cardSet(receipt, "complete", true);
    cardSet(receipt, "approvalid", HeaderText("approvalID"));
    cardSet(receipt, "description", text(line, "shortdescription"));
    markReceived();
    // A new row counts with its full units, as there is no earlier quantity to deduct.
    if (isStockReceiptLine(receipt))
        QuantitiesOnOrder(database_).Add(text(receipt, "itemcode"), text(receipt, "location"), units);
    receipt.Post();
}

// --- item sets ----------------------------------------------------------------------------

void POCardData::ExplodeSet()
{
    const QString item = text(PODetail, "itemcode");
    if (!dialogs().confirmOkCancel(QStringLiteral("Item ") + item
            + QStringLiteral(" has associated items. Would you like to add these to the order.")))
        return;
    // The parent's values are copied because appending components moves PODetail away from the
    // parent line.
    QVariantMap parent;
    for (const QString& name : PODetail.FieldNames())
        parent.insert(name, PODetail.FieldByName(name).Value());
    // The list is read completely and its table closed before any line is appended.
    std::vector<std::pair<QString, double>> components;
    {
        TtbTable sets(&database_);
        sets.SetTableName(QStringLiteral("icitmset"));
        sets.SetIndexFieldNames(QStringLiteral("itemcode"));
        sets.Open();
        sets.SetRange({ item }, { item });
        for (sets.First(); !sets.Eof(); sets.Next())
            components.emplace_back(text(sets, "setitem"), number(sets, "setqty"));
    }
    const bool jobLine = !IsBlank(parent.value(QStringLiteral("job")).toString());
    if (jobLine) {
        // Cost codes are prepared before the transaction begins. The choice here, the component's
        // default code or else the parent's, must match the one in AppendSetComponent, or a code
        // would be prepared that the line does not use.
        for (const auto& component : components) {
            QString costCode = parent.value(QStringLiteral("costcode")).toString();
            TtbTable& items = QZDM->Items;
            openIfClosed(items);
            if (items.Locate(QStringLiteral("itemcode"), component.first, loCaseInsensitive)
                && !IsBlank(text(items, "defaultcostcode")))
                costCode = text(items, "defaultcostcode");
            hostHooks_.PrepareSetCostCode(parent.value(QStringLiteral("job")).toString(),
                parent.value(QStringLiteral("extra")).toString(), costCode,
                parent.value(QStringLiteral("category")).toString());
        }
    }
    blanketRefused_ = false;
    // Set for the rest of the method and cleared on every way out, including exceptions;
    // PODetailAfterPost reads it to avoid exploding sets again.
    const ScopedFlag adding(LineFlags.AddingSetLines);
    PODetail.DisableControls();
    try {
        // One transaction covers the components: the single posts join it instead of committing on
        // their own, and nothing is final until Commit below.
        TransactionGuard transaction(database_);
        for (const auto& [component, quantity] : components)
            AppendSetComponent(parent, component, quantity);
        transaction.Commit();
    } catch (const std::exception& failure) {
        const QString detail = QString::fromUtf8(failure.what());
        // The tables still hold the rows and totals that were undone, so they are read again
        // before the user sees the message.
        orders::RereadAfterRollback(PODetail);
        orders::RereadAfterRollback(POHeader);
        if (RecTrans.Active())
            RecTrans.Refresh();
        if (mode_ == POCardMode::Receipt && blanketRefused_)
            dialogs().warning(QStringLiteral(
                "The set was not added because it exceeded your Blanket Order value plus tolerance."));
        else
            dialogs().warning(
                QStringLiteral("An error has occurred during copying.  Your database has been rolled "
                               "back.\rPlease Check the configuration of your set and try again.")
                + (detail.isEmpty() ? QString() : QStringLiteral("\r") + detail));
        return;
    }
    PODetail.EnableControls();
}

// Fills the line in the order a user would: job or equipment and their codes first, then the item,
// the description and last the quantity, whose handlers use what is already there.
void POCardData::AppendSetComponent(const QVariantMap& parent, const QString& component, double setQuantity)
{
    PODetail.Append();
    const bool jobLine = !IsBlank(parent.value(QStringLiteral("job")).toString());
    if (jobLine) {
        QString costCode = parent.value(QStringLiteral("costcode")).toString();
        TtbTable& items = QZDM->Items;
        openIfClosed(items);
        if (items.Locate(QStringLiteral("itemcode"), component, loCaseInsensitive)
            && !IsBlank(text(items, "defaultcostcode")))
            costCode = text(items, "defaultcostcode");
        for (const char* field : { "job", "extra" })
            cardSet(PODetail, field, parent.value(QLatin1String(field)));
        cardSet(PODetail, "costcode", costCode);
        cardSet(PODetail, "category", parent.value(QStringLiteral("category")));
    } else if (!IsBlank(parent.value(QStringLiteral("equipment")).toString())) {
        for (const char* field : { "equipment", "equipcostcode" })
            cardSet(PODetail, field, parent.value(QLatin1String(field)));
    }
    cardSet(PODetail, "itemcode", component);
    TtbTable& items = QZDM->Items;
    openIfClosed(items);
    if (items.Locate(QStringLiteral("itemcode"), component, loCaseInsensitive))
        cardSet(PODetail, "description", text(items, "itemdescription"));
    // The set quantity applies to each stocking unit of the parent, not to each ordered unit. A
    // parent of 2 boxes of 12 has 24 units; a component with a set quantity of 3 gets 72.
    cardSet(PODetail, "origqtyordered", setQuantity * parent.value(QStringLiteral("unitsinsum")).toDouble());
    // Entering the item may have marked the component as a set itself. The mark is dropped, so a
    // set inside a set is not expanded.
    LineFlags.ItemSetPending = false;
    PODetail.Post();
}

// --- scratch pad ------------------------------------------------------------------------------

bool POCardData::ScratchTotalTakesLine() const
{
    if (mode_ == POCardMode::Inquiry)
        return false;
    const double status = HeaderNumber("postatus");
    // A pending order takes the total only while it is still open: not above status 1, committed,
    // voided or held by its approval state.
    if (mode_ == POCardMode::PendingOrders) {
        const int approval = POHeader.FieldByName(QStringLiteral("approvalstate")).AsInteger();
        if (status > 1 || POHeader.FieldByName(QStringLiteral("committed")).AsBoolean()
            || (UseAdvancedApproval && (approval == 1 || approval == 3))
            || POHeader.FieldByName(QStringLiteral("voided")).AsBoolean())
            return false;
    }
    if (mode_ == POCardMode::Receipt && status > 1
        && PODetail.FieldByName(QStringLiteral("postingseq")).AsInteger() != kNotSentPostingSeq)
        return false;
    // With both a quantity and a rate the line's value is their product, and the scratch total
    // would contradict it. If either is zero, the value is a lump sum that the total may fill.
    return !(number(PODetail, "origqtyordered") != 0 && number(PODetail, "unitrate") != 0);
}

void POCardData::ScratchPadClosed()
{
    if (!ScratchTotalTakesLine())
        return;
    // Edit passes PODetailBeforeEdit, so the claim and the refusals apply here too. The line is
    // left in edit and is stored later with the user's other changes.
    if (!editing(PODetail))
        PODetail.Edit();
    cardSet(PODetail, "origextendedvalue", ScratchPad->Total());
}

// --- notes ---------------------------------------------------------------------------------------

void POCardData::BeginNoteWork()
{
    if (mode_ != POCardMode::Inquiry)
        return;
    const qint64 lineNo
        = PODetail.IsEmpty() ? 0 : PODetail.FieldByName(QStringLiteral("polineno")).AsLargeInt();
    PODetail.Close();
    POHeader.Close();
    POHeader.SetReadOnly(false);
    PODetail.SetReadOnly(false);
    POHeader.Open();
    POHeader.SetRange({ orderNumber_ }, { orderNumber_ });
    PODetail.Open();
    if (lineNo > 0)
        PODetail.Locate(QStringLiteral("polineno"), lineNo);
}

void POCardData::EndNoteWork()
{
    if (mode_ != POCardMode::Inquiry)
        return;
    // Header notes still being edited are stored first, while the table is writable.
    if (editing(POHeader))
        POHeader.Post();
    const qint64 lineNo
        = PODetail.IsEmpty() ? 0 : PODetail.FieldByName(QStringLiteral("polineno")).AsLargeInt();
    PODetail.Close();
    POHeader.Close();
    POHeader.SetReadOnly(true);
    PODetail.SetReadOnly(true);
    POHeader.Open();
    POHeader.SetRange({ orderNumber_ }, { orderNumber_ });
    PODetail.Open();
    if (lineNo > 0)
        PODetail.Locate(QStringLiteral("polineno"), lineNo);
}

void POCardData::StoreLineNotesFlag(bool hasNotes)
{
    // The edit is begun inside StoreLineNotes, where the notes flag is already set; begun outside,
    // a committed order would refuse it.
    StoreLineNotes([this, hasNotes] {
        if (!editing(PODetail))
            PODetail.Edit();
        cardSet(PODetail, "notesflag", hasNotes);
    });
}

void POCardData::StoreLineNotes(const std::function<void()>& editNotes)
{
    // Lifts the committed refusal in PODetailBeforeEdit for the length of this call. The post
    // below still runs the full line checks.
    const ScopedFlag storing(storingNotesFlag_);
    editNotes();
    if (editing(PODetail))
        PODetail.Post();
}

// --- subcontract details, finishing ---------------------------------------------------------------

void POCardData::StoreSubcontractDetails()
{
    if (orders::OrderTypeOf(HeaderText("potype")) == orders::OrderType::Subcontract && editing(POHeadSD))
        POHeadSD.Post();
}

// Hands number and value back to the pending list. Storing the open line first runs
// PODetailAfterPost, which brings poorigamount up to date before it is read.
void POCardData::Finish()
{
    if (mode_ != POCardMode::PendingOrders)
        return;
    // A line still being edited counts: its store updates the order's total
    // that the pending list takes back.
    if (PODetail.Active() && editing(PODetail))
        PODetail.Post();
    CardReturnedOrderNo = HeaderText("ponumber");
    CardReturnedOrderValue = HeaderNumber("poorigamount");
}

// Stores open edits and then gives up the claims. The release comes last, because storing a line
// writes the header again and both writes should happen while the order is still claimed.
void POCardData::CloseDown()
{
    if (POHeader.Active() && editing(POHeader))
        POHeader.Post();
    if (PODetail.Active() && editing(PODetail))
        PODetail.Post();
    UnlockOrder();
}
