/*
 * Binds the billing header and line tables to one ledger database and the standard items to
 * another, and names them below their two base folders. A table opens its ledger's data file
 * through its BeforeOpen handler, which reads the folder stored by the constructor, so tables are
 * to be opened after construction. BillingWriteActive, a flag kept outside the class, decides
 * whether the billed file is opened here.
 */
#include "data/host/UKQBLDM.h"

#include "data/host/KQDll.h"
#include "data/host/KQGlobals.h"
#include "host/VendorSession.h"
#include "platform/core/Errors.h"
#include "tables/TableMap.h"

TKQBLDM* KQBLDM = nullptr;

TKQBLDM::TKQBLDM(TtbDatabase& bli, TtbDatabase& bls, VendorSession& session, const QString& bliBaseFolder,
    const QString& blsBaseFolder, std::function<void(const QString&)> showError)
    : session_(session)
{
    // The host wants each ledger's data file opened in the vendor session
    // before any of its tables is read; a billing write holding the lines'
    // owner name has opened the billed file already.
    for (TtbTable* table : {&BILLINGITEM, &BILLINGHEADER}) {
        table->SetDatabase(&bli);
        table->BeforeOpen = [this](TDataSet&) {
            // The flag is tested at each open, so the same table can follow either path; while it
            // is set, billedFile_ keeps whatever it held.
            if (!BillingWriteActive)
                billedFile_ = session_.openDataFile(HostBLIFolder + QStringLiteral("billed.BLI"));
        };
    }
    BILLINGSTANDARDITEMS.SetDatabase(&bls);
    BILLINGSTANDARDITEMS.BeforeOpen = [this](TDataSet&) {
        standardFile_ = session_.openDataFile(HostBLSFolder + QStringLiteral("standard.BLS"));
    };
    try {
        BILLINGITEM.SetTableName(tables::hostTableName(bliBaseFolder, QStringLiteral("BILLED_BLI_R8")));
        BILLINGHEADER.SetTableName(tables::hostTableName(bliBaseFolder, QStringLiteral("BILLED_BLI_R1")));
        BILLINGSTANDARDITEMS.SetTableName(tables::hostTableName(blsBaseFolder, QStringLiteral("STANDARD_BLS_R4")));
        HostBLIFolder = bliBaseFolder;
        HostReportPathBLI = bliBaseFolder + QStringLiteral("PVData/billed_BLI/");
        HostBLSFolder = blsBaseFolder;
        HostReportPathBLS = blsBaseFolder + QStringLiteral("PVData/standard_BLS/");
        // Both directories must exist. This comes last, so a naming failure above does not reach
        // it.
        BillingPresent = LedgerDirectoryExists(bliBaseFolder, QStringLiteral("billed_BLI"))
            && LedgerDirectoryExists(blsBaseFolder, QStringLiteral("standard_BLS"));
    } catch (const Exception& e) {
        showError(QStringLiteral("Could not set the TableName property for at least one of the BL tables ")
            + e.message());
    }
}

TKQBLDM::~TKQBLDM()
{
    for (TtbTable* table : {&BILLINGITEM, &BILLINGHEADER, &BILLINGSTANDARDITEMS})
        table->Close();
}
