/*
 * Holds the optional columns of each entry grid and carries a company's choice among them between
 * an ini file and a data set. On the editing side the offer is parsed from a text list,
 * relabelled, thinned by host features, and turned into entries whose ticks are loaded, changed
 * and saved. Labels have to be final before the entries are built, because both the saved ticks
 * and the leading entries are recognised by label. On the grid side the saved keys are matched by
 * field name instead, and the tags set on the data set's fields decide which of them may be hidden
 * or shown.
 */
#include "data/GridDefaults.h"

#include <algorithm>

#include <QFile>

#include "platform/core/Errors.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/Paths.h"

namespace {

using enum EntryGrid;

// The rows must stay in the order of the EntryGrid values, because EntryGridInfoOf uses the value
// as an index. The two section names of a row differ in letter case at most, so what is written
// under one is found under the other.
const std::vector<EntryGridInfo> grids {
    { PODetail, QStringLiteral("Purchase Order Entry"), QStringLiteral("PODETAIL"),
        QStringLiteral("PODetail"), QStringLiteral("PODetail") },
    { POVarDetail, QStringLiteral("Change Order Entry"), QStringLiteral("PODETAIL"),
        QStringLiteral("povardetail"), QStringLiteral("POVarDetail") },
    { PORecDetail, QStringLiteral("Receipt Entry - Receiving"), QStringLiteral("PODETAIL"),
        QStringLiteral("PORecDetail"), QStringLiteral("POrecDetail") },
    { RecAddons, QStringLiteral("Receipt Entry - Addons"), QStringLiteral("RECADDCHG"),
        QStringLiteral("RecAddons"), QStringLiteral("RecAddons") },
    { RecTrans, QStringLiteral("Invoice Entry - Confirm Receipt"), QStringLiteral("RECTRANS"),
        QStringLiteral("rectrans"), QStringLiteral("RECTRANS") },
    { APInTrans, QStringLiteral("Invoice Entry - Invoice Detail"), QStringLiteral("APINTRANS"),
        QStringLiteral("APInTrans"), QStringLiteral("apintrans") },
    { RADetail, QStringLiteral("Return Authorities Entry"), QStringLiteral("RADETAIL"),
        QStringLiteral("radetail"), QStringLiteral("RADetail") },
    { ReqDetail, QStringLiteral("Requisitions"), QStringLiteral("REQDETAIL"), QStringLiteral("ReqDetail"),
        QStringLiteral("reqDetail") },
};

// Each grid's offered fields in field order, "name" (tag 1) or "name:tag".
const char* offeredFields(EntryGrid grid)
{
    // Adjacent literals are joined without a separator, so each piece needs its trailing blank or
    // two names would run together. A tag groups columns within its own grid: itemcode shares tag
    // 4 with location in PODetail, but stands alone with tag 1 in PORecDetail.
    switch (grid) {
    case PODetail:
        return "job:2 extra:2 costcode:2 category:2 itemcode:4 location:4 equipment:3 equipcostcode:3 "
               "standardtextcode glaccount origqtyordered unitofmeasure unitrate origextendedvalue taxgroup "
               "taxrate taxamount GrossValue retentioncode deliverydate supplieritemcode s1 s2 m1 i1 poline "
               "unitsinsum polineno";
    case POVarDetail:
        return "RevQty qtythistran thistranunitrate valuethistran RevVal job:2 extra:2 costcode:2 category:2 "
               "itemcode:4 location:4 glaccount standardtextcode retentioncode deliverydate equipment:3 "
               "equipcostcode:3 convfactthistran s1 s2 m1 i1 supplieritemcode uomthistran COTaxValue "
               "RevTaxVal "
               "requisitionno taxgroup taxrate unitofmeasure polineno povarid";
    case PORecDetail:
        return "description revqtyordered qtythistran uomthistran revextendedvalue thistranunitrate qtyrecd "
               "itemcode glaccount taxamount revtaxamount taxgroup unitofmeasure valuereceived location "
               "supplieritemcode linestatus requisitionno job:2 extra:2 costcode:2 category:2 origqtyordered "
               "poline unitrate conversionfactor ponumber origextendedvalue GrossValue retentioncode "
               "equipment:3 "
               "equipcostcode:3 standardtextcode deliverydate unitsinsum unitsrecinsum s1 s2 m1 i1 "
               "prvprcntcmplt "
               "PercentThisTran";
    case RecAddons:
        return "job:2 extra:2 costcode:2 category:2 itemcode:4 location:4 equipment:3 equipcostcode:3 "
               "description "
               "addchgaccount units:4 unitrate:4 uom:4 taxgroup addchgprorate taxamt addchgcode altsupcode "
               "unitsinsum altsupinvoice altsupinvdate altsupacctdate";
    case RecTrans:
        return "origpoqty qtyreceived origpovalue valuereceived confirmedvalue Description job:2 costcode:2 "
               "extra:2 "
               "category:2 itemcode location confirmedqty equipment:3 equipcostcode:3 complete confirmedrate "
               "confirmedtaxamount glaccount taxamount taxgroup retentioncode retentionamt retentionoverride "
               "ponumber confirmed recnumber prorateamount altsupprorate approvalid SupplierItemCode";
    case APInTrans:
        return "job:2 extra:2 costcode:2 category:2 ItemCode:4 location:4 equipment:3 equipcostcode:3 "
               "description "
               "QtyReceived:4 uom:4 rate:4 ProrateAmount glaccount recprorate taxgroup tax retention "
               "proratetaxamt "
               "approvalid ReceiptNo PONumber recadsupprorate altsupprorate retentionrule qtyinsum convfact "
               "Supplier InvoiceNo SupplierItemCode";
    case RADetail:
        return "location:4 itemcode:4 job:2 extra:2 costcode:2 category:2 equipment:3 equipcostcode:3 "
               "account "
               "quantity uom rate amount description taxgroup taxamount rduser1 rduser2 rduser3 rduser4 "
               "ponumber";
    case ReqDetail:
        // Here tag 5 joins the item, its location and its unit of measure, while tag 4 joins the
        // RX columns.
        return "vendor description itemcode:5 location:5 QtyOnHand job:2 extra:2 costcode:2 category:2 "
               "origqtyordered unitofmeasure:5 conversionfactor unitrate origextendedvalue equipment:3 "
               "equipcostcode:3 deliverydate ponumber retentioncode glaccount taxgroup standardtextcode "
               "LocInJob "
               "WBS1 WBS2 WBS3 WBS4 WBS5 WBS6 WBS7 WBS8 WBS9 WBS10 WBS11 WBS12 supplieritemcode Estimate "
               "EstVar "
               "RXPhaseCode:4 RXItemCode:4 RXBomClass:4 RXBomPos:4 RXLuCode:4 RxItemCat:4 taxamount";
    }
    // Reached for a value outside the enumeration; the empty text then yields an empty offer.
    return "";
}

// Design labels other than the field name.
QString designLabel(const QString& fieldName)
{
    // LabelOfferedColumns has no branch for polineno or linestatus, so these two labels stay as
    // set here.
    if (fieldName == QLatin1String("polineno"))
        return QStringLiteral("Scratch Pad");
    if (fieldName == QLatin1String("linestatus"))
        return QStringLiteral("Note");
    return fieldName;
}

// Case is ignored because the lists spell the same field differently from grid to grid, such as
// "itemcode" and "ItemCode".
bool is(const QString& fieldName, const char* name)
{
    return fieldName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

bool isAnyOf(const QString& fieldName, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return is(fieldName, name); });
}

// The grids whose account, item and code captions follow the company's terms.
bool takesAccountAndItemCaptions(EntryGrid grid) { return grid != RADetail && grid != ReqDetail; }

bool takesOrderLineCaptions(EntryGrid grid)
{
    return grid == PODetail || grid == POVarDetail || grid == PORecDetail;
}

// These are the names TickGridDefault passes to setFollowers. Their entries start disabled, so a
// name added here needs a leading entry there that ticks it, and a new follower there belongs in
// this list too.
bool isFollower(const QString& fieldName)
{
    return isAnyOf(fieldName, { "extra", "costcode", "category", "equipcostcode", "location" });
}

// Names without an entry, such as columns withdrawn for a missing feature, are passed over.
void setFollowers(
    std::vector<GridDefaultsEntry>& entries, std::initializer_list<const char*> names, bool checked)
{
    for (GridDefaultsEntry& entry : entries)
        if (isAnyOf(entry.fieldName, names))
            entry.checked = checked;
}

}

const std::vector<EntryGridInfo>& EntryGrids() { return grids; }

// A value past the last row makes at() throw std::out_of_range.
const EntryGridInfo& EntryGridInfoOf(EntryGrid grid) { return grids.at(std::size_t(grid)); }

QString GridDefaultsFileName(const QString& dataFolder) { return dataFolder + QStringLiteral("PO.ini"); }

std::vector<OfferedColumn> OfferedColumns(EntryGrid grid)
{
    std::vector<OfferedColumn> columns;
    for (const QString& token :
        QString::fromLatin1(offeredFields(grid)).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString name = token.section(QLatin1Char(':'), 0, 0);
        // "job:2" gives the name "job" and tag 2; "glaccount" has no colon and gets tag 1.
        const int tag = token.contains(QLatin1Char(':')) ? token.section(QLatin1Char(':'), 1).toInt() : 1;
        columns.push_back({ name, designLabel(name), tag });
    }
    return columns;
}

// ApplyGridDefaults goes by these tags, so they have to be on the fields before it runs.
void SetOfferedColumnTags(TDataSet& dataSet, EntryGrid grid)
{
    for (const OfferedColumn& column : OfferedColumns(grid))
        if (TField* field = dataSet.FindField(column.fieldName))
            field->SetTag(column.tag);
}

// The first matching branch wins and a column that matches none keeps its label. The branches test
// the field name, not the current label, so relabelling again with other terms works.
void LabelOfferedColumns(std::vector<OfferedColumn>& columns, EntryGrid grid, const GridLabelTerms& terms)
{
    for (OfferedColumn& column : columns) {
        const QString& name = column.fieldName;
        if (is(name, "job"))
            column.label = terms.job;
        else if (is(name, "extra"))
            column.label = terms.extra;
        else if (is(name, "costcode"))
            column.label = terms.costCode;
        else if (is(name, "category"))
            column.label = terms.category;
        else if (is(name, "equipment"))
            column.label = terms.equipment;
        else if (is(name, "equipcostcode"))
            // A host term that names the equipment already is not doubled ("EQ Eq cost code").
            column.label = terms.eqCostCode.startsWith(QLatin1String("eq"), Qt::CaseInsensitive)
                ? terms.eqCostCode
                : QStringLiteral("EQ ") + terms.eqCostCode;
        else if (takesAccountAndItemCaptions(grid) && isAnyOf(name, { "glaccount", "addchgaccount" }))
            column.label = QStringLiteral("Account");
        else if (takesAccountAndItemCaptions(grid) && is(name, "itemcode"))
            column.label = terms.itemCode;
        else if (takesOrderLineCaptions(grid) && is(name, "retentioncode"))
            column.label = terms.retainage + QStringLiteral(" Code");
        else if (takesOrderLineCaptions(grid)) {
            // The position ties each field to its caption: s1 takes detailUser[0], s2 [1], m1 [2]
            // and i1 [3].
            const char* userFields[] = { "s1", "s2", "m1", "i1" };
            for (int n = 0; n < 4; ++n)
                if (is(name, userFields[n]))
                    column.label = terms.detailUser[n];
        }
    }
}

// Each feature is tested on its own and one missing feature is enough to drop a column. Names are
// compared, not labels, so this can run before or after LabelOfferedColumns.
void WithdrawMissingFeatures(std::vector<OfferedColumn>& columns, const GridHostFeatures& features)
{
    std::erase_if(columns, [&](const OfferedColumn& column) {
        const QString& name = column.fieldName;
        if (!features.taxInterface
            && isAnyOf(name,
                { "taxamount", "taxgroup", "tax", "taxrate", "CoTaxValue", "RevTaxValue", "RevTaxVal",
                    "RevTaxAmount", "taxamt", "proratetaxamount", "confirmedtaxamount", "proratetaxamt" }))
            return true;
        if (!features.extras && is(name, "extra"))
            return true;
        if (!features.standardCategories && is(name, "category"))
            return true;
        // Without job cost the extra and category columns go as well, even when their own features
        // are present.
        if (!features.jobCost && isAnyOf(name, { "job", "extra", "costcode", "category" }))
            return true;
        return !features.equipment && isAnyOf(name, { "equipment", "equipcostcode" });
    });
}

// The ticks are taken from the saved values alone; the keys play no part. A line "job=Job" ticks
// whichever column is now labelled "Job", and the comparison is case-sensitive.
std::vector<GridDefaultsEntry> GridDefaultsEntries(
    const TIniFile& ini, EntryGrid grid, const std::vector<OfferedColumn>& columns)
{
    QStringList savedLabels;
    // Takes everything after the first "=", so a label that itself contains "=" is compared whole.
    for (const QString& line : ini.ReadSectionValues(EntryGridInfoOf(grid).sectionWritten))
        savedLabels << line.section(QLatin1Char('='), 1);
    std::vector<GridDefaultsEntry> entries;
    for (const OfferedColumn& column : columns)
        entries.push_back({ column.fieldName, column.label, !isFollower(column.fieldName),
            savedLabels.contains(column.label) });
    return entries;
}

void TickGridDefault(
    std::vector<GridDefaultsEntry>& entries, int index, bool checked, const GridLabelTerms& terms)
{
    // The index counts entries, not offered columns. A negative one becomes a huge unsigned value,
    // so at() throws for it as for one past the end.
    GridDefaultsEntry& entry = entries.at(std::size_t(index));
    entry.checked = checked;
    const QString label = entry.label;
    // The leading entry is recognised by its label, so terms must be the ones the columns were
    // labelled with. Unticking works the same way: clearing the job entry clears extra, costcode
    // and category too.
    if (label == terms.job)
        setFollowers(entries, { "extra", "costcode", "category" }, checked);
    if (label == terms.equipment)
        setFollowers(entries, { "equipcostcode" }, checked);
    // The item entry is matched against two fixed words: "Item Code" is lowered to "item code" and
    // takes location with it.
    if (label.toLower() == QLatin1String("item") || label.toLower() == QLatin1String("item code"))
        setFollowers(entries, { "location" }, checked);
}

void SaveGridDefaults(TIniFile& ini, EntryGrid grid, const std::vector<GridDefaultsEntry>& entries)
{
    const QString section = EntryGridInfoOf(grid).sectionWritten;
    // Erasing first removes the keys of columns that are no longer ticked; writing alone would
    // leave them, and the grid would go on showing those columns. Afterwards the section holds the
    // ticked entries and nothing else.
    if (ini.SectionExists(section))
        ini.EraseSection(section);
    for (const GridDefaultsEntry& entry : entries)
        if (entry.checked)
            ini.WriteString(section, entry.fieldName, entry.label);
}

QStringList GridDefaultKeys(const TIniFile& ini, EntryGrid grid)
{
    // Returns field names without their labels, so a column saved under an old label is still
    // shown by ApplyGridDefaults.
    return ini.ReadSection(EntryGridInfoOf(grid).sectionRead);
}

QStringList GridDefaultKeys(const QString& dataFolder, EntryGrid grid)
{
    const QString path = Paths::FindCaseInsensitive(GridDefaultsFileName(dataFolder));
    // The empty list is a valid choice for ApplyGridDefaults: it hides every field with a tag
    // above 0.
    if (!QFile::exists(path))
        return {};
    return GridDefaultKeys(TIniFile(path), grid);
}

void ApplyGridDefaults(TDataSet& dataSet, const QStringList& keys)
{
    // Hiding comes first so that the result depends on the keys alone and not on what was visible
    // before. Run after the second loop, it would hide the chosen columns again.
    for (int n = 0; n < dataSet.FieldCount(); ++n)
        if (dataSet.Fields(n).Tag() > 0)
            dataSet.Fields(n).SetVisible(false);
    // Groups are not widened here: with job and extra both tagged 2, the key "job" shows job and
    // leaves extra hidden until it has a key of its own. The tag test keeps a key from showing a
    // field that is not on offer.
    for (const QString& key : keys)
        if (TField* field = dataSet.FindField(key); field != nullptr && field->Tag() > 0)
            field->SetVisible(true);
}
