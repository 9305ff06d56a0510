#include "data/host/UKQABDM.h"

#include "host/VendorSession.h"
#include "platform/core/Errors.h"
#include "tables/TableMap.h"

TKQABDM* KQABDM = nullptr;

TKQABDM::TKQABDM(TtbDatabase& abm, VendorSession& session, const QString& companyFolder,
    std::function<void(const QString&)> showError)
    : session_(session)
{
    ABCompany.SetDatabase(&abm);
    // The host wants its data file opened in the vendor session before any of
    // its tables is read.
    ABCompany.BeforeOpen = [this](TDataSet&) {
        dataFile_ = session_.openDataFile(HostABFolder + QStringLiteral("Master.abm"));
    };
    HostABFolder = companyFolder;
    try {
        ABCompany.SetTableName(tables::hostTableName(companyFolder, QStringLiteral("MASTER_ABM_R2")));
    } catch (const Exception& e) {
        showError(QStringLiteral("Could not set the TableName property for at least one of the AB tables ")
            + e.message());
    }
}

TKQABDM::~TKQABDM()
{
    ABCompany.Close();
}
