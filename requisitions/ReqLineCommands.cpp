// Commands on the current requisition line (copy, apply the focused code
// again), the line labels of the window and the default order unit.

#include "requisitions/URequDM.h"

#include <tuple>

#include <QVariantMap>

#include "data/ControlSettings.h"
#include "data/GridDefaults.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/KQGlobals.h"
#include "orders/OrderRows.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/ui/DialogService.h"
#include "platform/core/ScopedFlag.h"

namespace {

// The labels of the line fields; the code columns, the item, the retainage
// and the work-breakdown fields take the host's and the company's words.
const std::pair<const char*, const char*> lineLabels[] = {
    { "Source", "Status" },
    { "LineError", "Req. OK" },
    { "GenPo", "Create Order" },
    { "GenIssue", "Create Issue" },
    { "taxamount", "Tax Amount" },
    { "taxgroup", "Tax Group" },
    { "taxrate", "Tax Rate" },
    { "ponumber", "PO/Issue Number" },
    { "origqtyordered", "Qty" },
    { "unitofmeasure", "UOM" },
    { "unitrate", "Rate" },
    { "origextendedvalue", "Value" },
    { "glaccount", "Account" },
    { "standardtextcode", "Std Text" },
    { "supplieritemcode", "Vendor Item Code" },
    { "LocInJob", "Location In Job" },
    { "emwoid", "EM Work Order" },
    { "description", "Description" },
    { "vendor", "Vendor" },
    { "location", "Location" },
    { "deliverydate", "Delivery Date" },
    { "conversionfactor", "Conversion" },
    { "unitsinsum", "Units in SUM" },
    { "linestatus", "Line Status" },
    { "itemcode", "Item" },
    { "retentioncode", "Retainage Code" },
};

}

// Reads the source row's stored values into a map first, because Insert moves the dataset off that
// row. The map is sorted by field name, so the values go back in that order and not in column
// order. The row's own Reqlineno is left behind.
void TRequDM::CopyLine()
{
    // Settles a line still being edited, so that the copy starts from the finished row.
    ReqDetail.CheckBrowseMode();
    if (ReqDetail.IsEmpty())
        return;
    QVariantMap values;
    for (int i = 0; i < ReqDetail.FieldCount(); ++i) {
        const TField& field = ReqDetail.Fields(i);
        if (field.IsStored() && field.FieldName() != QLatin1String("Reqlineno"))
            values.insert(field.FieldName(), field.Value());
    }
    // Holds until the method ends, so the field events of the copied values mark and do not ask.
    ScopedFlag quiet(ReqQuietMode);
    try {
        TransactionGuard transaction(*ReqDetail.Database());
        ReqDetail.Insert();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            ReqDetail.FieldByName(it.key()).SetValue(it.value());
        // Written after the copied values so that these four win over what the source line held:
        // the copy is an uncompleted line with status 1 and no order number.
        SetLine("linestatus", 1);
        SetLine("Source", 3);
        SetLine("completed", false);
        SetLine("ponumber", QString());
        ReqDetail.Post();
        transaction.Commit();
    } catch (const std::exception&) {
        // The guard has already gone out of scope when the handler runs, so the dataset is reread
        // only after the transaction has ended.
        orders::RereadAfterRollback(ReqDetail);
        dialogs().error(QStringLiteral("Unable to copy line"));
    }
}

// Writes a field's own value back to itself, which sends the code through its validate and change
// events again. A category or cost code needs the codes above it, so those are required first and
// written again before it.
void TRequDM::ApplyThisCode(const QString& field)
{
    // An empty dataset is still accepted in insert state, where the first line exists but is not
    // posted yet.
    if (!ReqDetail.Active() || (ReqDetail.IsEmpty() && ReqDetail.State() != TDataSetState::dsInsert))
        return;
    TField* focused = ReqDetail.FindField(field);
    if (focused == nullptr || !focused->IsStored())
        return;
    const QString name = focused->FieldName().toLower();
    if (name == QLatin1String("category")) {
        // Tested before the line is put into edit state, so a refusal changes nothing.
        if (IsBlank(LineText("job")) || IsBlank(LineText("costcode")))
            throw Exception(QStringLiteral("You must have a Job and Costcode selected first"));
        EnsureLineEdit();
        SetLine("job", LineText("job"));
        SetLine("extra", LineText("extra"));
        ReqDetail.Post();
        // The post before this ended the edit, so each further round of writes has to open the
        // line again.
        EnsureLineEdit();
        SetLine("costcode", LineText("costcode"));
        ReqDetail.Post();
    } else if (name == QLatin1String("costcode")) {
        if (IsBlank(LineText("job")))
            throw Exception(QStringLiteral("You must have a Job selected first"));
        EnsureLineEdit();
        SetLine("costcode", LineText("costcode"));
        ReqDetail.Post();
    }
    EnsureLineEdit();
    focused->SetValue(focused->Value());
    // Account and tax group are worked out after the code has been written, and before the post,
    // so that they are stored with it.
    SetLineGLAccount();
    SetLineTaxGroup();
    ReqDetail.Post();
    ValidateAllLines();
}

// Works in layers, and the order counts: fixed labels, then the host's terms, then the company's
// words, each replacing the one before. Column tags follow, and last the columns of unused
// features are taken away.
void TRequDM::ApplyCaptions()
{
    for (const auto& [name, label] : lineLabels)
        if (TField* field = ReqDetail.FindField(QLatin1String(name)))
            field->SetDisplayLabel(QLatin1String(label));
    // An empty term keeps the present label and a width of 0 keeps the present width, so the extra
    // gets a label but no width here.
    const std::tuple<const char*, const QString&, int> hostTerms[] = {
        { "job", JobTerm, CodeMasks.CodeDisplayWidth.job },
        { "extra", ExtraTerm, 0 },
        { "costcode", CostCodeTerm, CodeMasks.CodeDisplayWidth.costCode },
        { "category", CategoryTerm, 4 },
        { "equipment", EquipmentTerm, CodeMasks.CodeDisplayWidth.equipment },
        { "equipcostcode", EqCostCodeTerm, CodeMasks.CodeDisplayWidth.eqCostCode },
    };
    for (const auto& [name, term, width] : hostTerms) {
        TField& field = ReqDetail.FieldByName(QLatin1String(name));
        if (!term.isEmpty())
            field.SetDisplayLabel(term);
        if (width > 0)
            field.SetDisplayWidth(width);
    }
    {
        const TableScope captions(QZDM->sysdesc);
        QZDM->sysdesc.First();
        if (!QZDM->sysdesc.IsEmpty()) {
            // Trimmed, so a caption holding only spaces counts as empty and the earlier label
            // stays.
            const auto caption
                = [](const QString& name) { return QZDM->sysdesc.FieldByName(name).AsString().trimmed(); };
            TField& item = ReqDetail.FieldByName(QStringLiteral("itemcode"));
            if (!caption(QStringLiteral("itemcoden")).isEmpty())
                item.SetDisplayLabel(caption(QStringLiteral("itemcoden")));
            if (const int width = QZDM->sysdesc.FieldByName(QStringLiteral("itemcodes")).AsInteger();
                width > 0)
                item.SetDisplayWidth(width);
            if (!caption(QStringLiteral("retainagen")).isEmpty())
                ReqDetail.FieldByName(QStringLiteral("retentioncode"))
                    .SetDisplayLabel(caption(QStringLiteral("retainagen")) + QStringLiteral(" Code"));
            // The numbers pair up: for n = 3 the caption wbs3 labels the field WBS3.
            for (int n = 1; n <= 12; ++n)
                if (const QString wbs = caption(QStringLiteral("wbs%1").arg(n)); !wbs.isEmpty())
                    ReqDetail.FieldByName(QStringLiteral("WBS%1").arg(n)).SetDisplayLabel(wbs);
        }
    }
    // Has to come before the withdrawals, which set the tag back to 0 for columns that are not in
    // use.
    SetOfferedColumnTags(ReqDetail, EntryGrid::ReqDetail);
    const auto withdraw = [this](std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (TField* field = ReqDetail.FindField(QLatin1String(name))) {
                field->SetTag(0);
                field->SetVisible(false);
            }
    };
    if (!TaxInUse())
        withdraw({ "taxamount", "taxgroup", "taxrate" });
    if (!JCPresent)
        withdraw({ "job", "extra", "costcode", "category" });
    if (!ExtrasInUse)
        withdraw({ "extra" });
    if (!StdCategoriesExist)
        withdraw({ "category" });
    if (!EQPresent)
        withdraw({ "equipment", "equipcostcode" });
    // Read after the withdrawals, so a job column hidden by them, or hidden before, does not bring
    // the extra or the category back into view.
    const bool jobShown = ReqDetail.FieldByName(QStringLiteral("job")).Visible() && JCPresent;
    if (ExtrasInUse && jobShown)
        ReqDetail.FieldByName(QStringLiteral("extra")).SetVisible(true);
    if (StdCategoriesExist && jobShown)
        ReqDetail.FieldByName(QStringLiteral("category")).SetVisible(true);
    // Leaves a header that was only being browsed in insert state. A header already being edited
    // or inserted is not touched.
    if (ReqHeader.State() == TDataSetState::dsBrowse)
        ReqHeader.Insert();
}

void TRequDM::LoadDefaults()
{
    const TableScope captions(QZDM->sysdesc);
    QZDM->sysdesc.First();
    // With no company record the default unit becomes an empty string, replacing any earlier
    // value.
    DefaultOrderUnit = QZDM->sysdesc.IsEmpty()
        ? QString()
        : QZDM->sysdesc.FieldByName(QStringLiteral("podefuom")).AsString().trimmed();
}
