/*
 * Offers the job codes held by the job-cost module and a separate table of standard codes as two
 * views. The job side is the shared data set cdsjcc, which is neither opened nor closed here,
 * while the standard table belongs to the dialog and closes with it. Both views search through
 * SearchCostCode and differ only in the field name. Closing then reads the fields that belong to
 * the shown view and writes code and description to the globals.
 */
#include "data/host/forms/UCostCodeLookup.h"

#include "data/host/HostCodeFormat.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "platform/ui/IncrementalSearch.h"

QString LookupCostCode;
QString LookupCostCodeDesc;
QString CostCodeLookupJob;
QString CostCodeLookupExtra;

TCostCodeLookup::TCostCodeLookup(QWidget* parent)
    : TTwoViewLookup(QStringLiteral("Cost Code Lookup"), parent)
{
    StdCostCodes.SetDatabase(KQJCDM->STDCOSTCODES.Database());
    StdCostCodes.SetTableName(KQJCDM->STDCOSTCODES.TableName());
    StdCostCodes.SetReadOnly(true);
    // Limits the list to rows with SPGPHAS 0. The filter sits on the table of this dialog, so the
    // shared STDCOSTCODES is not restricted.
    StdCostCodes.SetFilter(QStringLiteral("SPGPHAS = 0"));
    StdCostCodes.SetFiltered(true);
    StdCostCodes.Open();
    // Cost codes show as the host shows them, not in their key form.
    StdCostCodes.FieldByName(QStringLiteral("SPHASE")).SetEditMask(CodeMasks.CostCodeEditMask);

    TtbTable& jobCodes = KQJCDM->cdsjcc;
    // An inactive cdsjcc is left alone here and treated like an empty one below.
    if (jobCodes.Active()) {
        jobCodes.FieldByName(QStringLiteral("PHASE")).SetEditMask(CodeMasks.CostCodeEditMask);
        // The position belongs to the shared data set, so the list would otherwise start wherever
        // it was last left.
        jobCodes.First();
    }
    // A column is given as field, width and title, parted by tabs. Both views use this width for
    // the code, so it does not jump when the view changes.
    const QString width = QString::number(CodeMasks.CodeDisplayWidth.costCode);
    SetViews({ CostCodeTerm + QStringLiteral("s"), &KQJCDM->dsCdsJcc,
                 { QStringLiteral("PHASE\t") + width + QLatin1Char('\t') + CostCodeTerm,
                     QStringLiteral("PDESC\t30\tDescription") },
                 [](TDataSet& codes, const QString& text) {
                     return SearchCostCode(codes, QStringLiteral("PHASE"), text);
                 } },
        { QStringLiteral("Standard ") + CostCodeTerm + QStringLiteral("s"), &dsStdCostCodes,
            { QStringLiteral("SPHASE\t") + width + QLatin1Char('\t') + CostCodeTerm,
                QStringLiteral("SPDESC\t30\tDescription") },
            [](TDataSet& codes, const QString& text) {
                return SearchCostCode(codes, QStringLiteral("SPHASE"), text);
            } });
    // Active() is tested first, so IsEmpty() is asked only of an active data set. The false keeps
    // the group visible, though disabled, when there are no job codes.
    ChooseStartView(!jobCodes.Active() || jobCodes.IsEmpty(), false);
}

TCostCodeLookup::~TCostCodeLookup() { StdCostCodes.Close(); }

bool TCostCodeLookup::SearchCostCode(TDataSet& codes, const QString& field, const QString& text)
{
    if (SearchPartial(codes, field, text) || SearchRightJustified(codes, field, text, CostCodeKeyWidth))
        return true;
    // Cost-code keys hold letters and digits only: a code typed with its
    // separators ("06-10-100") is sought by its key characters too.
    const QString key = FormatCostCode(text).trimmed();
    // For "06-10-100" the key is "0610100", which is sought behind five blanks to fill 12
    // characters and then behind fewer. A text that already equals its key is not sought a second
    // time.
    return key != text && SearchRightJustified(codes, field, key, CostCodeKeyWidth);
}

void TCostCodeLookup::Closing(int result)
{
    if (result == Accepted) {
        const bool job = CurrentView() == JobView;
        TDataSet* codes = CurrentDataSet();
        // cdsjcc belongs to the module and may be inactive, hence the test of Active() before
        // IsEmpty(). Without a row the globals stay as they were.
        if (codes && codes->Active() && !codes->IsEmpty()) {
            LookupCostCode
                = codes->FieldByName(job ? QStringLiteral("PHASE") : QStringLiteral("SPHASE")).AsString();
            LookupCostCodeDesc
                = codes->FieldByName(job ? QStringLiteral("PDESC") : QStringLiteral("SPDESC")).AsString();
        }
    }
}
