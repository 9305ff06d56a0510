/*
 * Sets up tags, captions, masks and widths on the fields of an order's lines before a grid shows
 * them. PrepareOrderLineGridFields first settles which columns are offered, then labels them,
 * applies masks and the host's code widths, and finally widens the columns. The order matters:
 * widening reads the captions, masks and widths already set. Lookups by name skip fields the data
 * set lacks.
 */
#include "orders/OrderLineGridFields.h"

#include <algorithm>
#include <vector>

#include "data/GridCaptions.h"
#include "data/GridDefaults.h"
#include "data/host/KQGlobals.h"
#include "platform/db/DataSet.h"
#include "platform/db/EditMask.h"

namespace orders {
namespace {

// The labels of the line fields; the code, item, retainage and user-field
// columns take the company's words over these (LineLabelTerms).
const std::pair<const char*, const char*> lineLabels[] = {
    { "poline", "Line No" },
    { "standardtextcode", "Std Text" },
    { "description", "Description" },
    { "glaccount", "Account" },
    { "taxgroup", "Tax Group" },
    { "unitofmeasure", "UOM" },
    { "location", "Location" },
    { "taxamount", "Tax" },
    { "taxrate", "Tax Percent" },
    { "emwoid", "Work Order ID" },
    { "polineno", "Scratch Pad" },
    { "origqtyordered", "Quantity" },
    { "unitrate", "Rate" },
    { "origextendedvalue", "Value" },
    { "deliverydate", "Delivery Date" },
    { "supplieritemcode", "Vendor Item Code" },
    { "unitsinsum", "Units in SUM" },
    { "GrossValue", "Gross Value" },
    { "job", "job" },
    { "extra", "extra" },
    { "costcode", "costcode" },
    { "category", "category" },
    { "equipment", "equipment" },
    { "equipcostcode", "equipcostcode" },
    { "itemcode", "Item" },
    { "retentioncode", "retentioncode" },
    { "s1", "s1" },
    { "s2", "s2" },
    { "m1", "m1" },
    { "i1", "i1" },
};

// The display widths of the code columns follow the host's code lengths.
void setLineCodeWidths(TDataSet& lines)
{
    const std::pair<const char*, int> widths[] = {
        { "job", CodeMasks.CodeDisplayWidth.job },
        { "costcode", CodeMasks.CodeDisplayWidth.costCode },
        { "equipment", CodeMasks.CodeDisplayWidth.equipment },
        { "equipcostcode", CodeMasks.CodeDisplayWidth.eqCostCode },
        { "glaccount", CodeMasks.CodeDisplayWidth.glAccount },
        { "category", 4 },
    };
    // A host width of 0 or less leaves the field's own width standing.
    for (const auto& [name, width] : widths)
        if (TField* field = lines.FindField(QLatin1String(name)); field && width > 0)
            field->SetDisplayWidth(width);
}

// A column is at least as wide as its caption on the title's two lines and,
// for a code, as the code shown with its mask's literals.
void widenLineColumns(TDataSet& lines)
{
    for (int i = 0; i < lines.FieldCount(); ++i) {
        TField& field = lines.Fields(i);
        const QString label = field.DisplayLabel();
        qsizetype longestWord = 0;
        for (const QString& word : label.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            longestWord = std::max(longestWord, word.size());
        // The present width takes part in the maximum, so columns only grow. "Vendor Item Code"
        // has 16 characters and a longest word of 6, which gives max(7, 17 / 2 + 1) = 9 in whole
        // numbers; "Description" needs 12 for its single word.
        qsizetype width = std::max<qsizetype>({ field.DisplayWidth(), longestWord + 1, (label.size() + 1) / 2 + 1 });
        // Formatting an empty value measures the mask itself, literals included, without needing a
        // sample code.
        if (!field.EditMask().isEmpty())
            width = std::max(width, EditMask(field.EditMask()).Display(QString()).size() + 1);
        field.SetDisplayWidth(int(width));
    }
}

} // namespace

void PrepareOrderLineGridFields(TDataSet& lines)
{
    SetOfferedColumnTags(lines, EntryGrid::PODetail);
    std::vector<OfferedColumn> offered = OfferedColumns(EntryGrid::PODetail);
    WithdrawMissingFeatures(offered, { TaxInUse(), ExtrasInUse, StdCategoriesExist, JCPresent, EQPresent });
    // By now offered holds only the surviving columns, so the complete offer is fetched again;
    // whatever is missing from offered was withdrawn and gets tagged and hidden.
    for (const OfferedColumn& column : OfferedColumns(EntryGrid::PODetail)) {
        const bool kept = std::any_of(offered.begin(), offered.end(),
            [&](const OfferedColumn& still) { return still.fieldName == column.fieldName; });
        if (TField* field = lines.FindField(column.fieldName); field && !kept) {
            field->SetTag(LineColumnGroup::NotOffered);
            field->SetVisible(false);
        }
    }
    // This runs after SetOfferedColumnTags so that the tag chosen here is the one that stays.
    if (TField* workOrder = lines.FindField(QStringLiteral("emwoid")))
        workOrder->SetTag(EMPresent ? LineColumnGroup::EquipmentCodes : LineColumnGroup::NotOffered);

    // The default labels are put into offered-column form so that LabelOfferedColumns can replace
    // them with the company's terms before anything reaches the fields.
    std::vector<OfferedColumn> labels;
    for (const auto& [name, label] : lineLabels)
        labels.push_back({ QLatin1String(name), QLatin1String(label), 1 });
    const GridLabelTerms terms = LineLabelTerms();
    LabelOfferedColumns(labels, EntryGrid::PODetail, terms);
    for (const OfferedColumn& column : labels)
        if (TField* field = lines.FindField(column.fieldName))
            field->SetDisplayLabel(column.label);
    SetLineEditMasks(lines);
    setLineCodeWidths(lines);
    if (TField* taxRate = lines.FindField(QStringLiteral("taxrate")))
        taxRate->SetDisplayFormat(QStringLiteral("0.00"));
    // Set before widening, so it is only a starting width: 3 under the caption "Item" still ends
    // up as at least 5.
    if (TField* item = lines.FindField(QStringLiteral("itemcode")); item && terms.itemCodeWidth > 0)
        item->SetDisplayWidth(terms.itemCodeWidth);
    widenLineColumns(lines);
}

} // namespace orders
