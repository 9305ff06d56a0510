/*
 * Reads and writes the host's job-cost tables: it checks whether codes exist, feeds the cost-code
 * lists, and adds jobs, extras, cost codes and categories. Writes go through runWrite, which puts
 * them in one transaction, shows a message on failure and reopens the tables with their filters;
 * inside it an OwnerNameWrite covers the table being written. Some host tables are opened under
 * several members, so that a list, a lookup and a write each keep their own position and filter.
 * Global settings such as JCAccountSource choose which accounts are filled in.
 */
#include "data/host/UKQJCDM.h"

#include <QDate>
#include <QTime>

#include "data/host/HostKeyFormat.h"
#include "host/VendorSession.h"
#include "data/host/KQDll.h"
#include "data/host/KQGlobals.h"
#include "data/host/OwnerNameWrite.h"
#include "platform/core/Errors.h"
#include "tables/TableMap.h"

TKQJCDM* KQJCDM = nullptr;

namespace {

// Hides group cost codes, which AddCostCode marks with PGPHASE 1, from readers of costcodes.
const QString CostCodeFilter = QStringLiteral("PGPHASE <> 1");

QVariantList keyOf(std::initializer_list<QString> values)
{
    QVariantList key;
    for (const QString& v : values)
        key << v;
    return key;
}

// The account of a job's cost-account group: the first digit of JCAGRP picks
// B (2) or C (3), anything else A.
QString groupAccount(int group, const QString& a, const QString& b, const QString& c)
{
    // A group of 2 or 25 gives B and 3 gives C; 0, 1 and a negative number, whose first character
    // is the minus sign, give A.
    const QString digit = QString::number(group).left(1);
    return digit == QLatin1String("2") ? b : digit == QLatin1String("3") ? c : a;
}

void setField(TDataSet& table, const char* field, const QVariant& value)
{
    table.FieldByName(QString::fromLatin1(field)).SetValue(value);
}

// A new host record takes these fields from its standard record: (target, source) pairs.
void copyFields(TDataSet& target, const TDataSet& source, std::initializer_list<std::pair<const char*, const char*>> fields)
{
    for (const auto& [to, from] : fields)
        setField(target, to, source.FieldByName(QString::fromLatin1(from)).Value());
}

} // namespace

TKQJCDM::TKQJCDM(TtbDatabase& jcm, VendorSession& session, const QString& jcBaseFolder,
    std::function<void(const QString&)> showError)
    : jcm_(jcm)
    , session_(session)
    , showError_(std::move(showError))
{
    for (TtbTable* table : {&JOBS1, &JOBS2, &EXTRAS, &costcodes, &JCCostcodes, &CATEGORIES, &COMMITMENTS,
             &COMMITMENTITEMS, &CHANGEORDERS, &CHANGEORDERITEMS, &STDCOSTCODES, &STDCATEGORIES, &JOBCONTROL,
             &cdsjcc}) {
        table->SetDatabase(&jcm_);
        table->BeforeOpen = [this](TDataSet& set) { openDataFileBeforeOpen(set); };
    }
    // These flags follow the contents at each open. StdCategoriesExist later decides whether
    // SetBoughtOut writes to the category or to the cost code.
    EXTRAS.AfterOpen = [](TDataSet& set) { ExtrasInUse = !set.IsEmpty(); };
    STDCATEGORIES.AfterOpen = [](TDataSet& set) { StdCategoriesExist = !set.IsEmpty(); };
    costcodes.SetFilter(CostCodeFilter);
    costcodes.SetFiltered(true);
    JCCostcodes.SetIndexFieldNames(QStringLiteral("PJOB;PEXTRA;PHASE"));
    JCCostcodes.SetFilter(QStringLiteral("PGPHASE = 0"));
    JCCostcodes.SetFiltered(true);
    // Makes this table a detail of dsJobs: its rows are limited to the current job, JOB being
    // matched with PJOB, the first field of the index above.
    JCCostcodes.SetMasterSource(&dsJobs);
    JCCostcodes.SetMasterFields(QStringLiteral("JOB"));
    cdsextras.LogChanges = false;
    cdsextras.AddFieldDef(QStringLiteral("XJOB"), TFieldType::ftString, 10);
    cdsextras.AddFieldDef(QStringLiteral("EXTRA"), TFieldType::ftString, 10);
    cdsjcc.SetIndexFieldNames(QStringLiteral("PJOB;PEXTRA;PHASE"));
    cdsjcc.SetMasterSource(&dsCdsExtras);
    cdsjcc.SetMasterFields(QStringLiteral("XJOB;EXTRA"));
    // The filter is only stored here; FilterJobCostCodes turns it on.
    cdsjcc.SetFilter(QStringLiteral("PGPHASE = 0"));
    STDCOSTCODES.SetFilter(QStringLiteral("SPGPHAS = 0"));
    STDCOSTCODES.SetFiltered(true);
    try {
        nameTables(jcBaseFolder);
        HostReportPathJC = jcBaseFolder + QStringLiteral("PVData/master_JCM/");
        HostJCFolder = jcBaseFolder;
        JCPresent = LedgerDirectoryExists(jcBaseFolder, QStringLiteral("master_JCM"));
    } catch (const Exception& e) {
        showError_(QStringLiteral("Could not set the TableName property for at least one of the JC tables ")
            + e.message());
    }
}

TKQJCDM::~TKQJCDM()
{
    cdsjcc.Close();
    cdsextras.Close();
    for (TtbTable* table : {&JOBS1, &JOBS2, &EXTRAS, &costcodes, &JCCostcodes, &CATEGORIES, &COMMITMENTS,
             &COMMITMENTITEMS, &CHANGEORDERS, &CHANGEORDERITEMS, &STDCOSTCODES, &STDCATEGORIES, &JOBCONTROL})
        table->Close();
}

// R1 is opened under two members and R3 under three. JOBS2 serves lookups while JOBS1 is written,
// and the three cost-code tables differ in filter or master.
void TKQJCDM::nameTables(const QString& base)
{
    auto name = [&base](const char* definition) {
        return tables::hostTableName(base, QString::fromLatin1(definition));
    };
    JOBS1.SetTableName(name("MASTER_JCM_R1"));
    JOBS2.SetTableName(name("MASTER_JCM_R1"));
    EXTRAS.SetTableName(name("MASTER_JCM_R2"));
    costcodes.SetTableName(name("MASTER_JCM_R3"));
    JCCostcodes.SetTableName(name("MASTER_JCM_R3"));
    cdsjcc.SetTableName(name("MASTER_JCM_R3"));
    CATEGORIES.SetTableName(name("MASTER_JCM_R4"));
    COMMITMENTS.SetTableName(name("MASTER_JCM_R12"));
    COMMITMENTITEMS.SetTableName(name("MASTER_JCM_R13"));
    CHANGEORDERS.SetTableName(name("MASTER_JCM_R14"));
    CHANGEORDERITEMS.SetTableName(name("MASTER_JCM_R15"));
    STDCOSTCODES.SetTableName(name("MASTER_JCM_R16"));
    STDCATEGORIES.SetTableName(name("MASTER_JCM_R17"));
    JOBCONTROL.SetTableName(name("MASTER_JCM_H2"));
}

// The host wants its data file opened in the vendor session before any of its
// tables is read.
void TKQJCDM::openDataFileBeforeOpen(TDataSet&)
{
    dataFile_ = session_.openDataFile(HostJCFolder + QStringLiteral("Master.JCM"));
}

void TKQJCDM::reopen(TtbTable& table)
{
    if (!table.Active())
        table.Open();
}

// Answers 1 when the job is there and 3 when it is not. The search uses JOBS2, so the position of
// JOBS1 is left alone.
int TKQJCDM::JobExists(const QString& job)
{
    reopen(JOBS2);
    return JOBS2.FindKey(keyOf({FormatJob(job)})) ? 1 : 3;
}

int TKQJCDM::ExtraExists(const QString& job, const QString& extra)
{
    reopen(EXTRAS);
    return EXTRAS.FindKey(keyOf({FormatJob(job), FormatExtra(extra)})) ? 1 : 3;
}

int TKQJCDM::CostCodeExists(const QString& job, const QString& extra, const QString& costCode)
{
    // Group cost codes count too: the plain table, without the picker's filter.
    TtbTable codes(&jcm_);
    codes.SetTableName(costcodes.TableName());
    codes.BeforeOpen = [this](TDataSet& set) { openDataFileBeforeOpen(set); };
    codes.Open();
    codes.SetIndexFieldNames(QStringLiteral("PJOB;PEXTRA;PHASE"));
    return codes.FindKey(keyOf({FormatJob(job), FormatExtra(extra), FormatCostCode(costCode)})) ? 1 : 3;
}

// Answers 1 when the code is found as passed, 2 when it is found only after FormatCostCode, and 3
// when neither is there. Throws for a group code, and also when the found code differs from the
// formatted one in more than letter case.
int TKQJCDM::CheckStdCostCode(const QString& costCode)
{
    // With the filter on, a group code would look missing and answer 3 instead of being refused.
    STDCOSTCODES.SetFiltered(false);
    reopen(STDCOSTCODES);
    const QString formatted = FormatCostCode(costCode);
    int answer = 3;
    if (STDCOSTCODES.FindKey(keyOf({costCode})))
        answer = 1;
    else if (STDCOSTCODES.FindKey(keyOf({formatted})))
        answer = 2;
    // Both fields are read before the filter returns, because a group record then drops out of the
    // table. The filter is back on before the exception below, so a refused code leaves it set.
    const QString found = STDCOSTCODES.FieldByName(QStringLiteral("SPHASE")).AsString();
    const bool group = answer != 3 && STDCOSTCODES.FieldByName(QStringLiteral("SPGPHAS")).AsInteger() == 1;
    STDCOSTCODES.SetFiltered(true);
    if (answer != 3 && (group || found.compare(formatted, Qt::CaseInsensitive) != 0))
        throw Exception(QStringLiteral("Cost code must not be a group cost code."));
    return answer;
}

void TKQJCDM::stamp(TtbTable& table, const QString& opField, const QString& dateField, const QString& timeField)
{
    table.FieldByName(opField).SetAsString(OperatorId);
    table.FieldByName(dateField).SetAsDate(QDate::currentDate());
    const QTime now = QTime::currentTime();
    // Cuts the milliseconds off: 14:05:09.730 is stored as 14:05:09.
    table.FieldByName(timeField).SetAsTime(QTime(now.hour(), now.minute(), now.second()));
}

// Runs write inside one transaction and returns true only after the commit. A write cancels itself
// by throwing Exception: Commit is then skipped, the locals of write and the guard are destroyed,
// and only afterwards is failureMessage shown, without the text of the exception. A write that
// returns normally is committed even if it changed nothing.
bool TKQJCDM::runWrite(const QString& failureMessage, const std::function<void()>& write)
{
    bool done = false;
    try {
        TransactionGuard transaction(jcm_);
        write();
        transaction.Commit();
        done = true;
    } catch (const Exception&) {
        showError_(failureMessage);
    }
    // Readers find every table open again with its plain name and filters.
    for (TtbTable* table : {&JOBS1, &EXTRAS, &costcodes, &CATEGORIES, &STDCOSTCODES})
        if (!table->Active())
            table->Open();
    // AddCostCode and SetBoughtOut switch these filters off; here they return after a commit and
    // after a caught failure alike.
    STDCOSTCODES.SetFiltered(true);
    costcodes.SetFiltered(true);
    return done;
}

bool TKQJCDM::AppendExtra(const QString& job, const QString& extra, const QString& description)
{
    const QString dataFile = HostJCFolder + QStringLiteral("Master.JCM");
    return runWrite(QStringLiteral("Could not add Extra."), [&] {
        {
            // The inner block ends this owner object before the one for JOBS1 is created. The
            // number passed matches the R number in the table's name: 2 for MASTER_JCM_R2, 1 for
            // MASTER_JCM_R1.
            OwnerNameWrite owner(session_, dataFile, EXTRAS, 2);
            EXTRAS.Append();
            EXTRAS.FieldByName(QStringLiteral("XJOB")).SetAsString(FormatJob(job));
            EXTRAS.FieldByName(QStringLiteral("EXTRA")).SetAsString(FormatExtra(extra));
            EXTRAS.FieldByName(QStringLiteral("XDESC")).SetAsString(description);
            EXTRAS.FieldByName(QStringLiteral("XSTATUS")).SetAsInteger(1);
            stamp(EXTRAS, QStringLiteral("XOSTAMP"), QStringLiteral("XDSTAMP"), QStringLiteral("XTSTAMP"));
            EXTRAS.Post();
        }
        OwnerNameWrite owner(session_, dataFile, JOBS1, 1);
        // AppendJob creates jobs with JEXTRAS 1, and the first extra changes it to 2. A job that
        // is missing or has another value is left alone, and the extra is still added.
        if (JOBS1.FindKey(keyOf({FormatJob(job)})) && JOBS1.FieldByName(QStringLiteral("JEXTRAS")).AsInteger() == 1) {
            JOBS1.Edit();
            JOBS1.FieldByName(QStringLiteral("JEXTRAS")).SetAsInteger(2);
            JOBS1.Post();
        }
    });
}

// Picks one of three account fields from the record source stands on, so the caller must have
// found that record first. With JCAGRP 2 the field named by accountB is read; a job not found
// counts as group 0 and gives accountA.
QString TKQJCDM::costAccountFor(
    const QString& job, const QString& accountA, const QString& accountB, const QString& accountC, TtbTable& source)
{
    reopen(JOBS2);
    const int group = JOBS2.FindKey(keyOf({FormatJob(job)})) ? JOBS2.FieldByName(QStringLiteral("JCAGRP")).AsInteger() : 0;
    return groupAccount(group, source.FieldByName(accountA).AsString(), source.FieldByName(accountB).AsString(),
        source.FieldByName(accountC).AsString());
}

// Expects values already in the host's format and costcodes ready for writing. The defaults are
// set before fill runs, so fill may overwrite them, as the standard record does with PTAXEX and
// PSNDBL; the record is posted after that.
void TKQJCDM::appendCostCode(
    const QString& job, const QString& extra, const QString& code, const std::function<void()>& fill)
{
    costcodes.Append();
    costcodes.FieldByName(QStringLiteral("PJOB")).SetAsString(job);
    costcodes.FieldByName(QStringLiteral("PEXTRA")).SetAsString(extra);
    costcodes.FieldByName(QStringLiteral("PHASE")).SetAsString(code);
    costcodes.FieldByName(QStringLiteral("PSNDBL")).SetAsInteger(1);
    costcodes.FieldByName(QStringLiteral("PTAXEX")).SetAsString(QStringLiteral("Taxable"));
    stamp(costcodes, QStringLiteral("POSTAMP"), QStringLiteral("PDSTAMP"), QStringLiteral("PTSTAMP"));
    fill();
    costcodes.Post();
}

bool TKQJCDM::AddCostCode(const QString& job, const QString& extra, const QString& costCode)
{
    // Checked outside runWrite, so a blank job reaches the caller as an exception and not as
    // false.
    if (job.trimmed().isEmpty())
        throw Exception(QStringLiteral("Job Number cannot be blank."));
    const QString fJob = FormatJob(job);
    const QString fExtra = FormatExtra(extra);
    const QString code = FormatCostCode(costCode);

    const CodeSegmentFormat& format = HostCodeFormat.costCode;
    // Becomes the last segment that has a length: for lengths 2, 3, 0 and 0 it ends as 2, and the
    // limit checked below is then 5 characters, spaces not counted.
    int inUse = 1;
    for (int i = 1; i <= 4; ++i)
        if (format.length(i) >= 1)
            inUse = i;
    if (QString(code).remove(QLatin1Char(' ')).size() > format.lengthSum(1, inUse))
        throw Exception(QStringLiteral("The Cost Code ") + code + QStringLiteral(" has too many digits"));

    // Group codes: the code with its last segments set to zeros, the lowest
    // level first.
    QStringList groups;
    // With segments of 2, 3 and 2, code 0112345 gives 0112300 at level 3 and 0100000 at level 2. A
    // format with one segment gives no groups.
    for (int level = inUse; level >= 2; --level) {
        const int zeros = format.lengthSum(level, inUse);
        groups << code.left(code.size() - zeros) + QString(zeros, QLatin1Char('0'));
    }

    const QString dataFile = HostJCFolder + QStringLiteral("Master.JCM");
    const bool added = runWrite(QStringLiteral("Could not add Cost Code."), [&] {
        STDCOSTCODES.SetFiltered(false);
        reopen(STDCOSTCODES);
        // Existing group codes must be visible here; hidden by the filter, they would be missed by
        // FindKey and appended a second time.
        costcodes.SetFiltered(false);
        OwnerNameWrite owner(session_, dataFile, costcodes, 3);
        costcodes.SetIndexFieldNames(QStringLiteral("PJOB;PEXTRA;PHASE"));
        for (const QString& group : groups) {
            const QString groupCode = FormatCostCode(group);
            if (costcodes.FindKey(keyOf({fJob, fExtra, groupCode})))
                continue;
            // A missing standard group is named in a message of its own, and the exception then
            // ends the write, so runWrite shows its general message as well. When found, the
            // record stays current and supplies the group's description.
            if (!STDCOSTCODES.FindKey(keyOf({groupCode}))) {
                showError_(QStringLiteral("Group Cost Codes ") + group + QStringLiteral(" for Cost Code ") + code
                    + QStringLiteral("are not set up.") + QStringLiteral("\r")
                    + QStringLiteral("From the Setup menu in Job Cost, select Standard Cost Codes to add."));
                throw Exception(QStringLiteral("Group Cost Code ") + group + QStringLiteral("does not exist."));
            }
            appendCostCode(fJob, fExtra, groupCode, [&] {
                costcodes.FieldByName(QStringLiteral("PGPHASE")).SetAsInteger(1);
                costcodes.FieldByName(QStringLiteral("PCTYPE")).SetAsInteger(1);
                costcodes.FieldByName(QStringLiteral("PSTATUS")).SetAsInteger(2);
                costcodes.FieldByName(QStringLiteral("PDESC"))
                    .SetAsString(STDCOSTCODES.FieldByName(QStringLiteral("SPDESC")).AsString());
            });
        }
        std::optional<NewCostCodeDetails> details;
        const bool standard = STDCOSTCODES.FindKey(keyOf({code}));
        if (!standard) {
            // Details are asked for only when the code has no standard record, and while the
            // transaction is still open. With no AskNewCostCode handler, or an empty answer, the
            // exception abandons the groups appended above along with the code.
            details = AskNewCostCode ? AskNewCostCode(code) : std::nullopt;
            if (!details)
                throw Exception(QStringLiteral("Adding cost code ") + code + QStringLiteral(" was cancelled."));
        }
        appendCostCode(fJob, fExtra, code, [&] {
            setField(costcodes, "PSTATUS", 1);
            if (standard) {
                copyFields(costcodes, STDCOSTCODES,
                    {{"PCTYPE", "SPCTYPE"}, {"PDESC", "SPDESC"}, {"PTAXEX", "SPTAXEX"}, {"PSNDBL", "SPSNDBL"},
                        {"PUDESC", "SPCUDSC"}, {"PPUDESC", "SPUDESC"}});
                // Values 2 and 5 fill the account of a cost code here, 3 and 5 that of a category
                // in CreateCategory.
                if (JCAccountSource == 2 || JCAccountSource == 5)
                    setField(costcodes, "PCSTACC",
                        costAccountFor(job, QStringLiteral("SPCACCA"), QStringLiteral("SPCACCB"),
                            QStringLiteral("SPCACCC"), STDCOSTCODES));
            } else {
                setField(costcodes, "PCTYPE", details->costType + 1);
                setField(costcodes, "PDESC", details->description);
                setField(costcodes, "PUDESC", details->productionUnit);
                setField(costcodes, "PCSTACC", details->costAccount);
            }
        });
    });
    // The write went through costcodes, so an open cdsjcc has to read its rows again to show the
    // new code.
    if (added && cdsjcc.Active())
        cdsjcc.Refresh();
    return added;
}

// Narrows cdsjcc to the cost codes of one job and extra. It does so by making that pair the
// current record of cdsextras, from which cdsjcc takes its master values.
void TKQJCDM::FilterJobCostCodes(const QString& job, const QString& extra)
{
    if (job.trimmed().isEmpty())
        throw Exception(
            QStringLiteral("You must enter a job number before attempting to select a ") + CostCodeTerm);
    cdsjcc.SetIndexFieldNames(QStringLiteral("PJOB;PEXTRA;PHASE"));
    if (!cdsextras.Active())
        cdsextras.CreateDataSet();
    const QString fJob = FormatJob(job);
    const QString fExtra = FormatExtra(extra);
    // A pair used before is found and becomes current again, so repeated calls add no second row.
    if (!cdsextras.Locate(QStringLiteral("XJOB;EXTRA"), QVariantList{fJob, fExtra})) {
        cdsextras.Append();
        cdsextras.FieldByName(QStringLiteral("XJOB")).SetAsString(fJob);
        cdsextras.FieldByName(QStringLiteral("EXTRA")).SetAsString(fExtra);
        cdsextras.Post();
    }
    cdsjcc.SetFiltered(true);
    reopen(cdsjcc);
}

bool TKQJCDM::CreateCategory(const QString& job, const QString& extra, const QString& costCode, const QString& category)
{
    const QString dataFile = HostJCFolder + QStringLiteral("Master.JCM");
    return runWrite(QStringLiteral("Could not add Category."), [&] {
        OwnerNameWrite owner(session_, dataFile, CATEGORIES, 4);
        reopen(STDCATEGORIES);
        // A category without a standard record is still added, with just its key, status and
        // stamp.
        const bool standard = STDCATEGORIES.FindKey(keyOf({category}));
        // Thrown inside the write, so the caller gets the message and false, where AddCostCode
        // throws for a blank job.
        if (job.trimmed().isEmpty() || costCode.trimmed().isEmpty())
            throw Exception(QStringLiteral("Job and cost code are needed for a category."));
        CATEGORIES.Append();
        auto set = [this](const char* field, const QVariant& value) { setField(CATEGORIES, field, value); };
        set("CJOB", FormatJob(job));
        set("CEXTRA", FormatExtra(extra));
        set("CPHASE", FormatCostCode(costCode));
        set("CAT", FormatCategory(category));
        set("CSTATUS", 1);
        if (standard) {
            copyFields(CATEGORIES, STDCATEGORIES,
                {{"CCTYPE", "SCCTYPE"}, {"CDESC", "SCDESC"}, {"CTAXEX", "SCTAXEX"}, {"CUDESC", "SCUDESC"}});
            if (JCAccountSource == 3 || JCAccountSource == 5)
                set("CCSTACC", costAccountFor(job, QStringLiteral("SCCACCA"), QStringLiteral("SCCACCB"),
                                   QStringLiteral("SCCACCC"), STDCATEGORIES));
        }
        stamp(CATEGORIES, QStringLiteral("COSTAMP"), QStringLiteral("CDSTAMP"), QStringLiteral("CTSTAMP"));
        CATEGORIES.Post();
    });
}

// Sets the flag on the category when StdCategoriesExist is true, otherwise on the cost code. The
// key parts are used as passed, so they must already have the host's format. Returns true only
// when a record was found, changed and committed.
bool TKQJCDM::SetBoughtOut(const QString& job, const QString& extra, const QString& costCode,
    const QString& category, bool boughtOut)
{
    const bool byCategory = StdCategoriesExist;
    TtbTable& table = byCategory ? CATEGORIES : costcodes;
    const QVariantList key
        = byCategory ? keyOf({ job, extra, costCode, category }) : keyOf({ job, extra, costCode });
    const QString dataFile = HostJCFolder + QStringLiteral("Master.JCM");
    bool written = false;
    const bool done = runWrite(byCategory ? QStringLiteral("Could not update Boughtout status Category.")
                                          : QStringLiteral("Could not update Boughtout status Cost Code."),
        [&] {
            // Group cost codes are written too: the plain table, without its filter.
            table.SetFiltered(false);
            OwnerNameWrite owner(session_, dataFile, table, byCategory ? 4 : 3);
            table.SetIndexFieldNames(
                byCategory ? QStringLiteral("CJOB;CEXTRA;CPHASE;CAT") : QStringLiteral("PJOB;PEXTRA;PHASE"));
            // Returning is not a failure: the transaction commits without a change and no message
            // appears, but written stays false and so does the result.
            if (!table.FindKey(key))
                return;
            table.Edit();
            table.FieldByName(byCategory ? QStringLiteral("CBTOUT") : QStringLiteral("PBTOUT"))
                .SetAsInteger(boughtOut ? 1 : 0);
            table.Post();
            written = true;
        });
    if (done && written && !byCategory && cdsjcc.Active())
        cdsjcc.Refresh();
    return done && written;
}

// The job number is stored as passed, without FormatJob, so the caller has to bring it into the
// host's format.
bool TKQJCDM::AppendJob(const NewJobDetails& job)
{
    const QString dataFile = HostJCFolder + QStringLiteral("Master.JCM");
    return runWrite(QStringLiteral("Could not add Job."), [&] {
        OwnerNameWrite owner(session_, dataFile, JOBS1, 1);
        JOBS1.Append();
        // Billing method and level are stored one higher than passed, so 0 becomes 1. The
        // cost-account group is shifted too but does not fall below 1: -1 and 0 both give 1, and 1
        // gives 2, which groupAccount maps to B.
        auto set = [this](const char* field, const QVariant& value) { setField(JOBS1, field, value); };
        set("JOB", job.job);
        set("JDESC", job.description);
        set("JADDR1", job.address1);
        set("JADDR2", job.address2);
        set("JCITY", job.city);
        set("JSTATE", job.state);
        set("JZIP", job.zip);
        set("JPHN", job.sitePhone);
        set("JFPHN", job.faxPhone);
        set("JSPHN", job.miscPhone);
        set("JPRJMGR", job.projectManager);
        set("JTITL1", job.miscTitles[0]);
        set("JTITL2", job.miscTitles[1]);
        set("JTITL3", job.miscTitles[2]);
        set("JTITL4", job.miscTitles[3]);
        set("JSTATUS", 1);
        set("JCERT", 2);
        set("JEXTRAS", 1);
        set("JRVRMTH", 1);
        set("JBMETH", job.billingMethod + 1);
        set("JBLEVEL", job.billingLevel + 1);
        if (JCPrefixAccounts)
            set("JPREFIX", job.prefix.trimmed());
        if (JCAccountSource == 1)
            set("JCSTACC", job.costAccount);
        set("JCAGRP", qMax(1, job.costAccountGroup + 1));
        JOBS1.Post();
    });
}
