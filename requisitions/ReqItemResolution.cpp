// How a requisition line finds its item (from its code or the estimating
// references of a take-off) and, when it has no vendor, its vendor and rate:
// the item's default vendor at the location, else the preferred vendor item,
// else the cheapest vendor item or contract.

#include "requisitions/URequDM.h"

#include "data/ItemPricing.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/KQGlobals.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/core/ScopedFlag.h"

namespace {

QString field(const TDataSet& set, const char* name)
{
    return set.FieldByName(QLatin1String(name)).AsString();
}

}

// Finds the line's item by trying its own code and then the take-off references in a fixed order.
// Each attempt is made only while itemcode is still empty, so the first hit wins. A vendor is
// looked for last, once the item is known.
void TRequDM::ResolveLineItem()
{
    TtbTable& items = QZDM->Items;
    openIfClosed(items);
    const QString rxItem = LineText("RXItemCode").trimmed();
    const QString rxLu = LineText("RXLuCode").trimmed();
    const QString rxPhase = LineText("RXPhaseCode").trimmed();
    const QString rxBomClass = LineText("RXBomClass").trimmed();
    const int rxBomPos = LineField("RXBomPos").AsInteger();
    // Phase and class are not tested here because they serve only together with an item code or a
    // position; alone they cannot find anything. Having no code is not a wrong code, so the flag
    // is cleared.
    if (LineText("itemcode").trimmed().isEmpty() && rxItem.isEmpty() && rxLu.isEmpty() && rxBomPos == 0) {
        SetLineIfChanged("vitemcode", false);
        return;
    }
    // The item change this sets off must not resolve the line a second time.
    ScopedFlag resolving(resolving_);

    // From the record the item was found in.
    const auto takeDefaultCostCode = [&](const TDataSet& item) {
        // Fills only an empty cost code on a line with a job; a code already there is kept.
        if (JCPresent && !IsBlank(LineText("job")) && LineText("costcode").isEmpty())
            SetLine("costcode", field(item, "defaultcostcode"));
    };
    const auto found = [&] {
        // Locate ignores letter case, so the code is taken from the record found and the line gets
        // the spelling on file. This relies on items still standing on that record.
        SetLine("itemcode", field(items, "itemcode"));
        SetLineIfChanged("vitemcode", false);
        takeDefaultCostCode(items);
    };
    const auto itemEmpty = [&] { return LineText("itemcode").trimmed().isEmpty(); };

    // A code already on the line is not replaced: if it is not on file, vitemcode is set and the
    // references below are skipped, since itemcode is not empty.
    if (!itemEmpty()) {
        const bool exists = ItemOnFile(LineText("itemcode"));
        SetLineIfChanged("vitemcode", !exists);
        if (exists)
            takeDefaultCostCode(ItemRecord());
    }
    if (itemEmpty() && !rxItem.isEmpty()
        && items.Locate(QStringLiteral("itemcode"), rxItem, loCaseInsensitive))
        found();
    // The same reference is tried as an rxplucode first and as a plain item code after that.
    if (itemEmpty() && !rxLu.isEmpty() && items.Locate(QStringLiteral("rxplucode"), rxLu, loCaseInsensitive))
        found();
    if (itemEmpty() && !rxLu.isEmpty() && items.Locate(QStringLiteral("itemcode"), rxLu, loCaseInsensitive))
        found();
    if (itemEmpty() && !rxItem.isEmpty() && !rxPhase.isEmpty()
        && items.Locate(
            QStringLiteral("rxitemcode;rxphasecode"), QVariantList { rxItem, rxPhase }, loCaseInsensitive))
        found();
    // A position of 0 stands for none, so the pair is not searched with it.
    if (itemEmpty() && !rxBomClass.isEmpty() && rxBomPos != 0
        && items.Locate(
            QStringLiteral("rxbomclass;rxbompos"), QVariantList { rxBomClass, rxBomPos }, loCaseInsensitive))
        found();

    // A vendor already on the line is kept, and none is looked for when the code is not on file.
    if (!itemEmpty() && IsBlank(LineText("vendor")) && ItemOnFile(LineText("itemcode")))
        ResolveVendor();

    if (itemEmpty()) {
        SetLineIfChanged("vitemcode", false);
        SetLineIfChanged("Vuom", false);
    }
}

// Expects an item that is on file and a line without a vendor, as ResolveLineItem ensures. A
// default vendor at the location ends the search at once; otherwise the vendor items and contracts
// are compared by price.
void TRequDM::ResolveVendor()
{
    const QString item = LineText("itemcode");
    const QString location = LineText("location");
    const auto price = [&](const QString& vendor) {
        return LookupItemPrice(*QZDM, item, vendor, location, LineText("unitofmeasure"), LineText("job"),
            HeaderText("pricelist"), ReqDetail.FieldByName(QStringLiteral("deliverydate")).AsDate(),
            LineNumber("unitsinsum"), 0);
    };
    // Outside a batch the chosen vendor's price always becomes the rate; in a
    // batch only when item pricing was asked for or the line has no rate and
    // no value yet (a rate from the take-off stays).
    const auto applyRate = [&](double rate) {
        if (!ReqProcessingMode) {
            // In a batch a take-off rate of 4.10 stays when ImportUseItemPricing is 0. A line with
            // neither rate nor value, quantity 12 and price 2.50 gets rate 2.50 and value 30.
            SetLine("unitrate", rate);
        } else if (ImportUseItemPricing == 1
            || (LineNumber("unitrate") == 0 && LineNumber("origextendedvalue") == 0)) {
            SetLine("unitrate", rate);
            SetLine("origextendedvalue", LineNumber("origqtyordered") * rate);
        }
    };

    TtbTable& itemLocations = QZDM->ItemLocations;
    openIfClosed(itemLocations);
    if (itemLocations.Locate(
            QStringLiteral("itemcode;location"), QVariantList { item, location }, loCaseInsensitive)) {
        const QString defaultVendor = field(itemLocations, "defaultvendor");
        if (!defaultVendor.trimmed().isEmpty()) {
            SetLine("vendor", defaultVendor);
            applyRate(price(defaultVendor));
            TtbTable& vendorItems = QZDM->SupplierItems;
            openIfClosed(vendorItems);
            // When this vendor has no vendor item for the item, supplieritemcode is left as it
            // was.
            if (vendorItems.Locate(QStringLiteral("itemcode;supplier"), QVariantList { item, defaultVendor },
                    loCaseInsensitive))
                SetLine("supplieritemcode", field(vendorItems, "suppliersitemcode"));
            return;
        }
    }

    bool chosen = false;
    bool haveBest = false;
    double bestPrice = 0;
    QString bestVendor;
    QString bestVendorItem;
    QStringList considered;
    TtbTable& vendorItems = QZDM->SupplierItems;
    openIfClosed(vendorItems);
    // The loop depends on this index: it keeps an item's rows together, so the walk can start at
    // the first one and stop at the first other item code.
    vendorItems.SetIndexFieldNames(QStringLiteral("itemcode;supplier"));
    for (vendorItems.FindNearest({ item });
         !vendorItems.Eof() && field(vendorItems, "itemcode").compare(item, Qt::CaseInsensitive) == 0;
         vendorItems.Next()) {
        const QString supplier = field(vendorItems, "supplier");
        const QString vendorItem = field(vendorItems, "suppliersitemcode");
        const double rowPrice = price(supplier);
        // Trimmed and in upper case, so the contract walk recognises the vendor however it is
        // written there.
        considered << supplier.trimmed().toUpper();
        // With equal prices the earlier row stays, which is the lower supplier code in index
        // order.
        if (!haveBest || rowPrice < bestPrice) {
            haveBest = true;
            bestPrice = rowPrice;
            bestVendor = supplier;
            bestVendorItem = vendorItem;
        }
        // The preferred vendor is taken whatever its price, and chosen keeps the cheapest one from
        // replacing it at the end.
        if (vendorItems.FieldByName(QStringLiteral("preferred")).AsBoolean()) {
            chosen = true;
            SetLine("vendor", supplier);
            SetLine("supplieritemcode", vendorItem);
            applyRate(rowPrice);
        }
    }

    TtbTable& contracts = QZDM->ICContract;
    openIfClosed(contracts);
    const double factor = LineNumber("conversionfactor");
    for (contracts.First(); !contracts.Eof(); contracts.Next()) {
        if (field(contracts, "itemcode").compare(item, Qt::CaseInsensitive) != 0)
            continue;
        const QString supplier = field(contracts, "supplier");
        // Vendors priced through their vendor item are passed over, as are contracts for another
        // location. Unlike the item code, the location must match exactly, letter case included.
        if (considered.contains(supplier.trimmed().toUpper()) || field(contracts, "location") != location)
            continue;
        // Brought to the line's unit before comparing: a contract price of 2 with a factor of 12
        // competes as 24.
        const double contractPrice
            = contracts.FieldByName(QStringLiteral("contractprice")).AsFloat() * factor;
        if (contractPrice < bestPrice) {
            haveBest = true;
            bestPrice = contractPrice;
            bestVendor = supplier;
            // The item code remembered from another vendor's row must not go with this vendor.
            bestVendorItem.clear();
        }
    }

    // Nothing is written when a preferred vendor is already on the line or when the best row
    // carries a blank vendor code.
    if (chosen || !haveBest || bestVendor.trimmed().isEmpty())
        return;
    SetLine("vendor", bestVendor);
    SetLine("supplieritemcode", bestVendorItem);
    applyRate(bestPrice);
}
