/*
 * Names the two tax tables and hooks their opening. Before either one opens, the session opens the
 * host data file and dataFile_ holds it; once TAXGROUPS is open, its contents decide the
 * tax-in-use flag.
 */
#include "data/host/UKQTXDM.h"

#include "data/host/KQDll.h"
#include "data/host/KQGlobals.h"
#include "host/VendorSession.h"
#include "platform/core/Errors.h"
#include "tables/TableMap.h"

TKQTXDM* KQTXDM = nullptr;

TKQTXDM::TKQTXDM(TtbDatabase& txm, VendorSession& session, const QString& txBaseFolder,
    std::function<void(const QString&)> showError)
    : session_(session)
{
    // The host wants its data file opened in the vendor session before any of
    // its tables is read.
    for (TtbTable* table : {&TAXGROUPS, &TaxType}) {
        table->SetDatabase(&txm);
        // HostTXFolder is read when a table opens, not here, so assigning it further down is early
        // enough.
        table->BeforeOpen
            = [this](TDataSet&) { dataFile_ = session_.openDataFile(HostTXFolder + QStringLiteral("master.TXM")); };
    }
    TAXGROUPS.AfterOpen = [](TDataSet& set) { SetTaxInUse(!set.IsEmpty()); };
    try {
        TAXGROUPS.SetTableName(tables::hostTableName(txBaseFolder, QStringLiteral("MASTER_TXM_R2")));
        TaxType.SetTableName(tables::hostTableName(txBaseFolder, QStringLiteral("MASTER_TXM_R1")));
        // Reached only when both names resolve; a throw above leaves the folder empty.
        HostTXFolder = txBaseFolder;
        SetTaxInUse(LedgerDirectoryExists(txBaseFolder, QStringLiteral("master_TXM")));
    } catch (const Exception& e) {
        showError(QStringLiteral("Could not set the TableName property for at least one of the TX tables ")
            + e.message());
    }
}

TKQTXDM::~TKQTXDM()
{
    // The tables close while dataFile_ is still held, since members are destroyed after this body.
    TAXGROUPS.Close();
    TaxType.Close();
}
