// Requisition records: the tables, header defaults and checks, the document
// lock, line numbering, row numbers, header status and totals.

#include "requisitions/URequDM.h"

#include <algorithm>
#include <exception>

#include <QDate>

#include "data/ControlSettings.h"
#include "data/DocumentLocks.h"
#include "data/FolderSettings.h"
#include "data/LockHandler.h"
#include "data/Money.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/Uutils.h"
#include "data/host/HostVendorEntry.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "maintenance/StoreTables.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/Sqlite.h"
#include "requisitions/ReqRunCache.h"

namespace {

// The Source value of a committed line: such a line cannot be edited or deleted, and the header's
// status counts it as done. FilterProcessedLines writes the same value as text in its filter, so
// the two must change together.
constexpr int processedSource = 5;

using fieldaccess::text;

}

TRequDM::TRequDM(TtbDatabase& database, RequisitionView& view, RequisitionHooks hooks)
    : view_(view)
    , hooks_(std::move(hooks))
{
    // Only a hook the caller left empty gets a default. The default for a cost code answers false
    // while KQJCDM is null instead of reaching through it.
    if (!hooks_.CreateCostCode)
        hooks_.CreateCostCode = [](const QString& job, const QString& extra, const QString& costCode) {
            return KQJCDM != nullptr && KQJCDM->AddCostCode(job, extra, costCode);
        };
    if (!hooks_.AddVendor)
        hooks_.AddVendor = [](const QString& vendor) { AddVendorInHost(vendor); };
    // The tables come first, since SetUpHandlers finds the fields it hooks by name in ReqHeader
    // and ReqDetail, which need their database, table name and calculated fields by then.
    SetUpTables(database);
    SetUpHandlers();
    SetUpOrderViews();
    SetUpIssueViews();
}

TRequDM::~TRequDM() { Close(); }

// Starts a run, or joins the one already going: only the LineRun that created run_ has owner_ set,
// and only its end ends the run, so nested scopes share one cache. The count of exceptions in
// flight is kept so that the destructor can tell a failure inside the run from one already under
// way. A run started during an unwinding keeps 1, and 1 > 1 is false when it ends well.
TRequDM::LineRun::LineRun(TRequDM& dm)
    : dm_(dm)
    , unwinding_(std::uncaught_exceptions())
{
    if (dm_.run_)
        return;
    dm_.run_ = std::make_unique<ReqRunCache>(*dm_.ReqDetail.Database());
    owner_ = true;
    // The line's note and file links stay where they are while the run
    // moves through the lines (each move would read them again); an edit
    // pending in them is stored first, as the first move would.
    for (TtbTable* detail : { &dm_.REQNote, &dm_.REQAttach })
        if (detail->Active())
            detail->CheckBrowseMode();
    // The control record stays open for the line numbers of the run.
    if (!dm_.Control.Active()) {
        dm_.Control.Open();
        closesControl_ = true;
    } else {
        // A table that was open already may hold an older counter, and the draws within a run do
        // not refresh it, so it is read again here.
        dm_.Control.Refresh();
    }
    dm_.ReqDetail.DisableControls();
}

// May throw, unlike an ordinary destructor: storing the line counter can fail, and the caller must
// learn of it before it commits the lines numbered from that counter.
TRequDM::LineRun::~LineRun() noexcept(false)
{
    if (!owner_)
        return;
    // Worked out before run_ is reset, since drewLineNumber lives in it. A run that drew a number
    // closes the control record even if it was open before, as a single draw outside a run does.
    const bool closesControl = closesControl_ || dm_.run_->drewLineNumber;
    const auto end = [this, closesControl] {
        dm_.run_.reset();
        dm_.reservedLineNos_.clear();
        dm_.nextReservedLineNo_ = 0;
        dm_.runLineCounter_.reset();
        dm_.runLineCounterUnstored_ = false;
        dm_.ReqDetail.EnableControls();
        if (closesControl)
            dm_.Control.Close();
    };
    // For the paths where a failure is already being reported. A second exception leaving a
    // destructor during unwinding would terminate the program, and on the rethrow path below it
    // would take the place of the first.
    const auto endQuietly = [&end] {
        try {
            end();
        } catch (const std::exception&) {
        }
    };
    if (std::uncaught_exceptions() > unwinding_) {
        // Leaving a failed run: its failure is the one reported, the
        // counter it drew from is rolled back with its lines, and the caller
        // reads the lines again after the rollback.
        endQuietly();
        return;
    }
    // Every run that adds lines sums them before it commits, which stores
    // the counter; one that did not stores it as it ends.
    try {
        // Must come before end(), which forgets runLineCounter_ and may close the Control table
        // the counter is written to.
        dm_.StoreRunLineCounter();
    } catch (const std::exception&) {
        endQuietly();
        throw;
    }
    end();
}

void TRequDM::SetUpTables(TtbDatabase& database)
{
    const auto name = [&](TtbTable& table, const char* tableName, const char* componentName) {
        table.SetDatabase(&database);
        table.SetTableName(QLatin1String(tableName));
        table.Name = QLatin1String(componentName);
    };
    name(ReqHeader, "reqheader", "ReqHeader");
    ReqHeader.SetIndexFieldNames(QStringLiteral("requisitionno"));
    name(ReqDetail, "reqdetail", "ReqDetail");
    name(DetailTotals, "reqdetail", "DetailTotals");
    // DetailTotals is a second cursor over the same lines, linked to the header in the same way,
    // so SumLines can refresh and read it without moving ReqDetail or the notes that follow it.
    // ReqRowNo in the index gives the lines their row order.
    for (TtbTable* lines : { &ReqDetail, &DetailTotals }) {
        lines->SetIndexFieldNames(QStringLiteral("requisitionno;ReqRowNo"));
        lines->SetMasterSource(&dsReqHeader);
        lines->SetMasterFields(QStringLiteral("requisitionno"));
    }
    name(REQNote, "reqdetnote", "REQNote");
    name(REQAttach, "reqdetattach", "REQAttach");
    // Notes and file links hang on the line number alone, not on the requisition. A line number
    // given out twice would therefore show one line's notes under another, which is why
    // DrawRequisitionLineNumbers checks against the highest number on file.
    for (TtbTable* detail : { &REQNote, &REQAttach }) {
        detail->SetIndexFieldNames(QStringLiteral("polineno"));
        detail->SetMasterSource(&dsReqDetail);
        detail->SetMasterFields(QStringLiteral("Reqlineno"));
    }
    name(Control, "reqctrl", "Control");
    name(REQList, "reqheader", "REQList");
    name(lu2Header, "reqheader", "lu2Header");
    name(luheader, "reqheader", "luheader");
    name(REQlu, "reqheader", "REQlu");
    name(ReqHLookup, "reqheader", "ReqHLookup");
    for (TtbTable* view : { &REQList, &lu2Header, &luheader, &REQlu, &ReqHLookup })
        view->SetIndexFieldNames(QStringLiteral("requisitionno"));
    name(ReqDetailLookup, "reqdetail", "ReqDetailLookup");
    ReqDetailLookup.SetIndexName(QStringLiteral("5"));
    name(POCTRL, "poctrl", "POCTRL");
    name(POH, "poheader", "POH");
    name(POD, "podetail", "POD");
    name(Issue, "icissue", "Issue");
    name(IssuesBatch, "icissuesbtch", "IssuesBatch");

    ReqHeader.AddCalculatedField(QStringLiteral("Status"), TFieldType::ftString, 20);
    // QtyOnHand and EstVar are filled by ReqDetailCalcFields. They are added before the labels and
    // lineCalcFields_ below look them up by name.
    ReqDetail.AddCalculatedField(QStringLiteral("QtyOnHand"), TFieldType::ftFloat);
    ReqDetail.AddCalculatedField(QStringLiteral("EstVar"), TFieldType::ftFloat);
    ReqDetail.FieldByName(QStringLiteral("QtyOnHand")).SetDisplayLabel(QStringLiteral("Qty On Hand"));
    ReqDetail.FieldByName(QStringLiteral("EstVar")).SetDisplayLabel(QStringLiteral("Estimate Variance "));
    ReqDetail.PrepareFields();
    ReqHeader.PrepareFields();
    // Worked out at every change of a line's field: the fields are found once.
    lineCalcFields_ = { &ReqDetail.FieldByName(QStringLiteral("Source")),
        &ReqDetail.FieldByName(QStringLiteral("QtyOnHand")), &ReqDetail.FieldByName(QStringLiteral("EstVar")),
        &ReqDetail.FieldByName(QStringLiteral("Estimate")),
        &ReqDetail.FieldByName(QStringLiteral("origextendedvalue")) };
}

void TRequDM::SetUpHandlers()
{
    // Sets the handlers for a failed post and a failed edit, and one for a failed delete only
    // where deletes is true: the two control tables get none.
    const auto errors
        = [](TDataSet& table, const char* description, bool postRefresh, bool editRefresh, bool deletes) {
              table.OnPostError = LockedRecordHandler(QLatin1String(description), false, postRefresh);
              table.OnEditError = LockedRecordHandler(QLatin1String(description), false, editRefresh);
              if (deletes)
                  table.OnDeleteError = LockedRecordHandler(QLatin1String(description), false, false);
          };
    errors(ReqHeader, "requisition header", true, false, true);
    errors(ReqDetail, "requisition detail", false, false, true);
    errors(POCTRL, "control file", false, true, false);
    errors(Control, "control file", false, true, false);
    errors(POH, "order header", false, false, true);
    errors(POD, "order detail", false, false, true);
    errors(Issue, "item issue", false, false, true);
    errors(IssuesBatch, "item issue batch", false, false, true);

    ReqHeader.OnNewRecord = [this](TDataSet& set) { ReqHeaderNewRecord(set); };
    ReqHeader.BeforePost = [this](TDataSet& set) { ReqHeaderBeforePost(set); };
    ReqHeader.AfterPost = [this](TDataSet& set) { ReqHeaderAfterPost(set); };
    // LockRequisition throws when another workstation holds the requisition, so the claim is
    // settled before the edit or delete begins.
    ReqHeader.BeforeEdit = [this](TDataSet&) { LockRequisition(); };
    ReqHeader.BeforeDelete = [this](TDataSet&) { LockRequisition(); };
    ReqHeader.BeforeScroll = [this](TDataSet& set) { ReqHeaderBeforeScroll(set); };
    ReqHeader.AfterScroll = [this](TDataSet& set) { ReqHeaderAfterScroll(set); };
    ReqHeader.OnCalcFields = [this](TDataSet& set) { ReqHeaderCalcFields(set); };
    ReqHeader.FieldByName(QStringLiteral("supplier")).OnValidate
        = [this](TField& f) { ReqHeadersupplierValidate(f); };

    ReqDetail.OnNewRecord = [this](TDataSet& set) { ReqDetailNewRecord(set); };
    ReqDetail.BeforeInsert = [this](TDataSet& set) { ReqDetailBeforeInsert(set); };
    ReqDetail.AfterInsert = [this](TDataSet& set) { ReqDetailAfterInsert(set); };
    ReqDetail.BeforeEdit = [this](TDataSet& set) { ReqDetailBeforeEdit(set); };
    ReqDetail.BeforeDelete = [this](TDataSet& set) { ReqDetailBeforeDelete(set); };
    ReqDetail.BeforePost = [this](TDataSet& set) { ReqDetailBeforePost(set); };
    ReqDetail.AfterPost = [this](TDataSet& set) { ReqDetailAfterPost(set); };
    ReqDetail.BeforeCancel = [this](TDataSet& set) { ReqDetailBeforeCancel(set); };
    ReqDetail.OnCalcFields = [this](TDataSet& set) { ReqDetailCalcFields(set); };

    using Handler = void (TRequDM::*)(TField&);
    struct FieldEvents {
        const char* field;
        Handler validate;
        Handler change;
    };
    const FieldEvents events[] = {
        { "itemcode", &TRequDM::ReqDetailitemcodeValidate, &TRequDM::ReqDetailitemcodeChange },
        { "vendor", &TRequDM::ReqDetailvendorValidate, &TRequDM::ReqDetailvendorChange },
        { "location", &TRequDM::ReqDetaillocationValidate, &TRequDM::ReqDetaillocationChange },
        { "job", &TRequDM::ReqDetailjobValidate, &TRequDM::ReqDetailjobChange },
        { "extra", &TRequDM::ReqDetailextraValidate, &TRequDM::ReqDetailextraChange },
        { "costcode", &TRequDM::ReqDetailcostcodeValidate, &TRequDM::ReqDetailcostcodeChange },
        { "category", &TRequDM::ReqDetailcategoryValidate, &TRequDM::ReqDetailcategoryChange },
        { "equipment", &TRequDM::ReqDetailequipmentValidate, &TRequDM::ReqDetailequipmentChange },
        { "equipcostcode", &TRequDM::ReqDetailequipcostcodeValidate, &TRequDM::ReqDetailequipcostcodeChange },
        { "glaccount", &TRequDM::ReqDetailglaccountValidate, &TRequDM::ReqDetailglaccountChange },
        { "taxgroup", &TRequDM::ReqDetailtaxgroupValidate, &TRequDM::ReqDetailtaxgroupChange },
        { "unitofmeasure", &TRequDM::ReqDetailunitofmeasureValidate, &TRequDM::ReqDetailunitofmeasureChange },
        { "unitrate", &TRequDM::ReqDetailunitrateValidate, &TRequDM::ReqDetailunitrateChange },
        { "emwoid", &TRequDM::ReqDetailemwoidValidate, &TRequDM::ReqDetailemwoidChange },
        { "origqtyordered", nullptr, &TRequDM::ReqDetailorigqtyorderedChange },
        { "conversionfactor", nullptr, &TRequDM::ReqDetailconversionfactorChange },
        { "origextendedvalue", nullptr, &TRequDM::ReqDetailorigextendedvalueChange },
        { "GenPo", nullptr, &TRequDM::ReqDetailGenPoChange },
        { "GenIssue", nullptr, &TRequDM::ReqDetailGenIssueChange },
    };
    for (const FieldEvents& e : events) {
        TField& field = ReqDetail.FieldByName(QLatin1String(e.field));
        // Fields with no check of their own have a null entry and keep OnValidate unset, since
        // calling through a null member pointer would be undefined. Every row has a change
        // handler, so that one needs no test.
        if (e.validate)
            field.OnValidate = [this, h = e.validate](TField& f) { (this->*h)(f); };
        // The member pointer is copied into the handler, because the events array is local and
        // gone by the time the handler runs.
        field.OnChange = [this, h = e.change](TField& f) { (this->*h)(f); };
    }
}

// Masters open before the tables that follow them: the header, then its lines, then the notes and
// file links of the current line. Close goes the other way, from the notes up to the header.
void TRequDM::Open()
{
    ReqHeader.Open();
    ReqDetail.Open();
    DetailTotals.Open();
    REQNote.Open();
    REQAttach.Open();
    Control.Open();
}

void TRequDM::Close()
{
    for (TtbTable* table : { &REQNote, &REQAttach, &DetailTotals, &ReqDetail, &ReqHeader, &Control, &REQList,
             &lu2Header, &luheader, &REQlu, &ReqHLookup, &ReqDetailLookup, &POCTRL, &POH, &POD, &Issue,
             &IssuesBatch, &pohmisc, &PODetNt, &podtatch })
        table->Close();
}

// The codes 1 to 3 are the ones ApplyHeaderStatus stores. For an unknown code the text passed as
// previous is given back, so ReqHeaderCalcFields, which passes the field's own text, leaves the
// field as it was.
QString TRequDM::StatusText(int postatus, const QString& previous)
{
    switch (postatus) {
    case 0:
        return {};
    case 1:
        return QStringLiteral("Pending");
    case 2:
        return QStringLiteral("Partially Complete");
    case 3:
        return QStringLiteral("Complete");
    default:
        return previous;
    }
}

// --- header events -------------------------------------------------------------

void TRequDM::ReqHeaderNewRecord(TDataSet& header)
{
    const QDate today = QDate::currentDate();
    const auto set = [&](const char* field, const QVariant& value) {
        header.FieldByName(QLatin1String(field)).SetValue(value);
    };
    set("reqdate", today);
    set("deliverydate", today);
    if (TaxInUse())
        set("taxgroup", CtlDefaultTaxGroup);
    // A local table on the file control, which supplies the home currency and rate type. It is not
    // the member Control, which is opened on reqctrl and holds NextLineNo. If the file has no
    // record, the currency fields are not set here.
    TtbTable control(ReqHeader.Database());
    control.SetTableName(QStringLiteral("control"));
    control.Open();
    if (!control.IsEmpty()) {
        set("srcecurrency", text(control, "homecurrency"));
        set("srcecurrratetype", text(control, "defaultratetype"));
    }
    control.Close();
    set("srcecurrratedate", today);
    set("srcecurrrate", 1);
    set("datestamp", today);
    set("operator", UserID);
    set("postatus", 1);
    set("potype", QStringLiteral("1"));
    // Without GFDM, or with a user not found there, the new header is still made, and approvalID
    // is simply not set here.
    if (GFDM) {
        TtbTable& users = GFDM->Users;
        openIfClosed(users);
        if (users.Locate(QStringLiteral("userid"), UserID, loCaseInsensitive))
            set("approvalID", text(users, "approvalID"));
    }
    set("stocklocation", CtlDefaultLocation);
}

void TRequDM::ReqHeaderBeforePost(TDataSet& header)
{
    const QString number = text(header, "requisitionno").trimmed();
    if (number.isEmpty())
        throw Exception(QStringLiteral("No Requisition number"));
    // The search for a duplicate is for new headers only: one being edited is on file already and
    // would find itself.
    if (header.State() != TDataSetState::dsInsert)
        return;
    // The number typed in the view is the one looked up; the record's own is used only when the
    // view gives a blank. The search ignores case, so r100 is refused when R100 is on file.
    QString typed = view_.RequisitionNumberText().trimmed();
    if (typed.isEmpty())
        typed = number;
    openIfClosed(ReqHLookup);
    if (ReqHLookup.Locate(QStringLiteral("requisitionno"), typed, loCaseInsensitive))
        throw Exception(
            QStringLiteral("This requisition already exists. Please enter a new Requistion Number."));
}

void TRequDM::ReqHeaderAfterPost(TDataSet&)
{
    view_.RefreshRequisitionList();
    for (TtbTable* lookup : { &lu2Header, &luheader })
        if (lookup->Active())
            lookup->Refresh();
}

void TRequDM::ReqHeaderBeforeScroll(TDataSet& header)
{
    // Gives back the claim LockRequisition took, while the header being left is still the current
    // one. A header in the middle of an edit or insert is not released here.
    if (header.State() == TDataSetState::dsBrowse && !header.IsEmpty())
        UnlockRequisition(text(header, "requisitionno").trimmed());
    view_.ClearLineSelection();
}

void TRequDM::ReqHeaderAfterScroll(TDataSet& header)
{
    view_.ShowRequisitionNumber(text(header, "requisitionno"));
    // The totals of the header just reached have not been worked out yet; ApplyRequisitionTotals
    // sets the flag again once it has stored them.
    ReqCarryDownReady = false;
    const double value = header.FieldByName(QStringLiteral("poorigamount")).AsFloat();
    // The column names do not tell what a requisition keeps in them: poreceivedamount holds the
    // sum of the estimates and porevisedamt the estimates less the values, as
    // ApplyRequisitionTotals writes them.
    const double estimate = header.FieldByName(QStringLiteral("poreceivedamount")).AsFloat();
    view_.ShowFooters(value, estimate, header.FieldByName(QStringLiteral("porevisedamt")).AsFloat());
}

void TRequDM::ReqHeaderCalcFields(TDataSet& header)
{
    TField& status = header.FieldByName(QStringLiteral("Status"));
    status.SetAsString(
        StatusText(header.FieldByName(QStringLiteral("postatus")).AsInteger(), status.AsString()));
}

// --- the document lock -------------------------------------------------------------

void TRequDM::LockRequisition()
{
    // Trimmed just as ReqHeaderBeforeScroll trims it for the release, so that claim and release
    // name the same document. A header without a number has nothing to claim yet.
    const QString number = text(ReqHeader, "requisitionno").trimmed();
    // A run claims the requisition before it starts and holds the claim to
    // its end: its own line edits need not claim it again.
    if (number.isEmpty() || batchRun_)
        return;
    // One guarded append: of two workstations claiming at once only one gets the row.
    if (const std::optional<QString> holder = GFDM->ClaimDocument(DocumentType::Requisition, number))
        throw Exception(
            QStringLiteral("The Current requisition is already being processed on another workstation by ")
            + *holder + QStringLiteral(".\nYou cannot modify it at this time."));
}

void TRequDM::UnlockRequisition(const QString& number)
{
    if (!number.isEmpty())
        GFDM->UnlockDocument(DocumentType::Requisition, number);
}

// --- numbering ------------------------------------------------------------------------

int TRequDM::HighestRequisitionLineNo()
{
    // A table of its own, without a master link: ReqDetail shows only the current requisition's
    // lines, while line numbers must be unique over the whole file. In Reqlineno order the last
    // record has the highest number; a file without lines gives 0.
    TtbTable lines(ReqDetail.Database());
    lines.SetTableName(QStringLiteral("Reqdet.DAT;RES:REQDETAIL"));
    lines.SetIndexFieldNames(QStringLiteral("Reqlineno"));
    lines.SetReadOnly(true);
    lines.Open();
    if (lines.IsEmpty())
        return 0;
    lines.Last();
    return lines.FieldByName(QStringLiteral("Reqlineno")).AsInteger();
}

// Takes the numbers reserved for the run first, in order, and draws a single one when none are
// left. After a reservation of 101, 102 and 103, three new lines use those without touching the
// counter, and a fourth draws for itself.
int TRequDM::NextRequisitionLineNo()
{
    if (nextReservedLineNo_ < reservedLineNos_.size())
        return reservedLineNos_[nextReservedLineNo_++];
    return DrawRequisitionLineNumbers(1).front();
}

void TRequDM::ReserveRunLineNumbers(int count)
{
    // The reservation is held until the run's end clears it, and only a run has that end; outside
    // one, leftover numbers would go to unrelated later lines.
    if (!run_)
        throw Exception(QStringLiteral("Line numbers are reserved within a run only"));
    // Numbers left from an earlier reservation are dropped, not used later. The counter has
    // already passed them, so they stay as gaps. A count of 0 just clears the reservation.
    reservedLineNos_.clear();
    nextReservedLineNo_ = 0;
    if (count > 0)
        reservedLineNos_ = DrawRequisitionLineNumbers(count);
}

// Gives count new line numbers, each above the highest on file and above the one before it, and
// moves the counter past them. The highest number is read from the file at each draw outside a
// run, but once only within one. The first draw of a run writes the control record; later ones
// work from runLineCounter_ in memory.
std::vector<int> TRequDM::DrawRequisitionLineNumbers(int count)
{
    int highest = 0;
    if (run_ && run_->highestLineNo) {
        highest = *run_->highestLineNo;
    } else {
        highest = HighestRequisitionLineNo();
        if (run_)
            run_->highestLineNo = highest;
    }
    // The next count numbers after the counter next, which follows them.
    const auto take = [&highest, count](int& next) {
        std::vector<int> numbers;
        numbers.reserve(std::size_t(std::max(count, 0)));
        for (int i = 0; i < count; ++i) {
            const int candidate = next + 1;
            int result = candidate;
            // A counter behind the lines on file (a restored file, an old
            // import) would hand out a number that notes and attachments
            // already hang on.
            if (highest >= candidate) {
                // With a counter of 50 and 60 as the highest on file, the candidate 51 gives way
                // to 61 and next becomes 62. The second candidate is then 63, above 61, and is
                // taken as it stands; the third is 64. So the numbers rise without repeats but
                // need not be consecutive.
                result = highest + 1;
                next = highest + 2;
            } else {
                next = candidate;
            }
            // Raised with each number so that the next candidate is also compared with the ones
            // just handed out, not only with those on file.
            highest = std::max(highest, result);
            numbers.push_back(result);
        }
        return numbers;
    };

    std::vector<int> numbers;
    if (run_ && runLineCounter_) {
        // The run stored the control record at its first draw and is its
        // only writer until it ends: the counter is kept here and stored
        // once when the run's lines are done (StoreRunLineCounter).
        int next = *runLineCounter_;
        numbers = take(next);
        runLineCounter_ = next;
        runLineCounterUnstored_ = true;
    } else {
        // A run holds the control record open: it need not be read again.
        const bool wasOpen = Control.Active();
        // Outside a run another workstation may have drawn numbers since an open table was read,
        // and its counter would be out of date; a table opened just now reads the current one.
        if (!wasOpen)
            Control.Open();
        else if (!run_)
            Control.Refresh();
        // Closed after each draw, except within a run, which closes it when it ends.
        std::optional<ClosingTable> closing;
        // Outside a run the closing object closes Control when this block is left, also by an
        // exception, and also when the table was open before the draw.
        if (run_)
            run_->drewLineNumber = true;
        else
            closing.emplace(Control);
        if (Control.IsEmpty())
            Control.Append();
        else
            Control.Edit();
        TField& counter = Control.FieldByName(QStringLiteral("NextLineNo"));
        int next = counter.AsInteger();
        numbers = take(next);
        counter.SetAsInteger(next);
        Control.Post();
        // From here on the run's draws take the branch above and leave the record alone until
        // StoreRunLineCounter.
        if (run_)
            runLineCounter_ = next;
    }
    // Keeps highestLineNo up to date, so the run's next draw stays above these numbers without
    // reading the file again.
    if (run_)
        for (const int number : numbers)
            run_->NoteLineNo(number);
    return numbers;
}

// Writes the counter once for all the draws a run made after its first. From a counter of 100 with
// no higher number on file, three single draws post 101, keep 102 and 103 in memory, and 103 is
// written here. Control must still be open, as it is during the run. The flag is cleared only
// after the post, so a failed one still counts as unstored.
void TRequDM::StoreRunLineCounter()
{
    if (!runLineCounterUnstored_)
        return;
    Control.Edit();
    Control.FieldByName(QStringLiteral("NextLineNo")).SetAsInteger(*runLineCounter_);
    Control.Post();
    runLineCounterUnstored_ = false;
}

// --- line guards ---------------------------------------------------------------------------

void TRequDM::ReqDetailBeforeInsert(TDataSet& line)
{
    // A run that stores many lines claims the requisition once before it starts.
    if (!DeferHeaderTotals)
        LockRequisition();
    // Read here because the line the user stands on is still the current one; in
    // ReqDetailNewRecord the record is already the new one. newRowNo_ carries the result there.
    // With no lines the count starts from 0.
    const int current = line.IsEmpty() ? 0 : line.FieldByName(QStringLiteral("ReqRowNo")).AsInteger();
    if (AddingSetLines) {
        newRowNo_ = current;
        return;
    }
    const QString direction = text(ReqHeader, "retrule").trimmed();
    // The header's retrule gives the direction. From row 4 a new line gets row 5 when it is DOWN
    // or blank, and row 3 otherwise. Lines added under AddingSetLines keep the 4 of the line they
    // start from.
    newRowNo_ = (direction.isEmpty() || direction == QLatin1String("DOWN")) ? current + 1 : current - 1;
}

void TRequDM::ReqDetailNewRecord(TDataSet&)
{
    if (ImportRunning) {
        SetLine("Reqlineno", ImportLineNo);
    } else {
        // Checked before a number is drawn, so a line refused because its header has no
        // requisition number yet uses none up.
        if (ReqHeader.State() == TDataSetState::dsInsert && HeaderText("requisitionno").trimmed().isEmpty())
            throw EAbort();
        ReqItemChanged = false;
        SetLine("Reqlineno", NextRequisitionLineNo());
    }
    SetLine("deliverydate", HeaderField("deliverydate").Value());
    SetLine("conversionfactor", 1);
    // An imported line gets its group from the rules once its values are
    // set: a blank group set here would only be replaced, its events (a
    // rate and tax of 0, as an empty field stores) run for nothing.
    if (TaxInUse() && !(ImportRunning && IsBlank(HeaderText("taxgroup"))))
        SetLine("taxgroup", HeaderText("taxgroup"));
    SetLine("retentioncode", HeaderText("retrule"));
    // Mostly set already by the master link: a header padded with blanks
    // gives it trimmed here.
    SetLineIfChanged("requisitionno", HeaderText("requisitionno").trimmed());
    SetLine("LineError", 0);
    SetLine("linestatus", 1);
    SetLine("GenPo", 0);
    SetLine("GenIssue", 0);
    // Not processedSource, so the new line can be edited and deleted until it is committed.
    SetLine("Source", 3);
    SetLine("ReqRowNo", newRowNo_);
    lineIsNew_ = true;
}

// Opens a second cursor on the current requisition's lines that reads only the named fields. It
// has a fixed range instead of a master link, so it does not follow the header to another
// requisition. Of ReqDetail's handlers only BeforeEdit is attached: field changes and posts made
// through it do not run the line rules. The handler holds this, so the table must not be edited
// after the TRequDM is gone.
std::unique_ptr<TtbTable> TRequDM::NarrowLineWalk(const QStringList& fields)
{
    auto lines = std::make_unique<TtbTable>(ReqDetail.Database());
    lines->SetTableName(ReqDetail.TableName());
    lines->SetIndexFieldNames(ReqDetail.IndexFieldNames());
    lines->SetFieldsRead(fields);
    // ReqDetailBeforeEdit reads Source unless ReqSortMode is set, so a caller that edits through
    // this table outside that mode must name Source among its fields.
    lines->BeforeEdit = [this](TDataSet& set) { ReqDetailBeforeEdit(set); };
    lines->Open();
    const QString number = HeaderText("requisitionno");
    lines->SetRange({ number }, { number });
    return lines;
}

void TRequDM::ReqDetailBeforeEdit(TDataSet& line)
{
    if (!DeferHeaderTotals)
        LockRequisition();
    // Committed lines can be edited only while ReqSortMode is set; ReqDetailBeforeDelete makes no
    // such exception.
    if (!ReqSortMode && line.FieldByName(QStringLiteral("Source")).AsInteger() == processedSource)
        throw Exception(QStringLiteral("Line has already been committed and cannot be edited."));
    ReqItemChanged = false;
}

void TRequDM::ReqDetailBeforeDelete(TDataSet& line)
{
    LockRequisition();
    if (line.FieldByName(QStringLiteral("Source")).AsInteger() == processedSource)
        throw Exception(QStringLiteral("This line has been committed and cannot be deleted"));
}

void TRequDM::ReqDetailCalcFields(TDataSet& line)
{
    // The grid paints from these; a lookup failing here must not stop it.
    try {
        double onHand = 0;
        // A run that fills lines quietly changes a line's fields many times
        // and shows none of them: the stock figure waits until the line is read.
        const bool runFillsLine
            = (ReqQuietMode || ReqProcessingMode) && line.State() != TDataSetState::dsBrowse;
        // Within a run (its lines unseen) neither figure is worked out at each
        // field a line gets: storing or leaving the line works them out again.
        if (runFillsLine && run_)
            return;
        const LineCalcFields& fields = lineCalcFields_;
        // A committed line, and one being filled quietly outside a run, get 0 without the stock
        // look-up. The variance below is still worked out for both: an estimate of 120 against a
        // value of 100 gives 20.
        if (fields.source->AsInteger() != processedSource && !runFillsLine)
            onHand = LineQtyOnHand();
        fields.qtyOnHand->SetAsFloat(onHand);
        fields.estimateVariance->SetAsFloat(fields.estimate->AsFloat() - fields.value->AsFloat());
    } catch (const std::exception&) {
    }
}

// --- status and totals ------------------------------------------------------------------------

bool TRequDM::FilterProcessedLines(bool hide)
{
    // Returns whether the filter was on before the call, so that a caller can lift it for a while
    // and put it back only where it was.
    const bool wasOn = ReqDetail.Filtered();
    if (hide) {
        if (!wasOn) {
            ReqDetail.SetFilter(QStringLiteral("source<>'5'"));
            ReqDetail.SetFiltered(true);
        }
    } else if (wasOn) {
        ReqDetail.SetFiltered(false);
    }
    return wasOn;
}

void TRequDM::LineSums::Add(
    bool processedLine, double lineValue, double lineEstimate, double lineTax, const QString& job)
{
    ++count;
    if (processedLine)
        ++processed;
    // Value and tax are rounded at each line, which keeps binary fractions from adding up over
    // many lines. The estimate is summed as it is and rounded when it is stored.
    value = RoundCurrency(value + lineValue);
    estimate += lineEstimate;
    if (TaxInUse())
        tax = RoundCurrency(tax + lineTax);
    // Keeps the first job that is not blank, in the order the lines are added;
    // ApplyRequisitionTotals offers it to a header without a job.
    if (firstJob.isEmpty() && !IsBlank(job))
        firstJob = job;
}

TRequDM::LineSums TRequDM::SumLines()
{
    // The lines of a run are done when they are summed: the counter they
    // were numbered from is stored with them, in the run's transaction.
    StoreRunLineCounter();
    openIfClosed(DetailTotals);
    // DetailTotals is a cursor apart from ReqDetail, so it is read again to take in the lines
    // stored through the other one since.
    DetailTotals.Refresh();
    LineSums sums;
    // The five fields of each line in one read: a walk would copy every one
    // of a line's hundred fields out of the store.
    enum { Source, Value, Estimate, Tax, Job };
    // The enum above numbers the columns in the order of these names, so a field added to one
    // needs the same place in the other.
    const TFieldColumns lines
        = DetailTotals.ReadFieldColumns({ "Source", "origextendedvalue", "Estimate", "taxamount", "job" });
    for (int line = 0; line < lines.RecordCount(); ++line)
        sums.Add(lines.Value(line, Source).toInt() == processedSource, lines.AsFloat(line, Value),
            lines.AsFloat(line, Estimate), lines.AsFloat(line, Tax), lines.Value(line, Job).toString());
    return sums;
}

// Reads just the Source of each line straight from the store. That moves no data set, and a filter
// hiding the committed lines in ReqDetail does not lower the count.
TRequDM::LineCounts TRequDM::CountLines()
{
    StoreRunLineCounter();
    // The lines the header's link selects, the number bound as the link binds it.
    const StoreTable lines = FindStoreTable(*ReqDetail.Database(), QStringLiteral("reqdetail"));
    db::StatementScope read(lines.keyRange(db::quoteIdentifier(QStringLiteral("Source")),
        { QStringLiteral("requisitionno"), QStringLiteral("ReqRowNo") }));
    read->bind(1, lines.stored(QStringLiteral("requisitionno"), HeaderField("requisitionno").Value()));
    LineCounts counts;
    while (read->step()) {
        ++counts.count;
        if (read->columnInt(0) == processedSource)
            ++counts.processed;
    }
    return counts;
}

void TRequDM::UpdateHeaderStatus() { ApplyHeaderStatus(CountLines()); }

void TRequDM::UpdateHeaderStatus(const LineCounts& walked)
{
    // A caller that brings its own counts skips CountLines, which would have stored the run's
    // counter, so it is stored here.
    StoreRunLineCounter();
    ApplyHeaderStatus(walked);
}

void TRequDM::UpdateRequisitionTotals() { ApplyRequisitionTotals(SumLines()); }

void TRequDM::UpdateHeaderStatusAndTotals() { UpdateHeaderStatusAndTotals(SumLines()); }

// Lets a caller that walks ReqDetail gather the same sums as SumLines from the line it stands on,
// and then pass them to UpdateHeaderStatusAndTotals without a second read.
void TRequDM::LineSums::AddCurrentLine(const TRequDM& dm)
{
    Add(dm.LineField("Source").AsInteger() == processedSource, dm.LineNumber("origextendedvalue"),
        dm.LineNumber("Estimate"), dm.LineNumber("taxamount"), dm.LineText("job"));
}

void TRequDM::UpdateHeaderStatusAndTotals(const LineSums& sums)
{
    // After SumLines there is nothing left to store and this returns at once; it matters for sums
    // a caller gathered itself.
    StoreRunLineCounter();
    ApplyHeaderStatus({ sums.count, sums.processed });
    ApplyRequisitionTotals(sums);
}

void TRequDM::ApplyHeaderStatus(const LineCounts& counts)
{
    const bool filtered = FilterProcessedLines(false);
    // Edit runs the header's BeforeEdit and so claims the requisition, which can throw. A header
    // already being edited or inserted is not reopened, but the Post below stores its pending
    // changes along with the status.
    if (ReqHeader.State() == TDataSetState::dsBrowse)
        ReqHeader.Edit();
    // With five lines, five committed give 3 (complete), two give 2 (partially complete) and none
    // give 1 (pending). The count is tested first because a requisition without lines has 0 of 0
    // committed and would otherwise come out as complete.
    int status = 1;
    if (counts.count > 0)
        status = counts.processed == counts.count ? 3 : (counts.processed > 0 ? 2 : 1);
    ReqHeader.FieldByName(QStringLiteral("postatus")).SetAsInteger(status);
    if (ReqHeader.State() != TDataSetState::dsBrowse)
        ReqHeader.Post();
    if (filtered)
        FilterProcessedLines(true);
}

void TRequDM::ApplyRequisitionTotals(const LineSums& sums)
{
    const double value = sums.value;
    const double estimate = sums.estimate;
    if (ReqHeader.State() == TDataSetState::dsBrowse)
        ReqHeader.Edit();
    // Only a blank header job is filled in, so one already entered stays whatever the lines say.
    if (IsBlank(text(ReqHeader, "job")) && !sums.firstJob.isEmpty())
        ReqHeader.FieldByName(QStringLiteral("job")).SetAsString(sums.firstJob);
    // The estimate variance of the requisition: what the estimates leave over
    // the values, the sum of the lines' EstVar.
    const double variance = RoundCurrency(estimate - value);
    // For values of 100.00 and estimates of 120.00 this stores 100.00, then 120.00 in
    // poreceivedamount and 20.00 in porevisedamt; a negative variance means the values exceed the
    // estimates.
    ReqHeader.FieldByName(QStringLiteral("poorigamount")).SetAsFloat(RoundCurrency(value));
    ReqHeader.FieldByName(QStringLiteral("poreceivedamount")).SetAsFloat(RoundCurrency(estimate));
    ReqHeader.FieldByName(QStringLiteral("taxtotal")).SetAsFloat(RoundCurrency(sums.tax));
    ReqHeader.FieldByName(QStringLiteral("porevisedamt")).SetAsFloat(variance);
    view_.ShowFooters(value, estimate, variance);
    if (ReqHeader.State() != TDataSetState::dsBrowse)
        ReqHeader.Post();
    // Set after the post, so a header that could not be stored does not count as ready.
    ReqCarryDownReady = true;
}
