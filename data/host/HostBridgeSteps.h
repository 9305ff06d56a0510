#pragma once
// The steps of the host bridge's creation that read the host core library and
// write the ledger aliases; TKQ runs them in its fixed order. Each fills the
// global values of KQGlobals.h.

#include <QString>

#include "data/host/HostCodeFormat.h"

class HostLibrary;

// The five host rights of the user: ("AP", 4100) MayAddVendors, ("AP", 3020)
// MayEnterAPInvoices, ("JC", 4010/4020/4030) MayAddJobs, MayAddExtras,
// MayAddCostCodes. The host is asked even when the user has no credential: an
// empty credential is no reason to grant anything.
void ReadHostRights(HostLibrary& host);

// Upper-case flags (item 0 of sections 6, 16, 15, 18, 12, 69, 187, 37) and the
// segment formats of sections 9 (GL, 5), 16 (job, 3), 18 (cost code, 4), 69
// (equipment, 3), 187 (equipment cost code, 4), with a first length of 0 taken
// as the whole stored width.
HostCodeFormats ReadHostCodeFormats(HostLibrary& host);

// JobTerm ... EqCostCodeTerm, ChangeOrderTerm, JCMiscLabel1-4,
// VendorTypeNames and CostCodeSegmentNames from their sections.
void ReadHostTerms(HostLibrary& host);

// Writes the alias of each host ledger whose directory exists below its base
// folder (the host's folder, or companyFolder when the host says "default"):
// APM, BLI, BLS, EQM, EQS, GLM, JCM, TXM, ABM (on the TXM base), then SMD when
// its folder exists. Sets APLedgerMissing / GLLedgerMissing for a missing AP
// or GL ledger, and SMPresent. companyFolder ends with a separator.
void WriteLedgerAliases(HostLibrary& host, const QString& companyFolder);
