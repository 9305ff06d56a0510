#pragma once
// Small pieces shared by the order line rules and the order actions.

#include <functional>
#include <initializer_list>

#include <QString>
#include <QVariantList>

class TDataSet;
class TField;
class TtbDatabase;

namespace orders {

// Deletes every row of the file whose leading key fields (";"-separated)
// hold values, inside the caller's transaction when one is open. Throws
// EDatabaseError when the file cannot be read or written.
void DeleteRows(TtbDatabase& database, const char* file, const char* keyFields, const QVariantList& values);

// After a rollback a data set's buffers still hold what was written inside
// the transaction: drops a pending edit, resumes the display and reads the
// stored records again. Throws EDatabaseError when the file cannot be read.
void RereadAfterRollback(TDataSet& dataSet);
// The same for every open one of views, every pending edit dropped before
// the first is read again: re-reading one view moves those linked to it, and
// a record still in edit would be stored with half of the restore.
void RereadAllAfterRollback(std::initializer_list<TDataSet*> views);

// Claims order number for this session (USERLOCKS, document type 1);
// refuses with "The current order is already being processed on another
// workstation by <name>.\nYou cannot modify it at this time." when another
// user holds it. Assumes the users-and-locks module (GFDM).
void ClaimOrder(const QString& number);

// Under advanced approval, an order whose request is out (state 1) or that
// was approved for commitment (state 3) cannot be changed: throws Exception
// with the state's message; other states pass.
void RefuseByApprovalState(int approvalState);
// Whether RefuseByApprovalState refuses approvalState (advanced approval
// aside): its request is out or it was approved for commitment.
bool ApprovalHoldsChanges(int approvalState);

// Writes the host job record's address (jobadd1-3, jobstate, jobzip) and its
// authorisation (approvalID) into an order header through set; a blank
// authorisation is written only when blankAuthorisationToo.
void CopyJobAddress(const TDataSet& job,
    const std::function<void(const char* field, const QString& value)>& set,
    bool blankAuthorisationToo = false);

// An order header's deliver-to job as typed: blank passes; its key form must
// be a host job ("Job does not exist!", the host's job list read afresh once
// before giving up) whose status is not above 2 ("This job is closed and can
// not accept entries."). Throws Exception with the refusal.
void RefuseHeaderJob(const QString& job);

// What an order header's job change did with the job.
enum class HeaderJobTaken {
    // Rewritten in key form: the change comes again with it.
    Rewritten,
    // Blank, or not a host job (or no job-cost module): nothing copied.
    NotOnHost,
    // The host job's address written into the header through set.
    Copied,
};
// An order header's job change: a job not in key form is rewritten in it;
// a host job (the list read afresh once before giving up) has its address
// copied through set, as CopyJobAddress does.
HeaderJobTaken TakeHeaderJob(TField& field,
    const std::function<void(const char* field, const QString& value)>& set,
    bool blankAuthorisationToo = false);
}
