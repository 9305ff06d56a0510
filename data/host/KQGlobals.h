#pragma once
// The values the host bridge (TKQ) learns when the company data are opened and
// the rest of the system reads: company, rights, presence flags, terminology,
// code formats and masks, and the host control values the account rules use.
// TKQ recomputes them at each creation; APLedgerMissing and GLLedgerMissing
// stay set once set.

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
extern bool TaxInUse;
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

extern int APTaxUse;
extern QString APDefaultTaxGroup;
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
