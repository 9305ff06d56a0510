#pragma once
// TKQ (global KQ): the bridge to the host accounting suite, created when the
// company data are opened. Its creation, in this order and nothing else:
// begin the vendor session; start the host core library with the user's host
// identity and read the company, code formats, print and export folders and
// rights; write the ledger aliases; create the ledger database components;
// create the equipment-maintenance work-order module and connect it; create
// the ledger modules; read the host control values (the payables' tax control
// is owed to its first use); build the code masks and terms. What it learns
// goes into the globals of KQGlobals.h.

#include <QString>

#include <functional>
#include <map>
#include <memory>

#include "platform/db/Database.h"

class Exception;
class HostLibrary;
class VendorSession;
class TEMDATA;
class TKQABDM;
class TKQAPDM;
class TKQBLDM;
class TKQEQDM;
class TKQGLDM;
class TKQJCDM;
class TKQSMDM;
class TKQTXDM;

// Everything the bridge is created from.
struct HostBridgeSetup {
    QString hostLibraryPath; // the host core library (libkqxcore.so)
    QString vendorApplicationId; // installation setting; never shown or logged
    QString dataRoot;
    QString companyFolder; // ends with a separator
    QString hostUserId;
    QString userCredential;
    QString userId; // stamped on host records written
    // Shows a start-up message (error box).
    std::function<void(const QString&)> showError;
    // Asks the application to end once start-up returns.
    std::function<void()> requestEnd;
};

class TKQ final {
public:
    // Runs the creation steps. Throws Exception only when the host core
    // library cannot be loaded at all; every other failure is shown through
    // setup.showError as the host's own message, and start-up goes on (or
    // requestEnd is called where the host cannot be used).
    TKQ(HostBridgeSetup setup, std::unique_ptr<VendorSession> session);
    ~TKQ();
    TKQ(const TKQ&) = delete;
    TKQ& operator=(const TKQ&) = delete;

    // The host vendor session (VendorSession).
    VendorSession& Session() { return *session_; }
    HostLibrary& Host() { return *host_; }
    // The database component of a ledger code (GLM, JCM, APM, TXM, EQM, EQS,
    // BLI, BLS, ABM, SMD); host writes run their transactions on JCM.
    TtbDatabase& Database(const QString& code);

private:
    // The company folder and the system's reason on lines of their own, after
    // a message that the host or its tables failed, when the system refuses
    // the folder; empty otherwise.
    QString companyFolderRefusal(bool forWriting) const;
    // What a failure to open the accounting tables says, at start or at the
    // payables' tax control's first use.
    QString accountingTablesRefusal(const Exception& e) const;
    // Shows message and asks the application to end: the host cannot be used.
    void EndStart(const QString& message);
    void StartHostLibrary();
    void CreateLedgerDatabases();
    void CreateWorkOrderModule();
    void CreateLedgerModules();
    void ReadControlValues();
    QString firstDeepestPrefix();
    void BuildCodeMasks();

    HostBridgeSetup setup_;
    std::unique_ptr<VendorSession> session_;
    std::unique_ptr<HostLibrary> host_;
    std::map<QString, std::unique_ptr<TtbDatabase>> databases_;
    // The work orders live as long as the bridge: each opening of the company
    // data replaces both.
    std::unique_ptr<TEMDATA> workOrders_;
    std::unique_ptr<TKQJCDM> jobCost_;
    std::unique_ptr<TKQEQDM> equipment_;
    std::unique_ptr<TKQGLDM> generalLedger_;
    std::unique_ptr<TKQABDM> addressBook_;
    std::unique_ptr<TKQAPDM> payables_;
    std::unique_ptr<TKQTXDM> tax_;
    std::unique_ptr<TKQBLDM> billing_;
    std::unique_ptr<TKQSMDM> serviceManagement_;
    bool ending_ = false;
};

extern TKQ* KQ;
