#pragma once
// Account rules that read only the host job-cost ledger (through KQJCDM) and
// the bridge's control values: the GL account a job-cost line is charged to,
// and whether a category may be used on a job cost code. A host record that
// is not found contributes a blank; the final fallbacks are the JC default
// cost account and the suspense account.

#include <QString>

class TKQJCDM;

// The GL account of a job-cost line by JCAccountSource: 4 the JC default
// account; 1 the job's JCSTACC; 2 the job cost code's PCSTACC; 3 the job
// category's CCSTACC; 5 category, else cost code, else job. With GL prefixes
// in front of job-cost accounts, the job's trimmed JPREFIX goes in front (the
// default account when there is no prefix or no account). Blank: the JC
// default account, then SuspenseAccount.
QString JobCostAccount(
    TKQJCDM& jobCost, const QString& job, const QString& extra, const QString& costCode, const QString& category);

// 1 the job category exists; 2 the category is a standard one; 3 it is one
// only after FormatCategory (as typed it differs); 4 it is not a category.
int CheckJobCategory(
    TKQJCDM& jobCost, const QString& job, const QString& extra, const QString& costCode, const QString& category);
