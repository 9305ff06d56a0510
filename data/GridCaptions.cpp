#include "data/GridCaptions.h"

#include <utility>

#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "platform/db/DataSet.h"

GridLabelTerms LineLabelTerms()
{
    GridLabelTerms terms { JobTerm, ExtraTerm, CostCodeTerm, CategoryTerm, EquipmentTerm, EqCostCodeTerm,
        QStringLiteral("Item"), QStringLiteral("Retainage"),
        { QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("m1"), QStringLiteral("i1") } };
    const TableScope captions(QZDM->sysdesc);
    QZDM->sysdesc.First();
    if (QZDM->sysdesc.IsEmpty())
        return terms;
    auto take = [](QString& term, const QString& field) {
        const QString text = QZDM->sysdesc.FieldByName(field).AsString().trimmed();
        if (!text.isEmpty())
            term = text;
    };
    take(terms.itemCode, QStringLiteral("itemcoden"));
    take(terms.retainage, QStringLiteral("retainagen"));
    for (int n = 0; n < 4; ++n)
        take(terms.detailUser[n], QStringLiteral("podetusr%1").arg(n + 1));
    return terms;
}

void SetLineEditMasks(TDataSet& lines)
{
    const std::pair<const char*, QString> masks[] = {
        { "job", CodeMasks.JobEditMask },
        { "costcode", CodeMasks.CostCodeEditMask },
        { "equipment", CodeMasks.EquipEditMask },
        { "equipcostcode", CodeMasks.EqCostCodeEditMask },
        { "glaccount", CodeMasks.GLAccountEditMask },
    };
    for (const auto& [name, mask] : masks)
        if (TField* field = lines.FindField(QLatin1String(name)))
            field->SetEditMask(mask);
}
