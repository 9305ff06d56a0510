#pragma once
// TKQGLDM: the host general ledger (accounts, the three prefix levels, base
// accounts and the GL control), read by the account rules and pickers.

#include <QString>

#include <functional>
#include <memory>

#include "platform/db/Table.h"

class VendorDataFile;
class VendorSession;
class TtbDatabase;

class TKQGLDM final {
public:
    // Names the tables below the GL ledger's base folder (glBaseFolder ends
    // with a separator) and sets GLPresent to whether the host's GL format has
    // a level-A prefix and the GL ledger directory exists; opening GLPA sets GLPresent again to whether it holds
    // prefixes. A naming failure is shown through showError and leaves
    // GLPresent as it was. Reads HostCodeFormat, so runs after the formats.
    TKQGLDM(TtbDatabase& glm, VendorSession& session, const QString& glBaseFolder,
        std::function<void(const QString&)> showError);
    ~TKQGLDM();
    TKQGLDM(const TKQGLDM&) = delete;
    TKQGLDM& operator=(const TKQGLDM&) = delete;

    TtbTable GLACCOUNTS, GLPA, GLPB, GLPC, GLBASE, GLFC;

    QString HostGLFolder;
    QString HostReportPathGL;

private:
    VendorSession& session_;
    std::unique_ptr<VendorDataFile> dataFile_;
};

// The global instance, owned by the bridge.
extern TKQGLDM* KQGLDM;
