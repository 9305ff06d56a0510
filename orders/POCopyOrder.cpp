/*
 * Appends the lines of a source order to the order on screen and carries its totals and some
 * header values along, all in one transaction. CheckCopyTarget is a separate test that
 * CopyOrderLines does not repeat, so the caller must run it first. CopyOrderLines walks the source
 * lines; copyLine builds and posts each new line, with copyTax filling in its tax, and
 * updateHeader then sums what is stored. A failure on the way ends in rolledBack, which re-reads
 * both tables and warns.
 */
#include "orders/POCopyOrder.h"

#include "data/ControlSettings.h"
#include "data/Money.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "orders/LineHostCodes.h"
#include "orders/LineKind.h"
#include "orders/OrderRows.h"
#include "orders/POEntryFlags.h"
#include "orders/POLineRules.h"
#include "platform/core/Errors.h"
#include "platform/core/ScopedFlag.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"

namespace {

// The largest value a line can hold; a bigger product is cut to it.
constexpr double largestLineValue = 99999999999.00;

using fieldaccess::number;
using fieldaccess::text;

void set(TDataSet& dataSet, const char* field, const QVariant& value)
{
    dataSet.FieldByName(QLatin1String(field)).SetValue(value);
}

}

// Throws at the first refusal that applies, so an order both committed and voided reports the
// commitment. Approval states 1 (request sent) and 3 (approved) block the copy under advanced
// approval; otherwise the state is ignored.
void CheckCopyTarget(const TDataSet& header)
{
    if (header.FieldByName(QStringLiteral("committed")).AsBoolean())
        throw Exception(QStringLiteral("You can not copy a purchase order to a committed order."));
    if (header.FieldByName(QStringLiteral("voided")).AsBoolean())
        throw Exception(QStringLiteral("You can not copy a purchase order to a voided order."));
    if (IsBlank(text(header, "supplier")))
        throw Exception(QStringLiteral("You must identify the vendor before copying."));
    const int approval = header.FieldByName(QStringLiteral("approvalstate")).AsInteger();
    if (UseAdvancedApproval && (approval == 1 || approval == 3))
        throw Exception(QStringLiteral("You cannot copy to this order due to the current approval status."));
}

POCopyOrder::POCopyOrder(
    TQZDM& module, TDataSet& header, TDataSet& lines, POEntryFlags& flags, POLineRules& rules)
    : module_(module)
    , header_(header)
    , lines_(lines)
    , flags_(flags)
    , rules_(rules)
{
}

bool POCopyOrder::CopyOrderLines(const CopyOrderRequest& request)
{
    lines_.DisableControls();
    try {
        // Declared inside the try, so it is destroyed before a catch block runs and rolledBack
        // re-reads the tables after the guard has gone.
        TransactionGuard transaction(module_.KQDATA);
        if (!module_.SupplierItems.Active())
            module_.SupplierItems.Open();
        // A cursor of its own on the line file, so walking the source leaves the position of
        // lines_ alone. The range gives one value for a two-field index: ponumber is bound,
        // polineno stays open.
        TtbTable source(&module_.KQDATA);
        source.SetTableName(QStringLiteral("podetail"));
        source.SetIndexFieldNames(QStringLiteral("ponumber;polineno"));
        source.Open();
        source.SetRange({ request.sourceOrder }, { request.sourceOrder });
        const int count = source.RecordCount();
        int done = 0;
        {
            const ScopedFlag copyMode(flags_.CopyModeFlag);
            for (source.First(); !source.Eof(); source.Next()) {
                copyLine(source, request);
                // Whole percentages, cut down: a source of 3 lines reports 33, 66 and 100.
                if (request.progress)
                    request.progress(++done * 100 / std::max(count, 1));
            }
        }
        TtbTable sourceHeader(&module_.KQDATA);
        sourceHeader.SetTableName(QStringLiteral("poheader"));
        sourceHeader.Open();
        // Tested after the loop: an exception here keeps the header unchanged, and the user sees
        // rolledBack's general message instead of this text.
        if (!sourceHeader.Locate(QStringLiteral("ponumber"), request.sourceOrder))
            throw Exception(
                QStringLiteral("Order ") + request.sourceOrder + QStringLiteral(" does not exist."));
        updateHeader(sourceHeader);
        transaction.Commit();
    } catch (const Exception&) {
        rolledBack();
        return false;
    } catch (const EAbort&) {
        // A line refused after its own message: the copy fails all the same.
        rolledBack();
        return false;
    }
    lines_.EnableControls();
    lines_.Refresh();
    rules_.RecalcOrderTotals();
    return true;
}

void POCopyOrder::rolledBack()
{
    orders::RereadAfterRollback(lines_);
    orders::RereadAfterRollback(header_);
    dialogs().warning(
        QStringLiteral("An error has occurred during copying.  Your database has been rolled back."));
}

void POCopyOrder::copyLine(const TDataSet& source, const CopyOrderRequest& request)
{
    lines_.Append();
    // The new line starts with equal original and revised quantities: 10 ordered and revised to 12
    // gives 12 in both, and with a conversion factor of 5 unitsinsum becomes 60.
    const double quantity = number(source, "revqtyordered");
    set(lines_, "origqtyordered", quantity);
    set(lines_, "revqtyordered", quantity);
    set(lines_, "unitsinsum", number(source, "conversionfactor") * quantity);
    // A source line without a job stays without one, even when the request names a replacement.
    if (!IsBlank(text(source, "job"))) {
        set(lines_, "job", request.job.trimmed().isEmpty() ? text(source, "job") : request.job);
        set(lines_, "extra", request.extra.trimmed().isEmpty() ? text(source, "extra") : request.extra);
    }
    for (const char* field : { "costcode", "category", "equipment", "equipcostcode", "emwoid", "location",
             "itemcode", "unitofmeasure", "conversionfactor", "standardtextcode", "shortdescription",
             "retentioncode", "srcecurrvalue", "description" })
        set(lines_, field, source.FieldByName(QLatin1String(field)).Value());

    const QString item = text(source, "itemcode");
    QString vendorItem;
    if (!IsBlank(item)
        && module_.SupplierItems.Locate(QStringLiteral("itemcode;supplier"),
            QVariantList { item, text(header_, "supplier") }, loCaseInsensitive))
        vendorItem = text(module_.SupplierItems, "suppliersitemcode");
    set(lines_, "supplieritemcode", vendorItem);

    set(lines_, "unitrate", number(source, "unitrate"));
    // The lookup is given no arguments and works from the line, so the fields copied above have to
    // be in place first.
    if (request.reprice)
        set(lines_, "unitrate", rules_.LookupLinePrice());
    set(lines_, "deliverydate", header_.FieldByName(QStringLiteral("deliverydate")).Value());
    // A line bought on an account names the account it was bought on; the
    // account of any other line follows from its job, equipment or item.
    if (orders::lineKindOf(text(source, "job"), text(source, "equipment"), text(source, "itemcode"))
        == orders::LineKind::Account)
        set(lines_, "glaccount", text(source, "glaccount"));
    else
        rules_.DefaultLineAccount();

    // Read back from the line, since repricing may have replaced the source's rate. With 12 units
    // at a new rate of 4.25 the value becomes 51.00; without repricing the source's revised value
    // is taken as it stands.
    const double rate = number(lines_, "unitrate");
    double value = number(source, "revextendedvalue");
    // A rate of 0 (no price found) keeps the source's value.
    if (request.reprice && rate != 0)
        value = std::min(RoundCurrency(quantity * rate), largestLineValue);
    set(lines_, "origextendedvalue", value);
    set(lines_, "revextendedvalue", value);
    // The user fields repeat the source's first ones.
    set(lines_, "s1", source.FieldByName(QStringLiteral("s1")).Value());
    set(lines_, "s2", source.FieldByName(QStringLiteral("s1")).Value());
    set(lines_, "i1", source.FieldByName(QStringLiteral("i1")).Value());
    set(lines_, "i2", source.FieldByName(QStringLiteral("i1")).Value());
    // Follows the values, because the tax of a repriced line is worked out from origextendedvalue.
    if (TaxInUse())
        copyTax(source, request.reprice);
    lines_.Post();
}

void POCopyOrder::copyTax(const TDataSet& source, bool reprice)
{
    set(lines_, "taxgroup", text(source, "taxgroup"));
    if (!reprice) {
        set(lines_, "taxrate", number(source, "taxrate"));
        set(lines_, "taxamount", number(source, "revtaxamount"));
        return;
    }
    rules_.DefaultLineTaxGroup();
    const QString group = text(lines_, "taxgroup");
    if (IsBlank(group)) {
        set(lines_, "taxamount", 0.0);
        set(lines_, "taxrate", 0.0);
        return;
    }
    const QString keyForm = FormatTaxGroup(group);
    // A group not in key form is rewritten, and the line's own tax handling
    // works out its tax.
    if (keyForm != group) {
        set(lines_, "taxgroup", keyForm);
        return;
    }
    // A group without a known rate counts as 0 percent. A line value of 200.00 at 8.25 percent
    // gives a tax of 16.50.
    const double groupRate = HostTaxGroupRate(group).value_or(0);
    set(lines_, "taxamount", RoundCurrency(number(lines_, "origextendedvalue") * groupRate / 100));
    set(lines_, "taxrate", groupRate);
}

void POCopyOrder::updateHeader(const TDataSet& sourceHeader)
{
    // Sums over a second cursor on the whole order, so lines it held before the copy count too:
    // 100.00 already there plus a copied 51.00 gives 151.00.
    TtbTable lines(&module_.KQDATA);
    lines.SetTableName(QStringLiteral("podetail"));
    lines.SetIndexFieldNames(QStringLiteral("ponumber;polineno"));
    lines.Open();
    const QString order = text(header_, "ponumber");
    lines.SetRange({ order }, { order });
    double value = 0;
    double tax = 0;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        value += number(lines, "origextendedvalue");
        tax += number(lines, "taxamount");
    }
    header_.Edit();
    set(header_, "poorigamount", value);
    set(header_, "porevisedamt", value);
    set(header_, "taxtotal", tax);
    set(header_, "revtaxtotal", tax);
    for (const char* field : { "podesc", "deliverydate", "requestedby", "srcecurrency", "stocklocation",
             "retrule", "blanketamt", "blanketamtused" })
        set(header_, field, sourceHeader.FieldByName(QLatin1String(field)).Value());
    header_.Post();
}
