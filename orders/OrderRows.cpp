/*
 * Holds steps that order actions share: deleting rows by key, bringing views back in line after a
 * rollback, claiming an order, and checking or copying a header's job. Refusals are thrown as
 * Exception with the text for the user, so a caller that gets control back may go on. The job
 * functions work through the shared JOBS1 table: findHostJob makes the job current there, and what
 * follows reads that current record.
 */
#include "orders/OrderRows.h"

#include "data/DocumentLocks.h"
#include "data/UGFDM.h"
#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/HostRecords.h"
#include "data/host/UKQJCDM.h"
#include "orders/OrderRecords.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"

namespace orders {

void DeleteRows(TtbDatabase& database, const char* file, const char* keyFields, const QVariantList& values)
{
    TtbTable table(&database);
    table.SetTableName(QLatin1String(file));
    table.SetIndexFieldNames(QLatin1String(keyFields));
    table.Open();
    // Equal lower and upper bounds limit the table to rows whose key fields match values, which
    // must be in the order of keyFields.
    table.SetRange(values, values);
    // There is no Next: deleting a row brings another of the range into its place, and the loop
    // ends when the range is empty.
    while (!table.IsEmpty())
        table.Delete();
}

void RereadAfterRollback(TDataSet& dataSet)
{
    if (dataSet.State() == TDataSetState::dsEdit || dataSet.State() == TDataSetState::dsInsert)
        dataSet.Cancel();
    // Display may have been switched off more than once before the failure, so EnableControls is
    // repeated until nothing holds it off.
    while (dataSet.ControlsDisabled())
        dataSet.EnableControls();
    dataSet.Refresh();
}

void RereadAllAfterRollback(std::initializer_list<TDataSet*> views)
{
    // Closed views are skipped in both passes, so callers may pass views that are not in use.
    for (TDataSet* view : views)
        if (view->Active() && (view->State() == TDataSetState::dsEdit || view->State() == TDataSetState::dsInsert))
            view->Cancel();
    for (TDataSet* view : views)
        if (view->Active())
            RereadAfterRollback(*view);
}

void ClaimOrder(const QString& number)
{
    // A returned value is the holder's name and goes into the message; an empty result lets the
    // caller proceed.
    if (const std::optional<QString> holder = GFDM->ClaimDocument(DocumentType::PurchaseOrder, number))
        throw Exception(
            QStringLiteral("The current order is already being processed on another workstation by ")
            + *holder + QStringLiteral(".") + QStringLiteral("\n")
            + QStringLiteral("You cannot modify it at this time."));
}

bool ApprovalHoldsChanges(int approvalState)
{
    // Names the same two states as RefuseByApprovalState, and the two must be changed together. A
    // denied order stays open to change.
    return approvalState == ApprovalState::Requested || approvalState == ApprovalState::ReadyToCommit;
}

void RefuseByApprovalState(int approvalState)
{
    if (approvalState == ApprovalState::Requested)
        throw Exception(QStringLiteral("A request for approval has been sent for this order and therefore it "
                                       "cannot be modified at this time."));
    if (approvalState == ApprovalState::ReadyToCommit)
        throw Exception(QStringLiteral(
            "This order has been approved for commitment and therefore it cannot be modified at this time."));
}

void CopyJobAddress(const TDataSet& job,
    const std::function<void(const char* field, const QString& value)>& set, bool blankAuthorisationToo)
{
    // Header field on the left, host field on the right; the host's city goes into the third
    // address line. Blank host values are written too, so no address line of a previous job stays
    // behind.
    const std::pair<const char*, const char*> fields[] = { { "jobadd1", "JADDR1" }, { "jobadd2", "JADDR2" },
        { "jobadd3", "JCITY" }, { "jobstate", "JSTATE" }, { "jobzip", "JZIP" } };
    for (const auto& [header, host] : fields)
        set(header, fieldaccess::text(job, host));
    const QString authorisation = fieldaccess::text(job, "JAUTH");
    if (blankAuthorisationToo || !authorisation.trimmed().isEmpty())
        set("approvalID", authorisation);
}

namespace {

    // Makes the host job of key current in JOBS1, reading the list afresh once
    // before giving up (a job added on the host since it was read); whether found.
    bool findHostJob(const QString& key) { return KQJCDM != nullptr && FindHostRecord(KQJCDM->JOBS1, key); }

}

void RefuseHeaderJob(const QString& job)
{
    if (IsBlank(job))
        return;
    // Must precede the status test: it establishes that KQJCDM exists and puts JOBS1 on the job
    // whose JSTATUS is read next.
    if (!findHostJob(FormatJob(job)))
        throw Exception(QStringLiteral("Job does not exist!"));
    if (KQJCDM->JOBS1.FieldByName(QStringLiteral("JSTATUS")).AsInteger() > 2)
        throw Exception(QStringLiteral("This job is closed and can not accept entries."));
}

HeaderJobTaken TakeHeaderJob(TField& field,
    const std::function<void(const char* field, const QString& value)>& set, bool blankAuthorisationToo)
{
    const QString job = field.AsString();
    // Nothing is copied in this round; the change that follows the rewrite finds the job already
    // in key form and goes on to the copy. This relies on FormatJob leaving an already formatted
    // job as it is, or the rewriting would repeat.
    if (!IsBlank(job) && job != FormatJob(job)) {
        field.SetAsString(FormatJob(job));
        return HeaderJobTaken::Rewritten;
    }
    if (IsBlank(job) || !findHostJob(job))
        return HeaderJobTaken::NotOnHost;
    CopyJobAddress(KQJCDM->JOBS1, set, blankAuthorisationToo);
    return HeaderJobTaken::Copied;
}
}
