/*
 * Runs the rules for a receipt's add-on charge rows from events hooked onto the RecAddons table
 * and its fields, so grid entry and code that writes a field go through the same checks. A field's
 * validate handler refuses bad input; its change handler then rewrites the value to its key form
 * and fills dependent fields, often setting off further handlers. On a post, BeforePost checks the
 * row and opens a transaction, and AfterPost brings the matching RecTrans line (the mirror) into
 * step, recalculates the receipt and commits. Members such as formattedCode_, agreed_, taxChanged_
 * and ownTransaction_ carry results from one event to the next.
 */
#include "receiving/ReceiptAddons.h"

#include <cmath>

#include <QDate>
#include <QFile>
#include <QHash>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/GridDefaults.h"
#include "data/ItemPricing.h"
#include "data/LineCodeChecks.h"
#include "data/Money.h"
#include "data/UQZDM.h"
#include "data/host/HostAccountRules.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/HostVendors.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQJCDM.h"
#include "data/host/UKQTXDM.h"
#include "orders/LineHostCodes.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/Paths.h"
#include "platform/ui/DialogService.h"
#include "receiving/PORecData.h"
#include "receiving/ReceiptNumbering.h"
#include "receiving/TaxDistribution.h"

namespace {

using fieldaccess::editing;
using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;
bool blank(const QString& value) { return value.trimmed().isEmpty(); }

void openIfClosed(TtbTable& table)
{
    if (!table.Active())
        table.Open();
}

const QString postedMessage
    = QStringLiteral("This receipt has already been posted and therefore can not be edited.");

}

ReceiptAddons::ReceiptAddons(PORecData& data)
    : data_(data)
{
    TtbTable& addons = data_.RecAddons;
    // Handlers are attached to field objects below, so the fields have to exist before bind looks
    // them up by name.
    addons.PrepareFields();
    addons.OnNewRecord = [this](TDataSet& d) { NewRecord(d); };
    addons.BeforeInsert = [this](TDataSet& d) { BeforeInsert(d); };
    addons.BeforeEdit = [this](TDataSet& d) { BeforeEdit(d); };
    addons.BeforePost = [this](TDataSet& d) { BeforePost(d); };
    addons.AfterPost = [this](TDataSet& d) { AfterPost(d); };
    addons.BeforeDelete = [this](TDataSet& d) { BeforeDelete(d); };
    addons.AfterDelete = [this](TDataSet& d) { AfterDelete(d); };
    // A refused write ends the store's transaction before the handler asks
    // the user anything; a retry begins it afresh.
    const auto endFirst = [this](TDataSet::TDataSetErrorEvent handler) {
        return [this, handler](TDataSet& d, const EDatabaseError& error, TDataAction& action) {
            Rollback();
            if (handler)
                handler(d, error, action);
            if (action == TDataAction::daRetry)
                Begin();
        };
    };
    // The handler already on the table is captured by copy and then wrapped, so it still runs,
    // after the rollback. Assigning a new handler later would drop the wrapper, and a refused post
    // would leave the transaction open.
    addons.OnPostError = endFirst(addons.OnPostError);
    addons.OnDeleteError = endFirst(addons.OnDeleteError);
    // Passing nullptr for either handler leaves that event of the field as it was.
    const auto bind = [&addons, this](const char* name, void (ReceiptAddons::*validate)(TField&),
                          void (ReceiptAddons::*change)(TField&)) {
        TField& field = fieldOf(addons, name);
        if (validate)
            field.OnValidate = [this, validate](TField& f) { (this->*validate)(f); };
        if (change)
            field.OnChange = [this, change](TField& f) { (this->*change)(f); };
    };
    bind("addchgcode", nullptr, &ReceiptAddons::CodeChange);
    bind("job", &ReceiptAddons::JobValidate, &ReceiptAddons::JobChange);
    bind("extra", &ReceiptAddons::ExtraValidate, &ReceiptAddons::ExtraChange);
    bind("costcode", &ReceiptAddons::CostCodeValidate, &ReceiptAddons::CostCodeChange);
    bind("category", &ReceiptAddons::CategoryValidate, &ReceiptAddons::CategoryChange);
    bind("equipment", &ReceiptAddons::EquipmentValidate, &ReceiptAddons::EquipmentChange);
    bind("equipcostcode", &ReceiptAddons::EqCostCodeValidate, &ReceiptAddons::EqCostCodeChange);
    bind("addchgaccount", &ReceiptAddons::AccountValidate, &ReceiptAddons::AccountChange);
    bind("itemcode", &ReceiptAddons::ItemValidate, &ReceiptAddons::ItemChange);
    bind("location", &ReceiptAddons::LocationValidate, &ReceiptAddons::LocationChange);
    bind("uom", nullptr, &ReceiptAddons::UnitChange);
    // Units and rate share one rule, since the amount is their product and must follow whichever
    // of them changes.
    fieldOf(addons, "units").OnChange = [this](TField&) { AmountRule(); };
    fieldOf(addons, "unitrate").OnChange = [this](TField&) { AmountRule(); };
    bind("taxgroup", &ReceiptAddons::TaxGroupValidate, &ReceiptAddons::TaxGroupChange);
    bind("addchgamt", nullptr, &ReceiptAddons::AmountChange);
    // A write to taxamt raises this flag, even the one made by ApplyTaxGroupRate, which lowers it
    // again straight afterwards. A flag still up at post time therefore means the tax was set by
    // some other route than the group rate.
    fieldOf(addons, "taxamt").OnChange = [this](TField&) { taxChanged_ = true; };
    bind("altsupcode", &ReceiptAddons::AltVendorValidate, &ReceiptAddons::AltVendorChange);
}

// --- defaults -----------------------------------------------------------------------------

void ReceiptAddons::DefaultAddonAccount()
{
    // Overwrites whatever account stands in the row. Callers that want to keep an entered account
    // test for a blank field first, as AmountChange does.
    TtbTable& addon = data_.RecAddons;
    fieldOf(addon, "addchgaccount")
        .SetAsString(DefaultGLAccount(text(addon, "job"), text(addon, "extra"), text(addon, "costcode"),
            text(addon, "category"), text(addon, "equipment"), text(addon, "equipcostcode"),
            text(addon, "itemcode"), text(addon, "location"), text(data_.RecHeader, "supplier")));
}

void ReceiptAddons::DefaultAddonTaxGroup()
{
    TtbTable& addon = data_.RecAddons;
    TtbTable& items = QZDM->Items;
    openIfClosed(items);
    // The result is ignored: a row without a known item still gets a default group from its job
    // fields and the receipt's supplier.
    items.Locate(QStringLiteral("itemcode"), text(addon, "itemcode"), loCaseInsensitive);
    fieldOf(addon, "taxgroup")
        .SetAsString(DefaultTaxGroup(text(addon, "job"), text(addon, "extra"), text(addon, "costcode"),
            text(addon, "category"), text(addon, "itemcode"), QString(), text(data_.RecHeader, "supplier"),
            QString()));
}

QStringList ReceiptAddons::DefaultAddonColumns() const
{
    const QString path = Paths::FindCaseInsensitive(Paths::JoinPath(DataFolder, QStringLiteral("PO.ini")));
    QStringList columns;
    // Keys that name no field of RecAddons are dropped, so an outdated entry in the settings file
    // can't produce a column with nothing behind it.
    if (QFile::exists(path))
        for (const QString& key : GridDefaultKeys(TIniFile(path), EntryGrid::RecAddons))
            if (data_.RecAddons.FindField(key) != nullptr)
                columns << key;
    // Covers both a missing PO.ini and one whose keys all fail the field test, so the caller gets
    // at least these two columns.
    if (columns.isEmpty())
        columns = { QStringLiteral("addchgamt"), QStringLiteral("addchgprorate") };
    return columns;
}

int ReceiptAddons::AddonColumnHelpContext(const QString& field)
{
    // The lookup lower-cases the field name, so keys added here must be in lower case. A column
    // without an entry yields 0.
    static const QHash<QString, int> topics
        = { { QStringLiteral("addchgcode"), 3399 }, { QStringLiteral("addchgaccount"), 3400 },
              { QStringLiteral("taxgroup"), 3402 }, { QStringLiteral("addchgamt"), 1480 },
              { QStringLiteral("description"), 3403 }, { QStringLiteral("taxamt"), 3404 },
              { QStringLiteral("addchgprorate"), 3398 }, { QStringLiteral("units"), 3407 },
              { QStringLiteral("itemcode"), 3406 }, { QStringLiteral("unitrate"), 3408 },
              { QStringLiteral("uom"), 3409 }, { QStringLiteral("job"), 3410 },
              { QStringLiteral("extra"), 3410 }, { QStringLiteral("costcode"), 3410 },
              { QStringLiteral("category"), 3410 }, { QStringLiteral("equipment"), 3411 },
              { QStringLiteral("equipcostcode"), 3411 }, { QStringLiteral("altsupcode"), 3405 },
              { QStringLiteral("location"), 1178 }, { QStringLiteral("altsupinvoice"), 3412 },
              { QStringLiteral("altsupinvdate"), 3413 }, { QStringLiteral("altsupacctdate"), 3415 } };
    return topics.value(field.toLower(), 0);
}

// --- commands -----------------------------------------------------------------------------

void ReceiptAddons::NewAddon()
{
    // The pending row is posted first. If its checks throw, the append doesn't happen and the user
    // stays on the row that needs attention.
    StoreAddon();
    data_.RecAddons.Append();
}

void ReceiptAddons::StoreAddon()
{
    if (editing(data_.RecAddons))
        data_.RecAddons.Post();
}

void ReceiptAddons::DeleteAddon()
{
    TtbTable& addons = data_.RecAddons;
    // A row still being inserted has no mirror line and counts in no total, so cancelling it is
    // enough and the delete events needn't run.
    if (addons.State() == TDataSetState::dsInsert) {
        addons.Cancel();
        return;
    }
    // Posted and voided receipts ignore the command silently, whereas inserting into or editing a
    // posted receipt raises a message.
    if (fieldOf(data_.RecHeader, "posted").AsBoolean() || fieldOf(data_.RecHeader, "voided").AsBoolean()
        || addons.IsEmpty())
        return;
    // The mirror line and the totals are handled by BeforeDelete and AfterDelete, not here.
    addons.Delete();
}

bool ReceiptAddons::LocateMirror()
{
    // The add-on's lineno is stored in recaddonid of its mirror line, which is the link between
    // the two tables. A hit also leaves RecTrans on that line, and callers can rely on that;
    // numbers below 1 mean none has been assigned.
    const long long lineNo = fieldOf(data_.RecAddons, "lineno").AsLargeInt();
    return lineNo >= 1 && data_.RecTrans.Locate(QStringLiteral("recaddonid"), lineNo);
}

bool ReceiptAddons::DistributeTaxesOffered()
{
    // LocateMirror stands last because it moves the RecTrans cursor; the cheaper tests stop that
    // from happening when the offer is out of the question. A prorated row fails early, as it has
    // no mirror.
    return !data_.RecAddons.IsEmpty() && fieldOf(data_.RecAddons, "addchgprorate").AsInteger() != 1
        && APTaxUse() == 3 && LocateMirror();
}

// --- record events ------------------------------------------------------------------------

void ReceiptAddons::NewRecord(TDataSet& addon)
{
    // The number is given at once because the mirror line is later found by it. The tax flag
    // belongs to the current row, so a new row starts with it down.
    fieldOf(addon, "lineno").SetAsInteger(NextRecAddonLineNo(*QZDM));
    fieldOf(addon, "receiptno").SetAsString(data_.ReceiptNumber());
    taxChanged_ = false;
}

void ReceiptAddons::BeforeInsert(TDataSet&)
{
    if (fieldOf(data_.RecHeader, "posted").AsBoolean())
        throw Exception(postedMessage);
}

void ReceiptAddons::BeforeEdit(TDataSet&)
{
    // The two flags let loading and recalculation write to rows of a posted receipt; other edits
    // are refused.
    if (fieldOf(data_.RecHeader, "posted").AsBoolean() && !data_.LoadingReceiptLines
        && !data_.ReceiptRecalcActive)
        throw Exception(postedMessage);
}

void ReceiptAddons::BeforePost(TDataSet& addon)
{
    // A row belongs to a job, to equipment or to neither. With a job it needs a cost code, and a
    // category too when standard categories exist.
    const bool job = !blank(text(addon, "job"));
    if (job) {
        if (blank(text(addon, "costcode")))
            throw Exception(QStringLiteral("Costcode cannot be blank."));
        if (StdCategoriesExist && blank(text(addon, "category")))
            throw Exception(QStringLiteral("Category cannot be blank."));
    } else {
        // Job details left over without a job are removed rather than refused. Clearing extra
        // already clears the other two through ExtraChange, and the blank test then skips them.
        // Clearing costcode can also renew the default account, so the account check further down
        // sees the final value.
        for (const char* name : { "extra", "costcode", "category" })
            if (!blank(fieldOf(addon, name).AsString()))
                fieldOf(addon, name).Clear();
    }
    const bool equipment = !blank(text(addon, "equipment"));
    if (equipment && blank(text(addon, "equipcostcode")))
        throw Exception(QStringLiteral("Equipment Cost Code cannot be blank."));
    if (job && equipment)
        throw Exception(QStringLiteral("This line has both equipment and job details which is not valid."));
    // A number below 1 would make the mirror line impossible to find again, so one is assigned
    // before the row is stored.
    if (fieldOf(addon, "lineno").AsLargeInt() < 1)
        fieldOf(addon, "lineno").SetAsInteger(NextRecAddonLineNo(*QZDM));
    // A prorated row gets no receipt line of its own, so its account isn't checked. Any other row
    // must have an account the host knows, because the mirror line takes it over.
    if (fieldOf(addon, "addchgprorate").AsInteger() != 1
        && !LineHostCodeExists(QStringLiteral("glaccount"), text(addon, "addchgaccount"), QString()))
        throw Exception(QStringLiteral("Invalid Account"));
    // Begun last, so that none of the refusals above leaves a transaction open. AfterPost ends it,
    // or the OnPostError wrapper does if the write fails.
    Begin();
}

void ReceiptAddons::AfterPost(TDataSet& addon)
{
    distributions_.clear();
    try {
        const long long lineNo = fieldOf(addon, "lineno").AsLargeInt();
        // A row that was stored with its own line and is now prorated loses that line here; for a
        // row that never had one the delete does nothing.
        if (fieldOf(addon, "addchgprorate").AsInteger() == 1)
            DeleteMirror(lineNo);
        else
            WriteMirror(lineNo);
        // The mirror has now taken up the tax change, so the next post of this row must not
        // discard its tax rows again.
        taxChanged_ = false;
        Recalc(true);
        Commit();
    } catch (...) {
        // Undoes the add-on write together with the mirror and totals, so the tables can't
        // disagree about the row.
        Rollback();
        throw;
    }
    // Moved to a local list because a further post during the loop would clear and refill the
    // member. The loop runs after Commit, so the transaction this object opened isn't held while
    // tax is being distributed.
    const std::vector<long long> distributions = std::move(distributions_);
    distributions_.clear();
    // Each line is located again by number, as the recalculation may have left RecTrans elsewhere;
    // a line that can't be found is skipped.
    for (const long long receiptLine : distributions)
        if (data_.RecTrans.Locate(QStringLiteral("receiptlineno"), receiptLine))
            data_.View().DistributeLineTax();
}

void ReceiptAddons::BeforeDelete(TDataSet& addon)
{
    // The transaction spans two events: the mirror goes here, the row itself after this returns,
    // and AfterDelete commits. If the row's delete is refused, the OnDeleteError wrapper rolls
    // back and the mirror line returns.
    Begin();
    try {
        DeleteMirror(fieldOf(addon, "lineno").AsLargeInt());
    } catch (...) {
        Rollback();
        throw;
    }
}

void ReceiptAddons::AfterDelete(TDataSet&)
{
    try {
        // Passing false lets the totals be worked out even while a receipt recalculation is marked
        // active; only loading still suppresses it.
        Recalc(false);
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
}

void ReceiptAddons::Begin()
{
    TtbDatabase& database = *data_.RecAddons.Database();
    // A transaction opened by someone else is joined, not nested. ownTransaction_ isn't raised in
    // that case, so Commit and Rollback here do nothing and the outcome stays with whoever started
    // it.
    if (database.InTransaction())
        return;
    database.StartTransaction();
    ownTransaction_ = true;
}

void ReceiptAddons::Commit()
{
    if (!ownTransaction_)
        return;
    ownTransaction_ = false;
    data_.RecAddons.Database()->Commit();
}

void ReceiptAddons::Rollback()
{
    if (!ownTransaction_)
        return;
    // Lowered before the database call, so a second Rollback on the same failure returns at once.
    ownTransaction_ = false;
    data_.RecAddons.Database()->Rollback();
    // Half-finished edits made on the way to the failure are dropped. RecAddons isn't in this
    // list, so a row still open for editing keeps what the user typed.
    for (TtbTable* table : { &data_.RecTrans, &data_.RecTax, &data_.RecHeader })
        if (editing(*table))
            table->Cancel();
    // Tables at rest are read again to show the restored records. One still in edit is left alone,
    // since a refresh would put the user's entry at risk.
    for (TtbTable* table : { &data_.RecAddons, &data_.RecTrans, &data_.RecHeader })
        if (!editing(*table))
            table->Refresh();
}

void ReceiptAddons::Recalc(bool afterStore)
{
    // Loading suppresses the totals altogether. After a store they are also skipped while a
    // recalculation is active, which keeps a recalculation that posts add-on rows from starting
    // itself again.
    if (data_.LoadingReceiptLines || (afterStore && data_.ReceiptRecalcActive))
        return;
    // Remembered because the recalculation may move the cursor; the user is put back on the same
    // row afterwards. After a delete this is the row the cursor landed on, or 0 when none is left.
    const long long lineNo = data_.RecAddons.IsEmpty() ? 0 : fieldOf(data_.RecAddons, "lineno").AsLargeInt();
    data_.RecalcReceiptTotals();
    if (lineNo >= 1)
        data_.RecAddons.Locate(QStringLiteral("lineno"), lineNo);
}

void ReceiptAddons::DeleteMirror(long long lineNo)
{
    // Finding no mirror is normal, for instance for a row that has been prorated from the start.
    if (lineNo >= 1 && data_.RecTrans.Locate(QStringLiteral("recaddonid"), lineNo))
        data_.RecTrans.Delete();
}

void ReceiptAddons::WriteMirror(long long lineNo)
{
    const TtbTable& addon = data_.RecAddons;
    TtbTable& line = data_.RecTrans;
    // The link decides between updating and adding, so storing the same row twice leaves one line,
    // not two.
    const bool existing = line.Locate(QStringLiteral("recaddonid"), lineNo);
    if (existing) {
        line.Edit();
    } else {
        line.Append();
        // Receipt number, link and description are set when the line is created and left alone by
        // later stores, so a description changed on the line itself survives.
        fieldOf(line, "recnumber").SetAsString(data_.ReceiptNumber());
        fieldOf(line, "recaddonid").SetAsInteger(lineNo);
        fieldOf(line, "description").SetAsString(text(addon, "description"));
    }
    for (const char* name :
        { "job", "extra", "costcode", "category", "itemcode", "equipment", "equipcostcode", "taxgroup" })
        fieldOf(line, name).SetAsString(text(addon, name));
    // A blank location is not copied, so the line keeps the one it already has.
    if (!blank(text(addon, "location")))
        fieldOf(line, "location").SetAsString(text(addon, "location"));
    fieldOf(line, "glaccount").SetAsString(text(addon, "addchgaccount"));
    fieldOf(line, "taxamount").SetAsFloat(number(addon, "taxamt"));
    // The names differ between the tables: units become qtyreceived, unitrate becomes recrate,
    // unitsinsum becomes recqtyinsum and addchgamt becomes valuereceived.
    fieldOf(line, "qtyreceived").SetAsFloat(number(addon, "units"));
    fieldOf(line, "recrate").SetAsFloat(number(addon, "unitrate"));
    fieldOf(line, "recuom").SetAsString(text(addon, "uom"));
    fieldOf(line, "recconvfact").SetAsFloat(number(addon, "conversionfactor"));
    fieldOf(line, "recqtyinsum").SetAsFloat(number(addon, "unitsinsum"));
    fieldOf(line, "valuereceived").SetAsFloat(number(addon, "addchgamt"));
    fieldOf(line, "approvalid")
        .SetAsString(InvoiceApprover(text(addon, "job"), text(addon, "addchgaccount")));
    if (TaxInUse()) {
        // When APTaxUse is 3, the single tax is applied to a new line only, so a distribution
        // already made for an existing line isn't overwritten. For other values it is applied at
        // each store.
        if (APTaxUse() != 3 || !existing)
            ApplySingleTax(line, text(data_.RecHeader, "supplier"));
        if (APTaxUse() == 3) {
            // Tax rows that no longer add up to the altered tax amount are thrown away. An
            // existing line whose tax was not altered keeps its distribution.
            if (existing && taxChanged_) {
                // A separate table object leaves the cursor of data_.RecTax where it is, and using
                // the line's own database puts the deletes into the same transaction.
                TtbTable rows(line.Database());
                rows.SetTableName(QStringLiteral("rectax"));
                rows.Open();
                // The search is repeated after each delete until no row of this line remains.
                while (rows.Locate(QStringLiteral("RecLineNo"), fieldOf(line, "receiptlineno").AsLargeInt()))
                    rows.Delete();
            }
            fieldOf(line, "multitax").SetAsBoolean(true);
        }
    }
    line.Post();
    if (TaxInUse() && APTaxUse() == 3) {
        const TaxPrompt prompt = TaxDistribution::SavedPrompt();
        // The line is just noted here, after its post, so the number is the stored one. AfterPost
        // opens the distribution once the transaction has ended.
        if (prompt == TaxPrompt::ShowOnReceiveAll || prompt == TaxPrompt::ShowOnReceive)
            distributions_.push_back(fieldOf(line, "receiptlineno").AsLargeInt());
    }
}

// --- field rules --------------------------------------------------------------------------

void ReceiptAddons::CodeChange(TField& field)
{
    TtbTable& addon = data_.RecAddons;
    TtbTable& codes = QZDM->Addons;
    openIfClosed(codes);
    // An unknown code is no error here: it stays as typed and fills nothing.
    if (!codes.Locate(QStringLiteral("code"), field.AsString(), loCaseInsensitive))
        return;
    // Only blank fields are filled, so an account or cost code entered before the code is kept.
    if (blank(text(addon, "addchgaccount")))
        fieldOf(addon, "addchgaccount").SetAsString(codes.FieldByName(QStringLiteral("account")).AsString());
    if (!blank(text(addon, "job")) && blank(text(addon, "costcode"))) {
        const QString costCode = DefaultCostCode();
        if (!blank(costCode))
            fieldOf(addon, "costcode").SetAsString(costCode);
    }
}

QString ReceiptAddons::DefaultCostCode() const
{
    const TtbTable& addon = data_.RecAddons;
    // The item's cost code takes precedence over the add-on code's. The result may be blank when
    // neither has one, so callers test it.
    const QString code = ItemDefaultCostCode(*QZDM, text(addon, "itemcode"), QString());
    if (!blank(code))
        return code;
    TtbTable& codes = QZDM->Addons;
    openIfClosed(codes);
    if (codes.Locate(QStringLiteral("code"), text(addon, "addchgcode"), loCaseInsensitive))
        return codes.FieldByName(QStringLiteral("costcode")).AsString();
    return {};
}

void ReceiptAddons::JobValidate(TField& field)
{
    const TtbTable& addon = data_.RecAddons;
    // Clearing the job is accepted whatever the row holds; the tests below apply to a real entry.
    if (blank(field.AsString()))
        return;
    if (!blank(text(addon, "equipment")))
        throw Exception(QStringLiteral("This line is an equipment line."));
    if (fieldOf(addon, "addchgprorate").AsInteger() == 1)
        throw Exception(QStringLiteral("You cannot prorate an Job Line"));
    if (KQJCDM == nullptr)
        return;
    // The check is made with the formatted key while the field still holds the typed text;
    // JobChange rewrites the field afterwards.
    AcceptLineJob(*KQJCDM, FormatJob(field.AsString()), AddJob);
}

bool ReceiptAddons::RewriteKeyForm(TField& field, const QString& keyForm)
{
    // Writing the key form fires the field's change event again, so a handler that gets true must
    // return and leave the rest to that inner run. If the formatter turned 12 into 0012, the first
    // run would write 0012 and stop, and the second would find nothing to change and go on. The
    // formatter must therefore leave its own output unchanged, or the calls would not end.
    if (blank(field.AsString()) || keyForm == field.AsString())
        return false;
    field.SetAsString(keyForm);
    return true;
}

void ReceiptAddons::JobChange(TField& field)
{
    if (RewriteKeyForm(field, FormatJob(field.AsString())))
        return;
    TtbTable& addon = data_.RecAddons;
    // Extra, cost code and category are chosen within a job, so values from the previous job can't
    // be carried over.
    if (ExtrasInUse)
        fieldOf(addon, "extra").Clear();
    fieldOf(addon, "costcode").Clear();
    fieldOf(addon, "category").Clear();
}

void ReceiptAddons::ExtraValidate(TField& field)
{
    const QString extra = field.AsString();
    if (blank(extra))
        return;
    const QString job = text(data_.RecAddons, "job");
    // The job is part of the key under which an extra is looked up, so it has to be entered first.
    if (blank(job))
        throw Exception(QStringLiteral("You cannot enter an extra without a job."));
    if (KQJCDM != nullptr)
        AcceptLineExtra(*KQJCDM, job, extra, CreateExtra);
}

void ReceiptAddons::ExtraChange(TField& field)
{
    if (RewriteKeyForm(field, FormatExtra(field.AsString())))
        return;
    TtbTable& addon = data_.RecAddons;
    // Without an extra no new default is sought; the cost code and category picked for the old one
    // are just removed.
    if (blank(field.AsString())) {
        fieldOf(addon, "costcode").Clear();
        fieldOf(addon, "category").Clear();
        return;
    }
    // The item's cost code is tried first, then the supplier's. The add-on code's cost code, which
    // DefaultCostCode would use, plays no part here.
    QString code = ItemDefaultCostCode(*QZDM, text(addon, "itemcode"), QString());
    if (blank(code) && KQAPDM != nullptr)
        code = KQAPDM->VendorDefaultCostCode(text(data_.RecHeader, "supplier"), QString());
    if (blank(code)) {
        fieldOf(addon, "costcode").Clear();
        fieldOf(addon, "category").Clear();
        return;
    }
    // Passing true clears the old cost code if the user declines, since it was chosen for the
    // previous extra.
    OfferCostCode(code, true);
}

void ReceiptAddons::OfferCostCode(const QString& code, bool clearOnNo)
{
    TtbTable& addon = data_.RecAddons;
    // Without the host job module there is nothing to check against, so the code is taken as it
    // is. The question comes up only when the host doesn't report the code as present.
    if (KQJCDM == nullptr || KQJCDM->CostCodeExists(text(addon, "job"), text(addon, "extra"), code) == 1) {
        fieldOf(addon, "costcode").SetAsString(code);
        return;
    }
    if (dialogs().confirmYesNo(QStringLiteral("Cost Code ") + code.trimmed()
                + QStringLiteral(" is not valid for this extra.") + u'\r'
                + QStringLiteral("Do you want to add it from the standard list?"),
            MessageKind::Warning)) {
        // Must be set before the field is written: the write runs CostCodeValidate, which hands
        // agreed_ on to AcceptLineCostCode.
        agreed_ = true;
        fieldOf(addon, "costcode").SetAsString(code);
        return;
    }
    agreed_ = false;
    if (clearOnNo) {
        fieldOf(addon, "costcode").Clear();
        fieldOf(addon, "category").Clear();
    }
}

void ReceiptAddons::CostCodeValidate(TField& field)
{
    if (blank(field.AsString()))
        return;
    const TtbTable& addon = data_.RecAddons;
    const QString job = text(addon, "job");
    if (blank(job))
        throw Exception(CostCodeTerm + QStringLiteral(" can not be entered without a ") + JobTerm);
    if (KQJCDM == nullptr)
        return;
    // As with the job, the key form is checked here and written to the field by CostCodeChange.
    AcceptLineCostCode(*KQJCDM, job, text(addon, "extra"), FormatCostCode(field.AsString().trimmed()), agreed_);
}

void ReceiptAddons::CostCodeChange(TField& field)
{
    if (RewriteKeyForm(field, FormatCostCode(field.AsString())))
        return;
    TtbTable& addon = data_.RecAddons;
    // A category belongs to its cost code, so it goes when the code changes.
    fieldOf(addon, "category").Clear();
    // With standard categories in use, the defaults wait until a category is entered. Without them
    // the cost code is the last job detail, so they run now, except when a cost code is cleared on
    // a row that still has its job.
    if (!StdCategoriesExist && (!blank(field.AsString()) || blank(text(addon, "job"))))
        ApplyDefaults();
}

void ReceiptAddons::CategoryValidate(TField& field)
{
    const QString category = field.AsString();
    if (blank(category) || KQJCDM == nullptr)
        return;
    const TtbTable& addon = data_.RecAddons;
    const QString job = text(addon, "job");
    const QString extra = text(addon, "extra");
    const QString costCode = text(addon, "costcode");
    switch (CheckJobCategory(*KQJCDM, job, extra, costCode, category)) {
    // Results 1 and 3 let the category through without a question.
    case 1:
    case 3:
        return;
    case 2:
        // Both a refusal and a failed creation end the entry through EAbort, which carries no
        // message text, unlike the default case below.
        if (!dialogs().confirmYesNo(
                QStringLiteral("Add category ") + category + QStringLiteral(" from standard category list?"))
            || !KQJCDM->CreateCategory(job, extra, costCode, FormatCategory(category)))
            throw EAbort();
        return;
    default:
        throw Exception(QStringLiteral("Invalid Category. Please use a standard category."));
    }
}

void ReceiptAddons::CategoryChange(TField& field)
{
    if (RewriteKeyForm(field, FormatCategory(field.AsString())))
        return;
    // A category cleared on a job row leaves account and tax group alone. That is what happens
    // when JobChange or CostCodeChange empties it, before the new details are known.
    if (!blank(field.AsString()) || blank(text(data_.RecAddons, "job")))
        ApplyDefaults();
}

void ReceiptAddons::ApplyDefaults()
{
    // Both values are replaced, even if already entered. Writing the tax group also works out the
    // tax amount again through TaxGroupChange.
    DefaultAddonAccount();
    DefaultAddonTaxGroup();
}

void ReceiptAddons::ColumnEntered(const QString& field)
{
    TtbTable& addon = data_.RecAddons;
    // With no stored row and none being entered there is nothing to give defaults to.
    if (data_.RecAddons.IsEmpty() && !editing(addon))
        return;
    const QString name = field.toLower();
    const QString job = text(addon, "job");
    const QString costCode = text(addon, "costcode");
    // The row goes into edit only when a value is really written, so moving through the columns
    // doesn't mark it as changed.
    const auto set = [&addon](const char* fieldName, const QString& value) {
        if (!editing(addon))
            addon.Edit();
        fieldOf(addon, fieldName).SetAsString(value);
    };
    if (name == QLatin1String("category") && !blank(costCode)) {
        if (blank(text(addon, "description")))
            set("description", HostCostCodeDescription(job, text(addon, "extra"), costCode));
        // The supplier's usual category is offered only for an empty field, and only on a row that
        // already has a cost code.
        if (blank(text(addon, "category")) && KQAPDM != nullptr) {
            const QString category
                = KQAPDM->VendorDefaultCategory(text(data_.RecHeader, "supplier"), QString());
            if (!blank(category))
                set("category", category);
        }
    } else if (name == QLatin1String("costcode") && !blank(job) && blank(costCode)) {
        // Three sources are tried in turn: the item, the add-on code and then the receipt's
        // supplier. The first that isn't blank wins.
        QString code = DefaultCostCode();
        if (blank(code) && KQAPDM != nullptr)
            code = KQAPDM->VendorDefaultCostCode(text(data_.RecHeader, "supplier"), QString());
        if (blank(code))
            return;
        if (KQJCDM == nullptr || KQJCDM->CostCodeExists(job, text(addon, "extra"), code) == 1) {
            set("costcode", code);
        } else if (MayAddCostCodes) {
            // The answer is kept before the field is written because CostCodeValidate reads it
            // during that write. Without MayAddCostCodes an absent code is dropped with no
            // question.
            agreed_ = dialogs().confirmYesNo(QStringLiteral("Cost Code ") + code.trimmed()
                    + QStringLiteral(" is not valid for this job.") + u'\r'
                    + QStringLiteral("Do you want to add it from the standard list?"),
                MessageKind::Warning);
            if (agreed_)
                set("costcode", code);
        }
    } else if (name == QLatin1String("equipcostcode") && !blank(text(addon, "itemcode"))
        && !blank(text(addon, "equipment")) && blank(text(addon, "equipcostcode"))) {
        // The code is checked before it is written; otherwise merely entering the column could
        // raise the validation error for a value the user didn't type.
        const QString code = ItemDefaultEqCostCode(*QZDM, text(addon, "itemcode"), QString());
        if (!blank(code) && LineHostCodeExists(QStringLiteral("equipcostcode"), code, QString()))
            set("equipcostcode", code);
    }
}

void ReceiptAddons::EquipmentValidate(TField& field)
{
    const TtbTable& addon = data_.RecAddons;
    const QString typed = field.AsString();
    if (!blank(text(addon, "job")))
        throw Exception(QStringLiteral("This line is a job line."));
    if (blank(typed))
        return;
    if (fieldOf(addon, "addchgprorate").AsInteger() == 1)
        throw Exception(QStringLiteral("You cannot prorate an Equipment Line."));
    const QString form = LineHostCodeForm(
        QStringLiteral("equipment"), typed, FormatEquipment(typed), QStringLiteral("Equipment does not exist!"));
    // Validation leaves the field alone and passes the key form to EquipmentChange through
    // formattedCode_.
    if (form != typed)
        formattedCode_ = form;
}

void ReceiptAddons::EquipmentChange(TField& field)
{
    if (!formattedCode_.isEmpty()) {
        // Emptied before the field is written, because the write runs this handler again and that
        // inner run has to get past this block to the rest.
        const QString formatted = std::exchange(formattedCode_, QString());
        if (formatted != field.AsString()) {
            field.SetAsString(formatted);
            return;
        }
    }
    // An equipment cost code has no meaning without its equipment.
    if (blank(field.AsString()))
        fieldOf(data_.RecAddons, "equipcostcode").Clear();
}

void ReceiptAddons::EqCostCodeValidate(TField& field)
{
    const QString typed = field.AsString();
    if (blank(typed))
        return;
    if (blank(text(data_.RecAddons, "equipment")))
        throw Exception(EqCostCodeTerm + QStringLiteral(" can not be entered without ") + EquipmentTerm);
    // The host's equipment-cost-code form is the code as typed.
    if (!LineHostCodeExists(QStringLiteral("equipcostcode"), typed, QString()))
        throw Exception(QStringLiteral("Equipment Cost Code does not exist!"));
}

void ReceiptAddons::EqCostCodeChange(TField& field)
{
    // The host's equipment-cost-code form is the code as typed: nothing to replace.
    TtbTable& addon = data_.RecAddons;
    // Fills an empty description only, so text the user entered is kept.
    if (!blank(field.AsString()) && blank(text(addon, "description")))
        fieldOf(addon, "description").SetAsString(HostStdEquipCostCodeDescription(field.AsString()));
    ApplyDefaults();
}

void ReceiptAddons::AccountValidate(TField& field)
{
    // Upper-casing comes before the lookup and the formatting, so an account typed in lower case
    // matches and is stored in capitals.
    const QString typed = field.AsString().toUpper();
    if (blank(typed))
        return;
    formattedCode_ = LineHostCodeForm(
        QStringLiteral("glaccount"), typed, FormatGLAccount(typed), QStringLiteral("GL Account not valid"));
}

void ReceiptAddons::AccountChange(TField& field)
{
    // Taken out and emptied in one step. The rewrite validates once more and stores the form
    // again, but the inner run then finds it equal to the field and stops.
    const QString formatted = std::exchange(formattedCode_, QString());
    if (!formatted.isEmpty() && formatted != field.AsString())
        field.SetAsString(formatted);
}

void ReceiptAddons::ItemValidate(TField& field)
{
    const QString item = field.AsString();
    if (blank(item))
        return;
    // Item, job and equipment rows can't be prorated, because a prorated row has no receipt line
    // to carry those details.
    if (fieldOf(data_.RecAddons, "addchgprorate").AsInteger() == 1)
        throw Exception(QStringLiteral("You cannot prorate an Item Line."));
    TtbTable& items = QZDM->Items;
    openIfClosed(items);
    if (!items.Locate(QStringLiteral("itemcode"), item, loCaseInsensitive))
        throw Exception(QStringLiteral("Item not found"));
}

void ReceiptAddons::ItemChange(TField& field)
{
    const QString item = field.AsString();
    if (blank(item))
        return;
    TtbTable& addon = data_.RecAddons;
    TtbTable& items = QZDM->Items;
    openIfClosed(items);
    if (!items.Locate(QStringLiteral("itemcode"), item, loCaseInsensitive))
        return;
    const auto itemText
        = [&items](const char* name) { return items.FieldByName(QLatin1String(name)).AsString(); };
    if (blank(text(addon, "location")))
        fieldOf(addon, "location").SetAsString(CtlDefaultLocation);
    fieldOf(addon, "description").SetAsString(itemText("itemdescription"));
    // The unit comes from the item's default purchasing unit, then its stocking unit, then the
    // general default text.
    QString unit = itemText("defaultpouom");
    if (blank(unit))
        unit = itemText("stockinguom");
    if (blank(unit))
        unit = data_.DefaultUOMText;
    // Read before uom is written: that write runs UnitChange, whose price and conversion lookups
    // may move the Items cursor.
    const QString itemClass = itemText("class");
    fieldOf(addon, "uom").SetAsString(unit);
    TtbTable& classes = QZDM->ubICCat;
    openIfClosed(classes);
    // An invalid class is only a warning; the item stays and the remaining defaults are still
    // applied.
    if (!classes.Locate(QStringLiteral("class"), itemClass, loCaseInsensitive))
        dialogs().warning(QStringLiteral("Warning! This item has an invalid class."));
    // On a job or equipment row the account depends on those details, so choosing an item doesn't
    // replace it at this point.
    if (blank(text(addon, "job")) && blank(text(addon, "equipment")))
        DefaultAddonAccount();
    if (TaxInUse())
        DefaultAddonTaxGroup();
    const QString job = text(addon, "job");
    if (!blank(job) && blank(text(addon, "costcode")) && KQJCDM != nullptr) {
        // A default the job has is left to the cost-code column's entry default.
        const QString costCode = DefaultCostCode();
        if (!blank(costCode) && KQJCDM->CostCodeExists(job, text(addon, "extra"), costCode) != 1
            && dialogs().confirmYesNo(QStringLiteral("Cost Code ") + costCode.trimmed()
                    + QStringLiteral(" is not valid for this job.") + u'\r'
                    + QStringLiteral("Do you want to add it from the standard list?"),
                MessageKind::Warning)) {
            // Consent has to be in place before the write, which validates the code at once.
            agreed_ = true;
            fieldOf(addon, "costcode").SetAsString(costCode);
        }
    }
    if (!blank(text(addon, "equipment")) && blank(text(addon, "equipcostcode"))) {
        const QString eqCostCode = ItemDefaultEqCostCode(*QZDM, item, QString());
        if (!blank(eqCostCode))
            fieldOf(addon, "equipcostcode").SetAsString(eqCostCode);
    }
}

void ReceiptAddons::LocationValidate(TField& field)
{
    const QString location = field.AsString();
    TtbTable& locations = QZDM->Locations;
    openIfClosed(locations);
    // A blank location is refused in the same way as an unknown one.
    if (blank(location) || !locations.Locate(QStringLiteral("location"), location, loCaseInsensitive))
        throw Exception(QStringLiteral("Location ") + location + QStringLiteral(" Code does not exist!"));
}

// The location is one of the inputs to the default account, so the defaults are worked out again.
void ReceiptAddons::LocationChange(TField&) { ApplyDefaults(); }

void ReceiptAddons::UnitChange(TField& field)
{
    TtbTable& addon = data_.RecAddons;
    const QString item = text(addon, "itemcode");
    // Writing the rate already runs AmountRule, but still with the previous unit's conversion
    // factor.
    fieldOf(addon, "unitrate")
        .SetAsFloat(LookupItemPrice(*QZDM, item, text(data_.RecHeader, "supplier"), text(addon, "location"),
            field.AsString(), text(addon, "job"), QString(), fieldOf(data_.RecHeader, "recdate").AsDate(),
            number(addon, "unitsinsum"), number(addon, "unitrate")));
    fieldOf(addon, "conversionfactor").SetAsFloat(UOMConversionFactor(*QZDM, item, field.AsString()));
    // Needed again because conversionfactor has no change handler; without this call unitsinsum
    // would stay on the old factor.
    AmountRule();
}

void ReceiptAddons::AmountRule()
{
    TtbTable& addon = data_.RecAddons;
    double factor = number(addon, "conversionfactor");
    // A missing factor counts as 1 and is stored, so the mirror line doesn't receive 0 as its
    // conversion factor.
    if (factor == 0) {
        factor = 1;
        fieldOf(addon, "conversionfactor").SetAsFloat(factor);
    }
    const double units = number(addon, "units");
    fieldOf(addon, "unitsinsum").SetAsFloat(units * factor);
    const double rate = number(addon, "unitrate");
    // For 3 units at 2.333 with a factor of 12, unitsinsum becomes 36 and the amount 6.999,
    // rounded to 7.00. With units or rate at zero the amount is left as it is, so a flat charge
    // can be typed in directly.
    if (units != 0 && rate != 0)
        fieldOf(addon, "addchgamt").SetAsFloat(std::round(units * rate * 100.0) / 100.0);
}

void ReceiptAddons::TaxGroupValidate(TField& field)
{
    const QString group = field.AsString();
    if (!TaxInUse() || blank(group))
        return;
    // A group without a rate from the host is invalid. A rate of zero still passes, because the
    // test is for presence, not for the value.
    if (!HostTaxGroupRate(group))
        throw Exception(QStringLiteral("Invalid Tax Group"));
}

void ReceiptAddons::TaxGroupChange(TField& field)
{
    const QString group = field.AsString();
    // The rewrite runs this handler again with the formatted group, and that inner run works out
    // the tax.
    if (!blank(group) && FormatTaxGroup(group) != group) {
        field.SetAsString(FormatTaxGroup(group));
        return;
    }
    ApplyTaxGroupRate();
}

void ReceiptAddons::AmountChange(TField&)
{
    TtbTable& addon = data_.RecAddons;
    // Only blank fields get defaults, so changing the amount doesn't disturb an account or tax
    // group already chosen.
    if (blank(text(addon, "addchgaccount")))
        DefaultAddonAccount();
    if (TaxInUse() && blank(text(addon, "taxgroup")))
        DefaultAddonTaxGroup();
    // Needed even when no group was filled in above, because the tax depends on the new amount.
    ApplyTaxGroupRate();
}

void ReceiptAddons::ApplyTaxGroupRate()
{
    TtbTable& addon = data_.RecAddons;
    const QString group = text(addon, "taxgroup");
    // A blank group, an absent host tax module and a group without a rate all lead to a tax of
    // zero.
    const std::optional<double> rate
        = blank(group) || KQTXDM == nullptr ? std::nullopt : HostTaxGroupRate(group);
    // The rate is a percentage: 200.00 at 8.25 gives 16.50.
    fieldOf(addon, "taxamt")
        .SetAsFloat(rate ? RoundCurrencyAwayFromZero(number(addon, "addchgamt") * *rate / 100.0) : 0.0);
    // The write above raised the flag through the field's change event. This tax follows from the
    // group, so it must not count as an altered one.
    taxChanged_ = false;
}

void ReceiptAddons::AltVendorValidate(TField& field)
{
    const QString typed = field.AsString();
    if (blank(typed))
        return;
    const std::optional<QString> found = HostVendorAsTypedOrFormatted(typed);
    if (!found)
        throw Exception(QStringLiteral("Vendor ") + typed + QStringLiteral(" not set up."));
    // Stored only when the host knows the vendor under a form other than the typed one;
    // AltVendorChange then puts that form into the field.
    if (*found != typed)
        formattedCode_ = *found;
}

void ReceiptAddons::AltVendorChange(TField& field)
{
    const QString formatted = std::exchange(formattedCode_, QString());
    if (!formatted.isEmpty() && formatted != field.AsString()) {
        // The write runs this handler again with the found form, and the dates and prorate mark
        // are set in that inner run.
        field.SetAsString(formatted);
        return;
    }
    if (blank(field.AsString()))
        return;
    TtbTable& addon = data_.RecAddons;
    const QDate today = QDate::currentDate();
    fieldOf(addon, "altsupinvdate").SetAsDate(today);
    fieldOf(addon, "altsupacctdate").SetAsDate(today);
    // Naming another vendor makes the charge a prorated one, so at the next post AfterPost removes
    // the row's mirror line if it has one.
    fieldOf(addon, "addchgprorate").SetAsInteger(1);
}
