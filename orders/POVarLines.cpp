// The line events of change-order entry: the guards of a change order that
// may not be changed, the new line, the checks before a line is stored, the
// transaction that keeps a line, its change row and the totals together, the
// reversal line, "Delete Line" and the scratch pad.

#include "orders/POVarData.h"

#include "data/ControlSettings.h"
#include "data/ItemPricing.h"
#include "data/LockHandler.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostBudgetRules.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "orders/ChangeOrderRecords.h"
#include "data/host/UKQGLDM.h"
#include "orders/LineHostCodes.h"
#include "orders/LineKind.h"
#include "orders/POEntryData.h"
#include "orders/OrderRecords.h"
#include "orders/OrderRows.h"
#include "platform/core/ScopedFlag.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Database.h"
#include "platform/ui/DialogService.h"

namespace {

using fieldaccess::editing;
using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;

// Takes a podetail line from its first guard to its commit. SetUpLineHandlers wires the table's
// events, so an insert runs through LinesBeforeInsert and LinesNewRecord, and a post through
// LinesBeforePost, which opens a transaction, and LinesAfterPost, which stores the change row and
// commits. A delete opens its transaction in LinesBeforeDelete and commits after the line is gone,
// while a failure on either path rolls back. ownLineTransaction_ records whether the transaction
// was started here, and Marks tells the handlers when a load, commit or reversal is writing
// instead of the user.
const QString pressNew = QStringLiteral("You must press \"New\" to add a new change order");
const QString committedLineMessage
    = QStringLiteral("The current change order is already committed.  ") + pressNew;
const QString approvalLineMessage
    = QStringLiteral("The current change order cannot be changed due to the approval status.");
const QString existingLineMessage
    = QStringLiteral("You cannot change an existing line.\rYou must add additional lines to the order.");

// The stored fields a reversal line does not take from the line it reverses.
const char* const notReversed[] = { "polineno", "poline", "povarid", "origqtyordered", "revqtyordered",
    "origextendedvalue", "revextendedvalue", "qtyrecd", "valuereceived", "taxamount", "revtaxamount",
    "unitrate", "conversionfactor", "unitofmeasure" };

}

// The order matters: the fields are prepared before handlers are hung on them, and codeChecks_ is
// created before AttachFieldRules, which takes a reference to it.
void POVarData::SetUpLineHandlers()
{
    podetail.PrepareFields();
    podetail.OnNewRecord = [this](TDataSet&) { LinesNewRecord(); };
    podetail.BeforeInsert = [this](TDataSet&) { LinesBeforeInsert(); };
    podetail.BeforeEdit = [this](TDataSet&) { LinesBeforeEdit(); };
    podetail.BeforePost = [this](TDataSet&) { LinesBeforePost(); };
    podetail.AfterPost = [this](TDataSet&) { LinesAfterPost(); };
    podetail.BeforeDelete = [this](TDataSet&) { LinesBeforeDelete(); };
    podetail.AfterDelete = [this](TDataSet&) {
        Marks.NewLinePending = false;
        EndLineTransaction();
    };
    // Scratch rows of a line that was never stored would be left without an owner, so they go with
    // it. Cancelling an edit of a stored line keeps them.
    podetail.BeforeCancel = [this](TDataSet& line) {
        Marks.NewLinePending = false;
        if (line.State() == TDataSetState::dsInsert)
            orders::DeleteRows(database_, "podetscr", "polineno", { fieldOf(line, "polineno").AsLargeInt() });
    };
    // A failed store or delete leaves no half of it behind.
    const auto rollingBack = [this](TDataSet::TDataSetErrorEvent handler) {
        // On daRetry the operation is tried again, so its transaction has to stay open; any other
        // outcome undoes it.
        return [this, handler](TDataSet& d, const EDatabaseError& error, TDataAction& action) {
            handler(d, error, action);
            if (action != TDataAction::daRetry)
                RollBackLineTransaction();
        };
    };
    podetail.OnPostError = rollingBack(LockedRecordHandler(QStringLiteral("order detail"), true, false));
    // Going into edit opens no transaction, so this handler is not wrapped in the rollback.
    podetail.OnEditError = LockedRecordHandler(QStringLiteral("order detail"), false, false);
    podetail.OnDeleteError = rollingBack(LockedRecordHandler(QStringLiteral("order detail"), false, false));

    POLineHooks hooks;
    AddHostLineHooks(hooks, poheader, podetail);
    hooks.FocusLineColumn = [this](const QString& field) { view_.FocusLineColumn(field); };
    hooks.ShowLineColumn = [this](const QString& field) { view_.ShowLineColumn(field); };
    // The callback is tested when the hook is called, not when it is set up, so it may be assigned
    // later. While it is empty the answer is false.
    hooks.AddJob = [this](const QString& job) { return AddJob && AddJob(job); };
    hooks.AddExtra
        = [this](const QString& job, const QString& extra) { return AddExtra && AddExtra(job, extra); };
    codeChecks_ = std::make_unique<POLineRules>(*QZDM, poheader, podetail, CodeFlags, std::move(hooks));
    // The budget sees the change against what the line's change was when read.
    CheckJobBudget = [](const TDataSet& line) {
        ::CheckJobBudget(text(line, "job"), text(line, "extra"), text(line, "costcode"),
            text(line, "category"), text(line, "taxgroup"), number(line, "valuethistran"),
            number(line, "prepostamt"), number(line, "COTaxValue"), number(line, "preposttaxamt"));
    };
    AttachFieldRules();
    // The change order that added a line is the rules' to write, not the user's.
    fieldOf(podetail, "povarid").OnValidate = [this](TField&) {
        // LinesNewRecord raises assigningChangeOrderId_ around its own write of this field; a
        // write without that flag or ChangeSyncOff is stopped.
        if (!assigningChangeOrderId_ && !Marks.ChangeSyncOff)
            throw EAbort();
    };
}

void POVarData::CalcLineFields(TDataSet& lines)
{
    // The grid is frozen while a commit writes the lines: nothing shows the
    // figures until it has ended and the lines are read again.
    if (Marks.Committing && Marks.ChangeSyncOff)
        return;
    // Before the commit the stored quantity and value do not contain the change, so it is added
    // for display; afterwards they do, and adding it again would count it twice. A quantity of 10
    // with a change of 3 shows 13 while pending, and the stored 13 once committed.
    const bool committed = ChangeOrderCommitted();
    const double change = number(lines, "valuethistran");
    const double revised = number(lines, "revextendedvalue");
    const double rate = number(lines, "taxrate");
    const double quantity = number(lines, "revqtyordered");
    fieldOf(lines, "RevQty").SetAsFloat(committed ? quantity : quantity + number(lines, "qtythistran"));
    fieldOf(lines, "RevVal").SetAsFloat(committed ? revised : revised + change);
    fieldOf(lines, "COTaxValue").SetAsFloat(change * rate / 100);
    fieldOf(lines, "RevTaxVal").SetAsFloat((committed ? revised : revised + change) * rate / 100);
    // The change and its tax as read, for the budget check of the store.
    if (!editing(lines)) {
        // These two are left alone while the row is being edited. A change read as 100 and altered
        // to 150 thus reaches CheckJobBudget as 150 together with the earlier 100.
        fieldOf(lines, "prepostamt").SetAsFloat(change);
        fieldOf(lines, "preposttaxamt").SetAsFloat(change * rate / 100);
    }
    fieldOf(lines, "Notes").SetAsInteger(fieldOf(lines, "notesflag").AsBoolean() ? 4 : 3);
}

// --- guards ----------------------------------------------------------------------------

void POVarData::RefuseNotChangeable(bool checkComodlines)
{
    // This test comes first because the later ones read fields of the current POVar row, which
    // mean nothing without a change order.
    if (!HasChangeOrder())
        throw Exception(pressNew);
    if (ChangeOrderCommitted())
        throw Exception(committedLineMessage);
    if (UseAdvancedApproval && orders::ApprovalHoldsChanges(fieldOf(POVar, "approvalstate").AsInteger()))
        throw Exception(approvalLineMessage);
    if (fieldOf(POVar, "voided").AsBoolean())
        throw Exception(QStringLiteral("The current change order is voided.  ") + pressNew);
    // An edit passes true and is held to the lines this change order added. An insert passes
    // false, since the current line is then not the one being added.
    if (checkComodlines && ForceNewLines
        && fieldOf(podetail, "povarid").AsInteger() != orders::ChangeOrderNumberValue(ChangeOrderNumber()))
        throw Exception(existingLineMessage);
}

// The lock is asked for before the tests. While the order box has the focus no lock is taken, but
// the tests still apply.
void POVarData::LinesBeforeInsert()
{
    if (!view_.OrderBoxHasFocus())
        LockChangeOrder();
    RefuseNotChangeable(false);
}

void POVarData::LinesBeforeEdit()
{
    // Showing a change order rewrites every line's working fields: that is
    // no user's edit and claims nothing.
    if (Marks.ChangeSyncOff || Marks.LoadingChangeOrder)
        return;
    if (!view_.OrderBoxHasFocus())
        LockChangeOrder();
    RefuseNotChangeable(true);
}

// A line counts as original unless it is still being inserted or the current change order has a
// povardet row for it with newpoline set. Without a change order, a stored line is therefore
// original. The key values must stand in the order of the index fields.
bool POVarData::CheckOriginalLine()
{
    if (podetail.State() == TDataSetState::dsInsert)
        return false;
    TtbTable rows(&database_);
    rows.SetTableName(QStringLiteral("povardet"));
    rows.SetIndexFieldNames(QStringLiteral("ponumber;povarno;polineno"));
    const TableScope scope(rows);
    return !(HasChangeOrder()
        && rows.FindKey({ OrderNumber(), ChangeOrderNumber(), fieldOf(podetail, "polineno").Value() })
        && fieldOf(rows, "newpoline").AsBoolean());
}

void POVarData::LinesBeforeDelete()
{
    if (!view_.OrderBoxHasFocus())
        LockChangeOrder();
    const QVariant lineNo = fieldOf(podetail, "polineno").Value();
    TtbTable rows(&database_);
    rows.SetTableName(QStringLiteral("povardet"));
    rows.SetIndexFieldNames(QStringLiteral("ponumber;povarno;polineno"));
    const TableScope scope(rows);
    const bool hasRow = HasChangeOrder() && rows.FindKey({ OrderNumber(), ChangeOrderNumber(), lineNo });
    // Only a line that has a row in the committed change order gets this message; one without a
    // row falls through to the refusal for original lines below.
    if (ChangeOrderCommitted() && hasRow)
        throw Exception(committedLineMessage);
    if (UseAdvancedApproval && HasChangeOrder()
        && orders::ApprovalHoldsChanges(fieldOf(POVar, "approvalstate").AsInteger()))
        throw Exception(approvalLineMessage);
    if (!hasRow || !fieldOf(rows, "newpoline").AsBoolean())
        throw Exception(QStringLiteral(
            "You cannot delete an original line. You must reverse the original and add another."));
    // The change row, the totals and the scratch rows are dealt with before the line itself is
    // deleted. The transaction stays open across that delete: AfterDelete commits it, and
    // OnDeleteError rolls it back if the delete fails.
    BeginLineTransaction();
    try {
        rows.Delete();
        UpdateChangeOrderTotals();
        orders::DeleteRows(database_, "podetscr", "polineno", { lineNo });
    } catch (...) {
        RollBackLineTransaction();
        throw;
    }
}

void POVarData::DeleteLineClick()
{
    // A line not yet stored has nothing to delete in the table, so it is cancelled, and
    // BeforeCancel removes its scratch rows.
    if (podetail.State() == TDataSetState::dsInsert) {
        podetail.Cancel();
        return;
    }
    if (podetail.IsEmpty())
        return;
    if (CheckOriginalLine())
        throw Exception(QStringLiteral(
            "You cannot delete an original line. You must reverse the original and add another."));
    podetail.Delete();
}

// --- the line transaction -----------------------------------------------------------------

void POVarData::BeginLineTransaction()
{
    // If a transaction is already running, the line joins it and the flag is not raised, so
    // EndLineTransaction and RollBackLineTransaction leave the outcome to whoever started it.
    if (database_.InTransaction())
        return;
    database_.StartTransaction();
    ownLineTransaction_ = true;
}

void POVarData::EndLineTransaction()
{
    if (!ownLineTransaction_)
        return;
    ownLineTransaction_ = false;
    database_.Commit();
}

void POVarData::RollBackLineTransaction()
{
    if (!ownLineTransaction_)
        return;
    ownLineTransaction_ = false;
    database_.Rollback();
    // The rollback undoes the stored rows but not what these tables hold in memory, so they are
    // read again.
    for (TtbTable* t : { &POVar, &POVD, &podetail })
        orders::RereadAfterRollback(*t);
}

// --- new lines and the store ------------------------------------------------------------------

void POVarData::LinesNewRecord()
{
    // This number is provisional; LinesBeforePost checks it once more against the stored lines.
    fieldOf(podetail, "polineno").SetValue(NextPOLineNo(*QZDM));
    fieldOf(podetail, "retentioncode").SetValue(fieldOf(poheader, "retrule").Value());
    if (HasChangeOrder())
        fieldOf(podetail, "deliverydate").SetValue(fieldOf(POVar, "deliverydate").Value());
    {
        // Without the flag, the validation of povarid would abort this write.
        const ScopedFlag assigning(assigningChangeOrderId_);
        fieldOf(podetail, "povarid").SetAsInteger(orders::ChangeOrderNumberValue(ChangeOrderNumber()));
    }
    Marks.NewLinePending = true;
    // Values are carried only if a line has been posted since the last ClearCarryDown. A reversal
    // line takes its values from the line it reverses instead.
    if (Marks.LinePostedSinceScroll && !Marks.ReversingLine)
        CarryDown();
}

// ClearingCodes keeps the code rules from checking and defaulting while the values are copied. A
// carried job blanks the extra, cost code and category through its own change rule, so those
// survive only if CarriedFields lists them after the job.
void POVarData::CarryDown()
{
    const ScopedFlag clearing(CodeFlags.ClearingCodes);
    for (const QString& field : view_.CarriedFields())
        if (lastLineValues_.contains(field) && podetail.FieldByName(field).IsStored())
            podetail.FieldByName(field).SetValue(lastLineValues_.value(field));
}

void POVarData::ClearCarryDown()
{
    Marks.LinePostedSinceScroll = false;
    lastLineValues_.clear();
}

void POVarData::LinesBeforePost()
{
    // Lines written by the program with the sync off skip the checks and defaults, but still need
    // the transaction that LinesAfterPost ends.
    if (Marks.ChangeSyncOff) {
        BeginLineTransaction();
        return;
    }
    const bool jobLine
        = orders::lineKindOf(text(podetail, "job"), text(podetail, "equipment"), text(podetail, "itemcode"))
        == orders::LineKind::Job;
    // The checks in this block move the focus and address a user at the grid, so they run only
    // while the window is active. The budget check and the numbering below run either way.
    if (WindowActive) {
        if (jobLine && IsBlank(text(podetail, "costcode"))) {
            view_.FocusLineColumn(QStringLiteral("costcode"));
            throw Exception(QStringLiteral("Cost Code cannot be blank"));
        }
        if (jobLine && StdCategoriesExist && IsBlank(text(podetail, "category"))) {
            view_.FocusLineColumn(QStringLiteral("category"));
            throw Exception(QStringLiteral("Category cannot be blank"));
        }
        if (!IsBlank(text(podetail, "equipment")) && IsBlank(text(podetail, "equipcostcode"))) {
            dialogs().showMessage(QStringLiteral("Equipment Cost Code cannot be blank"));
            view_.FocusLineColumn(QStringLiteral("equipcostcode"));
            throw EAbort();
        }
        // A line without change value, quantity or unit rate may be stored without an account; any
        // one of them makes a valid account necessary.
        if (number(podetail, "valuethistran") != 0 || number(podetail, "qtythistran") != 0
            || number(podetail, "unitrate") != 0) {
            {
                // WritingDefaults lets the tax group be filled on an original line, where its rule
                // would refuse it. The flag drops at the end of the block, before the account is
                // checked.
                const ScopedFlag defaults(Marks.WritingDefaults);
                if (IsBlank(text(podetail, "glaccount")))
                    codeChecks_->DefaultLineAccount();
                if (TaxInUse() && IsBlank(text(podetail, "taxgroup")))
                    codeChecks_->DefaultLineTaxGroup();
            }
            if (KQGLDM != nullptr
                && !LineHostCodeExists(
                    QStringLiteral("glaccount"), text(podetail, "glaccount"), text(podetail, "job"))) {
                view_.ShowLineColumn(QStringLiteral("glaccount"));
                view_.FocusLineColumn(QStringLiteral("glaccount"));
                throw Exception(QStringLiteral("Invalid General Ledger Account"));
            }
        }
    }
    if (Marks.NewLinePending) {
        // A new line with no description and no value is discarded quietly: Cancel drops it, and
        // EAbort stops the post that was under way.
        if (podetail.State() == TDataSetState::dsInsert && IsBlank(text(podetail, "description"))
            && number(podetail, "valuethistran") == 0) {
            podetail.Cancel();
            throw EAbort();
        }
        if (jobLine && CheckJobBudget)
            CheckJobBudget(podetail);
        // Every field is remembered, and CarryDown later picks the ones the view asks for. This
        // happens before the short description is derived and the number is possibly replaced.
        lastLineValues_.clear();
        for (const QString& name : podetail.FieldNames())
            lastLineValues_.insert(name, podetail.FieldByName(name).Value());
        fieldOf(podetail, "shortdescription").SetAsString(RichTextToPlain(text(podetail, "description")).left(30));
    } else if (jobLine && CheckJobBudget) {
        CheckJobBudget(podetail);
    }
    if (podetail.State() == TDataSetState::dsInsert) {
        const qint64 lineNo = fieldOf(podetail, "polineno").AsLargeInt();
        // The number was handed out when the line was opened, and another line may have been
        // stored under it since. The search covers the whole podetail table, not just this order,
        // so numbers stay unique across orders. A number of 0 or below is replaced without a
        // search.
        bool used = lineNo <= 0;
        if (!used) {
            TtbTable lines(&database_);
            lines.SetTableName(QStringLiteral("podetail"));
            const TableScope scope(lines);
            used = lines.Locate(QStringLiteral("polineno"), lineNo);
        }
        if (used)
            fieldOf(podetail, "polineno").SetValue(NextPOLineNo(*QZDM));
    }
    // Opened only after the checks have passed, so a refused line leaves no transaction behind.
    BeginLineTransaction();
}

// Stores the change row inside the transaction that LinesBeforePost opened, so the line is not
// committed without it. The marks are set only after success; if it fails, NewLinePending stays
// up.
void POVarData::LinesAfterPost()
{
    try {
        if (!Marks.ChangeSyncOff)
            StoreChangeOrderLine();
        EndLineTransaction();
    } catch (...) {
        RollBackLineTransaction();
        throw;
    }
    Marks.NewLinePending = false;
    Marks.LinePostedSinceScroll = true;
}

void POVarData::LineGridEnter()
{
    // A header edit in progress is stored before work on the lines begins; a header still being
    // inserted is left alone.
    if (editing(poheader) && poheader.State() != TDataSetState::dsInsert)
        poheader.Post();
    if (!OrderChosen() || ChangeOrderStatus() != orders::ChangeOrderStatus::Pending)
        return;
    // A change order held by its approval takes no line: the focus reaching
    // its grid is no change.
    if (UseAdvancedApproval && HasChangeOrder()
        && orders::ApprovalHoldsChanges(fieldOf(POVar, "approvalstate").AsInteger()))
        return;
    // Entering the grid starts a new line, unless one is already open.
    if (podetail.State() != TDataSetState::dsInsert)
        podetail.Append();
}

void POVarData::LineColumnEnter(const QString& field)
{
    // Original lines get no help for their codes, since a change to them would be refused anyway.
    if (!OrderChosen() || ChangeOrderStatus() != orders::ChangeOrderStatus::Pending || podetail.IsEmpty()
        || CheckOriginalLine())
        return;
    if (field == QLatin1String("category"))
        codeChecks_->CategoryColumnEnter();
    else if (field == QLatin1String("costcode"))
        codeChecks_->CostCodeColumnEnter();
    else if (field == QLatin1String("equipcostcode"))
        codeChecks_->EquipCostCodeColumnEnter();
}

// --- reversal ---------------------------------------------------------------------------------

bool POVarData::CanCreateReversalLine() const
{
    if (podetail.State() == TDataSetState::dsInsert || podetail.IsEmpty() || !HasChangeOrder())
        return false;
    if (ChangeOrderStatus() > orders::ChangeOrderStatus::Pending)
        return false;
    // povarid is a number and the change order number is text, so the id is brought into text form
    // before the two are compared. A line the current change order added itself is not reversed;
    // it can be deleted instead.
    return RightJustifyCode5(QString::number(fieldOf(podetail, "povarid").AsInteger()))
        != ChangeOrderNumber();
}

// Opens a new line that takes back the current one and leaves it unposted. The source is read
// through its own table object because Append moves podetail off that line. ReversingLine silences
// the code change rules and the carry-down, so that copied codes are neither cleared nor
// overwritten by defaults.
void POVarData::CreateReversalLine()
{
    const ScopedFlag reversing(Marks.ReversingLine);
    try {
        const QVariant lineNo = fieldOf(podetail, "polineno").Value();
        TtbTable source(&database_);
        source.SetTableName(QStringLiteral("podetail"));
        const TableScope scope(source);
        if (!source.Locate(QStringLiteral("polineno"), lineNo))
            throw Exception(QStringLiteral("Line could not be reversed."));
        podetail.Append();
        for (const QString& name : source.FieldNames()) {
            if (std::find_if(std::begin(notReversed), std::end(notReversed),
                    [&name](const char* skipped) { return name == QLatin1String(skipped); })
                != std::end(notReversed))
                continue;
            if (TField* target = podetail.FindField(name); target != nullptr && target->IsStored())
                target->SetValue(source.FieldByName(name).Value());
        }
        const double revisedQty = number(source, "revqtyordered");
        const double revisedValue = number(source, "revextendedvalue");
        // The quantity and unit rules are still active and write a looked-up rate, and the unit's
        // rule may also write the factor. That is why the factor is set after the unit, and the
        // rate after all of them.
        fieldOf(podetail, "qtythistran").SetAsFloat(-revisedQty);
        fieldOf(podetail, "description").SetValue(fieldOf(source, "description").Value());
        fieldOf(podetail, "uomthistran").SetValue(fieldOf(source, "unitofmeasure").Value());
        fieldOf(podetail, "convfactthistran").SetValue(fieldOf(source, "conversionfactor").Value());
        fieldOf(podetail, "valuethistran").SetAsFloat(-revisedValue);
        // The rate is the average of what is reversed: a quantity of 10 worth 250 gives -10 at 25,
        // and setting the rate recalculates the value from these. With a quantity of 0 there is
        // nothing to divide by, and the line keeps just the negated value.
        if (revisedQty != 0)
            fieldOf(podetail, "thistranunitrate").SetAsFloat(revisedValue / revisedQty);
        // The copy brought these over from the source; left in place, unitsinsum would count
        // towards the quantity ChangeLinePrice uses for the new line.
        fieldOf(podetail, "unitsinsum").SetAsFloat(0);
        fieldOf(podetail, "unitsrecinsum").SetAsFloat(0);
    } catch (const EAbort&) {
        // EAbort is passed on so that the caller stops as well; other errors, including the failed
        // search above, end in the message below.
        throw;
    } catch (const std::exception&) {
        dialogs().showMessage(QStringLiteral("Line could not be reversed."));
    }
}
