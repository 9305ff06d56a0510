#pragma once
// TKQBLDM: the host billing ledgers (billing headers and lines in BLI,
// standard billing items in BLS), read and written by the exchange of items
// and sales with the host's billing. A billing write that holds the owner name
// of the billing lines sets BillingWriteActive; the module then leaves the
// billing data file to that write instead of opening it itself.

#include <QString>

#include <functional>
#include <memory>

#include "platform/db/Table.h"

class VendorDataFile;
class VendorSession;
class TtbDatabase;

class TKQBLDM final {
public:
    // Names the tables below the two ledgers' base folders (each ends with a
    // separator) and sets BillingPresent to whether both ledger directories
    // exist. A naming failure is shown through showError and leaves
    // BillingPresent as it was.
    TKQBLDM(TtbDatabase& bli, TtbDatabase& bls, VendorSession& session, const QString& bliBaseFolder,
        const QString& blsBaseFolder, std::function<void(const QString&)> showError);
    ~TKQBLDM();
    TKQBLDM(const TKQBLDM&) = delete;
    TKQBLDM& operator=(const TKQBLDM&) = delete;

    TtbTable BILLINGITEM, BILLINGHEADER, BILLINGSTANDARDITEMS;

    QString HostBLIFolder;
    QString HostReportPathBLI;
    QString HostBLSFolder;
    QString HostReportPathBLS;

private:
    VendorSession& session_;
    std::unique_ptr<VendorDataFile> billedFile_;
    std::unique_ptr<VendorDataFile> standardFile_;
};

// The global instance, owned by the bridge.
extern TKQBLDM* KQBLDM;
