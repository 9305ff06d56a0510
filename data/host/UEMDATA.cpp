/*
 * Holds the equipment-maintenance tables on EMDB and keeps each work order's cost fields in step
 * with its transactions. Handlers set in the constructor react to a post or delete on WOTrans by
 * summing the work order again, at once or, while deferring, together in RollUpDeferred. A sum
 * that raises wostatus also sets off WoStatusChange, which moves the matching service schedule row
 * on. ConnectEMData has to find and open the database before the tables are used.
 */
#include "data/host/UEMDATA.h"

#include <utility>

#include <QDate>

#include "data/host/KQGlobals.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/core/Errors.h"
#include "platform/db/Alias.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/settings/Paths.h"
#include "platform/settings/Registry.h"

TEMDATA* EMDATA = nullptr;

namespace {

const QString WorkOrderField = QStringLiteral("wonumber");

} // namespace

TEMDATA::TEMDATA()
{
    EMDB.DatabaseName = QStringLiteral("EMDB");
    EMDB.SetAliasName(QStringLiteral("EMData"));
    WoHeader.SetTableName(QStringLiteral("emwork"));
    WOTrans.SetTableName(QStringLiteral("emwotran"));
    WOTransTot.SetTableName(QStringLiteral("emwotran"));
    WOTransTot.SetIndexName(QStringLiteral(" 0 - wonumber"));
    // A second cursor on emwotran, tied to the work-order header, lets RollUpCosts walk one work
    // order's transactions without moving WOTrans, whose handlers call it.
    WOTransTot.SetMasterSource(&dsWoHeader);
    WOTransTot.SetMasterFields(WorkOrderField);
    EMcontrol.SetTableName(QStringLiteral("emctrl"));
    svcsch.SetTableName(QStringLiteral("emsvcsch"));

    WOTrans.AfterPost
        = [this](TDataSet& set) { TransactionChanged(set.FieldByName(WorkOrderField).AsString()); };
    // The number is kept before the delete because the record can no longer be read in
    // AfterDelete.
    WOTrans.BeforeDelete
        = [this](TDataSet& set) { deletedWorkOrder_ = set.FieldByName(WorkOrderField).AsString(); };
    WOTrans.AfterDelete = [this](TDataSet&) { TransactionChanged(deletedWorkOrder_); };
    // Fields exist from the first opening on and keep their handlers.
    WoHeader.AfterOpen = [this](TDataSet& set) {
        TField& status = set.FieldByName(QStringLiteral("wostatus"));
        if (!status.OnChange)
            status.OnChange = [this](TField&) { WoStatusChange(); };
    };
    EMDATA = this;
}

TEMDATA::~TEMDATA()
{
    for (TtbTable* table : { &WOTransTot, &WOTrans, &WoHeader, &EMcontrol, &svcsch })
        table->Close();
    EMDB.Close();
    // A newer TEMDATA may have taken the pointer over; it must not be cleared then.
    if (EMDATA == this)
        EMDATA = nullptr;
}

void TEMDATA::ConnectEMData(const QString& companyFolder)
{
    EMDB.Close();
    // The folder is joined on directly, so companyFolder must end with a separator.
    const QString folder = Paths::FindCaseInsensitive(companyFolder + QStringLiteral("PVData/EMData"));
    EMPresent = DatabaseFolder::FileExists(folder, QStringLiteral("file.ddf"));
    if (!EMPresent)
        return;
    // EMDB finds its folder through this alias, so the alias has to be written before the database
    // is opened.
    WriteAlias(QStringLiteral("EMData"), folder);
    TRegistry registry;
    if (registry.OpenKey(QStringLiteral("\\SOFTWARE\\Titan\\Btrieve\\Aliases\\EMData"), true))
        registry.WriteString(QStringLiteral("KQLocation"), companyFolder);
    EMDB.Open();
}

int TEMDATA::NextTransLineNo()
{
    const bool inTransaction = EMDB.InTransaction();
    // Inside a transaction the control record is read once: the first call in transaction 7 stores
    // 7 and later calls skip the read. Outside one, it is read again at each call.
    if (!inTransaction || numberedIn_ != EMDB.TransactionSerial()) {
        if (EMcontrol.Active())
            EMcontrol.Refresh();
        else
            EMcontrol.Open();
        EMcontrol.First();
        if (EMcontrol.IsEmpty())
            throw EDatabaseError(QStringLiteral("The work-order control record is missing."), 9);
        numberedIn_ = inTransaction ? EMDB.TransactionSerial() : 0;
    }
    const int next = int(transLineNumbers_.Next());
    // Inside a transaction the table stays open to store the last number at the commit.
    if (!inTransaction)
        EMcontrol.Close();
    return next;
}

void TEMDATA::TransactionChanged(const QString& workOrder)
{
    if (deferring_)
        deferred_.insert(workOrder);
    else
        RollUpCosts(workOrder);
}

void TEMDATA::DeferRollUps() { deferring_ = true; }

void TEMDATA::RollUpDeferred()
{
    // Deferring ends and the set is emptied before the first sum, so a sum that throws leaves no
    // names behind for a later run.
    deferring_ = false;
    for (const QString& workOrder : std::exchange(deferred_, {}))
        RollUpCosts(workOrder);
}

void TEMDATA::CancelDeferredRollUps()
{
    deferring_ = false;
    deferred_.clear();
}

void TEMDATA::RollUpCosts(const QString& workOrder)
{
    openIfClosed(WoHeader);
    // Locating the header also chooses the transactions WOTransTot shows; without a header there
    // is nowhere to store a sum.
    if (!WoHeader.Locate(WorkOrderField, workOrder))
        return;
    openIfClosed(WOTransTot);
    double costs[3] = { 0, 0, 0 }; // trantype 1 accounts payable, 2 inventory, 3 payroll
    QDate earliest;
    QDate latest;
    for (WOTransTot.First(); !WOTransTot.Eof(); WOTransTot.Next()) {
        const int type = WOTransTot.FieldByName(QStringLiteral("trantype")).AsInteger();
        // Other types stay out of the costs, though their dates still count: 100 of type 1, 40 of
        // type 2 and 25 of type 4 give a total of 140.
        if (type >= 1 && type <= 3)
            costs[type - 1] += WOTransTot.FieldByName(QStringLiteral("amount")).AsFloat();
        const QDate date = WOTransTot.FieldByName(QStringLiteral("trandate")).AsDate();
        if (date.isValid()) {
            if (!earliest.isValid() || date < earliest)
                earliest = date;
            if (!latest.isValid() || date > latest)
                latest = date;
        }
    }
    const double total = costs[0] + costs[1] + costs[2];
    WoHeader.Edit();
    WoHeader.FieldByName(QStringLiteral("apcost")).SetAsFloat(costs[0]);
    WoHeader.FieldByName(QStringLiteral("ivcost")).SetAsFloat(costs[1]);
    WoHeader.FieldByName(QStringLiteral("prcost")).SetAsFloat(costs[2]);
    WoHeader.FieldByName(QStringLiteral("totalcost")).SetAsFloat(total);
    // With a total of 0, the status and both dates keep their earlier values.
    if (total != 0) {
        TField& status = WoHeader.FieldByName(QStringLiteral("wostatus"));
        // The status is only raised, so 4 stays 4. Setting it fires OnChange and thus
        // WoStatusChange, before the header is posted.
        if (status.AsInteger() < 3)
            status.SetAsInteger(3);
        WoHeader.FieldByName(QStringLiteral("inprogressdate")).SetValue(earliest);
        WoHeader.FieldByName(QStringLiteral("lastcostupdate")).SetValue(latest);
    }
    WoHeader.Post();
    WOTransTot.Close();
}

void TEMDATA::WoStatusChange()
{
    openIfClosed(svcsch);
    svcsch.SetIndexFieldNames(WorkOrderField);
    // A work order without a schedule row needs nothing more. The index set above is what lets
    // FindKey search by work-order number.
    if (!svcsch.FindKey({ WoHeader.FieldByName(WorkOrderField).AsString() }))
        return;
    TField& status = svcsch.FieldByName(QStringLiteral("svstatus"));
    if (status.AsInteger() >= 3)
        return;
    svcsch.Edit();
    status.SetAsInteger(3);
    svcsch.Post();
}
