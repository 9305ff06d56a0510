#pragma once
// TKQAPDM: the host accounts-payable ledger (AP invoices, vendors, invoice
// approvers, the AP control, new AP invoices and invoice attachments) and the
// vendor lookups the system makes in it. The lookups report nothing: a vendor
// not found gives an empty answer (or the caller's value where it passes one).

#include <QString>

#include <functional>
#include <memory>

#include "platform/db/ClientDataSet.h"
#include "platform/db/Table.h"

class TKQABDM;
class VendorDataFile;
class VendorSession;
class TtbDatabase;

class TKQAPDM final {
public:
    // Names the tables below the AP ledger's base folder (apBaseFolder ends
    // with a separator); addressBook serves the vendor e-mail lookups. A
    // naming failure is shown through showError.
    TKQAPDM(TtbDatabase& apm, VendorSession& session, TKQABDM& addressBook, const QString& apBaseFolder,
        std::function<void(const QString&)> showError);
    ~TKQAPDM();
    TKQAPDM(const TKQAPDM&) = delete;
    TKQAPDM& operator=(const TKQAPDM&) = delete;

    // APINVOICES is ordered "OIVND;OIINV", KQSUPPLIERS by "VENDOR";
    // APInvAttach is "APM_ATTACH_1" through the AP database's dictionary.
    TtbTable APINVOICES, KQSUPPLIERS, NewKQSuppliers, Approvals, APMH2, New_API_R1, APInvAttach;
    // The in-memory vendor lists of the pickers and inquiries, both read from
    // KQSUPPLIERS when opened (or refreshed); suppliers is ordered by "VENDOR".
    TDataSetProvider SupplierProvider{&KQSUPPLIERS};
    TClientDataSet suppliers, InqSuppliers;

    // True when the AP invoice file holds the vendor (as passed) with the
    // invoice number RightJustifyCode15(invoice). Errors: Titan errors of
    // the invoice file.
    bool HostInvoiceExists(const QString& vendor, const QString& invoice);
    // CEMAIL of the vendor's address-book company (VCOMPID = CCTID); the
    // vendor is looked up exactly, case included. Empty when either is missing.
    QString VendorEmail(const QString& vendor);
    // "Print", "Fax" or "E-Mail" for the company's CSNDVIA 1, 2 or 3; empty
    // for any other value or when the vendor or company is missing.
    QString VendorSendVia(const QString& vendor);
    // The vendor whose VCOMPID is companyId, else empty. Leaves the vendor
    // list ordered by "VENDOR".
    QString VendorByCompanyId(const QString& companyId);
    // The vendor's VJCPHS / VJCCAT; `otherwise` when the vendor is not found.
    QString VendorDefaultCostCode(const QString& vendor, const QString& otherwise);
    QString VendorDefaultCategory(const QString& vendor, const QString& otherwise);

    QString HostAPFolder;
    QString HostReportPathAP;
    QString HostReportPathNewAPI;

private:
    void nameTables(const QString& base);
    bool findVendor(const QString& vendor);
    // The address-book company of the vendor's VCOMPID, current in ABCompany.
    bool findVendorCompany(const QString& vendor);
    QString vendorField(const QString& vendor, const char* field, const QString& otherwise);

    VendorSession& session_;
    TKQABDM& addressBook_;
    std::unique_ptr<VendorDataFile> masterFile_;
    std::unique_ptr<VendorDataFile> newInvoiceFile_;
};

// The global instance, owned by the bridge.
extern TKQAPDM* KQAPDM;
