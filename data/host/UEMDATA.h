#pragma once
// TEMDATA: the equipment-maintenance work orders (headers, transactions, the
// control record with the line counter, the service schedule) on the EMDB
// database of alias "EMData", reached through the folder's data dictionary and
// written without owner name or transaction. After a transaction is posted or
// deleted the work order's cost columns are summed again from its
// transactions; raising a work order's status to "in progress" does the same
// to its service-schedule entry.

#include <QString>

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

    // Raises TransLineNo of the first control record by 1, posts it, closes
    // the control table and returns the new value. Errors: EDatabaseError of
    // the control file (status 9 when it holds no record).
    int NextTransLineNo();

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

    QString deletedWorkOrder_;
};

// The global instance: the last one created, until it is destroyed.
extern TEMDATA* EMDATA;
