/*
 * Drives the return authority's header and line tables and supplies the operations behind the
 * window's buttons. The constructor ties the lines to the header and hangs the header rules on
 * dataset events; Open then reads the return types, attaches the line rules and starts a new
 * record. After that, assigning a header field with handlers runs its validation and then its
 * change rule, and posting runs the checks that fill in the number. The flags in State tell both
 * sets of rules when a copy or an uncommit is under way. A refusal travels as an exception, so an
 * operation stops at the step that raised it.
 */
#include "returns/RAEntryData.h"

#include <QDate>

#include "data/LockHandler.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/HostRecords.h"
#include "data/host/HostVendorEntry.h"
#include "data/host/HostVendors.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQJCDM.h"
#include "orders/OrderRows.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DialogService.h"
#include "returns/RANumbering.h"
#include "platform/core/ScopedFlag.h"

namespace {

using fieldaccess::fieldOf;
using fieldaccess::setText;
using fieldaccess::text;

// A record being inserted counts as editing too, so callers treat a new, unstored record as
// pending.
bool Editing(const TDataSet& table)
{
    return table.State() == TDataSetState::dsEdit || table.State() == TDataSetState::dsInsert;
}

const QString committedMessage
    = QStringLiteral("This return authority has been committed and can not be changed.");

}

RAEntryData::RAEntryData(TtbDatabase& database, RAEntryView& view)
    : database_(database)
    , view_(view)
{
    const auto table = [&database](TtbTable& t, const char* name, const char* file) {
        t.SetDatabase(&database);
        t.Name = QLatin1String(name);
        t.SetTableName(QLatin1String(file));
    };
    table(RAHeader, "raheader", "raheader");
    table(RADetail, "radetail", "radetail");
    // The index and the master field name the same column, so the lines shown follow the number of
    // the header the master source stands on.
    RADetail.SetIndexFieldNames(QStringLiteral("ranumber"));
    RADetail.SetMasterSource(&dsRAHeader);
    RADetail.SetMasterFields(QStringLiteral("ranumber"));
    // The line's return type by name, beside its number.
    RADetail.AddCalculatedField(QStringLiteral("ReturnTypeName"), TFieldType::ftString, 30);
    // The name is looked up in State.ReturnTypes whenever the field is calculated, which is why
    // Open fills that list before it opens the tables.
    RADetail.OnCalcFields = [this](TDataSet& lines) {
        lines.FieldByName(QStringLiteral("ReturnTypeName"))
            .SetAsString(ReturnTypeName(State.ReturnTypes, fieldOf(lines, "racode").AsInteger()));
    };
    // The validation handler reads this member at the time of each check, so a replacement
    // assigned after construction takes effect.
    AddVendor = [](const QString& vendor) { AddVendorInHost(vendor); };
    SetUpHandlers();
}

RAEntryData::~RAEntryData() = default;

void RAEntryData::SetUpHandlers()
{
    // The field objects have to exist before the tables are opened, because the handlers further
    // down are attached to individual fields.
    RAHeader.PrepareFields();
    RAHeader.OnNewRecord = [this](TDataSet&) { RAHeaderNewRecord(); };
    RAHeader.BeforeEdit = [this](TDataSet&) { RAHeaderBeforeEdit(); };
    RAHeader.BeforePost = [this](TDataSet&) { RAHeaderBeforePost(); };
    // Storing and cancelling both end the entry that NewRA began, so both switch the New buttons
    // back on.
    RAHeader.AfterPost = [this](TDataSet&) {
        view_.SetNewButtonsEnabled(true);
        view_.HeaderChanged();
    };
    RAHeader.AfterCancel = [this](TDataSet&) {
        view_.SetNewButtonsEnabled(true);
        view_.HeaderChanged();
    };
    RAHeader.AfterScroll = [this](TDataSet&) { RAHeaderAfterScroll(); };
    for (TtbTable* t : { &RAHeader, &RADetail }) {
        const auto handler
            = LockedRecordHandler(t == &RAHeader ? QStringLiteral("RA header") : QStringLiteral("RA detail"));
        t->OnEditError = handler;
        t->OnPostError = handler;
        t->OnDeleteError = handler;
    }
    TField& vendor = fieldOf(RAHeader, "vendor");
    vendor.OnValidate = [this](TField& f) { RAHeadervendorValidate(f); };
    vendor.OnChange = [this](TField& f) { RAHeadervendorChange(f); };
    TField& job = fieldOf(RAHeader, "job");
    job.OnValidate = [this](TField& f) { RAHeaderjobValidate(f); };
    job.OnChange = [this](TField& f) { RAHeaderjobChange(f); };
    fieldOf(RAHeader, "vendorref").OnChange = [](TField& f) {
        // The assignment runs this handler again. On the second pass the text already equals its
        // upper-case form and the comparison ends the recursion: "ab12" becomes "AB12", then
        // nothing more happens.
        if (f.AsString() != f.AsString().toUpper())
            f.SetAsString(f.AsString().toUpper());
    };
}

void RAEntryData::Open()
{
    // Read first, because calculating the lines' type names and validating their return codes both
    // use this list.
    State.ReturnTypes = ReadReturnTypes(database_);
    RAHeader.Open();
    RADetail.Open();
    // The rules receive a copy of LineHooks with HeaderJobFilled replaced, so whatever the owner
    // put in that one hook is not used, and LineHooks must be complete before this point.
    RALineHooks hooks = LineHooks;
    hooks.HeaderJobFilled = [this] { view_.HeaderChanged(); };
    // The rules work on the same header, lines and State as this class. QZDM is dereferenced
    // without a test, so the central module has to exist by now.
    LineRules = std::make_unique<RALineRules>(*QZDM, RAHeader, RADetail, State, hooks);
    LineRules->Attach();
    State.CopyFlag = State.CarryDownValid = State.Uncommitting = false;
    NewRA();
}

void RAEntryData::CloseDown()
{
    // With the header closed there is nothing pending to store, so closing down without an earlier
    // Open does no work.
    if (RAHeader.Active())
        SavePending();
}

QString RAEntryData::RANumber() const { return text(RAHeader, "ranumber"); }
int RAEntryData::Status() const { return fieldOf(RAHeader, "status").AsInteger(); }

QString RAEntryData::CommitCaption(int status)
{
    return status == RAStatus::Committed ? QStringLiteral("Unco&mmit") : QStringLiteral("&Commit");
}

bool RAEntryData::HeaderPending() const { return Editing(RAHeader); }

void RAEntryData::NewRA()
{
    State.CarryDownValid = false;
    view_.ShowGeneralPage();
    // A header already being edited or inserted is kept as it is, so calling this twice in a row
    // does not start a second record or discard what was typed.
    if (HeaderPending())
        return;
    RAHeader.Insert();
    view_.SetNewButtonsEnabled(false);
    view_.FocusVendor();
    view_.HeaderChanged();
}

// Runs from the Insert in NewRA. The number is left blank here and is drawn when the header is
// first stored, so a new RA abandoned before that uses none up.
void RAEntryData::RAHeaderNewRecord()
{
    fieldOf(RAHeader, "radate").SetAsDate(QDate::currentDate());
    fieldOf(RAHeader, "returndate").SetAsDate(QDate::currentDate());
    fieldOf(RAHeader, "status").SetAsInteger(RAStatus::Open);
}

void RAEntryData::RAHeaderBeforeEdit()
{
    // Status 1 may be edited freely. From status 2 upwards the edit is refused unless
    // EditAtStoredStatus has raised Uncommitting, which is how the Commit button gets past this
    // guard.
    if (Status() > RAStatus::Open && !State.Uncommitting)
        throw Exception(committedMessage);
}

void RAEntryData::RAHeaderBeforePost()
{
    if (IsBlank(text(RAHeader, "vendor"))) {
        view_.ShowGeneralPage();
        // A new RA without a vendor counts as empty: it is cancelled first, so nothing stays
        // pending, and the silent abort is swallowed by SavePending. A stored RA whose vendor was
        // cleared stays in edit and gets the message instead.
        if (RAHeader.State() == TDataSetState::dsInsert) {
            RAHeader.Cancel();
            throw EAbort();
        }
        view_.FocusVendor();
        throw Exception(QStringLiteral("Vendor code cannot be blank."));
    }
    // A header that already has a number keeps it through later posts; a new one is drawn after
    // the vendor check, so an empty RA takes no number.
    if (IsBlank(RANumber())) {
        view_.ShowGeneralPage();
        setText(RAHeader, "ranumber", NextRANumber(*QZDM));
    }
}

void RAEntryData::RAHeaderAfterScroll()
{
    // Values captured from the last stored line remain on offer after a move to another RA. The
    // flag comes out false here when no line has been captured yet.
    State.CarryDownValid = !State.CarryDown.isEmpty();
    view_.HeaderChanged();
}

void RAEntryData::RAHeadervendorValidate(TField& field) { CheckHeaderVendor(field.AsString(), AddVendor); }

void RAEntryData::RAHeadervendorChange(TField& field)
{
    const QString code = field.AsString();
    if (!IsBlank(code) && code != FormatVendor(code)) {
        // The assignment runs this handler again with the formatted code, and that second pass
        // does the remaining work. Without the return the address would be copied twice.
        field.SetAsString(FormatVendor(code));
        return;
    }
    if (IsBlank(code)) {
        for (const char* name : { "vendorname", "vadd1", "vadd2", "vadd3", "vaddstate", "vaddzip", "vfax" })
            setText(RAHeader, name, QString());
        return;
    }
    // The reads below use the current row of KQSUPPLIERS, so they depend on this lookup having
    // found the vendor first.
    if (!HostVendorExists(code))
        return;
    CopyVendorAddress(code);
    const TtbTable& vendors = KQAPDM->KQSUPPLIERS;
    setText(RAHeader, "raterms", QString::number(fieldOf(vendors, "VPMTDAY").AsInteger()));
    // Comes last so that the details dialog opens over a header that already holds the vendor's
    // address and terms.
    if (HostVendorIsSummary(vendors))
        view_.OpenVendorDetails();
}

// Copies from the row KQSUPPLIERS stands on and does not search, so the caller must have located
// the vendor. The city goes into the third address line.
void RAEntryData::CopyVendorAddress(const QString& vendor)
{
    // The vendor's own address: an alternate address of the vendor is never
    // taken unasked.
    Q_UNUSED(vendor);
    const TtbTable& vendors = KQAPDM->KQSUPPLIERS;
    const std::pair<const char*, const char*> fields[] = { { "vendorname", "VNAME" },
        { "vadd1", "VADDR1" }, { "vadd2", "VADDR2" }, { "vadd3", "VCITY" }, { "vaddstate", "VSTATE" },
        { "vaddzip", "VZIP" }, { "vfax", "VFAX" }, { "vphone", "VPHONE" } };
    for (const auto& [header, host] : fields)
        setText(RAHeader, header, text(vendors, host));
}

void RAEntryData::RAHeaderjobValidate(TField& field)
{
    // Validation sees the text as typed, before the change handler has put it into key form, so it
    // is formatted here for the lookup. A blank job passes, as does any job when job cost is not
    // available.
    const QString job = FormatJob(field.AsString());
    if (IsBlank(job) || !JCPresent || KQJCDM == nullptr)
        return;
    if (!FindHostRecord(KQJCDM->JOBS1, job))
        throw Exception(QStringLiteral("Job does not exist!"));
}

void RAEntryData::RAHeaderjobChange(TField& field)
{
    const QString job = field.AsString();
    if (!IsBlank(job) && job != FormatJob(job)) {
        // As with the vendor, the second pass started by this assignment copies the address. The
        // same handler also runs when RecalcTotals fills a blank header job from the lines.
        field.SetAsString(FormatJob(job));
        return;
    }
    if (IsBlank(job) || KQJCDM == nullptr || !FindHostRecord(KQJCDM->JOBS1, job))
        return;
    const TtbTable& jobs = KQJCDM->JOBS1;
    // A closed job is still accepted: the user is warned and the delivery address is copied all
    // the same.
    if (fieldOf(jobs, "JSTATUS").AsInteger() > 2)
        dialogs().warning(QStringLiteral("Warning. This job is closed."));
    const std::pair<const char*, const char*> fields[] = { { "jobadd1", "JADDR1" }, { "jobadd2", "JADDR2" },
        { "jobadd3", "JCITY" }, { "jobaddstate", "JSTATE" }, { "jobaddzip", "JZIP" } };
    for (const auto& [header, host] : fields)
        setText(RAHeader, header, text(jobs, host));
}

// --- saving and moving ----------------------------------------------------------

void RAEntryData::SavePending()
{
    // The line goes first, because storing it runs RecalcTotals, which writes the new sums into
    // the header and posts that as well. A refusal other than EAbort leaves here at once, with the
    // header not yet handled.
    if (Editing(RADetail)) {
        try {
            RADetail.Post();
        } catch (const EAbort&) {
            // An empty line was dropped by its own rules.
        }
    }
    if (!HeaderPending())
        return;
    // Just the silent abort is absorbed. A message such as the one for a blank vendor reaches the
    // caller, so a move that called this does not take place.
    try {
        RAHeader.Post();
    } catch (const EAbort&) {
        // An empty new RA is dropped without a word.
    }
}

// The four moves store first and move second: when SavePending throws, the cursor stays on the
// record that was refused, where the user can correct it.
void RAEntryData::GoFirst()
{
    SavePending();
    RAHeader.First();
}

void RAEntryData::GoPrior()
{
    SavePending();
    RAHeader.Prior();
}

void RAEntryData::GoNext()
{
    SavePending();
    RAHeader.Next();
}

void RAEntryData::GoLast()
{
    // A new header has no number until it is stored, so going to the last RA discards it even when
    // a vendor was entered. The other three moves would store it.
    if (RAHeader.State() == TDataSetState::dsInsert && IsBlank(RANumber()))
        RAHeader.Cancel();
    SavePending();
    RAHeader.Last();
}

// Pending work is stored even when the number turns out not to exist; the result then is false.
bool RAEntryData::ShowRA(const QString& number)
{
    if (RAHeader.State() == TDataSetState::dsInsert)
        RAHeader.Cancel();
    SavePending();
    return RAHeader.FindKey({ number });
}

void RAEntryData::LineGridEnter()
{
    view_.ShowGeneralPage();
    // The header must be stored before a line is begun, because a new line copies its number.
    // Unlike SavePending this catches nothing, so a new RA without a vendor raises its abort to
    // the caller.
    if (HeaderPending())
        RAHeader.Post();
}

// --- commit, uncommit, delete ------------------------------------------------------------

bool RAEntryData::EditAtStoredStatus(int expected)
{
    {
        // The flag covers the Edit call alone. It has to be up there because the guard before
        // editing refuses a committed header, and it is down again before the status is judged.
        const ScopedFlag uncommitting(State.Uncommitting);
        RAHeader.Edit();
    }
    if (Status() == expected)
        return true;
    // Someone else changed the status meanwhile. Cancelling gives the record up, and the refresh
    // makes Status return the stored value, which CommitClick tests next.
    RAHeader.Cancel();
    RAHeader.Refresh();
    return false;
}

// The status on display chooses the question and the stored one decides. If the RA shows 2 but a
// receipt has raised it to 3, EditAtStoredStatus(2) returns false and refreshes, the test near the
// end finds 3, the user is told, and the result is false.
bool RAEntryData::CommitClick()
{
    SavePending();
    if (RAHeader.State() == TDataSetState::dsInsert || IsBlank(RANumber()))
        return false;
    bool changed = false;
    if (Status() == RAStatus::Open) {
        // Asked before the record is put into edit, so it is not held while the dialog waits for
        // an answer.
        if (!dialogs().confirmYesNo(QStringLiteral("Commit the return?")))
            return false;
        if (EditAtStoredStatus(RAStatus::Open)) {
            fieldOf(RAHeader, "status").SetAsInteger(RAStatus::Committed);
            RAHeader.Post();
            changed = true;
        }
    } else if (Status() == RAStatus::Committed) {
        if (!dialogs().confirmOkCancel(
                QStringLiteral("This RA is already committed.  Do you want to uncommit it?")))
            return false;
        // The stored status decides: a receipt may have taken the RA meanwhile.
        if (EditAtStoredStatus(RAStatus::Committed)) {
            fieldOf(RAHeader, "status").SetAsInteger(RAStatus::Open);
            const ScopedFlag uncommitting(State.Uncommitting);
            RAHeader.Post();
            changed = true;
        }
    }
    // Stands outside the branches above, so it covers an RA that was already past committed on
    // entry and one found to be so during the uncommit.
    if (Status() > RAStatus::Committed)
        dialogs().information(
            QStringLiteral("This RA is already committed and has had a receipt entered against it.  "
                           "It can not be uncommitted."));
    view_.HeaderChanged();
    return changed;
}

bool RAEntryData::DeleteRA()
{
    // A line with a description or an amount is posted, and if its rules refuse it the deletion
    // stops there. An empty line is dropped.
    if (Editing(RADetail)) {
        if (!IsBlank(text(RADetail, "description")) || fieldOf(RADetail, "amount").AsFloat() != 0)
            RADetail.Post();
        else
            RADetail.Cancel();
    }
    if (HeaderPending())
        RAHeader.Post();
    if (RAHeader.IsEmpty())
        return false;
    // The check that follows must see the stored status, not the one read when the RA was first
    // shown.
    RAHeader.Refresh();
    if (Status() >= RAStatus::Committed)
        throw Exception(QStringLiteral("This RA has been committed and cannot be deleted"));
    if (!dialogs().confirmYesNo(QStringLiteral("Are you sure you want to delete this RA?")))
        return false;
    const QString number = RANumber();
    QVariantList lineNumbers;
    {
        // Notes and line attachments are keyed by line number, so the numbers are gathered while
        // the lines still exist. A separate table keeps the displayed lines from moving.
        TtbTable lines(&database_);
        lines.SetTableName(QStringLiteral("radetail"));
        lines.SetIndexFieldNames(QStringLiteral("ranumber"));
        lines.Open();
        lines.SetRange({ number }, { number });
        for (lines.First(); !lines.Eof(); lines.Next())
            lineNumbers << fieldOf(lines, "ralineno").AsLargeInt();
    }
    try {
        TransactionGuard transaction(database_);
        // Dependent rows go first and the header last; the commit makes the removal take effect as
        // a whole.
        for (const QVariant& line : lineNumbers) {
            orders::DeleteRows(database_, "radnote", "ralineno", { line });
            orders::DeleteRows(database_, "radatch", "ralineno", { line });
        }
        orders::DeleteRows(database_, "radetail", "ranumber", { number });
        orders::DeleteRows(database_, "rahatch", "ranumber", { number });
        orders::DeleteRows(database_, "raheader", "ranumber", { number });
        transaction.Commit();
    } catch (...) {
        // The guard was destroyed on leaving the try block, so the rollback is over by now and
        // these reads show the restored rows.
        orders::RereadAfterRollback(RAHeader);
        orders::RereadAfterRollback(RADetail);
        throw;
    }
    RAHeader.Refresh();
    RADetail.Refresh();
    NewRA();
    return true;
}

// --- copy from an order -------------------------------------------------------------------

void RAEntryData::PrepareCopy()
{
    // Storing the header gives it a number, which the copied lines need. CopyFromOrder calls this
    // again itself, so an earlier call before the lookup does no harm.
    if (Status() != RAStatus::Open)
        throw Exception(QStringLiteral("You can not copy a purchase order to an RA that is not open."));
    if (HeaderPending())
        RAHeader.Post();
}

bool RAEntryData::CopyFromOrder(const QString& ponumber, const QString& returnTypeName,
    const std::function<void(int done, int total)>& progress)
{
    PrepareCopy();
    const int racode = ReturnTypeByName(State.ReturnTypes, returnTypeName);
    TtbTable orderLines(&database_);
    orderLines.SetTableName(QStringLiteral("podetail"));
    // The range fixes the first index column, so the order's lines come in the sequence of their
    // line numbers.
    orderLines.SetIndexFieldNames(QStringLiteral("ponumber;polineno"));
    orderLines.SetReadOnly(true);
    orderLines.Open();
    orderLines.SetRange({ ponumber }, { ponumber });
    const int total = orderLines.RecordCount();
    try {
        TransactionGuard transaction(database_);
        {
            // While this is up the line rules mark unknown codes instead of refusing them, leave
            // the amounts alone, skip the checks before posting and put off the totals.
            const ScopedFlag copying(State.CopyFlag);
            int done = 0;
            for (orderLines.First(); !orderLines.Eof(); orderLines.Next()) {
                const auto from
                    = [&orderLines](const char* name) { return fieldOf(orderLines, name).Value(); };
                RADetail.Append();
                fieldOf(RADetail, "racode").SetAsInteger(racode);
                fieldOf(RADetail, "quantity").SetValue(from("origqtyordered"));
                // Worked out here because the rule that normally derives it is off during a copy:
                // a conversion factor of 12 and an ordered quantity of 5 give 60.
                fieldOf(RADetail, "unitsinsum")
                    .SetAsFloat(fieldOf(orderLines, "conversionfactor").AsFloat()
                        * fieldOf(orderLines, "origqtyordered").AsFloat());
                fieldOf(RADetail, "amount").SetValue(from("origextendedvalue"));
                // Job and extra go in ahead of the codes below, whose lookups use the line's job.
                if (!IsBlank(text(orderLines, "job"))) {
                    fieldOf(RADetail, "job").SetValue(from("job"));
                    fieldOf(RADetail, "extra").SetValue(from("extra"));
                }
                // The sequence matters: category and location, and in some set-ups the cost code,
                // make the rules derive an account and tax group. The order's account comes later
                // in the list and replaces the derived one.
                const std::pair<const char*, const char*> fields[]
                    = { { "costcode", "costcode" }, { "category", "category" }, { "equipment", "equipment" },
                          { "equipcostcode", "equipcostcode" }, { "location", "location" },
                          { "itemcode", "itemcode" }, { "uom", "unitofmeasure" },
                          { "conversion", "conversionfactor" }, { "rate", "unitrate" },
                          { "account", "glaccount" }, { "ponumber", "ponumber" } };
                for (const auto& [to, source] : fields)
                    fieldOf(RADetail, to).SetValue(from(source));
                if (TaxInUse()) {
                    fieldOf(RADetail, "taxgroup").SetValue(from("taxgroup"));
                    fieldOf(RADetail, "taxamount").SetValue(from("taxamount"));
                }
                fieldOf(RADetail, "description").SetValue(from("description"));
                fieldOf(RADetail, "rduser1").SetValue(from("s1"));
                fieldOf(RADetail, "rduser2").SetValue(from("s2"));
                RADetail.Post();
                if (progress)
                    progress(++done, total);
            }
        }
        transaction.Commit();
    } catch (const EAbort&) {
        // Handled apart from other errors so that a silent abort goes on to the caller without the
        // warning dialog.
        orders::RereadAfterRollback(RADetail);
        throw;
    } catch (const std::exception&) {
        orders::RereadAfterRollback(RADetail);
        dialogs().warning(
            QStringLiteral("An error has occurred during copying.  Your database has been rolled back."));
        return false;
    }
    RADetail.Refresh();
    // Totals were left out for the copied lines, so one pass over the stored lines brings the
    // header up to date.
    LineRules->RecalcTotals();
    return true;
}
