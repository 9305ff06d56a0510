#pragma once
// TKQJCDM: the host job-cost ledger (jobs, extras, job cost codes and
// categories, commitments and their change orders, standard cost codes and
// categories, the JC control) and the system's writes into it. Every write
// runs in one transaction of the bridge's JCM database, under the owner name
// of each record type written (OwnerNameWrite), and leaves the tables open
// under their plain names with their usual filters, whether it succeeded or
// not. A failed write shows only its operation's message through the
// showError the module was made with.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class VendorDataFile;
class VendorSession;
class TtbDatabase;

// What "Add New Cost Code" collects for a code that is not a standard one.
struct NewCostCodeDetails {
    QString description;
    QString productionUnit;
    int costType = 0; // 0-5: Labor, Materials, Commitment, Plant, Overhead, Other
    QString costAccount;
};

// What "Add New Job" collects.
struct NewJobDetails {
    QString job; // as shown: FormatJob of the new code
    QString description, address1, address2, city, state, zip;
    QString sitePhone, faxPhone, miscPhone, projectManager;
    QString miscTitles[4];
    int billingMethod = 0; // chosen entry, from 0
    int billingLevel = 0;
    int costAccountGroup = 0; // 0 Group A, 1 B, 2 C
    QString prefix; // GL account prefix (used when JCPrefixAccounts)
    QString costAccount; // used when JCAccountSource is 1
};

class TKQJCDM final {
public:
    // Names the tables below the JC ledger's base folder (jcBaseFolder ends
    // with a separator) and sets JCPresent from its directory. A naming
    // failure is shown through showError and leaves JCPresent as it was.
    TKQJCDM(TtbDatabase& jcm, VendorSession& session, const QString& jcBaseFolder,
        std::function<void(const QString&)> showError);
    ~TKQJCDM();
    TKQJCDM(const TKQJCDM&) = delete;
    TKQJCDM& operator=(const TKQJCDM&) = delete;

    TtbTable JOBS1, JOBS2, EXTRAS, costcodes, JCCostcodes, CATEGORIES, COMMITMENTS, COMMITMENTITEMS,
        CHANGEORDERS, CHANGEORDERITEMS, STDCOSTCODES, STDCATEGORIES, JOBCONTROL;
    TDataSource dsJobs{&JOBS1};
    TDataSource dsExtras{&EXTRAS};
    TDataSource dsCostCodes{&costcodes};
    // The (job, extra) pairs the cost-code picker was prepared for (XJOB,
    // EXTRA; kept in memory only), and the non-group cost codes of the
    // current pair.
    TClientDataSet cdsextras;
    TDataSource dsCdsExtras{&cdsextras};
    TtbTable cdsjcc;
    TDataSource dsCdsJcc{&cdsjcc};

    // Asked by AddCostCode for a code that is not a standard cost code (the
    // "Add New Cost Code" dialog); no answer cancels the operation.
    std::function<std::optional<NewCostCodeDetails>(const QString& costCode)> AskNewCostCode;

    // 1 when the job file holds FormatJob(job), else 3.
    int JobExists(const QString& job);
    // 1 when the extra exists for the job, else 3.
    int ExtraExists(const QString& job, const QString& extra);
    // 1 when the job cost code exists, else 3.
    int CostCodeExists(const QString& job, const QString& extra, const QString& costCode);
    // 1 standard cost code as passed, 2 after FormatCostCode, 3 not one.
    // Throws Exception "Cost code must not be a group cost code." when the
    // standard record found carries another code than the formatted one.
    int CheckStdCostCode(const QString& costCode);

    // Prepares cdsjcc for the cost-code picker: the (job, extra) pair becomes
    // the current record of cdsextras (appended when missing) and cdsjcc
    // holds that job's non-group cost codes. Throws Exception "You must enter
    // a job number before attempting to select a " + CostCodeTerm for a
    // blank job.
    void FilterJobCostCodes(const QString& job, const QString& extra);

    // Appends the extra (record type 2) and raises the job's JEXTRAS from 1
    // to 2 (record type 1). False after "Could not add Extra.".
    bool AppendExtra(const QString& job, const QString& extra, const QString& description);
    // Appends the cost code and each missing group cost code above it.
    // Throws Exception before any write for a blank job ("Job Number cannot
    // be blank.") or a code with too many digits. Returns whether the code
    // was added; a failure shows "Could not add Cost Code.".
    bool AddCostCode(const QString& job, const QString& extra, const QString& costCode);
    // Appends the category from its standard category. False after "Could not
    // add Category.".
    bool CreateCategory(const QString& job, const QString& extra, const QString& costCode, const QString& category);
    // Writes the bought-out status of a line's category (CBTOUT, record type
    // 4) or, when the host keeps no categories (StdCategoriesExist false), of
    // its cost code (PBTOUT, record type 3): 1 when boughtOut, else 0. Codes
    // in key form. Returns whether a record was written; a record that does
    // not exist is left alone (false). A failed write is rolled back and
    // shows "Could not update Boughtout status Category." (or "... Cost
    // Code."), returning false.
    bool SetBoughtOut(const QString& job, const QString& extra, const QString& costCode, const QString& category,
        bool boughtOut);
    // Appends the job. False after "Could not add Job.".
    bool AppendJob(const NewJobDetails& job);

    QString HostJCFolder;
    QString HostReportPathJC;
    // The user stamped on every record written (UserID).
    QString OperatorId;

private:
    void nameTables(const QString& base);
    void openDataFileBeforeOpen(TDataSet&);
    void reopen(TtbTable& table);
    bool runWrite(const QString& failureMessage, const std::function<void()>& write);
    void stamp(TtbTable& table, const QString& opField, const QString& dateField, const QString& timeField);
    QString costAccountFor(const QString& job, const QString& accountA, const QString& accountB,
        const QString& accountC, TtbTable& source);
    void appendCostCode(const QString& job, const QString& extra, const QString& code,
        const std::function<void()>& fill);

    TtbDatabase& jcm_;
    VendorSession& session_;
    std::function<void(const QString&)> showError_;
    std::unique_ptr<VendorDataFile> dataFile_;
};

// The global instance, owned by the bridge.
extern TKQJCDM* KQJCDM;
