#pragma once
// TKQABDM: the host address book, read for the companies behind vendors
// (e-mail address and preferred way of sending). Its file lives in the
// company folder itself, not in the address-book ledger's base folder.

#include <QString>

#include <functional>
#include <memory>

#include "platform/db/Table.h"

class VendorDataFile;
class VendorSession;
class TtbDatabase;

class TKQABDM final {
public:
    // Names ABCompany below companyFolder (ends with a separator). A naming
    // failure is shown through showError.
    TKQABDM(TtbDatabase& abm, VendorSession& session, const QString& companyFolder,
        std::function<void(const QString&)> showError);
    ~TKQABDM();
    TKQABDM(const TKQABDM&) = delete;
    TKQABDM& operator=(const TKQABDM&) = delete;

    TtbTable ABCompany;

    QString HostABFolder;

private:
    VendorSession& session_;
    std::unique_ptr<VendorDataFile> dataFile_;
};

// The global instance, owned by the bridge.
extern TKQABDM* KQABDM;
