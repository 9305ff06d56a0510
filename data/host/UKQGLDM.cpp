/*
 * Sets up the general-ledger tables of the host on one database and one base folder, sharing a
 * single data file that is opened before a table is read. GLPresent, a global flag, is worked out
 * in two places: in the constructor from the account format and the ledger directory, and again
 * from the contents whenever GLPA opens.
 */
#include "data/host/UKQGLDM.h"

#include "data/host/KQDll.h"
#include "data/host/KQGlobals.h"
#include "host/VendorSession.h"
#include "platform/core/Errors.h"
#include "tables/TableMap.h"

TKQGLDM* KQGLDM = nullptr;

TKQGLDM::TKQGLDM(TtbDatabase& glm, VendorSession& session, const QString& glBaseFolder,
    std::function<void(const QString&)> showError)
    : session_(session)
{
    // The host wants its data file opened in the vendor session before any of
    // its tables is read.
    for (TtbTable* table : {&GLACCOUNTS, &GLPA, &GLPB, &GLPC, &GLBASE, &GLFC}) {
        table->SetDatabase(&glm);
        table->BeforeOpen
            = [this](TDataSet&) { dataFile_ = session_.openDataFile(HostGLFolder + QStringLiteral("Master.GLM")); };
    }
    // A ledger directory that exists can still hold no prefixes, so opening the table may turn the
    // flag from true to false.
    GLPA.AfterOpen = [](TDataSet& set) { GLPresent = !set.IsEmpty(); };
    try {
        auto name = [&glBaseFolder](const char* definition) {
            return tables::hostTableName(glBaseFolder, QString::fromLatin1(definition));
        };
        GLACCOUNTS.SetTableName(name("MASTER_GLM_R1"));
        GLPA.SetTableName(name("MASTER_GLM_R3"));
        GLPB.SetTableName(name("MASTER_GLM_R4"));
        GLPC.SetTableName(name("MASTER_GLM_R5"));
        GLBASE.SetTableName(name("MASTER_GLM_R6"));
        GLFC.SetTableName(name("MASTER_GLM_H1"));
        // The BeforeOpen handlers read this folder when a table opens, so it has to be set before
        // the first open.
        HostGLFolder = glBaseFolder;
        HostReportPathGL = glBaseFolder + QStringLiteral("PVData/master_GLM/");
        // Prefixes are read only from a general ledger that is there.
        GLPresent = HostCodeFormat.glAccount.length(1) != 0
            && LedgerDirectoryExists(glBaseFolder, QStringLiteral("master_GLM"));
    } catch (const Exception& e) {
        showError(QStringLiteral("Could not set the TableName property for at least one of the GL tables ")
            + e.message());
    }
}

TKQGLDM::~TKQGLDM()
{
    for (TtbTable* table : {&GLACCOUNTS, &GLPA, &GLPB, &GLPC, &GLBASE, &GLFC})
        table->Close();
}
