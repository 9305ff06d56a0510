#pragma once
// The values the host bridge (TKQ) learns when the company data are opened and
// the rest of the system reads: company, rights, presence flags, terminology,
// code formats and masks, and the host control values the account rules use.
// TKQ recomputes them at each creation; APLedgerMissing and GLLedgerMissing
// stay set once set.

#include <functional>

#include <QString>
#include <QStringList>

#include "data/host/HostCodeFormat.h"

extern QString CompanyName;
extern QString CompanyAddress1;
extern QString CompanyAddress2;
extern QString CompanyCity;
extern QString CompanyState;
extern QString CompanyZip;
extern QString CompanyPhone;

extern bool MayAddVendors;
extern bool MayEnterAPInvoices;
extern bool MayAddJobs;
extern bool MayAddExtras;
extern bool MayAddCostCodes;

extern bool JCPresent;
extern bool EQPresent;
extern bool GLPresent;
extern bool BillingPresent;
extern bool SMPresent;
extern bool EMPresent;
extern bool ExtrasInUse;
extern bool StdCategoriesExist;
extern bool APLedgerMissing;
extern bool GLLedgerMissing;
// Set by the update from host billing while it holds an owner name on the
// host billing-line file: the billing module then does not open that file in
// the vendor session itself.
extern bool BillingWriteActive;
// The name the billing update itself uses for the same flag.
inline bool& BillingOwnerNameInUse = BillingWriteActive;

// The payables' tax control: whether tax is in use (the tax ledger is there
// and the payables do not turn it off), the payables' tax use and their
// default tax group. A start neither shows nor uses them, so the host bridge
// leaves the payables ledger unopened and the first caller reads the control
// once for the session. A failed read throws and stays owed: the next caller
// tries again rather than working on a control nobody read.
bool TaxInUse();
int APTaxUse();
const QString& APDefaultTaxGroup();
// Set outright (the tax groups as they open, tests, benchmarks): an owed read
// is made first, so a later read never undoes what was set.
void SetTaxInUse(bool inUse);
void SetAPTaxUse(int taxUse);
struct PayablesTaxControl {
    int taxUse = 0;
    QString defaultGroup;
};
// What reads the control when tax is in use, owed from now until the first
// caller; an empty function owes nothing (a bridge that is going away).
void ReadPayablesTaxControlOnFirstUse(std::function<PayablesTaxControl()> read);
// PTLUNIT, PTMUNIT, PTEUNIT, PTSUNIT, PTBUNIT, PTOUNIT of the JC control.
extern bool JCUnitFlags[6];
extern bool JCUseRef1;
extern bool JCUseRef2;
extern QString JCDefaultCostAccount;
// 1 job, 2 cost code, 3 category, 4 default account, 5 category then cost code then job.
extern int JCAccountSource;
extern bool JCPrefixAccounts;
extern QString SuspenseAccount;
extern QString DefaultGLPrefix;

extern QString PrintFileFolder;
extern QString ExportFileFolder;

extern HostCodeFormats HostCodeFormat;
extern HostCodeMasks CodeMasks;

extern QString JobTerm;
extern QString ExtraTerm;
extern QString CostCodeTerm;
extern QString CategoryTerm;
extern QString EquipmentTerm;
extern QString EqCostCodeTerm;
extern QString ChangeOrderTerm;
extern QString JCMiscLabel1;
extern QString JCMiscLabel2;
extern QString JCMiscLabel3;
extern QString JCMiscLabel4;
extern QStringList VendorTypeNames;
// The names of the cost-code segments that have one (section 18, items 1-4).
extern QStringList CostCodeSegmentNames;
