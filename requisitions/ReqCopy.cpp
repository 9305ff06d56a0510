// Copying a requisition: the lines of another requisition are appended to
// the current one, optionally moved to another job and extra and repriced,
// and the current header takes over the other one's header details.

#include "requisitions/URequDM.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include <QVariantMap>

#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "orders/LineHostCodes.h"
#include "orders/OrderRows.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/ui/DialogService.h"
#include "platform/core/ScopedFlag.h"

namespace {

// The line fields a copy takes over unchanged; everything else (line
// number, order number, state flags, estimating and breakdown codes, notes)
// is what a new line receives.
const char* const copiedLineFields[] = { "vvendor", "vitemcode", "vcategory", "vjob", "vextra", "vcostcode",
    "vequipment", "vequipcostcode", "vlocation", "vglaccount", "vtaxgroup", "origqtyordered",
    "origextendedvalue", "costcode", "category", "equipment", "equipcostcode", "location", "itemcode",
    "unitofmeasure", "conversionfactor", "unitrate", "glaccount", "standardtextcode", "shortdescription",
    "retentioncode", "supplieritemcode", "description", "vendor", "GenPo", "GenIssue" };

const char* const copiedHeaderFields[]
    = { "podesc", "deliverydate", "requestedby", "srcecurrency", "stocklocation", "retrule" };

// The fields of a source line the copy reads besides the copied ones; a
// source line holds the copied fields' values, then these.
const char* const copySourceFields[] = { "job", "extra", "taxgroup", "taxrate", "taxamount" };
// Positions in a CopySourceLine. The 31 copied fields take 0 to 30, so job is 31 and the tax
// amount 35. The enumerators must keep the order of copySourceFields; a field added to
// copiedLineFields shifts them by itself.
enum CopySourceField : std::size_t {
    copySourceJob = std::size(copiedLineFields),
    copySourceExtra,
    copySourceTaxGroup,
    copySourceTaxRate,
    copySourceTaxAmount
};
using CopySourceLine = std::vector<QVariant>;

// The name must be in the list in exactly this letter case. An unlisted name yields 31, which is a
// valid position in the row but holds the source's job.
std::size_t copiedFieldIndex(const char* field)
{
    const auto found = std::find_if(std::begin(copiedLineFields), std::end(copiedLineFields),
        [field](const char* copied) { return std::strcmp(copied, field) == 0; });
    return std::size_t(found - std::begin(copiedLineFields));
}

// The source's lines in row order, read before the first target line is
// appended so that the copy never reads its own output.
std::vector<CopySourceLine> sourceLines(TtbDatabase& database, const QString& source)
{
    TtbTable lines(&database);
    lines.SetTableName(QStringLiteral("REQDETAIL"));
    lines.SetIndexFieldNames(QStringLiteral("requisitionno;ReqRowNo"));
    lines.SetReadOnly(true);
    lines.Open();
    // The range covers only the first index field, so it takes in the whole requisition while the
    // second field keeps the lines in row order.
    lines.SetRange({ source }, { source });
    // Only the fields the copy reads: a whole line is some hundred values.
    std::vector<TField*> read;
    // The fields are looked up once, not again for each row. The order of the two loops fixes the
    // positions that copiedFieldIndex and CopySourceField rely on.
    for (const char* field : copiedLineFields)
        read.push_back(&lines.FieldByName(QLatin1String(field)));
    for (const char* field : copySourceFields)
        read.push_back(&lines.FieldByName(QLatin1String(field)));
    std::vector<CopySourceLine> rows;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        CopySourceLine row;
        row.reserve(read.size());
        for (TField* field : read)
            row.push_back(field->Value());
        rows.push_back(std::move(row));
    }
    return rows;
}

// Serves both as the existence check and as the read of the header details: a missing requisition
// throws, so a returned map comes from a found record.
QVariantMap sourceHeader(TtbDatabase& database, const QString& source)
{
    TtbTable headers(&database);
    headers.SetTableName(QStringLiteral("REQHEADER"));
    headers.SetReadOnly(true);
    headers.Open();
    if (!headers.Locate(QStringLiteral("requisitionno"), source, loCaseInsensitive))
        throw Exception(
            QStringLiteral("Requisition ") + source.trimmed() + QStringLiteral(" does not exist."));
    QVariantMap row;
    for (const char* field : copiedHeaderFields)
        row.insert(QLatin1String(field), headers.FieldByName(QLatin1String(field)).Value());
    return row;
}

}

void TRequDM::CheckCopySource(const QString& source)
{
    const QString current = HeaderText("requisitionno").trimmed();
    if (current.isEmpty())
        throw Exception(QStringLiteral("Please create a new requisition before attempting copy."));
    if (source.trimmed().compare(current, Qt::CaseInsensitive) == 0)
        throw Exception(QStringLiteral("You cannot copy a Requisition to itself!"));
    // Called only for its exception; the values are dropped and read again inside the copy's
    // transaction.
    sourceHeader(*ReqHeader.Database(), source);
}

QString TRequDM::CheckCopyJob(const QString& job)
{
    // An empty result is no error: it tells the copy to keep the job of each source line. Any
    // other code must exist in the host and comes back in its key format.
    const QString code = job.trimmed().toUpper();
    if (code.isEmpty())
        return code;
    if (KQJCDM == nullptr || KQJCDM->JobExists(code) != 1)
        throw Exception(QStringLiteral("Job does not exist!"));
    return FormatJob(code);
}

QStringList TRequDM::CopyExtras(const QString& job)
{
    QStringList extras;
    if (KQJCDM == nullptr || IsBlank(job))
        return extras;
    TtbTable& table = KQJCDM->EXTRAS;
    openIfClosed(table);
    const QString key = FormatJob(job);
    // Walks the whole extras table and compares the formatted job. Without host data or a job the
    // list is empty.
    for (table.First(); !table.Eof(); table.Next())
        if (table.FieldByName(QStringLiteral("XJOB")).AsString().compare(key, Qt::CaseInsensitive) == 0)
            extras << table.FieldByName(QStringLiteral("EXTRA")).AsString().trimmed();
    return extras;
}

void TRequDM::CheckCopyExtra(const QString& job, const QString& extra)
{
    // A blank extra passes, since the copy then keeps each line's own extra.
    if (extra.trimmed().isEmpty())
        return;
    if (KQJCDM == nullptr || KQJCDM->ExtraExists(job, extra.trimmed().toUpper()) != 1)
        throw Exception(QStringLiteral("Extra does not exist."));
}

bool TRequDM::CopyRequisition(const QString& source, const QString& job, const QString& extra,
    const std::function<void(int done, int total)>& progress)
{
    // Stands outside the try block, so a refused source reaches the caller as an exception with
    // its own message, while failures during the copy end in the general warning and false.
    CheckCopySource(source);
    // Asked before the transaction starts, so none is held open while the user decides.
    const bool reprice
        = dialogs().confirmYesNo(QStringLiteral("Would you like to reprice items while copying?"));
    TtbDatabase& database = *ReqDetail.Database();
    ReqDetail.CheckBrowseMode();
    try {
        // Declared first and therefore destroyed last: when an error leaves the block, the flags
        // and the paused view are released before the guard goes, and the handler below runs after
        // that.
        TransactionGuard transaction(database);
        const LineRun run(*this);
        ScopedFlag quiet(ReqQuietMode);
        ScopedFlag deferred(DeferHeaderTotals);
        LockRequisition();
        const GridUpdatesPaused paused(view_);
        const QVariantMap header = sourceHeader(database, source);
        // Read completely before the first append; the number of lines is also needed for
        // reserving the line numbers.
        const std::vector<CopySourceLine> lines = sourceLines(database, source);
        ReserveRunLineNumbers(int(lines.size()));
        const std::size_t factorAt = copiedFieldIndex("conversionfactor");
        const std::size_t quantityAt = copiedFieldIndex("origqtyordered");
        int done = 0;
        for (const CopySourceLine& from : lines) {
            // Reports the lines finished so far: three lines give 0, 1 and 2 of 3, and the call
            // after the loop gives 3 of 3. A standard exception thrown from it undoes the whole
            // copy.
            if (progress)
                progress(done, int(lines.size()));
            ReqDetail.Append();
            for (std::size_t i = 0; i < std::size(copiedLineFields); ++i)
                SetLine(copiedLineFields[i], from[i]);
            // Not copied but worked out from the source's values: a factor of 12 and a quantity of
            // 5 give 60.
            SetLine("unitsinsum", from[factorAt].toDouble() * from[quantityAt].toDouble());
            const QString sourceJob = from[copySourceJob].toString();
            // Only lines that had a job are moved; a line without one does not receive the new
            // job. Job and extra are replaced independently, so a new job with a blank extra keeps
            // the source line's extra.
            if (!IsBlank(sourceJob)) {
                SetLine("job", IsBlank(job) ? sourceJob : job);
                SetLine("extra", IsBlank(extra) ? from[copySourceExtra].toString() : extra);
            }
            // The price is asked for after the copied fields, job and extra are in place, and
            // before the extended value and tax that build on it.
            if (reprice)
                SetLine("unitrate", LinePrice());
            SetLineGLAccount();
            const double rate = LineNumber("unitrate");
            // A rate of 2.5 and a quantity of 4 give 10. With a zero rate the extended value
            // copied from the source stays, so a line that carries only an amount keeps it.
            if (rate != 0)
                SetLine("origextendedvalue", rate * LineNumber("origqtyordered"));
            if (TaxInUse()) {
                SetLine("taxgroup", from[copySourceTaxGroup]);
                SetLineTaxGroup();
                if (reprice) {
                    const QString group = LineText("taxgroup");
                    if (!IsBlank(group) && group != FormatTaxGroup(group))
                        SetLine("taxgroup", FormatTaxGroup(group));
                    // A blank group or one without a known rate is taxed at 0. Otherwise the rate
                    // is a percentage of the new extended value: 200 at 8 gives 16.
                    const double taxRate
                        = IsBlank(LineText("taxgroup")) ? 0 : TaxGroupRate(LineText("taxgroup")).value_or(0);
                    SetLine("taxrate", taxRate);
                    SetLine("taxamount", LineNumber("origextendedvalue") * taxRate / 100);
                }
            }
            // Without repricing, the source's rate and amount are put back last, over anything the
            // tax group step above has set, and also when tax is not in use.
            if (!reprice) {
                SetLine("taxrate", from[copySourceTaxRate]);
                SetLine("taxamount", from[copySourceTaxAmount]);
            }
            ReqDetail.Post();
            ++done;
        }
        if (progress)
            progress(done, int(lines.size()));
        if (ReqHeader.State() == TDataSetState::dsBrowse)
            ReqHeader.Edit();
        // The map holds only the names in copiedHeaderFields, so the requisition keeps its own
        // number. This happens for a source without lines too.
        for (auto it = header.cbegin(); it != header.cend(); ++it)
            ReqHeader.FieldByName(it.key()).SetValue(it.value());
        // Called once after the last line, because header totals are deferred while the lines are
        // posted.
        UpdateHeaderStatusAndTotals();
        if (ReqHeader.State() != TDataSetState::dsBrowse)
            ReqHeader.Post();
        // Commits only after lines and header are both stored, so a failure in either leaves
        // neither behind.
        transaction.Commit();
    } catch (const std::exception&) {
        // The data sets may still hold rows that the rollback removed, so both are read again
        // before the user sees the warning.
        orders::RereadAfterRollback(ReqDetail);
        orders::RereadAfterRollback(ReqHeader);
        dialogs().warning(
            QStringLiteral("An error has occurred during copying.  Your database has been rolled back."));
        return false;
    }
    // Runs after the commit and with the quiet flags released; an exception from here reaches the
    // caller, and the copied lines stay.
    ValidateAllLines();
    return true;
}
