/*
 * Sets up the host equipment tables from two ledgers, three in the master ledger and three in the
 * standard one, each group with its own database, folder and data file. Opening a table first runs
 * its BeforeOpen handler, which opens the group's file in the vendor session and keeps it in a
 * member. The folders those handlers read are filled only after the names are set, so tables are
 * to be opened once the constructor has finished.
 */
#include "data/host/UKQEQDM.h"

#include "data/host/KQDll.h"
#include "data/host/KQGlobals.h"
#include "host/VendorSession.h"
#include "platform/core/Errors.h"
#include "tables/TableMap.h"

TKQEQDM* KQEQDM = nullptr;

TKQEQDM::TKQEQDM(TtbDatabase& eqm, TtbDatabase& eqs, VendorSession& session, const QString& eqBaseFolder,
    const QString& eqsBaseFolder, std::function<void(const QString&)> showError)
    : session_(session)
{
    // The host wants each ledger's data file opened in the vendor session
    // before any of its tables is read.
    for (TtbTable* table : {&EQUIPMENT, &EQCOSTCODES, &EQControl}) {
        table->SetDatabase(&eqm);
        table->BeforeOpen
            = [this](TDataSet&) { masterFile_ = session_.openDataFile(HostEQFolder + QStringLiteral("Master.EQM")); };
    }
    for (TtbTable* table : {&EQSTDCOSTCODES, &EQDRACCOUNTS, &EQRETRIEVAL}) {
        table->SetDatabase(&eqs);
        table->BeforeOpen = [this](TDataSet&) {
            standardFile_ = session_.openDataFile(HostEQSFolder + QStringLiteral("Standard.EQS"));
        };
    }
    try {
        auto name = [](const QString& base, const char* definition) {
            return tables::hostTableName(base, QString::fromLatin1(definition));
        };
        EQUIPMENT.SetTableName(name(eqBaseFolder, "MASTER_EQM_R1"));
        EQCOSTCODES.SetTableName(name(eqBaseFolder, "MASTER_EQM_R3"));
        EQControl.SetTableName(name(eqBaseFolder, "MASTER_EQM_H2"));
        EQSTDCOSTCODES.SetTableName(name(eqsBaseFolder, "STANDARD_EQS_R1"));
        EQDRACCOUNTS.SetTableName(name(eqsBaseFolder, "STANDARD_EQS_R14"));
        EQRETRIEVAL.SetTableName(name(eqsBaseFolder, "STANDARD_EQS_H1"));
        HostEQFolder = eqBaseFolder;
        HostReportPathEQ = eqBaseFolder + QStringLiteral("PVData/master_EQM/");
        HostEQSFolder = eqsBaseFolder;
        HostReportPathEQS = eqsBaseFolder + QStringLiteral("PVData/standard_EQS/");
        // Looks at the master ledger alone; a missing standard ledger does not clear EQPresent.
        EQPresent = LedgerDirectoryExists(eqBaseFolder, QStringLiteral("master_EQM"));
    } catch (const Exception& e) {
        showError(QStringLiteral("Could not set the TableName property for at least one of the EQ tables ")
            + e.message());
    }
}

TKQEQDM::~TKQEQDM()
{
    // Members are destroyed in reverse order, the data files ahead of the tables, so the tables
    // are closed here while their files still exist.
    for (TtbTable* table : {&EQUIPMENT, &EQCOSTCODES, &EQControl, &EQSTDCOSTCODES, &EQDRACCOUNTS, &EQRETRIEVAL})
        table->Close();
}
