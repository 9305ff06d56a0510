#pragma once
// TKQTXDM: the host tax ledger (tax groups and tax types), read by the tax
// rules of orders and invoices.

#include <QString>

#include <functional>
#include <memory>

#include "platform/db/Table.h"

class VendorDataFile;
class VendorSession;
class TtbDatabase;

class TKQTXDM final {
public:
    // Names the tables below the tax ledger's base folder (txBaseFolder ends
    // with a separator) and sets TaxInUse from its directory; opening
    // TAXGROUPS sets TaxInUse again to whether it holds groups. A naming
    // failure is shown through showError and leaves TaxInUse as it was.
    TKQTXDM(TtbDatabase& txm, VendorSession& session, const QString& txBaseFolder,
        std::function<void(const QString&)> showError);
    ~TKQTXDM();
    TKQTXDM(const TKQTXDM&) = delete;
    TKQTXDM& operator=(const TKQTXDM&) = delete;

    TtbTable TAXGROUPS, TaxType;

    QString HostTXFolder;

private:
    VendorSession& session_;
    std::unique_ptr<VendorDataFile> dataFile_;
};

// The global instance, owned by the bridge.
extern TKQTXDM* KQTXDM;
