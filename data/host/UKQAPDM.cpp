/*
 * Opens the accounts-payable tables of the host and answers questions about vendors and invoices
 * from them. The constructor binds the tables to the database, hooks the data-file opening and
 * sets the names; a lookup opens the table it needs if it is still closed. Vendor lookups share
 * one cursor, KQSUPPLIERS: findVendor moves it, and its callers then read fields of the record it
 * stopped on. The e-mail and send-via answers go one step further, from the vendor's VCOMPID to
 * the address book held by TKQABDM.
 */
#include "data/host/UKQAPDM.h"

#include "data/host/KQDll.h"

#include "data/host/HostKeyFormat.h"
#include "platform/db/OpenIfClosed.h"
#include "data/host/UKQABDM.h"
#include "host/VendorSession.h"
#include "platform/core/Errors.h"
#include "tables/TableMap.h"

TKQAPDM* KQAPDM = nullptr;

namespace {

const QString VendorOrder = QStringLiteral("VENDOR");

} // namespace

TKQAPDM::TKQAPDM(TtbDatabase& apm, VendorSession& session, TKQABDM& addressBook, const QString& apBaseFolder,
    std::function<void(const QString&)> showError)
    : session_(session)
    , addressBook_(addressBook)
{
    // The host wants the ledger's data file opened in the vendor session
    // before any of its tables is read; new AP invoices have their own file.
    for (TtbTable* table : {&APINVOICES, &KQSUPPLIERS, &NewKQSuppliers, &Approvals, &APMH2, &APInvAttach}) {
        table->SetDatabase(&apm);
        // The folder is read when a table opens, not when the handler is set, so HostAPFolder may
        // be filled further down. Each open replaces masterFile_, and the new file is opened
        // before the old object is destroyed.
        table->BeforeOpen
            = [this](TDataSet&) { masterFile_ = session_.openDataFile(HostAPFolder + QStringLiteral("Master.apm")); };
    }
    New_API_R1.SetDatabase(&apm);
    New_API_R1.BeforeOpen
        = [this](TDataSet&) { newInvoiceFile_ = session_.openDataFile(HostAPFolder + QStringLiteral("new.api")); };
    APINVOICES.SetIndexFieldNames(QStringLiteral("OIVND;OIINV"));
    KQSUPPLIERS.SetIndexFieldNames(VendorOrder);
    for (TClientDataSet* list : {&suppliers, &InqSuppliers}) {
        list->SetProvider(&SupplierProvider);
        list->LogChanges = false;
    }
    suppliers.SetIndexFieldNames(VendorOrder);
    HostAPFolder = apBaseFolder;
    HostReportPathAP = apBaseFolder + QStringLiteral("PVData/master_APM/");
    HostReportPathNewAPI = apBaseFolder + QStringLiteral("PVData/new_API/");
    // The folders are set before the names, so a naming failure leaves them filled; tables after
    // the failing one stay unnamed.
    try {
        nameTables(apBaseFolder);
    } catch (const Exception& e) {
        showError(QStringLiteral("Could not set the TableName property for at least one of the AP tables ")
            + e.message());
    }
}

TKQAPDM::~TKQAPDM()
{
    // The in-memory lists are closed ahead of KQSUPPLIERS, the table they are filled from.
    suppliers.Close();
    InqSuppliers.Close();
    for (TtbTable* table : {&APINVOICES, &KQSUPPLIERS, &NewKQSuppliers, &Approvals, &APMH2, &New_API_R1, &APInvAttach})
        table->Close();
}

void TKQAPDM::nameTables(const QString& base)
{
    auto name = [&base](const char* definition) {
        return tables::hostTableName(base, QString::fromLatin1(definition));
    };
    APINVOICES.SetTableName(name("MASTER_APM_R1"));
    KQSUPPLIERS.SetTableName(name("MASTER_APM_R9"));
    NewKQSuppliers.SetTableName(name("MASTER_APM_R9"));
    Approvals.SetTableName(name("MASTER_APM_R12"));
    APMH2.SetTableName(name("MASTER_APM_H2"));
    New_API_R1.SetTableName(name("NEW_API_R1"));
    APInvAttach.SetTableName(QStringLiteral("APM_ATTACH_1"));
}

bool TKQAPDM::HostInvoiceExists(const QString& vendor, const QString& invoice)
{
    openIfClosed(APINVOICES);
    APINVOICES.CancelRange();
    APINVOICES.SetIndexFieldNames(QStringLiteral("OIVND;OIINV"));
    const QVariantList key {vendor, RightJustifyCode15(invoice)};
    // Both ends of the range are the same two-field key, so only rows of this vendor with this
    // invoice number remain. The range is cancelled before and after, so that a later reader does
    // not see a narrowed table.
    APINVOICES.SetRange(key, key);
    const bool exists = !APINVOICES.IsEmpty();
    APINVOICES.CancelRange();
    return exists;
}

bool TKQAPDM::findVendor(const QString& vendor)
{
    openIfClosed(KQSUPPLIERS);
    return KQSUPPLIERS.Locate(VendorOrder, vendor);
}

// True leaves both KQSUPPLIERS and ABCompany on the matching records, which VendorEmail and
// VendorSendVia rely on.
bool TKQAPDM::findVendorCompany(const QString& vendor)
{
    // A company without the host address book has no vendor companies to read.
    if (!findVendor(vendor) || !LedgerDirectoryExists(addressBook_.HostABFolder, QStringLiteral("master_ABM")))
        return false;
    const QString companyId = KQSUPPLIERS.FieldByName(QStringLiteral("VCOMPID")).AsString();
    TtbTable& companies = addressBook_.ABCompany;
    openIfClosed(companies);
    return companies.Locate(QStringLiteral("CCTID"), companyId);
}

QString TKQAPDM::VendorEmail(const QString& vendor)
{
    if (!findVendorCompany(vendor))
        return {};
    return addressBook_.ABCompany.FieldByName(QStringLiteral("CEMAIL")).AsString();
}

QString TKQAPDM::VendorSendVia(const QString& vendor)
{
    if (!findVendorCompany(vendor))
        return {};
    switch (addressBook_.ABCompany.FieldByName(QStringLiteral("CSNDVIA")).AsInteger()) {
    case 1:
        return QStringLiteral("Print");
    case 2:
        return QStringLiteral("Fax");
    case 3:
        return QStringLiteral("E-Mail");
    default:
        return {};
    }
}

QString TKQAPDM::VendorByCompanyId(const QString& companyId)
{
    openIfClosed(KQSUPPLIERS);
    KQSUPPLIERS.SetIndexFieldNames(QStringLiteral("VCOMPID"));
    // FindKey searches the current index, hence the switch to VCOMPID. The vendor code is copied
    // out before the order changes back, while the found record is still current.
    const QString vendor = KQSUPPLIERS.FindKey({companyId})
        ? KQSUPPLIERS.FieldByName(VendorOrder).AsString()
        : QString();
    KQSUPPLIERS.SetIndexFieldNames(VendorOrder);
    return vendor;
}

QString TKQAPDM::vendorField(const QString& vendor, const char* field, const QString& otherwise)
{
    return findVendor(vendor) ? KQSUPPLIERS.FieldByName(QString::fromLatin1(field)).AsString() : otherwise;
}

QString TKQAPDM::VendorDefaultCostCode(const QString& vendor, const QString& otherwise)
{
    return vendorField(vendor, "VJCPHS", otherwise);
}

QString TKQAPDM::VendorDefaultCategory(const QString& vendor, const QString& otherwise)
{
    return vendorField(vendor, "VJCCAT", otherwise);
}
