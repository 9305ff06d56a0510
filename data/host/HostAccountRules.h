#pragma once
// The account rules: which GL account a purchase line is charged to, which
// tax group it takes, who approves a supplier invoice and which balancing
// prefix an account belongs to. They read the host ledgers through the ledger
// modules (KQJCDM, KQGLDM, KQAPDM, KQEQDM, KQTXDM), the system's own items,
// classes, locations and setup record through the central data module (QZDM)
// and the bridge's control values. A host record that is not found
// contributes a blank; the final fallbacks are the JC default cost account,
// the suspense account, the setup's stock account and the AP default tax
// group. Errors of the record manager reach the caller.

#include <QString>

class TKQJCDM;

// The intercompany accounts of the prefix record BalancingPrefix last used.
extern QString IntercompanyPayableAccount;
extern QString IntercompanyReceivableAccount;

// The GL account of a job-cost line by JCAccountSource: 4 the JC default
// account; 1 the job's JCSTACC; 2 the job cost code's PCSTACC; 3 the job
// category's CCSTACC; 5 category, else cost code, else job. With GL prefixes
// in front of job-cost accounts, the job's trimmed JPREFIX goes in front (the
// default account when there is no prefix or no account). Blank: the JC
// default account, then SuspenseAccount.
QString JobCostAccount(TKQJCDM& jobCost, const QString& job, const QString& extra, const QString& costCode,
    const QString& category);
// The same on KQJCDM.
QString JobCostAccount(
    const QString& job, const QString& extra, const QString& costCode, const QString& category);

// 1 the job category exists; 2 the category is a standard one; 3 it is one
// only after FormatCategory (as typed it differs); 4 it is not a category.
int CheckJobCategory(TKQJCDM& jobCost, const QString& job, const QString& extra, const QString& costCode,
    const QString& category);
int CheckJobCategory(
    const QString& job, const QString& extra, const QString& costCode, const QString& category);
// The category check of a job line: a job category is taken; a standard one
// is added to the cost code when the user agrees (EAbort on No or when the
// host refuses it); anything else throws "Invalid Category. Please use a
// standard category.".
void AcceptJobCategory(TKQJCDM& jobCost, const QString& job, const QString& extra, const QString& costCode,
    const QString& category);

// The GL account of a purchase line in FormatGLAccount form: the job-cost
// account for a job line (with JCPresent), the equipment account for an
// equipment line (with EQPresent), the stock account for an item line,
// else the vendor's VGLEXP; SuspenseAccount (unformatted) when none gives one.
QString DefaultGLAccount(const QString& job, const QString& extra, const QString& costCode,
    const QString& category, const QString& equipment, const QString& eqCostCode, const QString& item,
    const QString& location, const QString& vendor);

// The GL account of an equipment cost from the EQ control, the retrieval
// control, the equipment's prefix and type and the distribution table.
QString EquipCostAccount(const QString& equipment, const QString& eqCostCode);

// The stock account of an item (its class's stockaccount, else the setup's
// glstockac); with GL prefixes, the location's prefix goes in front (its
// balancing-level prefix for a balance-sheet base account, nothing for an
// unknown base), and a location without prefix gives SuspenseAccount.
QString ItemStockAccount(const QString& item, const QString& location);

// The approver of a supplier-invoice line: the job's JAUTH, else (with GL
// prefixes) the GL control's APRVL when approvals are company-wide, else the
// approver of the account's prefix at its fiscal level; empty otherwise.
QString InvoiceApprover(const QString& job, const QString& glAccount);

// The tax group of a purchase line (empty unless TaxInUse): the current item's
// (QZDM->Items, positioned by the caller) or its class's, the job's group for
// the line's cost type, the location's, defaultTaxGroup, the vendor's, the
// setup's CtlDefaultTaxGroup, APDefaultTaxGroup: the first that is not blank.
QString DefaultTaxGroup(const QString& job, const QString& extra, const QString& costCode,
    const QString& category, const QString& item, const QString& defaultTaxGroup, const QString& vendor,
    const QString& location);

// A prefix (written without separators) cut to the host's balancing level,
// the lower levels filled with zeros; empty without GL prefix levels.
QString BalancingLevelPrefix(const QString& prefix);
// The same for the prefix part of a GL account (as stored, right-justified);
// sets IntercompanyPayableAccount and IntercompanyReceivableAccount from the
// prefix record of the level the result is built on.
QString BalancingPrefix(const QString& glAccount);
// FormatGLAccount(glAccount), with the prefix of a balance-sheet base account
// (BSTYPE 6 or less) replaced by its balancing-level prefix.
QString PrefixBalanceSheetAccount(const QString& glAccount);
