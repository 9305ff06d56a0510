/*
 * Runs purchase-order entry behind its window: it opens the header, line and side tables, hooks
 * their events and claims order numbers while they are in use. Choices that need the user or the
 * host go through replaceable callables with defaults from the constructor, and what the screen
 * must show goes to the view. Open starts a blank header insert; from there StartNewOrder leads to
 * InsertNewOrder, or OrderNumberExit to ShowOrder. Field and record events then validate, reformat
 * and lock. NewOrderMode, quietCancel_ and lockedNumbers_ tie these paths together. CloseDown
 * stores an open line and releases the claims.
 */
#include "orders/POEntryData.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>

#include "data/ControlSettings.h"
#include "data/DocumentLocks.h"
#include "data/FolderSettings.h"
#include "data/ItemPricing.h"
#include "data/LockHandler.h"
#include "data/OrderNumbering.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostAccountRules.h"
#include "data/host/HostBudgetRules.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/HostRecords.h"
#include "data/host/HostVendorEntry.h"
#include "data/host/HostVendors.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQJCDM.h"
#include "data/host/UKQTXDM.h"
#include "orders/LineHostCodes.h"
#include "orders/OrderRecords.h"
#include "orders/OrderRows.h"
#include "orders/SubcontractDetails.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/settings/Registry.h"
#include "platform/ui/DialogService.h"

namespace {

const QString ponumberField = QStringLiteral("ponumber");
const QString postatusField = QStringLiteral("postatus");
const QString totalsKey = QStringLiteral("\\Software\\Quorvel\\POEntry");
constexpr double blanketLimit = 999999999.0;

using fieldaccess::fieldOf;
using fieldaccess::setText;
using fieldaccess::text;

// Makes sure the job (with its extra) has the cost code and category an
// item-set component line is about to carry.
void PrepareJobForSetComponent(
    const QString& job, const QString& extra, const QString& costCode, const QString& category)
{
    if (KQJCDM == nullptr)
        return;
    TKQJCDM& jobCost = *KQJCDM;
    try {
        // A filter left on this shared table could hide existing categories from the check below.
        jobCost.CATEGORIES.SetFiltered(false);
        if (jobCost.CATEGORIES.Active())
            jobCost.CATEGORIES.Refresh();
        // The cost code comes before the category, which is created under it. Each is added when
        // its check answers anything but 1, so codes already found are left alone.
        if (jobCost.CostCodeExists(job, extra, costCode) != 1)
            jobCost.AddCostCode(job, extra, costCode);
        if (StdCategoriesExist && CheckJobCategory(jobCost, job, extra, costCode, category) != 1)
            jobCost.CreateCategory(job, extra, costCode, FormatCategory(category));
    } catch (const Exception&) {
        // Ignored by rule: a code still missing is marked "ERROR" on the component line.
    }
}

QString jobCostMessage(const QString& number)
{
    return QStringLiteral("Order ") + number
        + QStringLiteral(
            " already exists in Job Cost but does not exist in Purchase Orders.  You cannot add it.");
}

// The key carries the program's file name, so differently named programs keep separate default
// locations: a program file Orders.exe gets a key ending in \Orders\POEntry.
QString defaultLocationKey()
{
    return QStringLiteral("\\Software\\Quorvel\\")
        + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral("\\POEntry");
}

// Looks a code up in a host table by its key, reading the table afresh once
// before giving up (another program may have added it meanwhile).
// Makes the item current in the central item table; false when there is none.
bool findItem(const QString& item)
{
    // The table is shared and stays open; a successful search moves its current record for its
    // other users as well.
    TtbTable& items = QZDM->Items;
    if (!items.Active())
        items.Open();
    return items.Locate(QStringLiteral("itemcode"), item, loCaseInsensitive);
}

}

// The hooks keep the addresses of header and lines and read them when called, so both tables must
// outlive the hooks. The members set here replace what the caller put in them; the others stay as
// they were.
void AddHostLineHooks(POLineHooks& hooks, const TDataSet& header, const TDataSet& lines)
{
    const TDataSet* const orderHeader = &header;
    const TDataSet* const orderLines = &lines;
    hooks.DefaultGLAccount = [orderHeader](const TDataSet& line) {
        return DefaultGLAccount(text(line, "job"), text(line, "extra"), text(line, "costcode"),
            text(line, "category"), text(line, "equipment"), text(line, "equipcostcode"),
            text(line, "itemcode"), text(line, "location"), text(*orderHeader, "supplier"));
    };
    hooks.DefaultTaxGroup = [orderHeader](const TDataSet& line) {
        // The item's own group is read from the item record the rule finds
        // current; an item not on file contributes nothing.
        QString item = text(line, "itemcode");
        if (!IsBlank(item) && !findItem(item))
            item.clear();
        return DefaultTaxGroup(text(line, "job"), text(line, "extra"), text(line, "costcode"),
            text(line, "category"), item, text(*orderHeader, "taxgroup"), text(*orderHeader, "supplier"),
            text(*orderHeader, "stocklocation"));
    };
    // This hook is given a field name and a value but no line, so the job comes from the current
    // record of the line table.
    hooks.HostCodeExists = [orderLines](const QString& field, const QString& value) {
        return LineHostCodeExists(field, value, text(*orderLines, "job"));
    };
    hooks.TaxGroupRate = [](const QString& group) { return HostTaxGroupRate(group); };
    // The amounts the line had when it was last stored are what the host already counts.
    hooks.CheckJobBudget = [](const TDataSet& line) {
        // OldValue supplies the stored amount: a line stored at 500.00 and raised to 650.00 passes
        // 650.00 together with 500.00, so the check has the new amount and the one already
        // counted.
        const TField& value = fieldOf(line, "origextendedvalue");
        const TField& tax = fieldOf(line, "taxamount");
        CheckJobBudget(text(line, "job"), text(line, "extra"), text(line, "costcode"), text(line, "category"),
            text(line, "taxgroup"), value.AsFloat(), value.OldValue().toDouble(), tax.AsFloat(),
            tax.OldValue().toDouble());
    };
    hooks.PrepareSetCostCode = PrepareJobForSetComponent;
}

QStringList AllOrderTypeTexts()
{
    return { QStringLiteral("Purchase Order\t1"), QStringLiteral("Blanket Order\t2"),
        QStringLiteral("Unit Rate Order\t3"), QStringLiteral("Subcontract Order\t4") };
}

// The code is what follows the tab: in "Blanket Order\t2" the tab is at index 13, so mid(14) gives
// "2". A text without a tab, an empty one included, gives "1".
QString OrderTypeCodeOf(const QString& typeText)
{
    const int tab = typeText.indexOf(QLatin1Char('\t'));
    return tab < 0 ? QStringLiteral("1") : typeText.mid(tab + 1);
}

// A code that matches no type is named Purchase Order, in line with the "1" that OrderTypeCodeOf
// falls back to.
QString OrderTypeName(const QString& potype)
{
    for (const QString& type : AllOrderTypeTexts())
        if (OrderTypeCodeOf(type) == potype)
            return type.section(QLatin1Char('\t'), 0, 0);
    return QStringLiteral("Purchase Order");
}

POEntryData::POEntryData(TtbDatabase& database, POEntryView& view)
    : view_(view)
{
    SetUpTables(database);
    SetUpHandlers();
    // The purchase-order sequence, claimed for this session before it is
    // handed out.
    NextOrderNumber = [] { return ::NextOrderNumber(1, false); };
    // Works without a dialog: it accepts at once and takes the typed number, or the next one when
    // nothing was typed. With no default type it uses the first type offered, and an empty list
    // still gives type 1, because OrderTypeCodeOf answers "1" for an empty text.
    SelectOrderType = [](POEntryData& entry, const QString& typedNumber) {
        OrderTypeChoice choice;
        choice.accepted = true;
        choice.NewOrderNumber = IsBlank(typedNumber) ? entry.NextOrderNumber() : typedNumber.trimmed();
        choice.OrderNumberAssigned = true;
        choice.NewOrderType = entry.DefaultOrderType > 0 ? QString::number(entry.DefaultOrderType)
                                                         : OrderTypeCodeOf(entry.OrderTypeList.value(0));
        return choice;
    };
    FindJobPriceList
        = [](const QString& vendor, const QString& job) { return ::FindJobPriceList(*QZDM, vendor, job); };
    AttachLineRules = [this](POEntryData&) {
        // Works on a copy, so the window's LineHooks stay as given. Hooks the window sets after
        // this has run do not reach the rules until they are attached again.
        POLineHooks hooks = LineHooks;
        hooks.LockOrder = [this] { LockOrder(); };
        hooks.UpdateFooter = [this](double value, double tax, double) { view_.ShowFooterTotals(value, tax); };
        AddHostLineHooks(hooks, POHeader, PODetail);
        // An unset AddJob answers false, so the rules can call the hook without testing for it;
        // AddExtra below works the same way.
        hooks.AddJob = [this](const QString& job) { return AddJob && AddJob(job); };
        hooks.AddExtra
            = [this](const QString& job, const QString& extra) { return AddExtra && AddExtra(job, extra); };
        LineRules = std::make_unique<POLineRules>(*QZDM, POHeader, PODetail, LineFlags, std::move(hooks));
        LineRules->Attach();
    };
    // Until the line rules are attached there is nothing to sum with, so the footer shows the
    // totals stored in the header.
    RecalcOrderTotals = [this](POEntryData&) {
        if (LineRules != nullptr) {
            LineRules->RecalcOrderTotals();
            return;
        }
        view_.ShowFooterTotals(
            fieldOf(POHeader, "poorigamount").AsFloat(), fieldOf(POHeader, "taxtotal").AsFloat());
    };
    AddVendor = [](const QString& vendor) { AddVendorInHost(vendor); };
}

POEntryData::~POEntryData() = default;

void POEntryData::SetUpTables(TtbDatabase& database)
{
    for (TtbTable* table : { &POHeader, &PODetail, &PODTotals, &ListPO, &poheadsd, &pohmisc })
        table->SetDatabase(&database);
    POHeader.Name = QStringLiteral("POHeader");
    POHeader.SetTableName(QStringLiteral("poheader"));
    // The tables that follow the order shown, by its number.
    const auto detail = [this](TtbTable& table, const char* name, const char* file, const char* index) {
        table.Name = QLatin1String(name);
        table.SetTableName(QLatin1String(file));
        table.SetIndexName(QLatin1String(index));
        // Linked through dsPOHeader on ponumber, the table shows the rows of the current header
        // and follows when the header moves.
        table.SetMasterSource(&dsPOHeader);
        table.SetMasterFields(ponumberField);
    };
    detail(PODTotals, "PODTotals", "podetail", " 1 - ponumber");
    detail(poheadsd, "poheadsd", "poheadsd", " 0 - ponumber");
    detail(pohmisc, "pohmisc", "pohmisc", " 0 - ponumber");
    detail(PODetail, "PODetail", "podetail", " 1 - ponumber");
    // Brings the lines in line number order, while the leading ponumber still serves the link to
    // the header.
    PODetail.SetIndexFieldNames(QStringLiteral("ponumber;polineno"));
    orders::AddOrderLineCalcFields(PODetail);
    PODetail.OnCalcFields = [](TDataSet& lines) { orders::CalcOrderLineFields(lines); };
    ListPO.Name = QStringLiteral("ListPO");
    ListPO.SetTableName(QStringLiteral("poheader"));
    ListPO.SetReadOnly(true);
    // Keeps committed and voided orders out of the list. POHeader has no such filter, so they can
    // still be reached by typing their number.
    ListPO.SetFilter(QStringLiteral("Committed=False and Voided=False"));
    ListPO.SetFiltered(true);
}

void POEntryData::SetUpHandlers()
{
    // The field objects must exist before bind looks them up, and this runs from the constructor,
    // ahead of Open.
    POHeader.PrepareFields();
    POHeader.OnNewRecord = [this](TDataSet& d) { POHeaderNewRecord(d); };
    POHeader.BeforeEdit = [this](TDataSet& d) { POHeaderBeforeEdit(d); };
    POHeader.BeforePost = [this](TDataSet& d) { POHeaderBeforePost(d); };
    POHeader.AfterPost = [this](TDataSet& d) { POHeaderAfterPost(d); };
    POHeader.BeforeCancel = [this](TDataSet& d) { POHeaderBeforeCancel(d); };
    POHeader.AfterCancel = [this](TDataSet& d) { POHeaderAfterCancel(d); };
    POHeader.BeforeScroll = [this](TDataSet& d) { POHeaderBeforeScroll(d); };
    POHeader.AfterScroll = [this](TDataSet& d) { POHeaderAfterScroll(d); };
    poheadsd.PrepareFields();
    // A new subcontract record starts with the vendor's insurance.
    poheadsd.OnNewRecord = [this](TDataSet& details) {
        setText(details, "ponumber", text(POHeader, "ponumber"));
        orders::CopyOrderVendorInsurance(details, POHeader);
    };
    orders::AttachChecklistDates(poheadsd);
    poheadsd.OnEditError = poheadsd.OnPostError
        = LockedRecordHandler(QStringLiteral("order header"), false, false);
    const auto errors = LockedRecordHandler(QStringLiteral("order header"), false, false);
    POHeader.OnEditError = errors;
    POHeader.OnPostError = errors;
    POHeader.OnDeleteError = errors;
    auto bind = [this](const char* name, void (POEntryData::*validate)(TField&),
                    void (POEntryData::*change)(TField&)) {
        // Passing nullptr for a handler leaves that event of the field as it is.
        TField& field = fieldOf(POHeader, name);
        if (validate)
            field.OnValidate = [this, validate](TField& f) { (this->*validate)(f); };
        if (change)
            field.OnChange = [this, change](TField& f) { (this->*change)(f); };
    };
    bind("ponumber", nullptr, &POEntryData::POHeaderponumberChange);
    bind("supplier", &POEntryData::POHeadersupplierValidate, &POEntryData::POHeadersupplierChange);
    bind("job", &POEntryData::POHeaderjobValidate, &POEntryData::POHeaderjobChange);
    bind("potype", &POEntryData::POHeaderpotypeValidate, &POEntryData::POHeaderpotypeChange);
    bind("podate", &POEntryData::POHeaderpodateValidate, nullptr);
    bind("blanketamt", &POEntryData::POHeaderblanketamtValidate, nullptr);
    bind("taxgroup", &POEntryData::POHeadertaxgroupValidate, &POEntryData::POHeadertaxgroupChange);
    bind("podesc", nullptr, &POEntryData::POHeaderpodescChange);
}

// --- opening and closing ----------------------------------------------------

void POEntryData::Open()
{
    // The settings come first: the insert at the end runs POHeaderNewRecord, which fills potype
    // from DefaultOrderType.
    LoadUserSettings();
    LoadOrderTypeList();
    for (TtbTable* table : { &POHeader, &ListPO, &PODetail, &PODTotals, &poheadsd, &pohmisc })
        table->Open();
    if (AttachLineRules)
        AttachLineRules(*this);
    // The window opens on a blank order, ready for an order number.
    POHeader.Insert();
}

void POEntryData::CloseDown()
{
    // A line still being edited is stored before the claims go. If storing it throws, UnlockOrder
    // is not reached and the order stays claimed.
    if (PODetail.Active())
        PODetail.CheckBrowseMode();
    UnlockOrder();
}

void POEntryData::LoadUserSettings()
{
    // Both rights are granted until a user record says otherwise, so an empty or unknown user ID
    // works without these limits.
    OrderTypeChangeAllowed = true;
    NumberOverrideAllowed = true;
    if (UserID.isEmpty())
        return;
    const TableScope scope(GFDM->Users);
    if (!GFDM->Users.Locate(QStringLiteral("userid"), UserID, loCaseInsensitive))
        return;
    OrderTypeChangeAllowed = fieldOf(GFDM->Users, "allowpochg").AsBoolean();
    // The field counts the other way round: True in pooverride withdraws the right to type a
    // number of one's own.
    NumberOverrideAllowed = !fieldOf(GFDM->Users, "pooverride").AsBoolean();
}

void POEntryData::LoadOrderTypeList()
{
    const TableScope control(QZDM->POCtl);
    QZDM->POCtl.First();
    const QStringList all = AllOrderTypeTexts();
    // Reads the current POCtl record, so it depends on the scope and the First above.
    auto inUse = [](int type) {
        return fieldOf(QZDM->POCtl, QStringLiteral("usepo%1").arg(type).toLatin1().constData()).AsBoolean();
    };
    OrderTypeList.clear();
    OrderTypeIndex = 0;
    DefaultOrderType = 0;
    bool userFound = false;
    if (!UserID.isEmpty()) {
        const TableScope users(GFDM->Users);
        userFound = GFDM->Users.Locate(QStringLiteral("userid"), UserID, loCaseInsensitive);
        if (userFound) {
            for (int type = 1; type <= 4; ++type) {
                const QString userRight = QStringLiteral("potype%1").arg(type);
                // A type is offered when both the user's right and the folder's setting allow it.
                if (GFDM->Users.FieldByName(userRight).AsBoolean() && inUse(type))
                    OrderTypeList << all.at(type - 1);
            }
            // A default the user may not enter, or none, falls back to the first type offered.
            const int wanted = fieldOf(GFDM->Users, "defaultpotype").AsInteger();
            // The position is searched by text, since the offered list may have gaps. With types 1
            // and 3 offered and 3 as default, all.value(2) is the unit rate text, found at index
            // 1. A default of 0 asks for value(-1), an empty text that is not in the list.
            const int offeredAt = OrderTypeList.indexOf(all.value(wanted - 1));
            if (wanted > 0 && offeredAt >= 0) {
                DefaultOrderType = wanted;
                OrderTypeIndex = offeredAt;
            } else {
                DefaultOrderType = 1;
            }
        }
    }
    // Without a user record DefaultOrderType stays 0, which makes the standard SelectOrderType
    // take the first type offered. The full list stands in when the settings enable no type; a
    // known user with no usable type gets an empty list instead.
    if (!userFound) {
        for (int type = 1; type <= 4; ++type)
            if (inUse(type))
                OrderTypeList << all.at(type - 1);
        if (OrderTypeList.isEmpty())
            OrderTypeList = all;
    }
}

// --- locks ---------------------------------------------------------------------

void POEntryData::LockOrder() { LockOrderNumber(text(POHeader, "ponumber")); }

void POEntryData::LockOrderNumber(const QString& number)
{
    // A number already held is not claimed again, so the new-number, edit and line paths can all
    // call this freely. It is noted after ClaimOrder returns, so a claim that throws leaves
    // nothing to release.
    if (number.isEmpty() || lockedNumbers_.contains(number))
        return;
    orders::ClaimOrder(number);
    lockedNumbers_ << number;
}

void POEntryData::UnlockOrderNumber(const QString& number)
{
    // A number not claimed through this object is left alone, so scrolling past an order does not
    // disturb a lock it never took.
    if (!lockedNumbers_.contains(number))
        return;
    GFDM->UnlockDocument(DocumentType::PurchaseOrder, number);
    lockedNumbers_.removeAll(number);
}

void POEntryData::UnlockOrder()
{
    // Loops over a copy, because UnlockOrderNumber removes entries from lockedNumbers_. This also
    // releases numbers the header no longer shows, such as an assigned number the user typed over.
    for (const QString& number : QStringList(lockedNumbers_))
        UnlockOrderNumber(number);
}

// --- new orders --------------------------------------------------------------------

bool POEntryData::StartNewOrder(const QString& typedText)
{
    {
        const TableScope control(QZDM->POCtl);
        QZDM->POCtl.First();
        bool anyType = false;
        for (const char* name : { "usepo1", "usepo2", "usepo3", "usepo4" })
            anyType = anyType || fieldOf(QZDM->POCtl, name).AsBoolean();
        if (!anyType)
            throw Exception(QStringLiteral(
                "You must set up order types in Data Folder Settings before you can enter orders"));
    }
    // The order shown keeps what was typed into it: its edit is stored (a
    // refusal tells why no new order starts) before the new order's type is asked.
    if (POHeader.State() == TDataSetState::dsEdit)
        POHeader.Post();
    TypedOrderNumber = typedText;
    const OrderTypeChoice choice = SelectOrderType(*this, typedText);
    OrderNumberAssigned = choice.OrderNumberAssigned;
    NewOrderLocation = choice.NewOrderLocation;
    if (!choice.accepted)
        return false;
    // Claimed before the insert, so a refused claim stops the order before a record is begun. An
    // empty number is passed over here and claimed when InsertNewOrder writes the next one.
    LockOrderNumber(choice.NewOrderNumber);
    InsertNewOrder(choice.NewOrderNumber, choice.NewOrderType);
    if (!choice.NumberingJob.isEmpty())
        setText(POHeader, "job", choice.NumberingJob);
    return true;
}

void POEntryData::InsertNewOrder(const QString& number, const QString& type)
{
    RefreshTables();
    view_.EnableEntry();
    view_.ShowGeneralPage();
    // Drops the blank insert that Open leaves behind. An insert that already has a number is kept,
    // and the state test below then ends the method.
    if (HeaderInserting() && IsBlank(text(POHeader, "ponumber")))
        CancelInsertQuietly();
    // Set after the cancel, because POHeaderBeforeCancel clears it.
    NewOrderMode = true;
    if (POHeader.State() != TDataSetState::dsBrowse)
        return;
    POHeader.Insert();
    // Writing the number fires its change event, which claims it. The result is kept in
    // AssignedOrderNumber for OrderNumberExit to compare with what the user types.
    setText(POHeader, "ponumber", number.isEmpty() ? NextOrderNumber() : number);
    AssignedOrderNumber = text(POHeader, "ponumber");
    view_.SetNewButtonsEnabled(false);
    view_.ShowOrderNumber(AssignedOrderNumber);
    fieldOf(POHeader, "committed").SetAsBoolean(false);
    fieldOf(POHeader, "postatus").SetAsInteger(1);
    setText(POHeader, "potype", type);
    view_.FocusVendor();
    QString location = NewOrderLocation;
    // The location falls back in steps: the one chosen with the order, then the one saved in the
    // registry, then CtlDefaultLocation.
    if (location.isEmpty())
        location = SavedDefaultLocation();
    if (location.isEmpty())
        location = CtlDefaultLocation;
    setText(POHeader, "stocklocation", location);
}

void POEntryData::RefreshTables()
{
    // A table in edit or insert is skipped, so refreshing does not disturb what is being entered.
    for (TtbTable* table : { &ListPO, &PODetail, &pohmisc })
        if (table->Active() && table->State() == TDataSetState::dsBrowse)
            table->Refresh();
}

// --- the order-number box ------------------------------------------------------------

bool POEntryData::OrderExists(const QString& number)
{
    // Searches the central order table, so the header on screen keeps its record and its edit
    // state.
    const TableScope scope(QZDM->POH);
    return QZDM->POH.FindKey({ number });
}

bool POEntryData::HostCommitmentExists(const QString& number)
{
    // Without job cost there is no commitment to collide with, and the number counts as free on
    // that side.
    if (!JCPresent || KQJCDM == nullptr)
        return false;
    return FindHostRecord(KQJCDM->COMMITMENTS, RightJustifyCode12(number.trimmed()));
}

bool POEntryData::OrderNumberNotInList(const QString& typedText)
{
    const QString number = typedText.trimmed();
    if (HostCommitmentExists(number)) {
        dialogs().error(jobCostMessage(number));
        return false;
    }
    // Without the override right no question is asked; the number is simply not taken.
    if (!NumberOverrideAllowed)
        return false;
    if (dialogs().ask(MessageKind::Confirmation,
            QStringLiteral("Order ") + number + QStringLiteral(" does not exist.  Do you want to add it?"),
            DialogButton::Yes | DialogButton::No)
        != DialogButton::Yes)
        return false;
    return AddTypedOrder(number);
}

bool POEntryData::AddTypedOrder(const QString& number)
{
    // Cleared first, so that true after StartNewOrder comes from the choice made in this call.
    OrderNumberAssigned = false;
    StartNewOrder(number);
    // StartNewOrder can return without an insert, hence both tests. The number is written again
    // because the choice may have brought a different one than was typed; otherwise a leftover
    // insert is dropped below.
    if (OrderNumberAssigned && HeaderInserting()) {
        setText(POHeader, "ponumber", number);
        view_.ShowOrderNumber(number);
        view_.FocusVendor();
        return true;
    }
    if (HeaderInserting())
        CancelInsertQuietly();
    return false;
}

void POEntryData::OrderNumberExit(const QString& typedText)
{
    const QString number = typedText.trimmed();
    // Outside new-order mode the box is a search. An existing order is shown, a number known to
    // job cost alone is refused, and an unknown one is offered for adding; without the right or on
    // a No, the box goes back to the order shown.
    if (!NewOrderMode) {
        if (number.isEmpty()) {
            view_.ShowGeneralPage();
            view_.FocusOrderNumber(false);
            throw Exception(QStringLiteral("Order number cannot be blank."));
        }
        if (OrderExists(number)) {
            ShowOrder(number);
            return;
        }
        if (HostCommitmentExists(number)) {
            view_.FocusOrderNumber(true);
            throw Exception(jobCostMessage(number));
        }
        if (NumberOverrideAllowed
            && dialogs().ask(MessageKind::Confirmation,
                   QStringLiteral("Purchase order ") + number
                       + QStringLiteral(" does not exist.  Do you want to add it?"),
                   DialogButton::Yes | DialogButton::No)
                == DialogButton::Yes) {
            AddTypedOrder(number);
            return;
        }
        view_.ShowOrderNumber(text(POHeader, "ponumber"));
        return;
    }
    if (!HeaderInserting())
        return;
    // With 1005 assigned, typing 1006 without the right puts 1005 back in the box before the
    // refusal is raised. Leaving 1005 as it is passes.
    if (!NumberOverrideAllowed && number != AssignedOrderNumber) {
        view_.ShowOrderNumber(AssignedOrderNumber);
        view_.FocusVendor();
        throw Exception(QStringLiteral("You are not permitted to override the order number sequences."));
    }
    if (number == text(POHeader, "ponumber"))
        return;
    if (OrderExists(number))
        throw Exception(QStringLiteral("This order number already exists."));
    if (HostCommitmentExists(number))
        throw Exception(jobCostMessage(number));
    // Both checks above must pass first, since setting the field claims the number at once through
    // POHeaderponumberChange.
    setText(POHeader, "ponumber", number);
}

void POEntryData::ShowOrder(const QString& number)
{
    // An unfinished new order is dropped without a question, while an edit is stored by
    // CheckBrowseMode. If that store is refused, the search is not reached and the present order
    // stays.
    if (HeaderInserting())
        CancelInsertQuietly();
    POHeader.CheckBrowseMode();
    if (!POHeader.FindKey({ number }))
        throw Exception(QStringLiteral("Order ") + number + QStringLiteral(" does not exist."));
}

void POEntryData::OrderListDropDown()
{
    ListPO.Refresh();
    // A plain cancel, so POHeaderBeforeCancel asks before a new order that already has a number is
    // given up.
    if (HeaderInserting())
        POHeader.Cancel();
}

// --- navigation ------------------------------------------------------------------------

bool POEntryData::LeaveInsertForMove()
{
    if (!HeaderInserting())
        return false;
    // A blank insert is dropped, a numbered one stored. If POHeaderBeforePost refuses the store,
    // its exception also prevents the move that was asked for.
    if (IsBlank(text(POHeader, "ponumber")))
        CancelInsertQuietly();
    else
        POHeader.Post();
    return true;
}

void POEntryData::GoFirst()
{
    LeaveInsertForMove();
    POHeader.First();
}

void POEntryData::GoPrior()
{
    LeaveInsertForMove();
    POHeader.Prior();
}

void POEntryData::GoNext()
{
    // Leaving an insert counts as the move itself: the record current after the post or cancel
    // stays. The other three directions move on in either case.
    if (!LeaveInsertForMove())
        POHeader.Next();
}

void POEntryData::GoLast()
{
    LeaveInsertForMove();
    POHeader.Last();
}

// --- other boxes ---------------------------------------------------------------------------

bool POEntryData::HeaderCommitted() const { return fieldOf(POHeader, "postatus").AsInteger() > 1; }

void POEntryData::CheckNotCommitted(const QString& message)
{
    if (HeaderCommitted())
        throw Exception(message);
}

void POEntryData::CheckApprovalState()
{
    // Without advanced approval the state is not even read; with it, states other than 1 and 3 let
    // the change pass.
    if (!UseAdvancedApproval)
        return;
    switch (fieldOf(POHeader, "approvalstate").AsInteger()) {
    case 1:
        throw Exception(QStringLiteral("A request for approval has been sent for this order and therefore it "
                                       "cannot be modified at this time."));
    case 3:
        throw Exception(QStringLiteral(
            "This order has been approved for commitment and therefore it cannot be modified at this time."));
    default:
        break;
    }
}

void POEntryData::BlanketEnter()
{
    // Turns the user back on entering the box; POHeaderblanketamtValidate tests the same again for
    // a value that arrives another way.
    if (HeaderCommitted()) {
        view_.ShowGeneralPage();
        view_.FocusOrderNumber(false);
        throw Exception(QStringLiteral("You cannot change the Blanket amount on a committed order."));
    }
}

void POEntryData::AuthorisationEnter()
{
    if (IsBlank(text(POHeader, "ponumber")))
        throw Exception(QStringLiteral("You must enter an Order Number first"));
    if (HeaderCommitted()) {
        view_.ShowGeneralPage();
        view_.FocusOrderNumber(false);
        throw Exception(QStringLiteral("You cannot change the authorization on a committed order."));
    }
}

void POEntryData::VendorPickerCheck()
{
    CheckNotCommitted(QStringLiteral("You cannot change the vendor on a committed order."));
    CheckApprovalState();
    if (IsBlank(text(POHeader, "ponumber"))) {
        view_.ShowGeneralPage();
        view_.FocusOrderNumber(false);
        throw Exception(QStringLiteral("Order number cannot be blank."));
    }
}

void POEntryData::TaxGroupExit(const QString& typedText)
{
    if (!TaxInUse() || KQTXDM == nullptr)
        return;
    TtbTable& groups = KQTXDM->TAXGROUPS;
    // The typed text is brought to key form before the search. The search also leaves the table
    // standing on the group found, which is the one the header takes below.
    if (!typedText.isEmpty() && !FindHostRecord(groups, FormatTaxGroup(typedText)))
        throw Exception(QStringLiteral("Invalid tax group."));
    if (!groups.Active())
        groups.Open();
    // The header takes the group the list stands on: an emptied box gets the
    // last group found back.
    if (groups.IsEmpty())
        return;
    const QString group = text(groups, "GGROUP");
    // Compared first, so that leaving the box unchanged does not put the header into edit, which
    // would claim the order through POHeaderBeforeEdit.
    if (group != text(POHeader, "taxgroup")) {
        POHeader.Edit();
        setText(POHeader, "taxgroup", group);
    }
}

void POEntryData::CheckPriceList(const QString& typedText, const QStringList& priceLists)
{
    // An empty box passes. The comparison is exact, so a name that differs in case is refused.
    if (!typedText.isEmpty() && !priceLists.contains(typedText))
        throw Exception(
            typedText + QStringLiteral(" is not a valid price list. Please select one from the list."));
}

void POEntryData::PageChanging()
{
    // The store runs POHeaderBeforePost, so a missing number or vendor raises its exception here,
    // during the page change.
    if (HeaderEditing())
        POHeader.Post();
}

void POEntryData::LineGridEnter()
{
    if (orders::OrderStatusName(fieldOf(POHeader, "postatus").AsInteger()) != QLatin1String("Pending"))
        return;
    // The header goes to file before a line is begun, since lines belong to it by its number.
    if (POHeader.State() == TDataSetState::dsInsert || POHeader.State() == TDataSetState::dsEdit)
        POHeader.Post();
    // An order held by its approval takes no line: the focus reaching its
    // grid (Finish turning back to the General page) is no change.
    if (UseAdvancedApproval && orders::ApprovalHoldsChanges(fieldOf(POHeader, "approvalstate").AsInteger()))
        return;
    if (orders::OrderTypeOf(text(POHeader, "potype")) == orders::OrderType::Subcontract
        && (poheadsd.State() == TDataSetState::dsEdit || poheadsd.State() == TDataSetState::dsInsert))
        poheadsd.Post();
    // Starts a new line from browsing; a line already being entered or changed is left as it is.
    if (PODetail.State() == TDataSetState::dsBrowse)
        PODetail.Append();
}

bool POEntryData::Finish()
{
    view_.ShowGeneralPage();
    // An edit is stored at once. An insert is left for the end of the method, where it is
    // cancelled rather than stored.
    if (POHeader.State() == TDataSetState::dsEdit)
        POHeader.Post();
    if ((poheadsd.State() == TDataSetState::dsEdit || poheadsd.State() == TDataSetState::dsInsert)
        && !IsBlank(text(poheadsd, "ponumber")))
        poheadsd.Post();
    if (HeaderInserting()) {
        if (!IsBlank(text(POHeader, "ponumber"))
            && dialogs().ask(MessageKind::Confirmation,
                   QStringLiteral("Do you wish to cancel the current order?"),
                   DialogButton::Yes | DialogButton::No)
                != DialogButton::Yes)
            return false;
        // The question has been asked above, so the quiet cancel avoids a second one from
        // POHeaderBeforeCancel. A blank insert goes without any question.
        CancelInsertQuietly();
    }
    return true;
}

// --- saved settings ------------------------------------------------------------------------

bool POEntryData::TotalsBarSetting()
{
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(totalsKey) || !registry.ValueExists(QStringLiteral("Totals")))
        return true;
    // The stored text is reversed: "0" means shown and "1" hidden. A missing key or value counts
    // as shown.
    return registry.ReadString(QStringLiteral("Totals")) == QLatin1String("0");
}

void POEntryData::SaveTotalsBarSetting(bool shown)
{
    TRegistry registry;
    registry.OpenKey(totalsKey, true);
    registry.WriteString(QStringLiteral("Totals"), shown ? QStringLiteral("0") : QStringLiteral("1"));
}

QString POEntryData::SavedDefaultLocation()
{
    TRegistry registry;
    // A missing key or value gives an empty text, which sends InsertNewOrder on to
    // CtlDefaultLocation.
    if (!registry.OpenKeyReadOnly(defaultLocationKey())
        || !registry.ValueExists(QStringLiteral("DefaultLoc")))
        return {};
    return registry.ReadString(QStringLiteral("DefaultLoc"));
}

void POEntryData::SaveDefaultLocation(const QString& location)
{
    TRegistry registry;
    registry.OpenKey(defaultLocationKey(), true);
    registry.WriteString(QStringLiteral("DefaultLoc"), location);
}

// --- header handlers ------------------------------------------------------------------------

bool POEntryData::HeaderEditing() const
{
    return POHeader.State() == TDataSetState::dsEdit || POHeader.State() == TDataSetState::dsInsert;
}

bool POEntryData::HeaderInserting() const { return POHeader.State() == TDataSetState::dsInsert; }

void POEntryData::CancelInsertQuietly()
{
    // POHeaderBeforeCancel reads this flag to skip its question. It is reset on the exception path
    // too; left set, it would silence the question at the user's next cancel.
    quietCancel_ = true;
    try {
        POHeader.Cancel();
    } catch (...) {
        quietCancel_ = false;
        throw;
    }
    quietCancel_ = false;
}

void POEntryData::POHeaderNewRecord(TDataSet& header)
{
    const QDate today = QDate::currentDate();
    for (const char* name : { "podate", "deliverydate", "srcecurrratedate", "datestamp" })
        fieldOf(header, name).SetAsDate(today);
    if (TaxInUse())
        setText(header, "taxgroup", CtlDefaultTaxGroup);
    {
        // A new order starts in the home currency, which goes with the exchange rate of 1 set
        // below.
        const TableScope control(QZDM->Control);
        QZDM->Control.First();
        setText(header, "srcecurrency", text(QZDM->Control, "homecurrency"));
        setText(header, "srcecurrratetype", text(QZDM->Control, "defaultratetype"));
    }
    fieldOf(header, "srcecurrrate").SetAsFloat(1.0);
    setText(header, "operator", UserID);
    fieldOf(header, "postatus").SetAsInteger(1);
    setText(header, "potype", DefaultOrderType > 0 ? QString::number(DefaultOrderType) : QStringLiteral("1"));
    if (!UserID.isEmpty()) {
        // A user not on file leaves approvalID as the new record has it.
        const TableScope users(GFDM->Users);
        if (GFDM->Users.Locate(QStringLiteral("userid"), UserID, loCaseInsensitive))
            setText(header, "approvalID", text(GFDM->Users, "approvalID"));
    }
}

void POEntryData::POHeaderBeforeEdit(TDataSet&) { LockOrder(); }

void POEntryData::POHeaderBeforePost(TDataSet& header)
{
    const QString number = text(header, "ponumber");
    if (IsBlank(number)) {
        view_.ShowGeneralPage();
        view_.FocusOrderNumber(false);
        throw Exception(QStringLiteral("Order Number cannot be blank"));
    }
    if (IsBlank(text(header, "supplier"))) {
        if (header.State() == TDataSetState::dsInsert) {
            if (dialogs().ask(MessageKind::Confirmation, QStringLiteral("Vendor is blank. Cancel the order?"),
                    DialogButton::Yes | DialogButton::No)
                == DialogButton::Yes) {
                // The cancel takes away the very record being posted, so the EAbort below has to
                // follow. The box then shows the number of the record that is current after it.
                CancelInsertQuietly();
                NewOrderMode = false;
                view_.ShowOrderNumber(text(header, "ponumber"));
            } else {
                view_.FocusOrderNumber(false);
            }
            // Ends the post without a further message, as the user has just answered a question.
            // After a No the insert stays open, so the vendor can still be entered.
            throw EAbort();
        }
        view_.ShowGeneralPage();
        view_.FocusVendor();
        throw Exception(QStringLiteral("Vendor code cannot be blank."));
    }
    // Any stored order of that number, committed ones included: the key would
    // refuse it anyway, without saying why.
    if (header.State() == TDataSetState::dsInsert && OrderExists(number))
        throw Exception(QStringLiteral("This Order already exists. Please enter a new Order Number."));
    NewOrderMode = false;
}

void POEntryData::POHeaderAfterPost(TDataSet&)
{
    view_.SetNewButtonsEnabled(true);
    LockRetryCount = 0;
}

void POEntryData::POHeaderBeforeCancel(TDataSet& header)
{
    // Cleared at the start, so that a number from an earlier cancel cannot be released by
    // POHeaderAfterCancel.
    cancelledNumber_.clear();
    if (header.State() != TDataSetState::dsInsert)
        return;
    // A new order ends with its cancel, whatever its number.
    NewOrderMode = false;
    const QString number = text(header, "ponumber");
    if (IsBlank(number))
        return;
    if (!quietCancel_
        && dialogs().ask(MessageKind::Confirmation,
               QStringLiteral("As you sure you want to cancel order ") + number,
               DialogButton::Yes | DialogButton::No)
            != DialogButton::Yes)
        throw EAbort();
    // Remembered because the header stands on another record once the cancel is done. It is set
    // after the question, so an order the user keeps also keeps its claim.
    cancelledNumber_ = number;
}

void POEntryData::POHeaderAfterCancel(TDataSet&)
{
    view_.SetNewButtonsEnabled(true);
    // The number of a cancelled new order is free again for any workstation.
    if (!cancelledNumber_.isEmpty() && cancelledNumber_ != text(POHeader, "ponumber"))
        UnlockOrderNumber(cancelledNumber_);
    cancelledNumber_.clear();
}

void POEntryData::POHeaderBeforeScroll(TDataSet& header)
{
    // Leaving a shown order (browsed or being edited) releases its lock row;
    // a new order's number stays claimed until it is posted or cancelled.
    if (header.State() != TDataSetState::dsInsert && !header.IsEmpty())
        UnlockOrderNumber(text(header, "ponumber"));
}

void POEntryData::POHeaderAfterScroll(TDataSet& header)
{
    // Carried values come from lines of the order shown; another order
    // starts without them.
    LineFlags.LinePostedSinceScroll = false;
    view_.ShowGeneralPage();
    view_.ShowTypePanels(text(header, "potype").trimmed());
    view_.ShowFooterTotals(fieldOf(header, "poorigamount").AsFloat(), fieldOf(header, "taxtotal").AsFloat());
    view_.ShowOrderNumber(text(header, "ponumber"));
}

void POEntryData::POHeaderponumberChange(TField& field)
{
    // Claims the number as soon as it stands in the header, before the order is stored.
    // LockOrderNumber ignores one already held.
    if (!field.AsString().isEmpty())
        LockOrderNumber(field.AsString());
}

void POEntryData::POHeadersupplierValidate(TField& field)
{
    CheckNotCommitted(QStringLiteral("You cannot change the vendor on a committed order."));
    CheckApprovalState();
    const QString code = field.AsString();
    // A blank vendor passes here and is refused by POHeaderBeforePost, so the box may be emptied
    // in the meantime.
    if (IsBlank(code))
        return;
    CheckHeaderVendor(code, AddVendor);
}

void POEntryData::POHeadersupplierChange(TField& field)
{
    const QString code = field.AsString();
    if (!IsBlank(code) && code != FormatVendor(code)) {
        // Setting the field fires this event again with the formatted code. That inner run copies
        // the vendor's data, so the outer one returns.
        field.SetAsString(FormatVendor(code));
        return;
    }
    if (IsBlank(code)) {
        for (const char* name :
            { "supname", "supadd1", "supadd2", "supadd3", "supaddstate", "supaddzip", "supfaxno" })
            setText(POHeader, name, QString());
    } else {
        CopyVendorAddress(code);
        TtbTable& vendors = KQAPDM->KQSUPPLIERS;
        FindHostRecord(vendors, code);
        setText(POHeader, "paymentterms", QString::number(fieldOf(vendors, "VPMTDAY").AsInteger()));
        if (HostVendorIsSummary(vendors) && OpenVendorDetails)
            OpenVendorDetails(*this);
        if (IsBlank(text(POHeader, "supemail")))
            setText(POHeader, "supemail", KQAPDM->VendorEmail(code));
    }
    ApplyJobPriceList(false);
    CopySubcontractInsurance();
}

void POEntryData::CopySubcontractInsurance()
{
    if (orders::OrderTypeOf(text(POHeader, "potype")) != orders::OrderType::Subcontract || !poheadsd.Active())
        return;
    if (poheadsd.State() == TDataSetState::dsBrowse && poheadsd.IsEmpty()) {
        // Append runs the table's OnNewRecord, which already copies the insurance, hence the
        // return.
        poheadsd.Append();
        return;
    }
    orders::CopyOrderVendorInsurance(poheadsd, POHeader);
}

void POEntryData::CopyVendorAddress(const QString& vendor)
{
    // The vendor's own address: an alternate address is taken only when the
    // buyer chooses it (Vendor Details), so one chosen for another vendor is
    // forgotten.
    TtbTable& vendors = KQAPDM->KQSUPPLIERS;
    FindHostRecord(vendors, vendor);
    const std::pair<const char*, const char*> fields[]
        = { { "supname", "VNAME" }, { "supadd1", "VADDR1" }, { "supadd2", "VADDR2" },
              { "supadd3", "VCITY" }, { "supaddstate", "VSTATE" }, { "supaddzip", "VZIP" },
              { "supfaxno", "VFAX" }, { "supphone", "VPHONE" } };
    for (const auto& [header, host] : fields)
        setText(POHeader, header, text(vendors, host));
    // Written just when an alternate address is stored, so choosing a vendor does not create a
    // pohmisc row for an empty value.
    if (pohmisc.Active() && !pohmisc.IsEmpty() && !IsBlank(text(pohmisc, "vendshipto")))
        SetMiscField(QStringLiteral("vendshipto"), QString());
}

void POEntryData::SetMiscField(const QString& field, const QString& value)
{
    const QString number = text(POHeader, "ponumber");
    // An edit still open on the row is stored first. The row is then changed, or created under the
    // header's number when the order has none yet.
    pohmisc.CheckBrowseMode();
    if (pohmisc.IsEmpty()) {
        pohmisc.Insert();
        pohmisc.FieldByName(ponumberField).SetAsString(number);
    } else {
        pohmisc.Edit();
    }
    pohmisc.FieldByName(field).SetAsString(value);
    pohmisc.Post();
}

void POEntryData::ApplyJobPriceList(bool onlyWhenDifferent)
{
    const QString priceList = FindJobPriceList(text(POHeader, "supplier"), text(POHeader, "job"));
    // When no list is found for this vendor and job, the one already stored stays.
    if (priceList.isEmpty())
        return;
    // A job change asks for this test and so avoids rewriting the same list; a vendor change
    // writes it regardless. An order without a pohmisc row gets one.
    if (onlyWhenDifferent && !pohmisc.IsEmpty() && text(pohmisc, "pricelist") == priceList)
        return;
    SetMiscField(QStringLiteral("pricelist"), priceList);
}

void POEntryData::POHeaderjobValidate(TField& field) { orders::RefuseHeaderJob(field.AsString()); }

void POEntryData::POHeaderjobChange(TField& field)
{
    // For a job reported as rewritten the price list is left to the change event of the new value.
    if (orders::TakeHeaderJob(
            field, [this](const char* header, const QString& value) { setText(POHeader, header, value); })
        != orders::HeaderJobTaken::Rewritten)
        ApplyJobPriceList(true);
}

void POEntryData::POHeaderpotypeValidate(TField&)
{
    CheckNotCommitted(QStringLiteral("You cannot change the order type on a committed order."));
}

// Switching to a subcontract order also starts its details record when there is none, through
// CopySubcontractInsurance.
void POEntryData::POHeaderpotypeChange(TField& field)
{
    view_.ShowTypePanels(field.AsString().trimmed());
    CopySubcontractInsurance();
}

void POEntryData::POHeaderpodateValidate(TField&)
{
    CheckNotCommitted(QStringLiteral("You cannot change the order date on a committed order."));
}

void POEntryData::POHeaderblanketamtValidate(TField& field)
{
    // The checks run from commitment over approval to void, and the first that fails gives the
    // message. The limit itself is allowed: 999999999 passes, 999999999.01 does not.
    CheckNotCommitted(
        QStringLiteral("This order has already been committed. Use a change order to adjust order"));
    CheckApprovalState();
    if (fieldOf(POHeader, "voided").AsBoolean())
        throw Exception(QStringLiteral("This order has been Voided and cannot be varied."));
    if (field.AsFloat() > blanketLimit)
        throw Exception(QStringLiteral("The blanket value cannot be more than 999999999."));
}

void POEntryData::POHeadertaxgroupValidate(TField& field)
{
    const QString group = field.AsString();
    if (IsBlank(group) || !TaxInUse() || KQTXDM == nullptr)
        return;
    // Searched in key form, although the field still holds the text as typed;
    // POHeadertaxgroupChange rewrites it afterwards.
    if (!FindHostRecord(KQTXDM->TAXGROUPS, FormatTaxGroup(group)))
        throw Exception(QStringLiteral("Invalid tax group."));
}

void POEntryData::POHeadertaxgroupChange(TField& field)
{
    const QString group = field.AsString();
    // The rewrite fires this event once more; by then the group equals its key form and nothing
    // further is set.
    if (!IsBlank(group) && group != FormatTaxGroup(group))
        field.SetAsString(FormatTaxGroup(group));
}

void POEntryData::POHeaderpodescChange(TField& field)
{
    const QString description = field.AsString();
    // Counts leading blanks so they can be cut off: "  Pipe" gives 2 and becomes "Pipe", and a
    // text of blanks alone becomes empty. The event fired by the rewrite finds none left and
    // stops.
    qsizetype leading = 0;
    while (leading < description.size() && description.at(leading) == QLatin1Char(' '))
        ++leading;
    if (leading > 0)
        field.SetAsString(description.mid(leading));
}
