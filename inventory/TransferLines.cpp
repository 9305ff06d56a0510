/*
 * Checks, costs and completes a stock transfer line while it is edited, through handlers hung on
 * the table of lines. Validation handlers may refuse a value; change handlers carry it on, from
 * item or shipping location to unit cost, unit and factor, and from these and the quantity to the
 * extended cost. Storing runs beforePost, which makes the last checks and fills blank accounts.
 * The handlers around edit, post, cancel and delete keep the pending LIFO/FIFO quantity in step
 * and must stay in balance.
 */
#include "inventory/TransferLines.h"

#include "data/ControlSettings.h"
#include "data/LockHandler.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostAccountRules.h"
#include "inventory/CostLayers.h"
#include "inventory/PostingPreview.h"
#include "inventory/StockBatches.h"
#include "inventory/StockLineFields.h"
#include "platform/core/Errors.h"
#include "platform/core/ScopedFlag.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DialogService.h"

namespace inventory {

namespace {

    using fieldaccess::fieldOf;
    using fieldaccess::number;
    using fieldaccess::set;
    using fieldaccess::setText;
    using fieldaccess::text;

}

TransferLineRules::TransferLineRules(TQZDM& module, TtbTable& lines, int batch, const QDate& batchDate)
    : lines_(lines)
    , batch_(batch)
    , batchDate_(batchDate)
    , lookups_(module.KQDATA)
    , stock_(&module.KQDATA)
{
    OpenTableOn(stock_, "itemlocs", "itemcode;location");
    attach();
}

void TransferLineRules::attach()
{
    lines_.PrepareFields();
    // A blank carried reference means there is no line to follow, and the other carried values are
    // then not used.
    lines_.OnNewRecord = [this](TDataSet& line) {
        if (CarriedReference.trimmed().isEmpty()) {
            fieldOf(line, "TfrDate").SetAsDate(batchDate_);
            setText(line, "location", CtlDefaultLocation);
            return;
        }
        setText(line, "transferrefno", CarriedReference);
        setText(line, "location", CarriedShipping);
        fieldOf(line, "TfrDate").SetAsDate(CarriedDate);
        setText(line, "reclocation", CarriedReceiving);
        set(line, "quantity", 0);
        set(line, "conversionfactor", 1);
    };
    fieldOf(lines_, "itemcode").OnValidate = [this](TField& item) {
        if (!lookups_.FindItem(item.AsString()))
            throw Exception(QStringLiteral("Item not found!"));
    };
    fieldOf(lines_, "itemcode").OnChange = [this](TField&) { ItemChosen(); };
    for (const char* name : { "location", "reclocation" })
        fieldOf(lines_, name).OnValidate
            = [this](TField& location) { lookups_.CheckLocation(location.AsString()); };
    // The unit cost depends on the shipping location, so the item is costed again here. A new
    // receiving location only clears the accounts, which beforePost then fills anew.
    fieldOf(lines_, "location").OnChange = [this](TField&) {
        setText(lines_, "debitac", QString());
        setText(lines_, "creditac", QString());
        if (!IsBlank(text(lines_, "itemcode")))
            ItemChosen();
    };
    fieldOf(lines_, "reclocation").OnChange = [this](TField&) {
        setText(lines_, "debitac", QString());
        setText(lines_, "creditac", QString());
    };
    fieldOf(lines_, "quantity").OnValidate = [this](TField& quantity) {
        CheckQuantity(quantity.AsFloat(), number(lines_, "conversionfactor"), true);
    };
    fieldOf(lines_, "conversionfactor").OnValidate
        = [this](TField& factor) { CheckQuantity(number(lines_, "quantity"), factor.AsFloat(), false); };
    fieldOf(lines_, "quantity").OnChange = [this](TField&) {
        if (number(lines_, "conversionfactor") == 0)
            set(lines_, "conversionfactor", 1);
        recalcCost();
    };
    fieldOf(lines_, "conversionfactor").OnChange = [this](TField&) { recalcCost(); };
    fieldOf(lines_, "unitcost").OnChange = [this](TField&) { recalcCost(); };
    fieldOf(lines_, "uom").OnChange = [this](TField& unit) {
        if (!lookups_.Units.FindKey({ text(lines_, "itemcode").trimmed(), unit.AsString().trimmed() }))
            return;
        if (const double factor = number(lookups_.Units, "conversionfactor"); factor != 0)
            set(lines_, "conversionfactor", factor);
    };
    fieldOf(lines_, "pricelist").OnChange = [this](TField&) { CheckPrice(); };
    AttachLineAccountRules(lines_, true);

    lines_.BeforePost = [this](TDataSet&) { beforePost(); };
    // Changing a stored line from 10 to 4 takes 10 off in BeforeEdit and adds 4 here; a new line
    // is only added.
    lines_.AfterPost = [this](TDataSet&) { adjustPending(1); };
    lines_.BeforeEdit = [this](TDataSet&) { adjustPending(-1); };
    // Only a line at rest still counts in the pending quantity: BeforeEdit has already taken off
    // one being edited, and a new one is not added before AfterPost.
    lines_.BeforeDelete = [this](TDataSet& line) {
        if (line.State() == TDataSetState::dsBrowse)
            adjustPending(-1);
    };
    // A line whose edit is given up holds its stored quantity again.
    lines_.BeforeCancel = [this](TDataSet& line) { cancellingEdit_ = line.State() == TDataSetState::dsEdit; };
    // A cancelled insert was never counted, so only a cancelled edit is added back. BeforeCancel
    // notes which it is while the state still tells.
    lines_.AfterCancel = [this](TDataSet&) {
        if (cancellingEdit_)
            adjustPending(1);
        cancellingEdit_ = false;
    };
}

void TransferLineRules::adjustPending(int sign) { AdjustLifoFifoPending(lines_, sign); }

// An unknown item leaves the line as it is. The factor is set to 1 after the unit, because a
// change of unit runs the handler that may bring in a factor from the unit table.
void TransferLineRules::ItemChosen()
{
    const QString item = text(lines_, "itemcode").trimmed();
    if (!lookups_.FindItem(item))
        return;
    const double average
        = LocationAverageCost(item, text(lines_, "location"), AverageCostForm::BothAboveZero);
    set(lines_, "unitcost", UnitCostByMethod(lookups_.Items, average));
    setText(lines_, "uom", text(lookups_.Items, "stockinguom"));
    set(lines_, "conversionfactor", 1);
    setText(lines_, "debitac", QString());
    setText(lines_, "creditac", QString());
    CheckPrice();
}

void TransferLineRules::CheckPrice()
{
    // A line keeps its price when its list has none for the item.
    if (const double price = IssuePriceListRate(text(lines_, "pricelist"), text(lines_, "itemcode"));
        price != 0)
        set(lines_, "markuprate", price);
}

// A quantity of 3, a factor of 12 and a unit cost of 2.50 give 90. Costs set by the layer costing
// run this method again; costing_ lets that inner call renew the extended cost but keeps it from
// starting the layer costing once more.
void TransferLineRules::recalcCost()
{
    set(lines_, "extendedcost",
        number(lines_, "quantity") * number(lines_, "conversionfactor") * number(lines_, "unitcost"));
    // A LIFO or FIFO line shows the cost its posting will take from the
    // layers, after the batch's earlier lines, not the location's average;
    // the costs it sets come back here and are left as they are.
    if (costing_ || number(lines_, "quantity") == 0 || IsBlank(text(lines_, "itemcode")))
        return;
    const ScopedFlag costing(costing_);
    CostLayeredTransferLine(*lines_.Database(), batch_, lines_);
}

// Compares quantity times factor with the stock not yet pending: 50 on hand less 20 pending leaves
// 30, so 3 x 12 = 36 is over, while 30 passes. An item without a record at the location has 0
// available. Unknown and non-stock items are not checked against stock.
void TransferLineRules::CheckQuantity(double quantity, double factor, bool quantityTyped)
{
    if (quantityTyped && quantity < 0)
        throw Exception(
            QStringLiteral("Transfers can not be negative!\nTo reverse a transfer please swap the "
                           "Shipping and Receiving locations."));
    const QString item = text(lines_, "itemcode").trimmed();
    if (!lookups_.FindItem(item) || fieldOf(lookups_.Items, "nonstockitem").AsBoolean())
        return;
    // A factor of 0 counts as 1 here because the quantity's change handler, which replaces it,
    // runs only after this validation.
    const double wanted = quantity * (factor == 0 ? 1 : factor);
    // Pending quantities change as lines are edited and stored, so the records must be read
    // afresh.
    stock_.Refresh();
    const double available = stock_.FindKey({ item, text(lines_, "location").trimmed() })
        ? number(stock_, "qtyonhand") - number(stock_, "lifofifopending")
        : 0;
    if (wanted <= available)
        return;
    const QString onHand = QStringLiteral("You are transfering more stock then you have on hand (")
        + QString::number(available, 'g', 15) + QStringLiteral("). ");
    // Layers cannot give what they do not hold: a LIFO or FIFO item never goes over.
    if (CostedByLayers(fieldOf(lookups_.Items, "costingmethod").AsInteger())) {
        dialogs().ask(MessageKind::Warning, onHand + QStringLiteral("You can not proceed"),
            DialogButton::Ok | DialogButton::Cancel);
        throw EAbort();
    }
    if (dialogs().ask(MessageKind::Confirmation, onHand + QStringLiteral("Do you wish to Proceed?"),
            DialogButton::Ok | DialogButton::Cancel)
        != DialogButton::Ok)
        throw EAbort();
}

void TransferLineRules::beforePost()
{
    CarriedReference = text(lines_, "transferrefno");
    CarriedShipping = text(lines_, "location");
    CarriedDate = fieldOf(lines_, "TfrDate").AsDate();
    CarriedReceiving = text(lines_, "reclocation");
    if (IsBlank(text(lines_, "itemcode")))
        throw Exception(QStringLiteral("Item cannot be Blank"));
    if (number(lines_, "quantity") == 0)
        throw Exception(QStringLiteral("Quantity cannot be Zero"));
    if (IsBlank(text(lines_, "location")))
        throw Exception(QStringLiteral("Ship from location cannot be blank!"));
    if (IsBlank(text(lines_, "reclocation")))
        throw Exception(QStringLiteral("Ship to location cannot be blank!"));
    // A transfer within one location would debit and credit the same stock
    // account and count in the batch for nothing.
    if (text(lines_, "location").trimmed().compare(text(lines_, "reclocation").trimmed(), Qt::CaseInsensitive) == 0)
        throw Exception(QStringLiteral("Ship to location cannot be the same as the Ship from location!"));
    const double cost
        = number(lines_, "quantity") * number(lines_, "conversionfactor") * number(lines_, "unitcost");
    set(lines_, "extendedcost", cost);
    // Reads the field back instead of testing cost, so that what the line will hold is what
    // counts.
    if (fieldOf(lines_, "extendedcost").AsFloat() == 0)
        throw Exception(QStringLiteral("Cost cannot be Zero"));
    const QString item = text(lines_, "itemcode");
    // The stock arrives at the receiving location, whose account is debited, and leaves the
    // shipping location, whose account is credited. An account already on the line is kept; a
    // change of item or location clears both, so that they are found again here.
    if (IsBlank(text(lines_, "debitac")))
        setText(lines_, "debitac",
            PrefixBalanceSheetAccount(accounts_.StockAccountOf(item, text(lines_, "reclocation"))));
    if (IsBlank(text(lines_, "creditac")))
        setText(lines_, "creditac",
            PrefixBalanceSheetAccount(accounts_.StockAccountOf(item, text(lines_, "location"))));
    if (!IsBlank(text(lines_, "debitac")))
        SetIntercompanyAccounts(lines_, accounts_, IssueAccountForm::BalanceSheetPrefixed);
}

// Each stored line was added to the pending quantity in AfterPost, so the callback takes it off
// again with the sign a single deletion uses.
void DeleteTransferBatch(TtbTable& batches)
{
    DeleteStockBatch(batches, TransferBatchKind, [](TDataSet& line) { AdjustLifoFifoPending(line, -1); });
}

}
