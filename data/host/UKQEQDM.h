#pragma once
// TKQEQDM: the host equipment ledger (equipment, its cost codes and the EQ
// control in the EQM ledger; standard equipment cost codes, distribution
// accounts and the retrieval control in the EQS ledger), read by the
// equipment cost-account rule and the equipment pickers.

#include <QString>

#include <functional>
#include <memory>

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class VendorDataFile;
class VendorSession;
class TtbDatabase;

class TKQEQDM final {
public:
    // Names the tables below the two ledgers' base folders (each ends with a
    // separator) and sets EQPresent to whether the EQM directory exists. A
    // naming failure is shown through showError and leaves EQPresent as it was.
    TKQEQDM(TtbDatabase& eqm, TtbDatabase& eqs, VendorSession& session, const QString& eqBaseFolder,
        const QString& eqsBaseFolder, std::function<void(const QString&)> showError);
    ~TKQEQDM();
    TKQEQDM(const TKQEQDM&) = delete;
    TKQEQDM& operator=(const TKQEQDM&) = delete;

    TtbTable EQUIPMENT, EQCOSTCODES, EQControl, EQSTDCOSTCODES, EQDRACCOUNTS, EQRETRIEVAL;
    TDataSource dsEquipment{&EQUIPMENT};
    TDataSource dseqscostcodes{&EQSTDCOSTCODES};

    QString HostEQFolder;
    QString HostReportPathEQ;
    QString HostEQSFolder;
    QString HostReportPathEQS;

private:
    VendorSession& session_;
    std::unique_ptr<VendorDataFile> masterFile_;
    std::unique_ptr<VendorDataFile> standardFile_;
};

// The global instance, owned by the bridge.
extern TKQEQDM* KQEQDM;
