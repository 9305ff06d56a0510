/*
 * Holds the data behind the receiving window: its tables, the links between them and the handlers
 * that run as receipts are entered, scrolled and stored. The constructor describes the tables and
 * attaches the handlers; Open() then reads the settings, opens the tables and starts an empty
 * receipt. The current RecHeader record selects its documents, lines and add-ons, and the current
 * document selects its order lines. Handlers report changes to the view, while NewReceiptPending,
 * ReceiptPostingActive and ReceiptRecalcActive tell them when to hold back. CloseDown() stores or
 * drops a header still being entered.
 */
#include "receiving/PORecData.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <vector>

#include "data/ControlSettings.h"
#include "data/GridCaptions.h"
#include "data/GridDefaults.h"
#include "data/FolderSettings.h"
#include "data/LockHandler.h"
#include "data/Money.h"
#include "data/ReceiptKinds.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostAccountRules.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/HostVendorEntry.h"
#include "data/host/HostVendors.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQTXDM.h"
#include "orders/ChangeOrderRecords.h"
#include "orders/LineHostCodes.h"
#include "orders/OrderRecords.h"
#include "platform/core/Errors.h"
#include "platform/core/ScopedFlag.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Filter.h"
#include "platform/settings/Paths.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/Registry.h"
#include "receiving/ReceiptAddons.h"
#include "receiving/ReceiptDocuments.h"
#include "receiving/ReceiptLineRules.h"
#include "receiving/ReceiptReturnLines.h"
#include "receiving/ReceiptLocks.h"
#include "receiving/ReceiptNumbering.h"
#include "receiving/ReceiptSpread.h"
#include "receiving/ReceiptTermsDates.h"
#include "receiving/SubcontractInsurance.h"
#include "receiving/TaxDistribution.h"
#include "returns/RAReturnTypes.h"

namespace {

// The receipts the window works on: those being entered.
QString pendingReceiptsFilter() { return QStringLiteral("Posted = false and Voided = False"); }

using fieldaccess::editing;
using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;

// The rate of a host tax group, or nothing when the group is unknown.
std::optional<double> taxGroupRate(const QString& group)
{
    // Nothing is returned when the tax tables are missing, the group is blank or it is unknown.
    // That differs from a rate of 0, and RecalcReceiptTotals leaves such an add-on out of the tax.
    if (KQTXDM == nullptr || group.trimmed().isEmpty())
        return std::nullopt;
    TtbTable& groups = KQTXDM->TAXGROUPS;
    // Opened on first use and left open, so later lookups need not open it again.
    if (!groups.Active())
        groups.Open();
    if (!groups.Locate(QStringLiteral("GGROUP"), group, {}))
        return std::nullopt;
    return groups.FieldByName(QStringLiteral("GRATE")).AsFloat();
}

}

// Voided is tested first, so a receipt that is both posted and voided shows as "Voided".
QString ReceiptStatusText(bool posted, bool voided)
{
    if (voided)
        return QStringLiteral("Voided");
    return posted ? QStringLiteral("Posted") : QStringLiteral("Pending");
}

// The tax rate is a percentage, and tax on what was received is taken off too. A line of 1000 with
// 50 tax, 400 received and a rate of 5 leaves 1000 + 50 - 400 - 20 = 630. A completed line has
// nothing remaining, whatever was received.
double OrderLineValueRemaining(
    bool completed, double revExtendedValue, double taxAmount, double valueReceived, double taxRate)
{
    if (completed)
        return 0;
    return revExtendedValue + taxAmount - valueReceived - valueReceived * taxRate / 100;
}

// The first flag marks a line that an earlier receipt completed, not one completed on this
// receipt. The second marks a blank code: "Job" holding only spaces sets it, while a blank field
// outside the list does not.
OrderLineCellLook OrderLineCellLookOf(
    const QString& field, const QString& text, bool completed, bool completedThisTran)
{
    static const QStringList codes = { QStringLiteral("job"), QStringLiteral("equipment"),
        QStringLiteral("equipcostcode"), QStringLiteral("costcode"), QStringLiteral("glaccount") };
    return { completed && !completedThisTran, codes.contains(field.toLower()) && text.trimmed().isEmpty() };
}

int OrderLineCompletionImage(bool completed, bool completedThisTran)
{
    if (!completed)
        return kLineNotComplete;
    return completedThisTran ? kLineCompletedHere : kLineCompletedEarlier;
}

// PrepareOrderLineFields withdraws these fields when receipt values are hidden from the user. A
// new order line column that shows money has to be added here, or it stays in view.
const QStringList& OrderLineValueFields()
{
    static const QStringList fields = { QStringLiteral("revextendedvalue"),
        QStringLiteral("thistranunitrate"), QStringLiteral("valuethistran"), QStringLiteral("valuereceived"),
        QStringLiteral("unitrate"), QStringLiteral("origextendedvalue"), QStringLiteral("ValueRemaining"),
        QStringLiteral("glaccount"), QStringLiteral("taxgroup"), QStringLiteral("taxrate"),
        QStringLiteral("taxamount"), QStringLiteral("revtaxamount"), QStringLiteral("GrossValue") };
    return fields;
}

// Each entry holds field name, width and caption, parted by tabs. With values hidden, a
// subcontract shows quantity, unit and percentage only. The tax column needs both visible values
// and tax in use, while retainage needs only visible values.
QStringList ExpressColumns(int potype, bool hideValues, bool taxInUse)
{
    QStringList columns { QStringLiteral("qtythistran\t11\tQty this Recpt"),
        QStringLiteral("uomthistran\t5\tUOM") };
    if (!hideValues)
        columns << QStringLiteral("thistranunitrate\t11\tUnit Rate Rec'd");
    if (potype == orders::OrderType::Subcontract)
        columns << QStringLiteral("PercentThisTran\t10\tPercent ~Complete");
    if (!hideValues) {
        columns << QStringLiteral("valuethistran\t11\tValue");
        if (taxInUse)
            columns << QStringLiteral("txrecamttt\t10\tTax");
        columns << QStringLiteral("retheldthistran\t8\tRetainage");
    }
    return columns;
}

namespace {

// Compares names without regard to case and returns 0 for a field that is not listed, so "QtyRecd"
// finds the topic of "qtyrecd" and "job" gives 0.
int topicOf(const std::initializer_list<std::pair<const char*, int>>& topics, const QString& field)
{
    for (const auto& [name, topic] : topics)
        if (field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return topic;
    return 0;
}

}

int OrderLineColumnHelpContext(const QString& field)
{
    return topicOf({ { "origqtyordered", 1350 }, { "unitofmeasure", 1351 }, { "revextendedvalue", 1352 },
                       { "completed", 1353 }, { "qtyrecd", 1354 }, { "qtythistran", 1355 },
                       { "uomthistran", 1356 }, { "unitrate", 1357 }, { "valuereceived", 1358 },
                       { "valuethistran", 1359 }, { "deliverydate", 1360 }, { "notes", 94 } },
        field);
}

int ExpressColumnHelpContext(const QString& field)
{
    return topicOf({ { "retheldthistran", 1345 }, { "PercentThisTran", 1346 }, { "txrecamttt", 1347 },
                       { "valuethistran", 1349 }, { "qtythistran", 1392 }, { "uomthistran", 1394 },
                       { "thistranunitrate", 1395 } },
        field);
}

QString OrderStatusText(int postatus)
{
    static const QStringList texts { QStringLiteral("Pending"), QStringLiteral("Committed"),
        QStringLiteral("Receipt in Progress"), QStringLiteral("Partially Received"),
        QStringLiteral("Complete"), QStringLiteral("Void") };
    // Statuses count from 1 and the list from 0: status 3 reads texts[2], "Receipt in Progress".
    // Numbers outside 1 to 6 give an empty text instead of reading past the list.
    return postatus >= 1 && postatus <= 6 ? texts[postatus - 1] : QString();
}

QString OrderTypeText(const QString& potype) { return orders::OrderTypeDescription(potype); }

// Any other number is shown as a purchase order, including the 0 that CurrentDocumentType returns
// when there is no document.
QString ReceiptDocumentTypeText(int potype)
{
    switch (potype) {
    case orders::OrderType::Blanket:
        return QStringLiteral("Blanket Order");
    case orders::OrderType::UnitRate:
        return QStringLiteral("Unit Rate Order");
    case orders::OrderType::Subcontract:
        return QStringLiteral("Subcontract Order");
    case kReturnAuthorityDocument:
        return QStringLiteral("Return");
    default:
        return QStringLiteral("Purchase Order");
    }
}

// The order matters: the handlers are attached to tables that SetUpTables has described, and the
// helpers receive this object only after that. ReceiptDocuments also works with the line rules, so
// `lines_` is created before it.
PORecData::PORecData(TtbDatabase& database, PORecView& view)
    : view_(view)
{
    SetUpTables(database);
    SetUpHandlers();
    AddVendor = [](const QString& vendor) { AddVendorInHost(vendor); };
    lines_ = std::make_unique<ReceiptLineRules>(*this);
    documents_ = std::make_unique<ReceiptDocuments>(*this, *lines_);
    addons_ = std::make_unique<ReceiptAddons>(*this);
    returnLines_ = std::make_unique<ReceiptReturnLines>(*this);
}

// Defaulted here, where the helper classes are complete types that their unique_ptrs can delete.
PORecData::~PORecData() = default;

// The leading :: picks the free function; without it the method would call itself without end.
bool PORecData::HostVendorExists(const QString& vendor) const { return ::HostVendorExists(vendor); }

void PORecData::LoadReceiptLines() { documents_->LoadReceiptLines(); }

// Walks the whole unit table with a table object of its own, so no shared table is moved. Codes
// are compared trimmed, as either side may be padded with spaces. A line without an item code has
// no units.
QStringList PORecData::ItemUnits() const
{
    QStringList units;
    const QString item = PODetail.FieldByName(QStringLiteral("itemcode")).AsString().trimmed();
    if (item.isEmpty())
        return units;
    TtbTable rows(PODetail.Database());
    rows.SetTableName(QStringLiteral("unitsofm"));
    rows.SetReadOnly(true);
    rows.Open();
    for (rows.First(); !rows.Eof(); rows.Next())
        if (rows.FieldByName(QStringLiteral("itemcode")).AsString().trimmed() == item)
            units << rows.FieldByName(QStringLiteral("alternativeuom")).AsString().trimmed();
    return units;
}

// POH is refreshed first so that an approval stored elsewhere meanwhile is seen. The call leaves
// POH on the order it found, and an unknown order gives an empty text.
QString PORecData::OrderApprovalID(const QString& orderNumber)
{
    if (!POH.Active())
        POH.Open();
    else
        POH.Refresh();
    return POH.FindKey({ orderNumber.trimmed() }) ? text(POH, "approvalID") : QString();
}

// Only describes the tables: names, filters, links and calculated fields. Open() opens them later.
void PORecData::SetUpTables(TtbDatabase& database)
{
    const auto table = [&database](TtbTable& t, const char* name, const char* file) {
        t.SetDatabase(&database);
        t.Name = QLatin1String(name);
        t.SetTableName(QLatin1String(file));
    };
    table(RecHeader, "RecHeader", "recheader");
    // ShowReceipt widens this filter to show one posted receipt, and ShowPendingReceiptsOnly puts
    // it back.
    RecHeader.SetFilter(pendingReceiptsFilter());
    RecHeader.SetFiltered(true);
    // A second, read-only view of the same table with no filter. It can list and search posted and
    // voided receipts without moving RecHeader.
    table(RH2, "RH2", "recheader");
    RH2.SetReadOnly(true);
    RH2.AddCalculatedField(QStringLiteral("Status"), TFieldType::ftString, 10);
    RH2.OnCalcFields = [](TDataSet& receipts) {
        fieldOf(receipts, "Status")
            .SetAsString(ReceiptStatusText(
                fieldOf(receipts, "posted").AsBoolean(), fieldOf(receipts, "voided").AsBoolean()));
    };
    // Links a table to a master: only rows whose leading index field equals the master's field are
    // seen. RecTrans, for example, holds the current receipt's lines in order of polineno.
    const auto detail = [&](TtbTable& t, const char* name, const char* file, const char* indexFields,
                            TDataSource& master, const char* masterFields) {
        table(t, name, file);
        t.SetIndexFieldNames(QLatin1String(indexFields));
        t.SetMasterSource(&master);
        t.SetMasterFields(QLatin1String(masterFields));
    };
    detail(RecDetail, "RecDetail", "recdetail", "recnumber;ponumber", dsRecHeader, "recnumber");
    // The documents' type text and total: the return authority's amount or the order's value.
    RecDetail.AddCalculatedField(QStringLiteral("TypeText"), TFieldType::ftString, 20);
    RecDetail.AddCalculatedField(QStringLiteral("Total"), TFieldType::ftFloat);
    RecDetail.OnCalcFields = [](TDataSet& documents) {
        const int type = fieldOf(documents, "potype").AsInteger();
        fieldOf(documents, "TypeText").SetAsString(ReceiptDocumentTypeText(type));
        const QString number = text(documents, "ponumber");
        double total = 0;
        if (type == kReturnAuthorityDocument) {
            // A table object of its own, so that working out a row moves no table in use
            // elsewhere. A return that is not found keeps a total of 0.
            TtbTable returns(&QZDM->KQDATA);
            returns.SetTableName(QStringLiteral("raheader"));
            returns.Open();
            if (returns.FindKey({ number }))
                total = fieldOf(returns, "amount").AsFloat();
        } else {
            const TableScope orders(QZDM->POH);
            if (QZDM->POH.FindKey({ number }))
                total = fieldOf(QZDM->POH, "poorigamount").AsFloat();
        }
        fieldOf(documents, "Total").SetAsFloat(total);
    };
    detail(RecTrans, "RecTrans", "rectrans", "recnumber;polineno", dsRecHeader, "recnumber");
    detail(RecAddons, "RecAddons", "recaddchg", "receiptno", dsRecHeader, "recnumber");
    // Follows the current receipt line, not the header, so moving in RecTrans changes the tax rows
    // seen.
    detail(RecTax, "RecTax", "rectax", "RecLineNo", dsRecTrans, "receiptlineno");
    // The tax type's description from the host, shown in the tax split.
    RecTax.AddCalculatedField(QStringLiteral("Description"), TFieldType::ftString, 30);
    RecTax.OnCalcFields = [](TDataSet& rows) {
        rows.FieldByName(QStringLiteral("Description"))
            .SetAsString(
                TaxDistribution::TaxTypeDescription(rows.FieldByName(QStringLiteral("TaxType")).AsString()));
    };
    table(APINHead, "APINHead", "apinhead");
    APINHead.SetReadOnly(true);
    // Follows the current document, so moving in RecDetail changes the order lines seen.
    detail(PODetail, "PODetail", "podetail", "ponumber;polineno", dsRecDetail, "ponumber");
    // Lines of a change order not yet committed are not yet on order.
    PODetail.SetFilter(orders::CommittedOrderLinesFilter());
    PODetail.SetFiltered(true);
    PODetail.AddCalculatedField(QStringLiteral("ValueRemaining"), TFieldType::ftFloat);
    // Percentages of the line value received before this receipt and to date.
    PODetail.AddCalculatedField(QStringLiteral("prvprcntcmplt"), TFieldType::ftFloat);
    PODetail.AddCalculatedField(QStringLiteral("PercentThisTran"), TFieldType::ftFloat);
    // The gross value of the order line and the pictures of its completion
    // ("Cpt^") and of its notes.
    PODetail.AddCalculatedField(QStringLiteral("GrossValue"), TFieldType::ftFloat);
    PODetail.AddCalculatedField(QStringLiteral("CmpCB"), TFieldType::ftInteger);
    PODetail.AddCalculatedField(QStringLiteral("Notes"), TFieldType::ftInteger);
    PODetail.OnCalcFields = [](TDataSet& lines) {
        fieldOf(lines, "GrossValue").SetAsFloat(number(lines, "revextendedvalue") + number(lines, "taxamount"));
        fieldOf(lines, "CmpCB").SetAsInteger(OrderLineCompletionImage(
            fieldOf(lines, "completed").AsBoolean(), fieldOf(lines, "completedthistran").AsBoolean()));
        fieldOf(lines, "Notes").SetAsInteger(fieldOf(lines, "notesflag").AsBoolean() ? 2 : 6);
        // A line without value leaves both percentages unset, which avoids dividing by zero. The
        // value received includes this receipt: with a line value of 2000, 1500 received to date
        // and 500 of that now, the previous figure is (1500 - 500) / 2000 = 50 percent and the one
        // to date 75.
        if (const double lineValue = number(lines, "revextendedvalue"); lineValue != 0) {
            const double toDate = number(lines, "valuereceived");
            fieldOf(lines, "prvprcntcmplt")
                .SetAsFloat((toDate - number(lines, "valuethistran")) / lineValue * 100);
            fieldOf(lines, "PercentThisTran").SetAsFloat(toDate / lineValue * 100);
        }
        const QString group = text(lines, "taxgroup").trimmed();
        // Stays 0 when tax is not in use, the line has no group or the host does not know it. The
        // remaining value is then not lowered by tax on what was received.
        double rate = 0;
        if (TaxInUse() && !group.isEmpty())
            rate = HostTaxGroupRate(group).value_or(0);
        fieldOf(lines, "ValueRemaining")
            .SetAsFloat(OrderLineValueRemaining(fieldOf(lines, "completed").AsBoolean(),
                number(lines, "revextendedvalue"), number(lines, "taxamount"), number(lines, "valuereceived"),
                rate));
    };
    table(APINTran, "APINTran", "apintrans");
    table(APINDetail, "APINDetail", "apindetail");
    table(APINAddons, "APINAddons", "apinaddchg");
    // The vendor's committed orders not yet complete or void.
    detail(POHeader, "POHeader", "poheader", "supplier;ponumber", dsRecHeader, "supplier");
    POHeader.AddCalculatedField(QStringLiteral("Status"), TFieldType::ftString, 20);
    POHeader.AddCalculatedField(QStringLiteral("OrderType"), TFieldType::ftString, 20);
    POHeader.OnCalcFields = [](TDataSet& orders) {
        fieldOf(orders, "Status").SetAsString(OrderStatusText(fieldOf(orders, "postatus").AsInteger()));
        fieldOf(orders, "OrderType").SetAsString(OrderTypeText(text(orders, "potype")));
    };
    POHeader.SetFilter(QStringLiteral("POStatus<>1 and POStatus <> 5 and Committed=True"));
    POHeader.SetFiltered(true);
    // The vendor's return authorities open for receiving.
    detail(RAHeader, "RAHeader", "raheader", "vendor", dsRecHeader, "supplier");
    RAHeader.SetFilter(QStringLiteral("status = 2 or status = 3 or status = 4"));
    RAHeader.SetFiltered(true);
    // A document's ponumber holds the return authority's number when the document is a return, so
    // it can serve as the link here.
    detail(RADetail, "radetail", "radetail", "ranumber", dsRecDetail, "ponumber");
    // POH and RAH have no master and no filter, so any order or return can be found by number.
    // POHeader and RAHeader show only those of the receipt's vendor.
    table(POH, "POH", "poheader");
    table(RAH, "RAH", "raheader");
    table(ICTrans, "ICTrans", "ictrans");
    table(APCtl, "APCtl", "apctl");
    table(Terms, "terms", "arterms");
    Terms.SetReadOnly(true);
}

void PORecData::SetUpHandlers()
{
    // Has to come first, because bind() below attaches to fields of a table that is not open yet.
    RecHeader.PrepareFields();
    RecHeader.BeforeInsert = [this](TDataSet& d) { RecHeaderBeforeInsert(d); };
    RecHeader.OnNewRecord = [this](TDataSet& d) { RecHeaderNewRecord(d); };
    RecHeader.BeforeEdit = [this](TDataSet& d) { RecHeaderBeforeEdit(d); };
    RecHeader.BeforePost = [this](TDataSet& d) { RecHeaderBeforePost(d); };
    RecHeader.AfterPost = [this](TDataSet& d) { RecHeaderAfterPost(d); };
    RecHeader.BeforeScroll = [this](TDataSet& d) { RecHeaderBeforeScroll(d); };
    RecHeader.AfterScroll = [this](TDataSet& d) { RecHeaderAfterScroll(d); };
    // Lines are loaded only for a settled document. During posting, or while a document is being
    // inserted or edited, the scroll is ignored.
    RecDetail.AfterScroll = [this](TDataSet&) {
        if (ReceiptPostingActive || RecDetail.State() != TDataSetState::dsBrowse)
            return;
        LoadReceiptLines();
        view_.ShowDocument();
    };
    // Locks the receipt before a document is added to it. A receipt without a number has nothing
    // to lock yet; RecHeaderBeforePost locks it once it has one.
    RecDetail.BeforeInsert = [this](TDataSet&) {
        if (!ReceiptNumber().trimmed().isEmpty())
            LockReceipt();
    };
    // A document without an order number is not stored. By Delphi custom EAbort ends the action
    // without a message. Posting is exempt from this check.
    RecDetail.BeforePost = [this](TDataSet& document) {
        if (!ReceiptPostingActive && text(document, "ponumber").trimmed().isEmpty())
            throw EAbort();
    };
    RecDetail.AfterPost = [this](TDataSet& document) { RecDetailAfterPost(document); };
    // Gives post, edit and delete errors of a table the same handler; only the description
    // differs.
    const auto handlers = [](TtbTable& table, const char* description) {
        const auto handler = LockedRecordHandler(QLatin1String(description), false, false);
        table.OnPostError = handler;
        table.OnEditError = handler;
        table.OnDeleteError = handler;
    };
    handlers(RecHeader, "receipt header");
    handlers(RecDetail, "receipt detail");
    handlers(RecTrans, "receipt transaction");
    handlers(RecAddons, "receipt addon");
    handlers(APINHead, "Invoice Header");
    PODetail.OnPostError = PODetail.OnEditError
        = LockedRecordHandler(QStringLiteral("order detail"), false, false);
    handlers(APINTran, "invoice transaction");
    handlers(APINDetail, "Invoice Detail");
    handlers(APINAddons, "invoice addon");
    handlers(ICTrans, "item transaction");
    const auto postAndEdit = [](TtbTable& table, const char* description) {
        table.OnPostError = table.OnEditError = LockedRecordHandler(QLatin1String(description), false, false);
    };
    postAndEdit(POHeader, "order header");
    postAndEdit(POH, "order header");
    postAndEdit(RAH, "RA Header");
    postAndEdit(RAHeader, "RA Header");
    postAndEdit(RADetail, "RA detail");
    // The counter's edit re-reads it, so a number is raised from the stored value.
    APCtl.OnPostError = LockedRecordHandler(QStringLiteral("control file"), false, false);
    APCtl.OnEditError = LockedRecordHandler(QStringLiteral("control file"), false, true);
    RecTrans.OnNewRecord = [this](TDataSet& d) { RecTransNewRecord(d); };
    RecTrans.BeforePost = [this](TDataSet& d) { RecTransBeforePost(d); };
    APINTran.OnNewRecord = [this](TDataSet& d) { APINTranNewRecord(d); };
    APINTran.BeforePost = [this](TDataSet& d) { APINTranBeforePost(d); };
    // Attaches member functions to one header field. Validation runs before a value is accepted
    // and may refuse it by throwing, while the change handler runs after. A null pointer leaves
    // that event alone.
    auto bind
        = [this](const char* name, void (PORecData::*validate)(TField&), void (PORecData::*change)(TField&)) {
              TField& field = fieldOf(RecHeader, name);
              if (validate)
                  field.OnValidate = [this, validate](TField& f) { (this->*validate)(f); };
              if (change)
                  field.OnChange = [this, change](TField& f) { (this->*change)(f); };
          };
    bind("supplier", &PORecData::RecHeadersupplierValidate, &PORecData::RecHeadersupplierChange);
    bind("recdate", nullptr, &PORecData::RecHeaderRecDateChange);
    bind("invoicedate", nullptr, &PORecData::RecHeaderinvoicedateChange);
    bind("acctdate", nullptr, &PORecData::RecHeaderacctdateChange);
    bind("reference", &PORecData::RecHeaderReferenceValidate, nullptr);
    bind("type", &PORecData::RecHeaderTypeValidate, nullptr);
}

// --- opening and closing ----------------------------------------------------------

void PORecData::Open()
{
    const QDate today = QDate::currentDate();
    // New receipts start with these dates. The change handlers of the date fields overwrite them,
    // so the dates typed last carry over to the next receipt.
    RememberedRecDate = RememberedInvoiceDate = RememberedAcctDate = today;
    // Comes before PrepareOrderLineFields, which needs HideReceiptValues to know which columns to
    // withdraw.
    ReadSettings();
    for (TtbTable* table : { &RecHeader, &RH2, &RecDetail, &RecTrans, &RecAddons, &RecTax, &APINHead,
             &APINTran, &Terms, &PODetail, &APINDetail, &APINAddons, &POHeader, &RAHeader, &RADetail,
             &ICTrans, &APCtl, &POH, &RAH })
        table->Open();
    PrepareOrderLineFields();
    RH2.Last();
    // Must be set before Insert(), because RecHeaderBeforeInsert refuses any insert without it.
    NewReceiptPending = true;
    RecHeader.Insert();
}

void PORecData::ReadSettings()
{
    {
        const TableScope control(QZDM->POCtl);
        QZDM->POCtl.First();
        AutoCOPO = fieldOf(QZDM->POCtl, "autocopo").AsBoolean();
        AutoCOSub = fieldOf(QZDM->POCtl, "autocosub").AsBoolean();
        COAutoCommit = fieldOf(QZDM->POCtl, "autocommit").AsBoolean();
        ShowCODlg = fieldOf(QZDM->POCtl, "showcodlg").AsBoolean();
        MinCOValue = number(QZDM->POCtl, "mincovalue");
        MaxAutoCOValue = number(QZDM->POCtl, "maxcovalue");
    }
    {
        const TableScope captions(QZDM->sysdesc);
        QZDM->sysdesc.First();
        DefaultUOMText = text(QZDM->sysdesc, "podefuom").trimmed();
    }
    // Defaults come first, as the method returns early when there is no user or the user is not
    // found. Values are then shown and all override limits are 0.
    HideReceiptValues = false;
    std::fill(std::begin(OverrideLimits), std::end(OverrideLimits), 0.0);
    if (UserID.isEmpty())
        return;
    const TableScope users(GFDM->Users);
    if (!GFDM->Users.Locate(QStringLiteral("userid"), UserID, loCaseInsensitive))
        return;
    HideReceiptValues = fieldOf(GFDM->Users, "hidevalues").AsBoolean();
    // Reads po1oramt to po4oramt into elements 0 to 3.
    for (int i = 0; i < 4; ++i)
        OverrideLimits[i] = GFDM->Users.FieldByName(QStringLiteral("po%1oramt").arg(i + 1)).AsFloat();
}

void PORecData::CloseDown()
{
    if (RecHeader.Active() && editing(RecHeader)) {
        // A new header without a vendor is dropped, because RecHeaderBeforePost would refuse it
        // and closing would fail. Anything else still being edited is stored.
        if (text(RecHeader, "supplier").trimmed().isEmpty() && RecHeader.State() == TDataSetState::dsInsert)
            RecHeader.Cancel();
        else
            RecHeader.Post();
    }
    UnlockFirstReceipt();
}

// --- settings --------------------------------------------------------------------------------

namespace {

QString receiptSettingsKey()
{
    // The running program's file name, without its extension, is part of the key, so programs with
    // different names keep their own settings. The express key below is the same for all of them.
    return QStringLiteral("\\Software\\Quorvel\\")
        + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral("\\PORec");
}

QString expressKey() { return QStringLiteral("\\Software\\Quorvel\\PO\\PORecExpress"); }

// When the key cannot be opened the setting is not saved, and nothing is reported.
void saveReceiptSetting(const QString& name, int value)
{
    TRegistry registry;
    if (registry.OpenKey(receiptSettingsKey(), true))
        registry.WriteInteger(name, value);
}

// Returns 0 for a missing key, a missing value and a value of another type alike, so each setting
// must use 0 as its default.
int receiptSetting(const QString& name)
{
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(receiptSettingsKey()) || !registry.ValueExists(name))
        return 0;
    try {
        return registry.ReadInteger(name);
    } catch (const ERegistryException&) {
        // A value that is not a number counts as never set.
        return 0;
    }
}

}

// Keeps the order of the keys in PO.ini and drops those PODetail has no field for. Without the
// file the list is empty.
QStringList PORecData::DefaultOrderLineColumns() const
{
    const QString path = Paths::FindCaseInsensitive(Paths::JoinPath(DataFolder, QStringLiteral("PO.ini")));
    if (!QFile::exists(path))
        return {};
    QStringList columns;
    for (const QString& key : GridDefaultKeys(TIniFile(path), EntryGrid::PORecDetail))
        if (PODetail.FindField(key) != nullptr)
            columns << key;
    return columns;
}

// Rebuilds the list of withdrawn fields from nothing, then sets captions, settles the work order
// column and lastly takes away money columns. Names are kept in lower case because
// OrderLineFieldWithdrawn looks them up that way.
void PORecData::PrepareOrderLineFields()
{
    withdrawnFields_.clear();
    for (const QString& name : PrepareOfferedLineFields(PODetail, EntryGrid::PORecDetail))
        withdrawnFields_ << name.toLower();
    // The receipt's own columns of the order lines.
    const std::pair<const char*, const char*> receiptCaptions[] = { { "poline", "Line" },
        { "revqtyordered", "On Order" }, { "unitofmeasure", "UOM" }, { "revextendedvalue", "Ext Value" },
        { "qtyrecd", "Qty Rec'd" }, { "valuereceived", "Value to Date" }, { "completed", "Cplt" },
        { "qtythistran", "Qty this Recpt" }, { "uomthistran", "UOM Rec'd" },
        { "thistranunitrate", "Unit Rate Rec'd" }, { "valuethistran", "Value Rec'd" },
        // In the default columns when PO.ini keeps none (a new or upgraded
        // data folder); no grid setting offers it to caption.
        { "shortdescription", "Description" } };
    for (const auto& [name, caption] : receiptCaptions) {
        TField& field = fieldOf(PODetail, name);
        // A label equal to the field name means no caption was set. "qtyrecd" labelled "QtyRecd"
        // therefore becomes "Qty Rec'd", while a label such as "Received" is kept.
        if (field.DisplayLabel().compare(field.FieldName(), Qt::CaseInsensitive) == 0)
            field.SetDisplayLabel(QLatin1String(caption));
    }
    fieldOf(PODetail, "ValueRemaining").SetDisplayLabel(QStringLiteral("Value Remaining"));
    fieldOf(PODetail, "GrossValue").SetDisplayLabel(QStringLiteral("Gross Value"));
    fieldOf(PODetail, "CmpCB").SetDisplayLabel(QStringLiteral("Cpt^"));
    fieldOf(PODetail, "Notes").SetDisplayLabel(QStringLiteral("Notes"));
    fieldOf(PODetail, "prvprcntcmplt").SetDisplayLabel(QStringLiteral("Previous % ~Complete"));
    fieldOf(PODetail, "PercentThisTran").SetDisplayLabel(QStringLiteral("Percent ~ Complete"));
    fieldOf(PODetail, "category").SetDisplayWidth(4);
    // FindField is used because the field may be absent, and the column is then passed over.
    if (TField* workOrder = PODetail.FindField(QStringLiteral("emwoid"))) {
        workOrder->SetTag(EMPresent ? LineColumnGroup::EquipmentCodes : LineColumnGroup::NotOffered);
        workOrder->SetVisible(EMPresent);
        if (!EMPresent)
            withdrawnFields_ << workOrder->FieldName().toLower();
    }
    // Done last, so that nothing above can bring a money column back into view. A field PODetail
    // does not have is skipped.
    if (HideReceiptValues)
        for (const QString& name : OrderLineValueFields())
            if (const TField* field = PODetail.FindField(name)) {
                withdrawnFields_ << field->FieldName().toLower();
                WithdrawLineField(PODetail, name);
            }
}

int PORecData::BackorderSetting()
{
    const int choice = receiptSetting(QStringLiteral("Backorder"));
    // A stored number outside 0 to 2, such as 7, counts as 0.
    return choice >= 0 && choice <= 2 ? choice : 0;
}

// Only a stored 1 means open; a missing or odd value means closed.
bool PORecData::ExpressSetting() { return receiptSetting(QStringLiteral("Express")) == 1; }

void PORecData::SaveBackorderSetting(int choice) { saveReceiptSetting(QStringLiteral("Backorder"), choice); }

void PORecData::SaveExpressSetting(bool open) { saveReceiptSetting(QStringLiteral("Express"), open ? 1 : 0); }

// The default is 340 with tax in use and 275 without, or the width of the columns when that is
// larger: without tax, columns of 300 give 300. A saved width above 0 wins even when it is
// narrower; zero, negative or unreadable ones fall back to the default.
int PORecData::ExpressWidth(int columnsWidth)
{
    const int defaultWidth = std::max(TaxInUse() ? 340 : 275, columnsWidth);
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(expressKey()) || !registry.ValueExists(QStringLiteral("Width")))
        return defaultWidth;
    try {
        const int width = registry.ReadInteger(QStringLiteral("Width"));
        return width > 0 ? width : defaultWidth;
    } catch (const ERegistryException&) {
        return defaultWidth;
    }
}

void PORecData::SaveExpressWidth(int width)
{
    TRegistry registry;
    if (registry.OpenKey(expressKey(), true))
        registry.WriteInteger(QStringLiteral("Width"), width);
}

bool PORecData::OrderLineFieldWithdrawn(const QString& name) const
{
    return withdrawnFields_.contains(name.toLower());
}

QStringList PORecData::ReturnTypeChoices() const
{
    return ::ReturnTypeChoices(ReadReturnTypes(*RecHeader.Database()), true);
}

// 0 stands for no document, whether the table is closed or empty.
int PORecData::CurrentDocumentType() const
{
    if (!RecDetail.Active() || RecDetail.IsEmpty())
        return 0;
    return fieldOf(RecDetail, "potype").AsInteger();
}

// Returns nothing when the current document is no blanket order or its order cannot be found, so a
// caller can tell that from figures of zero.
std::optional<BlanketFigures> PORecData::CurrentBlanket() const
{
    if (CurrentDocumentType() != orders::OrderType::Blanket)
        return std::nullopt;
    const TableScope orders(QZDM->POH);
    if (!QZDM->POH.FindKey({ text(RecDetail, "ponumber") }))
        return std::nullopt;
    return BlanketFigures { number(QZDM->POH, "blanketamt"), number(QZDM->POH, "porevisedamt") };
}

// --- receipts ------------------------------------------------------------------------

QString PORecData::ReceiptNumber() const { return text(RecHeader, "recnumber"); }

void PORecData::LockReceipt() { ::LockReceipt(ReceiptNumber()); }

// Takes back only a completion made on this receipt; a line that an earlier receipt completed
// gives false and stays as it is. On true, PODetail is left in edit and the change still has to be
// posted.
bool PORecData::UncompleteLine()
{
    if (!PODetail.Active() || PODetail.IsEmpty() || !fieldOf(PODetail, "completedthistran").AsBoolean())
        return false;
    PODetail.Edit();
    fieldOf(PODetail, "completed").SetAsBoolean(false);
    fieldOf(PODetail, "completedthistran").SetAsBoolean(false);
    return true;
}

bool PORecData::LocateReceiptLine()
{
    if (!PODetail.Active() || PODetail.IsEmpty() || RecTrans.IsEmpty())
        return false;
    return RecTrans.Locate(QStringLiteral("ponumber;polineno"),
        QVariantList { text(PODetail, "ponumber"), fieldOf(PODetail, "polineno").AsInteger() });
}

void PORecData::StartNewReceipt()
{
    // A new receipt nothing was typed into stays the one to type into: F11
    // on it asks for no receipt without a vendor to be stored.
    if (RecHeader.State() == TDataSetState::dsInsert && !RecHeader.Modified()) {
        view_.FocusVendor();
        return;
    }
    // Storing runs RecHeaderBeforePost, which throws when the vendor is blank, so the header on
    // screen then stays and no new receipt is begun.
    if (editing(RecHeader))
        RecHeader.Post();
    if (RecHeader.State() != TDataSetState::dsBrowse)
        return;
    // Also ends the view of a posted receipt that ShowReceipt had let through the filter.
    ShowPendingReceiptsOnly();
    for (TtbTable* table : { &RecHeader, &RH2, &RecDetail, &RecTrans, &RecAddons, &RecTax })
        table->Refresh();
    NewReceiptPending = true;
    RecHeader.Insert();
    view_.FocusVendor();
}

// Ends the entry of a new header before the window moves elsewhere. It is stored only when it has
// both a vendor and a number, and cancelled otherwise. Clearing the flag keeps RecHeader from
// starting another insert.
void PORecData::SettleNewHeader()
{
    NewReceiptPending = false;
    if (RecHeader.State() != TDataSetState::dsInsert)
        return;
    if (text(RecHeader, "supplier").trimmed().isEmpty() || ReceiptNumber().trimmed().isEmpty())
        RecHeader.Cancel();
    else
        RecHeader.Post();
}

void PORecData::GoFirst()
{
    StepThroughPendingReceipts([this] { RecHeader.First(); });
}

void PORecData::GoPrior()
{
    StepThroughPendingReceipts([this] { RecHeader.Prior(); });
}

void PORecData::GoNext()
{
    StepThroughPendingReceipts([this] { RecHeader.Next(); });
}

void PORecData::GoLast()
{
    StepThroughPendingReceipts([this] { RecHeader.Last(); });
}

// Settles a new header and reads the receipts again before it moves. The step is passed in as a
// function because it may run only after both, and only when a receipt is pending.
void PORecData::StepThroughPendingReceipts(const std::function<void()>& step)
{
    SettleNewHeader();
    ReadReceiptsAgain(RecHeader);
    // With no receipt pending the window keeps a new one to type into, its
    // date given, rather than showing no receipt at all.
    if (RecHeader.IsEmpty()) {
        StartNewReceipt();
        return;
    }
    step();
}

// Drops a new header only when both vendor and number are blank. Unlike SettleNewHeader, it leaves
// one with a vendor in entry.
void PORecData::FindReceiptDropDown()
{
    NewReceiptPending = false;
    if (RecHeader.State() == TDataSetState::dsInsert && text(RecHeader, "supplier").trimmed().isEmpty()
        && ReceiptNumber().trimmed().isEmpty())
        RecHeader.Cancel();
    ReadReceiptsAgain(RH2);
}

// A table being edited or inserted into is left alone, so typed values are not lost.
void PORecData::ReadReceiptsAgain(TtbTable& receipts)
{
    // Receipts written meanwhile (an import run while this window stays
    // open, another workstation) are in the list and the steps.
    if (receipts.Active() && receipts.State() == TDataSetState::dsBrowse)
        receipts.Refresh();
}

// Stores an order header still being edited before work on its lines begins. In browse state there
// is nothing to store, and Post() is not called.
void PORecData::OrderLinesEnter()
{
    if (POHeader.State() == TDataSetState::dsEdit || POHeader.State() == TDataSetState::dsInsert)
        POHeader.Post();
}

// Looks among the pending receipts first. Returns false when the number is unknown or belongs to a
// receipt that may not be shown; the header in entry has been settled by then either way.
bool PORecData::ShowReceipt(const QString& number)
{
    SettleNewHeader();
    ShowPendingReceiptsOnly();
    if (RecHeader.FindKey({ number }))
        return true;
    // A posted receipt chosen in the list is shown as well, so that it can
    // be unposted; it stays in view until another receipt is chosen or a new
    // one started. Voided receipts are never shown.
    if (!RH2.Locate(QStringLiteral("recnumber"), number) || !fieldOf(RH2, "posted").AsBoolean()
        || fieldOf(RH2, "voided").AsBoolean())
        return false;
    // Adds one receipt to the pending ones, giving (Posted = false and Voided = False) or
    // RecNumber = '123' for a receipt 123. The brackets keep the two parts apart, and the number
    // is taken as RH2 stores it.
    RecHeader.SetFilter(QStringLiteral("(") + pendingReceiptsFilter() + QStringLiteral(") or RecNumber = ")
        + QuotedStr(text(RH2, "recnumber")));
    return RecHeader.FindKey({ number });
}

void PORecData::RefreshReceiptTables()
{
    // The order lines are not redrawn row by row while their tables are read.
    PODetail.DisableControls();
    // The catch turns the controls back on before passing the error on; without it the order lines
    // would stay frozen after a failed refresh.
    try {
        for (TtbTable* table : { &RecHeader, &RH2, &RecDetail, &RecTrans, &RecAddons, &RecTax, &PODetail,
                 &POHeader, &POH, &RAHeader, &RAH, &RADetail, &APINHead, &APINTran, &APINDetail, &APINAddons,
                 &ICTrans, &Terms })
            if (table->Active() && table->State() == TDataSetState::dsBrowse)
                table->Refresh();
    } catch (...) {
        PODetail.EnableControls();
        throw;
    }
    PODetail.EnableControls();
    LoadReceiptLines();
}

// Sets the filter only when ShowReceipt has widened it, so the table is not filtered again for
// nothing.
void PORecData::ShowPendingReceiptsOnly()
{
    if (RecHeader.Filter() != pendingReceiptsFilter())
        RecHeader.SetFilter(pendingReceiptsFilter());
}

// --- line numbers ------------------------------------------------------------------------

void PORecData::RecTransNewRecord(TDataSet& line)
{
    fieldOf(line, "receiptlineno").SetAsInteger(NextRecLineNo(*QZDM));
}

// Catches a line that reaches the post without a valid number. Tax rows are linked by
// receiptlineno, so each stored line needs one.
void PORecData::RecTransBeforePost(TDataSet& line)
{
    if (fieldOf(line, "receiptlineno").AsLargeInt() <= 0)
        fieldOf(line, "receiptlineno").SetAsInteger(NextRecLineNo(*QZDM));
}

void PORecData::APINTranNewRecord(TDataSet& line)
{
    fieldOf(line, "invoicelineno").SetAsInteger(NextInvLineNo(*QZDM));
}

void PORecData::APINTranBeforePost(TDataSet& line)
{
    if (fieldOf(line, "invoicelineno").AsLargeInt() < 1)
        fieldOf(line, "invoicelineno").SetAsInteger(NextInvLineNo(*QZDM));
    // Filled in at the post, when job and account have been entered. An approver already given is
    // kept.
    if (text(line, "approvalid").trimmed().isEmpty())
        fieldOf(line, "approvalid").SetAsString(InvoiceApprover(text(line, "job"), text(line, "glaccount")));
}

// --- header handlers -------------------------------------------------------------------

void PORecData::RecDetailAfterPost(TDataSet& document)
{
    // Marks the order as status 3, "Receipt in Progress", once it is on a receipt. Nothing happens
    // while a receipt is being posted, or when no order has that number.
    if (ReceiptPostingActive)
        return;
    if (!POH.Active())
        POH.Open();
    if (POH.FindKey({ text(document, "ponumber").trimmed() })) {
        POH.Edit();
        fieldOf(POH, "postatus").SetAsInteger(3);
        POH.Post();
    }
}

// Refuses every insert this class did not ask for, since a dataset can also be made to insert by
// controls bound to it. Set NewReceiptPending before calling Insert().
void PORecData::RecHeaderBeforeInsert(TDataSet&)
{
    if (!NewReceiptPending)
        throw EAbort();
}

void PORecData::RecHeaderNewRecord(TDataSet& header)
{
    fieldOf(header, "recdate").SetValue(RememberedRecDate);
    fieldOf(header, "invoicedate").SetValue(RememberedInvoiceDate);
    fieldOf(header, "acctdate").SetValue(RememberedAcctDate);
    fieldOf(header, "type").SetAsInteger(ReceiptType::DeliveryDocket);
    // The number shown is blanked because a new receipt gets its own only when it is first stored.
    view_.ShowReceiptNumber(QString());
    view_.ShowReceipt();
}

// The lock is taken when a change begins, so merely looking at a receipt does not lock it here.
void PORecData::RecHeaderBeforeEdit(TDataSet&) { LockReceipt(); }

void PORecData::RecHeaderBeforePost(TDataSet& header)
{
    if (text(header, "supplier").trimmed().isEmpty())
        throw Exception(QStringLiteral("Vendor cannot be blank!"));
    // The number is drawn only now, so a receipt given up before its first post uses none. The new
    // number is locked here because BeforeEdit does not run for an insert.
    if (text(header, "recnumber").trimmed().isEmpty()) {
        const QString number = NextReceiptNumber(*QZDM);
        fieldOf(header, "recnumber").SetAsString(number);
        NewReceiptPending = false;
        ::LockReceipt(number);
        // Kept so that RecHeaderBeforeScroll releases this lock when the window leaves the
        // receipt.
        shownNumber_ = number;
        view_.ShowReceiptNumber(number);
    }
}

void PORecData::RecHeaderAfterPost(TDataSet&)
{
    // Brings the stored header, perhaps a new one, into the list of receipts.
    RH2.Refresh();
    view_.ShowReceipt();
}

// Runs while the old receipt is still current and releases the number noted when it was shown or
// first stored. RecHeaderAfterScroll then notes the next one.
void PORecData::RecHeaderBeforeScroll(TDataSet&)
{
    UnlockReceipt(shownNumber_);
    shownNumber_.clear();
}

void PORecData::RecHeaderAfterScroll(TDataSet&)
{
    shownNumber_ = ReceiptNumber();
    view_.ShowReceiptNumber(shownNumber_);
    view_.ShowReceipt();
}

// The documents on a receipt belong to its vendor, so the vendor may change only while there are
// none.
void PORecData::RecHeadersupplierValidate(TField& field)
{
    if (!RecDetail.IsEmpty())
        throw Exception(QStringLiteral("You can not change the vendor whilst orders exist on the receipt."));
    CheckHeaderVendor(field.AsString(), AddVendor);
}

void PORecData::RecHeadersupplierChange(TField& field)
{
    const QString code = field.AsString();
    // Writing the formatted code back fires this handler again. The first pass therefore stops
    // here, and the second, finding the code already formatted, sets the name and dates.
    if (code != FormatVendor(code)) {
        field.SetAsString(FormatVendor(code));
        return;
    }
    QString name;
    // The lookup leaves KQSUPPLIERS on the vendor, and the two reads after it rely on that. A
    // blank, unknown or summary vendor empties the name.
    if (!code.trimmed().isEmpty() && HostVendorExists(code)
        && !HostVendorIsSummary(KQAPDM->KQSUPPLIERS))
        name = KQAPDM->KQSUPPLIERS.FieldByName(QStringLiteral("VNAME")).AsString().left(29);
    fieldOf(RecHeader, "vendorname").SetAsString(name);
    SetReceiptTermsDates();
}

void PORecData::RecHeaderRecDateChange(TField& field) { RememberedRecDate = field.AsDateTime().date(); }

// The accounting date follows the invoice date, and setting it runs its own change handler too.
// Terms dates are worked out only once there is a vendor to take terms from.
void PORecData::RecHeaderinvoicedateChange(TField& field)
{
    RememberedInvoiceDate = field.AsDateTime().date();
    fieldOf(RecHeader, "acctdate").SetValue(field.Value());
    if (!text(RecHeader, "supplier").trimmed().isEmpty())
        SetReceiptTermsDates();
}

void PORecData::RecHeaderacctdateChange(TField& field) { RememberedAcctDate = field.AsDateTime().date(); }

// Starts at the vendor's first invoice and stops at the first one of another vendor, so only that
// vendor's invoices are read. Numbers are compared trimmed and without regard to case: " ab12"
// clashes with "AB12". The refresh brings in invoices stored meanwhile.
void PORecData::CheckOwnInvoiceNumber(const QString& reference)
{
    APINHead.Refresh();
    const QString vendor = text(RecHeader, "supplier");
    APINHead.FindNearest({ vendor });
    for (; !APINHead.Eof(); APINHead.Next()) {
        if (text(APINHead, "supplier") != vendor)
            break;
        if (text(APINHead, "invoiceno").trimmed().compare(reference.trimmed(), Qt::CaseInsensitive) == 0)
            throw Exception(QStringLiteral("Invoice Number already exists!"));
    }
}

void PORecData::RecHeaderReferenceValidate(TField& field)
{
    const QString reference = field.AsString();
    // Only an invoice receipt's reference is an invoice number; on other types it may repeat.
    // Without the host's payables module, the invoices held here are the only ones searched.
    if (fieldOf(RecHeader, "type").AsInteger() != ReceiptType::InvoiceReceipt
        || reference.trimmed().isEmpty())
        return;
    CheckOwnInvoiceNumber(reference);
    if (KQAPDM != nullptr && KQAPDM->HostInvoiceExists(text(RecHeader, "supplier"), reference.trimmed())) {
        field.Clear();
        throw Exception(QStringLiteral("Invoice Number already exists in Accounts Payable!"));
    }
}

// Changing the type to invoice turns a reference already typed into an invoice number, which its
// own validation passed over at the time.
void PORecData::RecHeaderTypeValidate(TField& field)
{
    const QString reference = text(RecHeader, "reference");
    if (field.AsInteger() == ReceiptType::InvoiceReceipt && !reference.trimmed().isEmpty())
        CheckOwnInvoiceNumber(reference);
}

// --- rules ------------------------------------------------------------------------------

void PORecData::SetReceiptTermsDates()
{
    // The header is put into edit when needed and left there; storing it is up to the caller.
    if (RecHeader.State() == TDataSetState::dsBrowse)
        RecHeader.Edit();
    const QDate invoiceDate = fieldOf(RecHeader, "invoicedate").AsDateTime().date();
    const double value = number(RecHeader, "recvalue");
    QString termsCode;
    // Terms of the current document's order are looked for first. With no document, no code on the
    // order or a code not found in Terms, a null table is passed and the vendor is what remains to
    // go by.
    if (RecDetail.Active() && !RecDetail.IsEmpty()) {
        const TableScope orders(QZDM->POH);
        if (QZDM->POH.FindKey({ text(RecDetail, "ponumber") }))
            termsCode = text(QZDM->POH, "paymentterms").trimmed();
    }
    bool found = false;
    if (!termsCode.isEmpty()) {
        Terms.Refresh();
        found = Terms.FindKey({ termsCode });
    }
    // When no dates come back, those already in the header stay.
    if (const std::optional<TermsDates> dates
        = DocumentTermsDates(found ? &Terms : nullptr, text(RecHeader, "supplier"), invoiceDate, value))
        PutTermsDates(RecHeader, *dates, "paydate", "discdate");
}

// Writing the field runs the same validation and change handlers as typing the vendor. Leaving the
// picker without a choice changes nothing.
void PORecData::VendorLstBtnClick()
{
    const std::optional<QString> vendor = PickVendor();
    if (!vendor)
        return;
    if (RecHeader.State() == TDataSetState::dsBrowse)
        RecHeader.Edit();
    fieldOf(RecHeader, "supplier").SetAsString(*vendor);
}

void PORecData::CheckSubcontractInsurance(const QString& orderNumber)
{
    ::CheckSubcontractInsurance(QZDM->KQDATA, orderNumber, MayEnterOrders());
}

double PORecData::OwnAddonsTotal()
{
    // Walking the add-ons while one is being edited would disturb the entry, so the header's
    // stored total is used then, as it is when the table is closed. An open table without rows
    // gives 0.
    if (!RecAddons.Active() || RecAddons.IsEmpty() || RecAddons.State() != TDataSetState::dsBrowse)
        return RecAddons.Active() && RecAddons.IsEmpty() ? 0.0 : number(RecHeader, "proratetotal");
    // The bookmark puts the user back on the same add-on after the walk.
    const TBookmark current = RecAddons.GetBookmark();
    double total = 0;
    for (RecAddons.First(); !RecAddons.Eof(); RecAddons.Next())
        if (text(RecAddons, "altsupcode").trimmed().isEmpty())
            total += number(RecAddons, "addchgamt");
    RecAddons.GotoBookmark(current);
    return RoundCurrency(total);
}

void PORecData::RecalcReceiptTotals()
{
    // Skipped for a header not stored yet, and while a run is under way: the posts below fire
    // handlers that could otherwise start it again. ScopedFlag clears the flag on leaving, also
    // after an exception.
    if (NewReceiptPending || ReceiptRecalcActive)
        return;
    const ScopedFlag recalcActive(ReceiptRecalcActive);
    if (editing(RecAddons))
        RecAddons.Post();
    // Own-vendor prorated add-ons by tax group, so that each line's share of
    // each add-on is taxed at that add-on's rate.
    struct Addon {
        double amount;
        std::optional<double> rate;
    };
    std::vector<Addon> ownAddons;
    double own = 0;
    double other = 0;
    RecAddons.Refresh();
    for (RecAddons.First(); !RecAddons.Eof(); RecAddons.Next()) {
        const double amount = number(RecAddons, "addchgamt");
        // Add-ons billed by another vendor are spread whatever their prorate setting, while those
        // of the receipt's own vendor are spread only when it is 1.
        if (!text(RecAddons, "altsupcode").trimmed().isEmpty()) {
            other += amount;
        } else if (fieldOf(RecAddons, "addchgprorate").AsInteger() == 1) {
            own += amount;
            ownAddons.push_back({ amount, taxGroupRate(text(RecAddons, "taxgroup")) });
        }
    }
    RecTrans.Refresh();
    // All lines are gathered before any is changed, because a line's share depends on the values
    // of the others. The stored shares go in as well and are replaced by what SpreadAddonTotal
    // leaves in the lists.
    std::vector<double> values;
    std::vector<double> ownShares;
    std::vector<double> otherShares;
    for (RecTrans.First(); !RecTrans.Eof(); RecTrans.Next()) {
        values.push_back(number(RecTrans, "valuereceived"));
        ownShares.push_back(number(RecTrans, "prorateamount"));
        otherShares.push_back(number(RecTrans, "altsupprorate"));
    }
    SpreadAddonTotal(values, own, ownShares);
    SpreadAddonTotal(values, other, otherShares);
    // A line's tax on its prorated share: its part of each own add-on at that add-on's rate.
    const auto shareTax = [&](std::size_t line) {
        double tax = 0;
        // Own add-ons of 24 at 5 percent and 16 at 10 percent make 40. A line with a share of 30
        // pays 30 * 24 / 40 * 5% = 0.90 plus 30 * 16 / 40 * 10% = 1.20, so 2.10. Testing `own`
        // avoids a division by zero when add-ons cancel out, such as 25 and -25.
        for (const Addon& addon : ownAddons)
            if (addon.rate && own != 0)
                tax += ownShares[line] * addon.amount / own * *addon.rate / 100.0;
        return RoundCents(tax);
    };
    double recvalue = 0, taxamount = 0, retention = 0, proratetotal = 0, othertotal = 0;
    std::size_t line = 0;
    // Walks the lines in the same order as the first pass, since `line` indexes the lists filled
    // there. Only fields outside the index are written, so posting does not move a row.
    for (RecTrans.First(); !RecTrans.Eof(); RecTrans.Next(), ++line) {
        // Shares are written only to lines with a value above 0; others keep what is stored. Such
        // a line is still posted when its tax differs, and left alone when nothing changes.
        const bool spread = values[line] > 0;
        const double tax = TaxInUse() ? shareTax(line) : number(RecTrans, "proratetaxamt");
        if (spread || (TaxInUse() && tax != number(RecTrans, "proratetaxamt"))) {
            RecTrans.Edit();
            if (spread) {
                fieldOf(RecTrans, "prorateamount").SetAsFloat(ownShares[line]);
                fieldOf(RecTrans, "altsupprorate").SetAsFloat(otherShares[line]);
            }
            if (TaxInUse())
                fieldOf(RecTrans, "proratetaxamt").SetAsFloat(tax);
            RecTrans.Post();
        }
        // Shares are read back from the record, so those kept on unspread lines count too. Other
        // vendors' shares go into `othertotal` alone and never into the receipt's value, as they
        // are billed separately.
        recvalue += values[line] + number(RecTrans, "prorateamount");
        taxamount += number(RecTrans, "taxamount") + number(RecTrans, "proratetaxamt");
        retention += number(RecTrans, "retentionamt");
        proratetotal += number(RecTrans, "prorateamount");
        othertotal += number(RecTrans, "altsupprorate");
    }
    if (RecHeader.State() == TDataSetState::dsBrowse)
        RecHeader.Edit();
    fieldOf(RecHeader, "recvalue").SetAsFloat(RoundCurrency(recvalue));
    fieldOf(RecHeader, "taxamount").SetAsFloat(TaxInUse() ? RoundCurrency(taxamount) : 0.0);
    fieldOf(RecHeader, "retentionamt").SetAsFloat(RoundCurrency(retention));
    fieldOf(RecHeader, "proratetotal").SetAsFloat(RoundCurrency(proratetotal));
    fieldOf(RecHeader, "altsupproratetot").SetAsFloat(RoundCurrency(othertotal));
    // Storing the header fires RecHeaderAfterPost, which refreshes the list and shows the new
    // totals.
    RecHeader.Post();
}
