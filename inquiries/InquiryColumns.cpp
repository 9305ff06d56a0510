/*
 * Builds the column lists of the inquiry grids and puts them onto the fields of a data set. A list
 * function gives each column its field name, caption, group and width, and for some a number
 * format or value texts; DescribeColumns copies these to the fields, with the group as the field's
 * tag. ColumnLines and OfferedFields read those tags, widths and captions back, so they are
 * meaningful only after it. Group 0 marks a column that is described but not offered. Captions and
 * widths depend on company settings and are worked out anew on each call.
 */
#include "inquiries/InquiryColumns.h"

#include "data/GridCaptions.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "orders/POEntryData.h"
#include "platform/db/DataSet.h"

namespace {

// The company's custom description of field in SYSDESC, or otherwise.
QString Described(const char* field, const QString& otherwise)
{
    // The description is read from the record sysdesc stands on, so the table must already be open
    // and hold one; this function does not open it.
    if (!QZDM || !QZDM->sysdesc.Active() || QZDM->sysdesc.IsEmpty())
        return otherwise;
    const TField* f = QZDM->sysdesc.FindField(QLatin1String(field));
    // A field that is missing or holds only spaces counts as no description, so a column never
    // ends up with a blank caption from here.
    const QString text = f ? f->AsString().trimmed() : QString();
    return text.isEmpty() ? otherwise : text;
}

int DescribedWidth(const char* field, int otherwise)
{
    if (!QZDM || !QZDM->sysdesc.Active() || QZDM->sysdesc.IsEmpty())
        return otherwise;
    const TField* f = QZDM->sysdesc.FindField(QLatin1String(field));
    // Zero and negative widths fall back as well as a missing field: a stored 0 gives the caller's
    // width, a stored 15 gives 15.
    return f && f->AsInteger() > 0 ? f->AsInteger() : otherwise;
}

// For the company's own words for job, extra and the like: an empty term gives the built-in
// English caption.
QString Term(const QString& term, const char* otherwise)
{
    return term.isEmpty() ? QLatin1String(otherwise) : term;
}

// A code without a set display length gets 10 characters: 0 gives 10, 12 gives 12.
int CodeWidth(int length) { return length > 0 ? length : 10; }

}

void DescribeColumns(TDataSet& table, const std::vector<InquiryColumn>& columns)
{
    // Columns the table lacks are skipped without an error, so one list can serve data sets that
    // hold only some of its fields. Fields that are not in the list keep the tag and caption they
    // had.
    for (const InquiryColumn& column : columns)
        if (TField* field = table.FindField(column.field)) {
            field->SetDisplayLabel(column.label);
            field->SetTag(column.group);
            field->SetDisplayWidth(column.width);
            // An empty format leaves the field's own display format alone, whereas the value texts
            // below are set each time, even when there are none.
            if (!column.format.isEmpty())
                field->SetDisplayFormat(column.format);
            field->SetDisplayValues(column.values);
        }
}

// Gathers the names first and withdraws them in one loop at the end. With jobColumns false the
// job, extra, cost code and category columns are left alone whatever the settings; the equipment
// and tax tests apply either way.
void WithdrawHostColumns(TDataSet& table, const QStringList& taxFields, bool jobColumns)
{
    QStringList gone;
    // An extra belongs to a job, so it needs job cost as well as extras in use. Without job cost,
    // all four job columns go: extra, job, costcode and category.
    if (jobColumns && (!ExtrasInUse || !JCPresent))
        gone << QStringLiteral("extra");
    if (jobColumns && !JCPresent)
        gone << QStringLiteral("job") << QStringLiteral("costcode");
    if (jobColumns && (!JCPresent || !StdCategoriesExist))
        gone << QStringLiteral("category");
    if (!EQPresent)
        gone << QStringLiteral("equipment") << QStringLiteral("equipcostcode");
    if (!TaxInUse())
        gone << taxFields;
    for (const QString& name : gone)
        WithdrawLineField(table, name);
}

// Writes one line for each column as field, width and caption with tabs between, such as supname,
// 30, Vendor Name. The lines follow the order of fields, and names the table lacks are left out.
QStringList ColumnLines(const TDataSet& table, const QStringList& fields)
{
    QStringList lines;
    // The first field is listed even when its tag is 0. Calling first() is fine here, as the loop
    // body runs only when fields is not empty.
    for (const QString& name : fields)
        if (const TField* field = table.FindField(name); field && (field->Tag() > 0 || name == fields.first()))
            lines << name + u'\t' + QString::number(field->DisplayWidth()) + u'\t' + field->DisplayLabel();
    return lines;
}

// The names come in the order of the table's fields, not in that of the column list that described
// them.
QStringList OfferedFields(const TDataSet& table)
{
    QStringList names;
    for (int i = 0; i < table.FieldCount(); ++i)
        if (table.Fields(i).Tag() > 0)
            names << table.Fields(i).FieldName();
    return names;
}

std::vector<InquiryColumn> OrderColumns(OrderFiles files)
{
    // The history list is made from the live one, so a column added below appears in history too
    // unless it is left out here. The inner call asks for Live and so does not come back into this
    // branch.
    if (files == OrderFiles::History) {
        std::vector<InquiryColumn> columns;
        for (InquiryColumn& column : OrderColumns(OrderFiles::Live))
            if (column.field == QLatin1String("pohnote"))
                columns.push_back({ column.field, QStringLiteral("Note"), 1, 30 });
            else if (!column.field.startsWith(QLatin1String("pouser")))
                columns.push_back(std::move(column));
        return columns;
    }
    // The job column takes its caption from jobn and its width from jobs, with Job and 10 when
    // these are not set. The pouser columns show their field names until the company describes
    // them. The potype column carries value texts, so that the grid can show words in place of the
    // stored code.
    return {
        { "ponumber", "PO Number^", 0, 10 },
        { "Status", "Status", 1, 20 },
        { "requisitionno", "Requisition No" },
        { "supplier", "Vendor" },
        { "lastvarno", "Last CO No.", 1, 6 },
        { "job", Described("jobn", "Job"), 1, DescribedWidth("jobs", 10) },
        { "requestedby", "Requested By" },
        { "podate", "PO Date" },
        { "poorigamount", "Original Value", 1, 12 },
        { "taxtotal", "Tax" },
        { "porevisedamt", "Revised Amount", 1, 12 },
        { "revtaxtotal", "Revised Tax" },
        { "TotalIncTax", "Revised Total", 1, 12 },
        { "committed", "Committed", 1, 6 },
        { "postedtokq", "Committed to accounting", 1, 6 },
        { "voided", "Voided", 1, 6 },
        { "supname", "Vendor Name", 1, 30 },
        { "postatus", "Status Code", 1, 6 },
        { "approvedby", "Approved By" },
        { "approvalID", "Approval ID" },
        { "popostsequence", "Posting Sequence" },
        { "poreceivedamount", "Value Received", 1, 12 },
        { "potype", "Order Type", 1, 16, {}, AllOrderTypeTexts() },
        { "pouser1", Described("pouser1", "pouser1") },
        { "pouser2", Described("pouser2", "pouser2") },
        { "pouser3", Described("pouser3", "pouser3") },
        { "pouser4", Described("pouser4", "pouser4") },
        { "podesc", "PO Desc", 0, 30 },
        { "pohnote", "pohnote", 0, 30 },
    };
}

std::vector<InquiryColumn> OrderLineColumns(OrderFiles files)
{
    if (files == OrderFiles::History) {
        std::vector<InquiryColumn> columns;
        for (InquiryColumn& column : OrderLineColumns(OrderFiles::Live)) {
            // These three live columns are left out of the history list.
            if (column.field == QLatin1String("requisitionno") || column.field == QLatin1String("unitsinsum")
                || column.field == QLatin1String("Notes"))
                continue;
            // Without a format here, DescribeColumns leaves the history field's own display format
            // in force, while live lines show four decimals.
            if (column.field == QLatin1String("unitrate"))
                column.format.clear();
            columns.push_back(std::move(column));
        }
        return columns;
    }
    // Read once for the whole list, so that the item, retainage, user field and job captions come
    // from the same set of terms.
    const GridLabelTerms terms = LineLabelTerms();
    // The job codes form group 2 and the equipment codes group 3, apart from the general columns
    // in group 1. The revised value and the last four columns have group 0: they get a caption but
    // are not offered.
    return {
        { "revextendedvalue", "Revised Value^", 0, 12 },
        { "origqtyordered", "Orig Qty Ordered", 1, 14 },
        { "unitrate", "Unit Rate", 1, 10, "0.0000" },
        { "origextendedvalue", "Original Value", 1, 12 },
        { "description", "Description", 1, 30 },
        { "itemcode", terms.itemCode, 1, 16 },
        { "glaccount", "Account", 1, CodeWidth(CodeMasks.CodeDisplayWidth.glAccount) },
        { "revqtyordered", "Rev Qty Ordered" },
        { "unitofmeasure", "UOM", 1, 6 },
        { "qtyrecd", "Qty Received" },
        { "valuereceived", "Value Received", 1, 12 },
        { "supplieritemcode", "Vendor Itemcode", 1, 16 },
        { "taxgroup", "Tax Group" },
        { "taxamount", "Tax Amount" },
        { "revtaxamount", "Revised Tax" },
        { "poline", "PO Line", 1, 6 },
        { "postingseq", "Posting Sequence" },
        { "conversionfactor", "Conversion Factor" },
        { "retentioncode", terms.retainage + QStringLiteral(" Code") },
        { "s1", terms.detailUser[0] },
        { "s2", terms.detailUser[1] },
        { "m1", terms.detailUser[2] },
        { "i1", terms.detailUser[3] },
        { "location", "Location" },
        { "deliverydate", "Delivery Date" },
        { "requisitionno", "Requisition No" },
        { "unitsinsum", "Units in SUM" },
        { "Notes", "Notes", 1, 5 },
        { "job", Term(terms.job, "Job"), 2, CodeWidth(CodeMasks.CodeDisplayWidth.job) },
        { "extra", Term(terms.extra, "Extra"), 2, 6 },
        { "costcode", Term(terms.costCode, "Cost Code"), 2, CodeWidth(CodeMasks.CodeDisplayWidth.costCode) },
        { "category", Term(terms.category, "Category"), 2, 4 },
        { "equipment", Term(terms.equipment, "Equipment"), 3, CodeWidth(CodeMasks.CodeDisplayWidth.equipment) },
        { "equipcostcode", Term(terms.eqCostCode, "Equip Cost Code"), 3,
            CodeWidth(CodeMasks.CodeDisplayWidth.eqCostCode) },
        { "ponumber", "PO Number^", 0 },
        { "m2", "m2", 0 },
        { "i2", "i2", 0 },
        { "Attachments", "Attachments", 0, 5 },
    };
}

std::vector<InquiryColumn> ChangeOrderColumns()
{
    // The fixed columns come first and the eight user fields are added after them, because their
    // captions have to be looked up.
    std::vector<InquiryColumn> columns = {
        { "povarno", "CO Number^", 0, 6 },
        { "ponumber", "PO Number" },
        { "povaramount", "CO Amount", 1, 12 },
        { "povardate", "CO Date" },
        { "vardesc", "Description", 1, 30 },
        { "COStatus", "Status", 1, 10 },
        { "taxtotal", "CO Tax" },
        { "COTotal", "CO Total", 1, 12 },
        { "requistionno", "Requistion No" },
        { "requestedby", "Requested by" },
        { "supname", "Vendor Name", 1, 30 },
        { "deliverydate", "Delivery Date" },
        { "committed", "Committed", 1, 6 },
        { "voided", "Voided", 1, 6 },
        { "povarnote", "Note", 1, 30 },
    };
    // The position in this array decides which description belongs to a field, so the order must
    // stay in step with couser1 to couser8.
    const char* userFields[] = { "a1", "a2", "m1", "m2", "i1", "i2", "l1", "l2" };
    for (int n = 0; n < 8; ++n) {
        // For n = 2 the field is m1 and the key is couser3. The key is kept in a variable because
        // Described takes a plain character pointer into it.
        const QByteArray key = "couser" + QByteArray::number(n + 1);
        // Only m1 and m2, at n = 2 and 3, get two decimals. A field without a description is
        // captioned with its own name.
        columns.push_back({ QLatin1String(userFields[n]), Described(key.constData(), QLatin1String(userFields[n])),
            1, 10, n == 2 || n == 3 ? QStringLiteral("0.00") : QString() });
    }
    return columns;
}

// The extended value has group 0, so it is described but not offered; the other columns give the
// line's quantity and rate and the numbers that tie it to its order and change order.
std::vector<InquiryColumn> ChangeOrderLineColumns()
{
    return {
        { "extendedvalue", "Extended Value", 0, 12 },
        { "qtyordered", "Qty Ordered" },
        { "unitofmeasure", "UOM", 1, 6 },
        { "unitrate", "Unit Rate" },
        { "ponumber", "Order Number" },
        { "povarno", "CO Number", 1, 6 },
        { "poline", "Order Line", 1, 6 },
    };
}

namespace {

// Appends the job and equipment codes that receipt and invoice lines share. With extraLast the
// extra follows the category; otherwise it comes straight after the job. The columns go to the end
// of the list, so where the caller makes this call sets their place.
void AddCodeColumns(std::vector<InquiryColumn>& columns, const char* equipmentCostLabel, bool extraLast)
{
    const GridLabelTerms terms = LineLabelTerms();
    columns.push_back({ "job", Term(terms.job, "Job"), 2, CodeWidth(CodeMasks.CodeDisplayWidth.job) });
    if (!extraLast)
        columns.push_back({ "extra", Term(terms.extra, "Extra"), 2, 6 });
    columns.push_back(
        { "costcode", Term(terms.costCode, "Cost Code"), 2, CodeWidth(CodeMasks.CodeDisplayWidth.costCode) });
    columns.push_back({ "category", Term(terms.category, "Category"), 2, 4 });
    if (extraLast)
        columns.push_back({ "extra", Term(terms.extra, "Extra"), 2, 6 });
    columns.push_back(
        { "equipment", Term(terms.equipment, "Equipment"), 3, CodeWidth(CodeMasks.CodeDisplayWidth.equipment) });
    // A null label means the company's own term, or Equip Cost Code when it has none; a given
    // label is used as it stands.
    columns.push_back({ "equipcostcode", equipmentCostLabel ? QLatin1String(equipmentCostLabel)
                                                            : Term(terms.eqCostCode, "Equip Cost Code"),
        3, CodeWidth(CodeMasks.CodeDisplayWidth.eqCostCode) });
}

}

std::vector<InquiryColumn> ReceiptLineColumns()
{
    // Unlike the order lines, these columns have fixed captions for the user fields and the
    // retainage, whatever the company calls them.
    std::vector<InquiryColumn> columns = {
        { "valuereceived", "Val Received^", 0, 12 },
        { "qtyreceived", "Qty Received", 1, 10, "0.0000" },
        { "itemcode", "Item Code", 1, 16 },
        { "glaccount", "Account", 1, CodeWidth(CodeMasks.CodeDisplayWidth.glAccount) },
        { "recnumber", "Receipt No" },
        { "ponumber", "PO Number" },
        { "poline", "PO Line No", 1, 6 },
        { "origpoqty", "Original PO Qty" },
        { "origpovalue", "Original PO Value", 1, 12 },
        { "complete", "Complete", 1, 6 },
        { "prorateamount", "Addon Amount" },
        { "confirmedqty", "Confirmed Qty" },
        { "confirmedrate", "Confirmed Rate" },
        { "confirmedvalue", "Confirmed Value", 1, 12 },
        { "confirmed", "Confirmed", 1, 6 },
        { "taxgroup", "Tax Group" },
        { "taxamount", "Tax" },
        { "retentioncode", "Retainage Code" },
        { "retentionamt", "Retainage Amount" },
        { "recuom", "Receipt UOM", 1, 6 },
        { "reccondition", "Receipt Condition" },
        { "altsupprorate", "Add Vendor Addon" },
        { "location", "Location" },
        { "ictranid", "IC  Transaction ID" },
        { "s1", "User Field 1" },
        { "s2", "User Field 2" },
        { "f1", "User Field 3" },
        { "f2", "User Field 4" },
        { "approvalid", "Approval ID" },
        { "notes", "Notes", 1, 30 },
    };
    // The equipment cost code has a fixed caption here, while the other code columns still follow
    // the company's terms.
    AddCodeColumns(columns, "EQ Cost Code", false);
    // Listing these fields with group 0 makes DescribeColumns set their tag to 0, which keeps them
    // out of OfferedFields. Their captions are just the field names.
    for (const char* hidden : { "receiptlineno", "polineno", "receivedtosite", "taxrate", "miscdedpct",
             "proratetaxamt", "recconvfact", "recqtyinsum", "notrecqty", "conftt", "eqmisc1", "eqmisc1q",
             "eqmisc2", "eqmisc2q", "eqodometer", "recaddonid", "recrate", "ictranidconf" })
        columns.push_back({ QLatin1String(hidden), QLatin1String(hidden), 0 });
    return columns;
}

std::vector<InquiryColumn> InvoiceLineColumns(OrderFiles files)
{
    // The two kinds of files share the list and differ in one caption: invoicelineno reads Invoice
    // in history and Invoice Line Number for live orders.
    std::vector<InquiryColumn> columns = {
        { "valuereceived", "Value Received^", 0, 12 },
        { "qtyreceived", "Qty Received" },
        { "itemcode", "Item Code", 1, 16 },
        { "prorateamount", "Prorate Amount" },
        { "glaccount", "Account", 1, CodeWidth(CodeMasks.CodeDisplayWidth.glAccount) },
        { "supplier", "Vendor" },
        { "taxgroup", "Tax Group" },
        { "tax", "Tax" },
        { "invoicelineno", files == OrderFiles::History ? "Invoice" : "Invoice Line Number" },
        { "invoiceno", "Invoice No", 1, 15 },
        { "receiptno", "Receipt No" },
        { "ponumber", "PO Number" },
    };
    // Here the extra comes after the category, and the equipment cost code uses the company's
    // term.
    AddCodeColumns(columns, nullptr, true);
    return columns;
}

// One list serves several windows: the general columns are shared, and the window decides some
// captions, groups and formats and whether the job codes appear at all.
std::vector<InquiryColumn> MasterLineColumns(OrdersByMaster window)
{
    const bool vendor = window == OrdersByMaster::Vendor;
    const bool equipment = window == OrdersByMaster::Equipment;
    const GridLabelTerms terms = LineLabelTerms();
    std::vector<InquiryColumn> columns = {
        { "revextendedvalue", vendor ? "Revised Value^" : "Revised Value", 0, 12 },
        { "revqtyordered", vendor ? "Revised Qty Ordered" : "Revised Qty", 1, 10, "0.0000" },
    };
    // Lines listed by equipment leave out the job, extra, cost code and category.
    if (!equipment) {
        columns.push_back({ "job", Term(terms.job, "Job"), 2, CodeWidth(CodeMasks.CodeDisplayWidth.job) });
        columns.push_back({ "extra", Term(terms.extra, "Extra"), 2, 6 });
        columns.push_back(
            { "costcode", Term(terms.costCode, "Cost Code"), 2, CodeWidth(CodeMasks.CodeDisplayWidth.costCode) });
        columns.push_back({ "category", Term(terms.category, "Cat"), 2, 4 });
    }
    // The equipment codes move up to group 2 in the equipment window, where no job columns use
    // that group; elsewhere they stay in group 3 behind them.
    const int equipmentGroup = equipment ? 2 : 3;
    columns.push_back({ "equipment", Term(terms.equipment, "Equipment"), equipmentGroup,
        CodeWidth(CodeMasks.CodeDisplayWidth.equipment) });
    columns.push_back({ "equipcostcode", Term(terms.eqCostCode, "Equip Cost Code"), equipmentGroup,
        CodeWidth(CodeMasks.CodeDisplayWidth.eqCostCode) });
    // Location and item form a group 4 of their own. The original quantity has four decimals only
    // in the vendor window; the empty format elsewhere leaves the field's own. The PO number is
    // offered except in the vendor window, where its group is 0.
    const std::vector<InquiryColumn> rest = {
        { "location", "Location", 4 },
        { "itemcode", terms.itemCode, 4, 16 },
        { "standardtextcode", "STD" },
        { "description", "Description", 1, 30 },
        { "glaccount", "Account", 1, CodeWidth(CodeMasks.CodeDisplayWidth.glAccount) },
        { "origqtyordered", vendor ? "Orig Quantity" : "Quantity", 1, 10, vendor ? "0.0000" : "" },
        { "unitofmeasure", "UOM", 1, 6 },
        { "unitrate", "Rate", 1, 10, "0.0000" },
        { "origextendedvalue", "Orig Value", 1, 12 },
        { "taxgroup", "Tax Group" },
        { "taxamount", "Tax" },
        { "retentioncode", terms.retainage + QStringLiteral(" Code") },
        { "deliverydate", "Delivery Date" },
        { "s1", terms.detailUser[0] },
        { "s2", terms.detailUser[1] },
        { "m1", terms.detailUser[2], 1, 10, "0.00" },
        { "i1", terms.detailUser[3] },
        { "poline", "Line No", 1, 6 },
        { "ponumber", "PO Number", vendor ? 0 : 1 },
        { "supplieritemcode", "Vendor Item Code", 1, 16 },
    };
    columns.insert(columns.end(), rest.begin(), rest.end());
    // Added last and with group 0, so the vendor name is described for the equipment window but
    // not offered as a column.
    if (equipment)
        columns.push_back({ "SupName", "Vendor Name", 0, 30 });
    return columns;
}

std::vector<InquiryColumn> MasterChangeLineColumns(OrdersByMaster window)
{
    // These columns are common to all windows. The change value has group 0, and the original
    // quantity and value stand beside the change for comparison.
    std::vector<InquiryColumn> columns = {
        { "extendedvalue", "Change Value^", 0, 12 },
        { "OriginalQty", "Original Qty", 1, 10, "0.0000" },
        { "qtyordered", "Change Qty" },
        { "unitrate", "Rate" },
        { "unitofmeasure", "UOM", 1, 6 },
        { "OriginalValue", "Original Value", 1, 12 },
        { "Description", "Description", 1, 30 },
    };
    // Only the vendor window adds the order and change order numbers, the tax, the account and the
    // new-line mark; other windows get the common columns alone.
    if (window == OrdersByMaster::Vendor) {
        const std::vector<InquiryColumn> more = { { "convfactor", "Conv Factor" }, { "ponumber", "PO Number" },
            { "taxgroup", "Tax Group" }, { "taxamount", "Tax" }, { "glaccount", "Account" },
            { "povarno", "CO Number", 1, 6 }, { "newpoline", "New Line on PO", 1, 6 } };
        columns.insert(columns.end(), more.begin(), more.end());
    }
    return columns;
}
