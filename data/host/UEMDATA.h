#pragma once
// TEMDATA: the equipment-maintenance work orders (headers, transactions, the
// control record with the line counter, the service schedule) on the EMDB
// database of alias "EMData", reached through the folder's data dictionary and
// written without owner name or transaction. After a transaction is posted or
// deleted the work order's cost columns are summed again from its
// transactions, or, while a run writes many (DeferRollUps), once per work
// order at the run's end; raising a work order's status to "in progress" does
// the same to its service-schedule entry.

#include <set>

#include <QString>

#include "data/TransactionCounter.h"
#include "platform/db/Database.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class TEMDATA final {
public:
    // Wires the tables and their events; connects nothing (ConnectEMData does).
    // Becomes the global instance EMDATA.
    TEMDATA();
    // Closes the tables, disconnects and clears EMDATA when it is this one.
    ~TEMDATA();
    TEMDATA(const TEMDATA&) = delete;
    TEMDATA& operator=(const TEMDATA&) = delete;

    // Disconnects EMDB; when companyFolder (ends with a separator) holds
    // "PVData/EMData" with a data dictionary, sets EMPresent, writes the alias
    // "EMData" (and its "KQLocation" = companyFolder) and connects. Without
    // the dictionary EMPresent is cleared and EMDB stays disconnected.
    // Errors: EDatabaseError when the store cannot be opened.
    void ConnectEMData(const QString& companyFolder);

    // Raises TransLineNo of the first control record by 1 and returns the
    // new value. Outside a transaction of EMDB the record is posted and the
    // control table closed; inside one the first draw claims the record and
    // the later ones step in memory, the last number stored once before the
    // commit (a settling run numbers thousands of costs). Errors:
    // EDatabaseError of the control file (status 9 when it holds no record).
    int NextTransLineNo();

    // From now on a posted or deleted transaction only notes its work order;
    // RollUpDeferred sums each noted one once. Nothing is summed when the run
    // ends otherwise (CancelDeferredRollUps), as when its transaction rolls
    // back.
    void DeferRollUps();
    // Sums the cost columns of every work order noted since DeferRollUps,
    // once each, and ends the deferral. Errors: EDatabaseError of the files.
    void RollUpDeferred();
    void CancelDeferredRollUps();

    TtbDatabase EMDB;
    TtbTable WoHeader{&EMDB};
    TDataSource dsWoHeader{&WoHeader};
    TtbTable WOTrans{&EMDB};
    TtbTable WOTransTot{&EMDB};
    TtbTable EMcontrol{&EMDB};
    TtbTable svcsch{&EMDB};

private:
    // The cost roll-up of one work order from its transactions.
    void RollUpCosts(const QString& workOrder);
    void WoStatusChange();

    // The roll-up after a transaction's post or delete: now, or noted.
    void TransactionChanged(const QString& workOrder);

    TransactionCounter transLineNumbers_ { EMcontrol, "TransLineNo" };
    // The transaction of EMDB whose draws found the control record there.
    quint64 numberedIn_ = 0;

    QString deletedWorkOrder_;
    bool deferring_ = false;
    std::set<QString> deferred_;
};

// The global instance: the last one created, until it is destroyed.
extern TEMDATA* EMDATA;
