/*
 * Gathers what an inquiry shows about an inventory item: a read-only item table with locations,
 * transactions, history, alternates, set members, order lines and vendor items linked beneath it.
 * Moving ICMaster moves its detail tables, and moving ICLocs moves ICTrans, so sorting, searching
 * and filtering need to act on ICMaster alone. The constructor names, links and extends the
 * tables, and Open must follow before there are rows to read. The column functions stand apart
 * from the data object and refer to fields by name, calculated ones included, so a renamed field
 * has to be changed in both places.
 */
#include "inventory/ItemInquiryData.h"

#include "inquiries/InquirySearch.h"
#include "inventory/StockFigures.h"
#include "inventory/StockTransactions.h"
#include "platform/db/FieldAccess.h"

namespace inventory {

namespace {

using fieldaccess::fieldOf;

// Four decimals at all times: 2.5 shows as 2.5000.
const QString stockFormat = QStringLiteral("0.0000");

// Only sets the table up; opening is left to Open. Read-only keeps the inquiry from changing the
// records it shows.
void nameTable(TtbTable& table, TtbDatabase& database, const char* file, const char* index)
{
    table.SetDatabase(&database);
    table.SetTableName(QLatin1String(file));
    table.SetIndexFieldNames(QLatin1String(index));
    table.SetReadOnly(true);
}

// The fields are matched in order with the leading fields of the detail's index, so the index
// given to nameTable must start with them.
void linkTo(TtbTable& detail, TDataSource& master, const char* fields)
{
    detail.SetMasterSource(&master);
    detail.SetMasterFields(QLatin1String(fields));
}

// For quantities, values and rates, with a fixed width of 12. Only the group can be varied.
InquiryColumn stock(const char* field, const char* caption, int group = 1)
{
    return { QLatin1String(field), QLatin1String(caption), group, 12, stockFormat };
}

// Sets no display format, so a figure that needs the four decimals must go through stock instead.
InquiryColumn plain(const char* field, const char* caption, int group = 1, int width = 10)
{
    return { QLatin1String(field), QLatin1String(caption), group, width };
}

}

ItemInquiryData::ItemInquiryData(TtbDatabase& database)
{
    nameTable(ICMaster, database, "itmmastr", "itemcode");
    ICMaster.SetUnkeyedOrders(true);
    nameTable(ICLocs, database, "itemlocs", "itemcode");
    // The link below fixes the first two key fields, so the transactions of one location come by
    // type and then by date.
    nameTable(ICTrans, database, "ictrans", "itemcode;location;transactiontype;date");
    nameTable(ICHistTrans, database, "ictranhist", "itemcode");
    nameTable(icaltern, database, "icaltern", "itemcode");
    nameTable(icitmset, database, "icitmset", "itemcode;setitem");
    nameTable(podetail, database, "podetail", "itemcode");
    nameTable(icsuppitms, database, "icsuppitms", "itemcode;supplier");
    // A second handle on the item file, for description lookups. Looking them up through ICMaster
    // would move it, and its detail tables with it.
    nameTable(items_, database, "itmmastr", "itemcode");
    linkTo(ICLocs, dsICMaster, "itemcode");
    // Follows the location and not the item directly, so the list holds the current item's
    // transactions at the current location. The tables in the loop below follow the item,
    // whichever location is current.
    linkTo(ICTrans, dsICLocs, "itemcode;location");
    for (TtbTable* detail : { &ICHistTrans, &icaltern, &icitmset, &podetail, &icsuppitms })
        linkTo(*detail, dsICMaster, "itemcode");
    AddCalculatedFields();
}

ItemInquiryData::~ItemInquiryData() = default;

QString ItemInquiryData::ItemDescription(const QString& item)
{
    // Before Open, items_ is not active and the result is empty. The code read back must equal
    // item exactly, so a match that differs in letter case gives an empty text too.
    if (items_.Active() && items_.FindKey({ item }) && fieldaccess::text(items_, "itemcode") == item)
        return fieldaccess::text(items_, "itemdescription");
    return {};
}

// The handlers for alternates and set members capture this, so the object must stay at its address
// for as long as they can run.
void ItemInquiryData::AddCalculatedFields()
{
    ICMaster.AddCalculatedField(QStringLiteral("AverageCost"), TFieldType::ftFloat);
    ICMaster.OnCalcFields = [](TDataSet& item) {
        // AverageCost may return no value; the field is then left unset instead of showing 0.
        if (const auto average
            = AverageCost(fieldOf(item, "quantityonhand").AsFloat(), fieldOf(item, "valueonhand").AsFloat()))
            fieldOf(item, "AverageCost").SetAsFloat(*average);
    };
    ICLocs.AddCalculatedField(QStringLiteral("AvgCost"), TFieldType::ftFloat);
    ICLocs.OnCalcFields = [](TDataSet& location) {
        // Empty while the location holds no value.
        const double value = fieldOf(location, "valueonhand").AsFloat();
        // An average must exist and the value must not be 0, so a location with quantity 5 and
        // value 0 shows an empty cost. The item's own average above has no such test on the value.
        if (const auto average = AverageCost(fieldOf(location, "qtyonhand").AsFloat(), value); average && value != 0)
            fieldOf(location, "AvgCost").SetAsFloat(*average);
    };
    ICTrans.AddCalculatedField(QStringLiteral("UnitRate"), TFieldType::ftFloat);
    ICTrans.AddCalculatedField(QStringLiteral("TType"), TFieldType::ftString, 30);
    ICTrans.OnCalcFields = [](TDataSet& row) {
        const double quantity = fieldOf(row, "quantity").AsFloat();
        // A cost of 30 for a quantity of 12 gives 2.5. A quantity of 0 gives 0 instead of a
        // division by zero.
        fieldOf(row, "UnitRate").SetAsFloat(quantity != 0 ? fieldOf(row, "cost").AsFloat() / quantity : 0.0);
        fieldOf(row, "TType").SetAsString(StockTransactionTypeName(fieldOf(row, "transactiontype").AsInteger()));
    };
    ICHistTrans.AddCalculatedField(QStringLiteral("TransType"), TFieldType::ftString, 30);
    ICHistTrans.OnCalcFields = [](TDataSet& row) {
        // Archived service-management usage shows no name.
        const int type = fieldOf(row, "transactiontype").AsInteger();
        // Only the name is blanked: the row still carries 13 in transactiontype, which the history
        // list shows as a column of its own. Current transactions are named without this
        // exception.
        fieldOf(row, "TransType").SetAsString(type == 13 ? QString() : StockTransactionTypeName(type));
    };
    icaltern.AddCalculatedField(QStringLiteral("AltDescription"), TFieldType::ftString, 60);
    icaltern.OnCalcFields = [this](TDataSet& row) {
        // Reads through items_, so the item list stays where it is. An alternate that is not on
        // the item file gets an empty description.
        fieldOf(row, "AltDescription").SetAsString(ItemDescription(fieldaccess::text(row, "alternate")));
    };
    icitmset.AddCalculatedField(QStringLiteral("SetDescription"), TFieldType::ftString, 60);
    icitmset.OnCalcFields = [this](TDataSet& row) {
        fieldOf(row, "SetDescription").SetAsString(ItemDescription(fieldaccess::text(row, "setitem")));
    };
}

void ItemInquiryData::Open()
{
    // Opened first because ItemDescription returns nothing while items_ is closed, and alternate
    // and set rows may be calculated as soon as their tables open.
    items_.Open();
    // Masters come before their details: ICMaster, then ICLocs, then ICTrans, which depends on the
    // current location.
    for (TtbTable* table : { &ICMaster, &ICLocs, &ICTrans, &icaltern, &icitmset, &ICHistTrans, &podetail, &icsuppitms })
        table->Open();
    ICMaster.First();
}

// Accepts three fields in any letter case; for others it returns false and leaves the order alone.
// sortField_ and the index change together, so TypeSearchKey looks for the typed text in the field
// the list is sorted by.
bool ItemInquiryData::SortByField(const QString& fieldName)
{
    const QString name = fieldName.toLower();
    if (name != QLatin1String("itemcode") && name != QLatin1String("class")
        && name != QLatin1String("itemdescription"))
        return false;
    sortField_ = name;
    ICMaster.SetIndexFieldNames(name);
    return true;
}

bool ItemInquiryData::TypeSearchKey(QChar key)
{
    if (!IsListSearchKey(key))
        return false;
    // The text builds up over calls: typing P, U and M searches for P, PU and PUM. The key stays
    // in searchText_ whether or not a row is found, while a key refused above adds nothing.
    searchText_ += key;
    return LocatePrefix(ICMaster, sortField_, searchText_);
}

// The search is on ICMaster itself, so the detail tables follow to the item it lands on.
bool ItemInquiryData::LocateItem(const QString& field, const QString& text)
{
    return LocateTyped(ICMaster, field, text);
}

void ItemInquiryData::FilterItems(const QString& field, const QString& text)
{
    FilterAnywhere(ICMaster, field, text);
}

// The names refer to fields of ICMaster; AverageCost is the calculated one and must keep the
// spelling used in AddCalculatedFields.
std::vector<InquiryColumn> ItemInquiryItemColumns()
{
    return { plain("itemcode", "Item Code", 1, 20), stock("quantityonhand", "Qty on Hand"),
        stock("valueonhand", "Value On Hand"), stock("reservedqty", "Reserved Qty"),
        stock("quantityonorder", "Qty on Order"), plain("itemdescription", "Description", 1, 30),
        plain("class", "Class", 0), plain("itemmemo", "Item Memo", 1, 30), stock("AverageCost", "Average Cost"),
        stock("mostrecentcost", "Most Recent Cost"), stock("standardcost", "Standard Cost"),
        plain("stockinguom", "Stocking UOM"), plain("reference", "Reference"), plain("barcode", "Barcode", 1, 20),
        plain("lastreceiveddate", "Last Received Date"), plain("additionalinfo", "Additional Info", 1, 30),
        plain("defaultpouom", "Default Purchase UOM"), plain("costingmethod", "Costing Method", 1, 4),
        plain("uncode", "UN Code"), plain("unlegalname", "UN Legal Name", 1, 30),
        plain("uncommonname", "UN Common Name", 1, 30), plain("unclass", "UN Class"),
        plain("defaultcostcode", "Default Cost Code", 1, 12), plain("nonstockitem", "Non-stock Item", 1, 4),
        plain("defaulteqcostcode", "defaulteqcostcode", 0, 12), plain("operator", "Operator"),
        plain("datestamp", "Date Stamp"), plain("a1", "a1"), plain("a2", "a2"), plain("m1", "m1"), plain("m2", "m2"),
        plain("d1", "d1"), plain("d2", "d2"), plain("a3", "a3"), plain("a4", "a4"),
        plain("surfaceareaperuom", "surfaceareaperuom") };
}

// AvgCost is worked out for each row from quantity and value, whereas unitrate comes from the
// location file itself and sits in group 0.
std::vector<InquiryColumn> ItemInquiryLocationColumns()
{
    return { plain("location", "Location"), stock("qtyonhand", "Qty on Hand"), stock("valueonhand", "Value on hand"),
        stock("AvgCost", "Avg Cost"), plain("binlocation", "Bin"), stock("unitrate", "Unit Rate", 0),
        stock("reservedqty", "Reserved Qty"), plain("itemcode", "Item Code", 1, 20),
        plain("lastissueddate", "Last Issue"), plain("lastreceiveddate", "Last Recvd"),
        plain("laststocktakedate", "Last Physical Count"), stock("qtyonorder", "Quantity on Order"),
        stock("maxquantity", "Max Qty"), stock("minquantity", "Min Qty"), stock("reorderquantity", "Reorder Qty"),
        plain("stocktakecount", "Physical Count", 0), stock("stocktakeqty", "Physical Qty", 0),
        stock("adjustedunitrate", "Adjusted Unit Rate", 0) };
}

// Group 2 holds the job fields and group 3 the equipment fields. The group tells apart the two
// columns captioned "Cost code": costcode goes with the job, equipcostcode with the equipment.
// TType gives the type's name, and transactiontype keeps the number beside it.
std::vector<InquiryColumn> ItemInquiryTransactionColumns()
{
    return { plain("TType", "Tran Type", 1, 20), stock("cost", "Cost"), stock("quantity", "Quantity"),
        plain("date", "Date"), plain("job", "Job", 2), plain("extra", "Extra", 2), plain("costcode", "Cost code", 2, 12),
        plain("category", "Category", 2, 4), stock("UnitRate", "Unit Rate"), plain("porderno", "PO Number", 1, 12),
        plain("invoiceno", "Invoice No", 1, 15), plain("kqpostseq", "Posting Seq"), plain("vendor", "Vendor"),
        plain("location", "Location"), stock("markup", "Markup"), plain("description", "Description", 1, 30),
        plain("equipment", "Equipment", 3), plain("equipcostcode", "Cost code", 3, 12),
        plain("emwoid", "EM Work Order", 3, 12), plain("transactiontype", "Transaction Type ID", 1, 4),
        stock("issuevalue", "Issue Value"), stock("markuprate", "Price"), plain("batch", "Batch"),
        plain("internaltransfer", "Internal Transfer", 1, 4), plain("kqupdate", "kqupdate", 0, 2),
        plain("itemcode", "Itemcode", 1, 20), plain("startpoint", "Start Point", 0), plain("counter", "Counter", 0),
        plain("endpoint", "End Point", 0), plain("receivinglocation", "Receiving Location"),
        plain("referenceno", "Reference No", 1, 20), plain("accountingdate", "Accounting Date"),
        plain("taxgroup", "Tax Group"), stock("taxamount", "Tax Amount"), plain("pricelist", "Price List"),
        plain("ictrannote", "Note", 1, 30), plain("operator", "Operator"), plain("datestamp", "Date Stamp"),
        plain("debitac", "Debit Account", 1, 25), plain("creditac", "Credit Account", 1, 25),
        plain("icdebitac", "IC Debit Account", 1, 25), plain("iccreditac", "IC Credit Account", 1, 25) };
}

// The history file does not share all its field names with the current transactions: it has
// postingseq where they have kqpostseq, and its calculated name is TransType, not TType. The two
// lists therefore cannot stand in for each other.
std::vector<InquiryColumn> ItemInquiryHistoryColumns()
{
    return { plain("TransType", "Transaction Type", 1, 20), plain("date", "Date"), stock("quantity", "Quantity"),
        stock("cost", "Cost"), plain("job", "Job", 2), plain("extra", "Extra", 2), plain("costcode", "Cost Code", 2, 12),
        plain("category", "Category", 2, 4), plain("description", "Description", 0, 30), plain("batch", "Batch"),
        plain("itemcode", "Item Code", 1, 20), plain("location", "Location"), plain("equipment", "Equipment", 3),
        plain("equipcostcode", "Equip Cost Code", 3, 12), plain("glaccount", "GL Account", 1, 25),
        plain("receivinglocation", "Receiving Location", 0), plain("porderno", "PO Number", 1, 12),
        plain("vendor", "Vendor"), plain("invoiceno", "Invoice No", 1, 15),
        plain("transactiontype", "Transaction Type", 1, 4), stock("markup", "Mark up", 0),
        plain("referenceno", "Reference", 1, 20), plain("accountingdate", "Accounting Date"),
        plain("postingseq", "Posting Sequence"), plain("srcecurrvalue", "srcecurrvalue", 0),
        plain("srcecurrratetype", "srcecurrratetype", 0), plain("srcecurrdate", "srcecurrdate", 0),
        plain("srcecurrrate", "srcecurrrate", 0), plain("taxgroup", "Tax Group", 0), stock("taxamount", "Tax Amount", 0),
        stock("issuevalue", "Issue Value"), plain("pricelist", "Price List", 0), stock("markuprate", "markuprate", 0),
        plain("datestamp", "Datestamp"), plain("operator", "Operator"), plain("ictrannote", "Note", 1, 30) };
}

// Takes its fields straight from podetail, for which no calculated fields are added. Groups 2 and
// 3 again hold the job and the equipment fields.
std::vector<InquiryColumn> ItemInquiryOrderLineColumns()
{
    return { plain("ponumber", "Order Number", 1, 12), plain("description", "Description", 1, 30),
        plain("poline", "Line No", 1, 4), stock("origqtyordered", "Original Qty Ordered"),
        stock("revqtyordered", "Revised Qty Ordered"), stock("qtyrecd", "Quantity Received"),
        plain("unitofmeasure", "Unit of Measure"), stock("unitrate", "Unit Rate"),
        stock("origextendedvalue", "Original Extended Value"), stock("revextendedvalue", "Revised Extended Value"),
        stock("valuereceived", "Value Received"), plain("job", "Job", 2), plain("extra", "Extra", 2),
        plain("costcode", "Cost Code", 2, 12), plain("category", "Category", 2, 4),
        plain("glaccount", "Account", 1, 25), plain("equipment", "Equipment", 3),
        plain("equipcostcode", "Equip Cost Code", 3, 12), plain("emwoid", "EM Work Order ID", 3, 12),
        plain("itemcode", "Itemcode", 0, 20), plain("requisitionno", "Requisition No"),
        plain("completed", "Completed", 1, 4), plain("deliverydate", "Delivery Date"), plain("taxgroup", "Tax Group"),
        stock("taxrate", "Tax Rate"), stock("taxamount", "Tax"), stock("unitsinsum", "Units in Stocking Units of Measure"),
        plain("s1", "s1"), plain("s2", "s2"), plain("m1", "m1"), plain("location", "Location"),
        plain("supplieritemcode", "Vendor Itemcode", 1, 20), plain("polineno", "polineno", 0),
        plain("retentioncode", "Retainage Code"), plain("i1", "i1") };
}

// The vendor's item code is suppliersitemcode here but supplieritemcode in the order lines, so the
// name cannot be copied from one list to the other.
std::vector<InquiryColumn> ItemInquiryVendorColumns()
{
    return { plain("supplier", "Vendor"), plain("suppliersitemcode", "Vendor Itemcode", 1, 20),
        stock("mostrecentprice", "Most Recent Price"), plain("preferred", "Preferred", 1, 4) };
}

// AltDescription is looked up in the item file for each row, so it shows the item's present
// description and not the shortened copy that attachMemberRules stores in the row.
std::vector<InquiryColumn> ItemInquiryAlternateColumns()
{
    return { plain("alternate", "Alternate Item", 1, 20), plain("AltDescription", "Description", 1, 30),
        plain("itemcode", "itemcode", 1, 20) };
}

// SetDescription is looked up in the same way; the field holds up to 60 characters and the column
// is set to width 30.
std::vector<InquiryColumn> ItemInquirySetColumns()
{
    return { plain("setitem", "Set Item Code", 1, 20), stock("setqty", "Set Quantity"),
        plain("SetDescription", "Description", 1, 30) };
}

}
