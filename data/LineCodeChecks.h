#pragma once
// The checks of the codes typed into a line that every line kind shares
// (order, change-order, return, receipt add-on, invoice, requisition and issue
// lines): a job, extra or cost code the host's job-cost ledger lacks is
// refused or, where the host lets the user add codes, added after asking; an
// item the system lacks likewise. Each returns when the code may stand and
// throws when it may not: Exception with the refusal's text, EAbort when the
// user declined or an add-on dialog has already said why it failed.

#include <functional>

#include <QString>

class TKQJCDM;

// A job in key form: a closed job (status above 2) is refused; a missing one
// is refused for a wrong number of digits or without MayAddJobs, else added
// through addJob after asking.
void AcceptLineJob(TKQJCDM& jobCost, const QString& job, const std::function<bool(const QString&)>& addJob);

// An extra of job: a missing one is refused without MayAddExtras, else added
// through addExtra (job, extra in key form) after asking.
void AcceptLineExtra(TKQJCDM& jobCost, const QString& job, const QString& extra,
    const std::function<bool(const QString&, const QString&)>& addExtra);

// How a line kind adds the cost code a line names, where it differs from
// the job-cost module's own addition.
struct CostCodeAddition {
    // Adds code to job and extra; whether it was added. Empty: the job-cost
    // module's AddCostCode.
    std::function<bool(const QString& job, const QString& extra, const QString& code)> add;
    // Called before EAbort when the user declines adding a code the
    // standard list lacks, so the line drops what it held for that code.
    std::function<void()> declined;
};

// A cost code of job and extra: a missing one is refused without
// MayAddCostCodes; a standard cost code is added after asking, unless
// standardAccepted says the user agreed already (it is then cleared); any
// other is added after asking when it has enough letters and digits.
void AcceptLineCostCode(TKQJCDM& jobCost, const QString& job, const QString& extra, const QString& code,
    bool& standardAccepted, const CostCodeAddition& addition = {});

// An item code that QZDM's items lack: added through addItem after asking;
// without addItem (the user may not add items) refused with a message.
void ConfirmMissingItem(const QString& item, const std::function<bool(const QString&)>& addItem);
