#include "data/host/KQGlobals.h"

QString CompanyName;
QString CompanyAddress1;
QString CompanyAddress2;
QString CompanyCity;
QString CompanyState;
QString CompanyZip;
QString CompanyPhone;

bool MayAddVendors = false;
bool MayEnterAPInvoices = false;
bool MayAddJobs = false;
bool MayAddExtras = false;
bool MayAddCostCodes = false;

bool JCPresent = false;
bool EQPresent = false;
bool GLPresent = false;
bool TaxInUse = false;
bool BillingPresent = false;
bool SMPresent = false;
bool EMPresent = false;
bool ExtrasInUse = false;
bool StdCategoriesExist = false;
bool APLedgerMissing = false;
bool GLLedgerMissing = false;
bool BillingWriteActive = false;

int APTaxUse = 0;
QString APDefaultTaxGroup;
bool JCUnitFlags[6] = {};
bool JCUseRef1 = false;
bool JCUseRef2 = false;
QString JCDefaultCostAccount;
int JCAccountSource = 0;
bool JCPrefixAccounts = false;
QString SuspenseAccount;
QString DefaultGLPrefix;

QString PrintFileFolder;
QString ExportFileFolder;

HostCodeFormats HostCodeFormat;
HostCodeMasks CodeMasks;

QString JobTerm;
QString ExtraTerm;
QString CostCodeTerm;
QString CategoryTerm;
QString EquipmentTerm;
QString EqCostCodeTerm;
QString ChangeOrderTerm;
QString JCMiscLabel1;
QString JCMiscLabel2;
QString JCMiscLabel3;
QString JCMiscLabel4;
QStringList VendorTypeNames;
QStringList CostCodeSegmentNames;
