/*
 * Decides whether the codes typed into a line may stand, asking the user and adding missing ones
 * through callbacks or the job-cost module. An extra is looked up within its job and a cost code
 * within both, so the job is best settled first, then the extra, then the cost code. Permission is
 * tested before any question, so users are not offered an addition they may not make.
 */
#include "data/LineCodeChecks.h"

#include "data/host/HostCodeText.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "platform/core/Errors.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"

namespace {

// The last JSTATUS that still takes entries: 2 passes, 3 is refused as closed.
constexpr int lineCodeHighestOpenJobStatus = 2;

}

void AcceptLineJob(TKQJCDM& jobCost, const QString& job, const std::function<bool(const QString&)>& addJob)
{
    TtbTable& jobs = jobCost.JOBS2;
    openIfClosed(jobs);
    // A job already on file skips the digit checks below, so it is accepted even when its code
    // does not fit the current mask.
    if (jobs.FindKey({ job })) {
        if (jobs.FieldByName(QStringLiteral("JSTATUS")).AsInteger() > lineCodeHighestOpenJobStatus)
            throw Exception(QStringLiteral("This job is closed and can not accept entries."));
        return;
    }
    // Length is judged on letters and digits, not separators: with a minimum of 4, 12-3 counts as
    // 3 and is refused.
    const qsizetype digits = LettersAndDigits(job).size();
    if (digits < CodeMasks.JobCodeMinLength)
        throw Exception(
            QStringLiteral("Incorrect Job Format.\rInsufficient digits entered.\rPlease reenter the Job."));
    // A JobCodeLength of 0 sets no upper limit.
    if (CodeMasks.JobCodeLength > 0 && digits > CodeMasks.JobCodeLength)
        throw Exception(
            QStringLiteral("Incorrect Job Format.\rToo many digits entered.\rPlease reenter the Job."));
    if (!MayAddJobs)
        throw Exception(QStringLiteral("Job does not exist!"));
    // The order of the conditions matters: addJob runs only after OK, and testing it first turns
    // an empty callback into EAbort instead of a failed call.
    if (!dialogs().confirmOkCancel(
            QStringLiteral("Job ") + JobText(job) + QStringLiteral(" is not set up.\rDo you want to add this job?"))
        || !addJob || !addJob(job))
        throw EAbort();
}

void AcceptLineExtra(TKQJCDM& jobCost, const QString& job, const QString& extra,
    const std::function<bool(const QString&, const QString&)>& addExtra)
{
    if (jobCost.ExtraExists(job, extra) == 1)
        return;
    if (!MayAddExtras)
        throw Exception(QStringLiteral("Extra not valid for this Job."));
    // The extra dialog has shown why an extra could not be added.
    if (!dialogs().confirmOkCancel(
            QStringLiteral("Extra ") + extra + QStringLiteral(" does not exist do you want to add it?"),
            MessageKind::Information)
        || !addExtra || !addExtra(job, FormatExtra(extra)))
        throw EAbort();
}

void AcceptLineCostCode(TKQJCDM& jobCost, const QString& job, const QString& extra, const QString& code,
    bool& standardAccepted, const CostCodeAddition& addition)
{
    if (jobCost.CostCodeExists(job, extra, code) == 1)
        return;
    if (!MayAddCostCodes)
        throw Exception(QStringLiteral("Cost Code does not exist!"));
    // CheckStdCostCode refuses a group cost code itself.
    if (jobCost.CheckStdCostCode(code) != 3) {
        // An earlier agreement replaces one question only. It is cleared before the addition is
        // tried, so it is used up even when that fails, and the next standard code asks again.
        if (standardAccepted)
            standardAccepted = false;
        else if (!dialogs().confirmYesNo(QStringLiteral("Cost Code ") + code
                         + QStringLiteral(
                             " is not valid for this job.\rDo you want to add it from the standard list?"),
                     MessageKind::Warning))
            throw EAbort();
    } else {
        // Only codes missing from the standard list are measured, and before the question, so the
        // user is not asked about a code that would be refused.
        if (LettersAndDigits(code).size() < CodeMasks.CostCodeMinLength)
            throw Exception(QStringLiteral("Not enough characters in Cost Code ") + code);
        if (!dialogs().confirmOkCancel(QStringLiteral("Cost Code ") + code
                + QStringLiteral(" is not valid for Job ") + job.trimmed()
                + QStringLiteral(".\rWould you like to add it."))) {
            // Has to run before the throw. Declining the standard-list question above does not
            // call it.
            if (addition.declined)
                addition.declined();
            throw EAbort();
        }
    }
    // The job-cost module has shown why a code could not be added.
    if (!(addition.add ? addition.add(job, extra, code) : jobCost.AddCostCode(job, extra, code)))
        throw EAbort();
}

void ConfirmMissingItem(const QString& item, const std::function<bool(const QString&)>& addItem)
{
    // An empty addItem stands for a missing permission. The reason is shown here because the
    // EAbort that follows carries no text.
    if (!addItem) {
        dialogs().showMessage(QStringLiteral("Item ") + item
            + QStringLiteral(" does not exist and current user settings do not allow adding items."));
        throw EAbort();
    }
    if (!dialogs().confirmOkCancel(
            QStringLiteral("Item ") + item + QStringLiteral(" does not exist. Would you like to add it?"))
        || !addItem(item))
        throw EAbort();
}
