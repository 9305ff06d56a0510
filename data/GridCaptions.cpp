/*
 * Puts labels, widths and edit masks on the fields of line data sets, taking them from the
 * company's SYSDESC record, the host's terms and code masks held in globals, and defaults.
 * LineLabelTerms gathers the label texts through CompanyCaption, and both PrepareOfferedLineFields
 * and CaptionItemCodeField work from its result. The sources are read at each call, so QZDM must
 * exist and the host globals must be loaded beforehand.
 */
#include "data/GridCaptions.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "data/MailTexts.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "platform/db/DataSet.h"

QString CompanyCaption(const QString& field)
{
    const TableScope captions(QZDM->sysdesc);
    QZDM->sysdesc.First();
    // A table without records and a blank field both end as an empty string, so either one leads
    // to the default below.
    const QString caption
        = QZDM->sysdesc.IsEmpty() ? QString() : QZDM->sysdesc.FieldByName(field).AsString().trimmed();
    return caption.isEmpty() ? DefaultCaption(field) : caption;
}

GridLabelTerms LineLabelTerms()
{
    // The empty braces hold the place of detailUser, which the loop fills: n = 0 reads podetusr1
    // and n = 3 reads podetusr4.
    GridLabelTerms terms { JobTerm, ExtraTerm, CostCodeTerm, CategoryTerm, EquipmentTerm, EqCostCodeTerm,
        CompanyCaption(QStringLiteral("itemcoden")), CompanyCaption(QStringLiteral("retainagen")), {},
        DefaultItemCodeWidth };
    for (int n = 0; n < 4; ++n)
        terms.detailUser[n] = CompanyCaption(QStringLiteral("podetusr%1").arg(n + 1));
    const TableScope captions(QZDM->sysdesc);
    QZDM->sysdesc.First();
    // Without a record, or with a stored width of 0 or less, DefaultItemCodeWidth set above stays.
    if (!QZDM->sysdesc.IsEmpty())
        if (const int width = QZDM->sysdesc.FieldByName(QStringLiteral("itemcodes")).AsInteger(); width > 0)
            terms.itemCodeWidth = width;
    return terms;
}

namespace {

// "EQ " marks the equipment's cost code apart from the job's, unless the
// host's own term does ("Eq cost code").
QString equipmentCostCodeCaption()
{
    return EqCostCodeTerm.startsWith(QLatin1String("EQ"), Qt::CaseInsensitive) ? EqCostCodeTerm
                                                                              : QStringLiteral("EQ ") + EqCostCodeTerm;
}

}

void CaptionHostCodeFields(TDataSet& lines)
{
    const auto& widths = CodeMasks.CodeDisplayWidth;
    // A width of 0 leaves the field's own width, as for extra. Both account names are listed
    // because a view may carry either.
    const std::tuple<const char*, QString, int> codes[] = {
        { "job", JobTerm, widths.job },
        { "extra", ExtraTerm, 0 },
        { "costcode", CostCodeTerm, widths.costCode },
        { "category", CategoryTerm, 4 },
        { "equipment", EquipmentTerm, widths.equipment },
        { "equipcostcode", equipmentCostCodeCaption(), widths.eqCostCode },
        { "glaccount", QStringLiteral("Account"), widths.glAccount },
        { "account", QStringLiteral("Account"), widths.glAccount },
    };
    for (const auto& [name, label, width] : codes) {
        TField* field = lines.FindField(QLatin1String(name));
        if (field == nullptr)
            continue;
        // A blank host term keeps the label the field already has.
        if (!label.trimmed().isEmpty())
            field->SetDisplayLabel(label);
        if (width > 0)
            field->SetDisplayWidth(width);
    }
    SetLineEditMasks(lines);
}

void CaptionItemCodeField(TDataSet& rows, ItemCodeWidth width)
{
    TField* item = rows.FindField(QStringLiteral("itemcode"));
    if (item == nullptr)
        return;
    const GridLabelTerms terms = LineLabelTerms();
    item->SetDisplayLabel(terms.itemCode);
    if (width == ItemCodeWidth::Company && terms.itemCodeWidth > 0)
        item->SetDisplayWidth(terms.itemCodeWidth);
}

void MaskStockAccountFields(TDataSet& rows)
{
    const int width = CodeMasks.CodeDisplayWidth.glAccount;
    for (const char* name : { "debitac", "creditac", "icdebitac", "iccreditac" })
        if (TField* account = rows.FindField(QLatin1String(name))) {
            if (width > 0)
                account->SetDisplayWidth(width);
            account->SetEditMask(CodeMasks.GLAccountEditMask);
        }
}

void SetLineEditMasks(TDataSet& lines)
{
    const std::pair<const char*, QString> masks[] = {
        { "job", CodeMasks.JobEditMask },
        { "costcode", CodeMasks.CostCodeEditMask },
        { "equipment", CodeMasks.EquipEditMask },
        { "equipcostcode", CodeMasks.EqCostCodeEditMask },
        { "glaccount", CodeMasks.GLAccountEditMask },
        { "account", CodeMasks.GLAccountEditMask },
    };
    for (const auto& [name, mask] : masks)
        if (TField* field = lines.FindField(QLatin1String(name)))
            field->SetEditMask(mask);
}

void WithdrawLineField(TDataSet& lines, const QString& fieldName)
{
    if (TField* field = lines.FindField(fieldName)) {
        field->SetTag(0);
        field->SetVisible(false);
    }
}

QStringList PrepareOfferedLineFields(TDataSet& lines, EntryGrid grid)
{
    // The tags come first because WithdrawLineField later resets some of them to 0; tagging
    // afterwards could offer a withdrawn field again.
    SetOfferedColumnTags(lines, grid);
    std::vector<OfferedColumn> offered = OfferedColumns(grid);
    LabelOfferedColumns(offered, grid, LineLabelTerms());
    for (const OfferedColumn& column : offered)
        if (TField* field = lines.FindField(column.fieldName))
            field->SetDisplayLabel(column.label);
    SetLineEditMasks(lines);
    // The full offer is kept beside the reduced copy, since the columns to withdraw are those in
    // offered that are absent from kept.
    std::vector<OfferedColumn> kept = offered;
    WithdrawMissingFeatures(kept, { TaxInUse(), ExtrasInUse, StdCategoriesExist, JCPresent, EQPresent });
    QStringList withdrawn;
    for (const OfferedColumn& column : offered) {
        const bool stays = std::any_of(kept.begin(), kept.end(),
            [&](const OfferedColumn& still) { return still.fieldName == column.fieldName; });
        if (stays)
            continue;
        // Only fields that lines has are reported, under the name the field itself gives.
        if (const TField* field = lines.FindField(column.fieldName))
            withdrawn << field->FieldName();
        WithdrawLineField(lines, column.fieldName);
    }
    return withdrawn;
}
