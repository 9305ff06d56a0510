/*
 * Produces the records of the sample company's ledgers: job cost, payables, general ledger, tax,
 * equipment and billing. Small tables of typed codes are expanded by one function for each ledger
 * into records of field names and values, and files() gathers the results in order. Codes become
 * stored keys through job(), costCode(), glAccount() and their siblings at the end, so that a code
 * mentioned in two ledgers gives the same key in both. Nothing checks these references at run
 * time: a job, account, tax group or approver named in one table has to be kept in step by hand
 * with the ledger that defines it.
 */
#include "host/sample/SampleLedgers.h"

#include <QDate>
#include <QTime>

#include "host/HostKeys.h"

namespace SampleLedgers {

namespace {

    using Field = std::pair<QString, QVariant>;

    // Keeps the fields in the order written. A field left out of the list is simply absent from
    // the record, which several records below rely on.
    SampleRecord record(std::initializer_list<Field> fields)
    {
        return SampleRecord { std::vector<Field>(fields) };
    }

    QString rj(const QString& text, int width) { return HostKeys::rightJustify(text, width); }

    // Vendor codes have their own rule in HostKeys and do not go through rj() with a width given
    // here.
    QString vendor(const QString& code) { return HostKeys::vendor(code); }

    // The stamp of records the sample "entered".
    const QDate Entered(2024, 1, 8);
    // Fixed rather than read from the clock, so that two runs stamp their records alike.
    const QTime EnteredAt(9, 30, 0);

    // The code is in typed form with its hyphens. standardCostCode() compares that text exactly,
    // so JobCostCodes must spell a code the same way.
    struct CostCodeDef {
        const char* code;
        const char* description;
        int costType; // 1 Labor .. 6 Other; 0 for a group code
    };

    // Standard cost codes: group codes (digits zeroed at the end) and the codes below them.
    const CostCodeDef StandardCostCodes[] = {
        { "01-00-000", "General Requirements", 0 },
        { "01-50-000", "Temporary Facilities", 0 },
        { "01-50-100", "Site Office and Utilities", 6 },
        { "03-00-000", "Concrete", 0 },
        { "03-30-000", "Cast-in-Place Concrete", 0 },
        { "03-30-100", "Footings", 2 },
        { "03-30-200", "Slabs on Grade", 2 },
        { "05-00-000", "Metals", 0 },
        { "05-12-000", "Structural Steel Framing", 0 },
        { "05-12-100", "Steel Columns and Beams", 3 },
        { "06-00-000", "Wood and Plastics", 0 },
        { "06-10-000", "Rough Carpentry", 0 },
        { "06-10-100", "Wall Framing", 1 },
        { "09-00-000", "Finishes", 0 },
        { "09-29-000", "Gypsum Board", 0 },
        { "09-29-100", "Drywall Hang and Tape", 3 },
    };

    // The costType runs from 1 to 6 with no value for a group, so it can go to costAccount() as it
    // stands.
    struct CategoryDef {
        const char* code;
        const char* description;
        int costType;
        const char* unit;
    };

    // One category for each cost type, in order. jobCategories() looks categories up here by code
    // and needs LAB, MAT and SUB to stay.
    const CategoryDef StandardCategories[] = {
        { "LAB", "Labor", 1, "HRS" },
        { "MAT", "Materials", 2, "EA" },
        { "SUB", "Subcontract", 3, "LS" },
        { "EQP", "Equipment", 4, "HRS" },
        { "OVH", "Overhead", 5, "LS" },
        { "OTH", "Other", 6, "EA" },
    };

    // Cost accounts by cost type (1 Labor .. 6 Other), for account groups A, B and C.
    QString costAccount(int costType, int group)
    {
        // Indexed by cost type less one, and the numbers do not ascend with it: type 1, labor, is
        // 53000.00 while type 2, materials, is 51000.00. Sorting the list would move costs to
        // other accounts.
        static const char* const bases[]
            = { "53000.00", "51000.00", "52000.00", "54000.00", "55000.00", "56000.00" };
        // Groups A and B share a prefix; only C, index 2, posts elsewhere.
        static const char* const prefixes[] = { "01-10-", "01-10-", "01-20-" };
        // costAccount(2, 2) joins "01-20-" and "51000.00" into the key for 01-20-51000.00. Neither
        // index is checked: costType must be 1 to 6 and group 0 to 2. The accounts this can give
        // are all created in generalLedgerFiles(), which combines both prefixes with every base
        // account.
        return glAccount(QString::fromLatin1(prefixes[group]) + QString::fromLatin1(bases[costType - 1]));
    }

    // Turns the whole table into records, group codes included, in table order. jobCostCodes()
    // later takes the same descriptions and cost types for the codes set up on jobs.
    std::vector<SampleRecord> standardCostCodes()
    {
        std::vector<SampleRecord> rows;
        for (const CostCodeDef& c : StandardCostCodes) {
            const bool group = c.costType == 0;
            // A group code has cost type 0, which would index before the start of the account list
            // in costAccount(). It is therefore stored as type 1, with SPGPHAS telling it apart
            // from a real labor code.
            const int type = group ? 1 : c.costType;
            rows.push_back(record({ { "SPHASE", costCode(QString::fromLatin1(c.code)) },
                { "SPDESC", QString::fromLatin1(c.description) }, { "SPGPHAS", group ? 1 : 0 },
                { "SPCTYPE", type }, { "SPCACCA", costAccount(type, 0) }, { "SPCACCB", costAccount(type, 1) },
                { "SPCACCC", costAccount(type, 2) }, { "SPUDESC", QStringLiteral("EA") },
                { "SPCUDSC", QStringLiteral("EA") }, { "SPSNDBL", 1 },
                { "SPTAXEX", QStringLiteral("Taxable") } }));
        }
        return rows;
    }

    // A category has three cost accounts, one for each account group; a job picks its group in
    // JCAGRP. Unlike the cost codes, categories have their own unit, such as HRS for labor.
    std::vector<SampleRecord> standardCategories()
    {
        std::vector<SampleRecord> rows;
        for (const CategoryDef& c : StandardCategories)
            rows.push_back(record({ { "SCAT", QString::fromLatin1(c.code) },
                { "SCDESC", QString::fromLatin1(c.description) }, { "SCCTYPE", c.costType },
                { "SCCACCA", costAccount(c.costType, 0) }, { "SCCACCB", costAccount(c.costType, 1) },
                { "SCCACCC", costAccount(c.costType, 2) }, { "SCUDESC", QString::fromLatin1(c.unit) },
                { "SCSNDBL", 1 }, { "SCTAXEX", QStringLiteral("Taxable") } }));
        return rows;
    }

    // Finds the definition of a typed code, or returns null when there is none. The pointer leads
    // into the constant table and so stays valid.
    const CostCodeDef* standardCostCode(const char* code)
    {
        for (const CostCodeDef& c : StandardCostCodes)
            if (qstrcmp(c.code, code) == 0)
                return &c;
        return nullptr;
    }

    // One cost code on one job, with the amounts for the whole code; jobCategories() splits them
    // over categories. An empty extra means that the job is not divided into extras.
    struct JobCostCode {
        const char* job;
        const char* extra;
        const char* code;
        double estimate;
        double committed;
        double costToDate;
    };

    // The cost codes set up on jobs; their group codes are added with them.
    const JobCostCode JobCostCodes[] = {
        { "24-1001", "1", "03-30-100", 48000, 22125, 6400 },
        { "24-1001", "1", "03-30-200", 65500, 0, 0 },
        { "24-1001", "2", "05-12-100", 182000, 0, 0 },
        { "24-1002", "", "01-50-100", 12000, 0, 2350 },
        { "24-1002", "", "03-30-100", 36500, 0, 0 },
        { "24-1002", "", "06-10-100", 54200, 0, 0 },
        { "24-1002", "", "09-29-100", 41800, 0, 0 },
        { "24-1003", "", "03-30-100", 28000, 0, 0 },
    };

    // An empty extra stays an empty string instead of being padded to the width of the key, so
    // records of an undivided job have an empty PEXTRA and CEXTRA.
    QString extraKey(const char* extra)
    {
        return *extra ? HostKeys::rightJustifyWholeNumber(QString::fromLatin1(extra), 10) : QString();
    }

    // The group codes of a three-segment code (2-2-3): last segment zeroed, then the last two.
    QStringList groupCodes(const QString& typed)
    {
        // For 03-30-100 this gives 03-30-000 and then 03-00-000, the nearest group first. The cuts
        // at 6 and 3 characters count the hyphens, so the argument has to be in typed form.
        return { typed.left(6) + QStringLiteral("000"), typed.left(3) + QStringLiteral("00-000") };
    }

    // Writes the codes of JobCostCodes together with the group codes above them, each once for a
    // job and extra. Phase 1 of 24-1001 has 03-30-100 and 03-30-200: the first brings 03-00-000
    // and 03-30-000 with it, the second finds both made and adds only itself, so four records
    // result.
    std::vector<SampleRecord> jobCostCodes()
    {
        std::vector<SampleRecord> rows;
        QStringList made;
        // Adds a record unless the same code was already added for that job and extra. It captures
        // rows and made by reference, and both outlive it.
        auto add = [&](const JobCostCode& c, const QString& typed, bool group, double estimate,
                       double committed, double toDate) {
            // The separators keep the three parts from running together, so different combinations
            // cannot give the same text.
            const QString key
                = QString::fromLatin1(c.job) + u'|' + QString::fromLatin1(c.extra) + u'|' + typed;
            if (made.contains(key))
                return;
            // Remembered before the record is built; a later code under the same group is then
            // turned away by the test above.
            made << key;
            const CostCodeDef* standard = standardCostCode(typed.toLatin1().constData());
            // Falls back to type 1 both for a code missing from the standard table and for a group
            // code with type 0, since costAccount() accepts neither 0 nor a lookup that failed.
            const int type = standard && standard->costType ? standard->costType : 1;
            // A group code differs from a real one in three ways: PGPHASE is 1, PSTATUS is 2
            // instead of 1, and its amounts are passed as zero. A code without a standard
            // definition gets an empty description.
            rows.push_back(record({ { "PJOB", job(QString::fromLatin1(c.job)) },
                { "PEXTRA", extraKey(c.extra) }, { "PHASE", costCode(typed) },
                { "PDESC", QString::fromLatin1(standard ? standard->description : "") },
                { "PGPHASE", group ? 1 : 0 }, { "PSTATUS", group ? 2 : 1 }, { "PCTYPE", type },
                { "PUDESC", QStringLiteral("EA") }, { "PCSTACC", costAccount(type, 0) }, { "PBTOUT", 0 },
                { "PSNDBL", 1 }, { "PTAXEX", QStringLiteral("Taxable") }, { "PTEST", estimate },
                { "PRVCOM", committed }, { "PJTDC", toDate }, { "PPUDESC", QStringLiteral("EA") },
                { "POSTAMP", QStringLiteral("DEMO") }, { "PDSTAMP", Entered }, { "PTSTAMP", EnteredAt } }));
        };
        for (const JobCostCode& c : JobCostCodes) {
            const QString typed = QString::fromLatin1(c.code);
            const QStringList groups = groupCodes(typed);
            // Runs backwards because groupCodes() gives the nearest group first, and the records
            // should go from the widest group down to the code itself. The index is signed, so the
            // test for zero or more can end the loop.
            for (qsizetype i = groups.size() - 1; i >= 0; --i)
                add(c, groups[i], true, 0, 0, 0);
            add(c, typed, false, c.estimate, c.committed, c.costToDate);
        }
        return rows;
    }

    // Makes two category records for each entry of JobCostCodes, 16 in all, and none for group
    // codes. The two share out the estimate and the cost to date of the entry, so their sums agree
    // with the cost code record.
    std::vector<SampleRecord> jobCategories()
    {
        std::vector<SampleRecord> rows;
        for (const JobCostCode& c : JobCostCodes) {
            // Used without a test for null, so every code in JobCostCodes needs an entry in
            // StandardCostCodes.
            const CostCodeDef* standard = standardCostCode(c.code);
            // Labour and material on every code; the steel is bought out to a subcontractor.
            const QStringList categories = standard->costType == 3
                ? QStringList { QStringLiteral("LAB"), QStringLiteral("SUB") }
                : QStringList { QStringLiteral("LAB"), QStringLiteral("MAT") };
            for (const QString& cat : categories) {
                // Stays null if the category is not in StandardCategories, and is dereferenced
                // below; the names chosen above must all be defined there.
                const CategoryDef* def = nullptr;
                for (const CategoryDef& d : StandardCategories)
                    if (cat == QLatin1String(d.code))
                        def = &d;
                const bool labour = cat == QLatin1String("LAB");
                // The shares add up to 1. An estimate of 48000 becomes 19200 for labor and 28800
                // for the other category, and a cost to date of 6400 becomes 2560 and 3840.
                const double share = labour ? 0.4 : 0.6;
                // Set for a subcontract category that has a commitment. A MAT record stays at 0
                // even with an amount committed, as on 03-30-100.
                const bool boughtOut = cat == QLatin1String("SUB") && c.committed > 0;
                // The commitment is not shared out like the estimate: it goes in full to the
                // category other than labor, so the 22125 of 03-30-100 is all under MAT.
                rows.push_back(record({ { "CJOB", job(QString::fromLatin1(c.job)) },
                    { "CEXTRA", extraKey(c.extra) }, { "CPHASE", costCode(QString::fromLatin1(c.code)) },
                    { "CAT", cat }, { "CDESC", QString::fromLatin1(def->description) }, { "CSTATUS", 1 },
                    { "CESTSD", QDate(2024, 2, 1) }, { "CESTCD", QDate(2024, 11, 29) },
                    { "CCTYPE", def->costType }, { "CUDESC", QString::fromLatin1(def->unit) },
                    { "CCSTACC", costAccount(def->costType, 0) }, { "CTAXEX", QStringLiteral("Taxable") },
                    { "CBTOUT", boughtOut ? 1 : 0 }, { "CTEST", c.estimate * share },
                    { "CRVCOM", labour ? 0.0 : c.committed }, { "CJTDC", c.costToDate * share },
                    { "COSTAMP", QStringLiteral("DEMO") }, { "CDSTAMP", Entered },
                    { "CTSTAMP", EnteredAt } }));
            }
        }
        return rows;
    }

    // Fills one job; what is not a parameter is the same for all sample jobs. The status runs from
    // 1 to 3 in the calls below, extras is 2 for the job divided into extras and 1 for the others,
    // and an empty approver leaves JAUTH empty.
    SampleRecord jobRecord(const char* code, const char* description, int status, int extras,
        const char* address, const char* city, const char* zip, const char* manager, int accountGroup,
        const char* approver)
    {
        // The fixed values point into other ledgers: EXEMPT and ORT are groups from taxFiles(),
        // CUST-01 is the customer in billingFiles(), and the prefix 0110 and the 01-10 accounts
        // come from generalLedgerFiles(). Renaming one there means changing it here.
        return record(
            { { "JOB", job(QString::fromLatin1(code)) }, { "JDESC", QString::fromLatin1(description) },
                { "JADDR1", QString::fromLatin1(address) }, { "JADDR2", QString() },
                { "JCITY", QString::fromLatin1(city) }, { "JSTATE", QStringLiteral("OR") },
                { "JZIP", QString::fromLatin1(zip) }, { "JSPHN", QStringLiteral("(541) 555-0170") },
                { "JFPHN", QStringLiteral("(541) 555-0171") }, { "JPHN", QStringLiteral("(541) 555-0172") },
                { "JPRJMGR", QString::fromLatin1(manager) }, { "JTITL1", QStringLiteral("Permit 24-B-0193") },
                { "JTITL2", QString() }, { "JTITL3", QString() }, { "JTITL4", QString() },
                { "JSTATUS", status }, { "JEXTRAS", extras }, { "JARCUST", QStringLiteral("CUST-01") },
                { "JBMETH", 1 }, { "JBLEVEL", 1 }, { "JCERT", 2 }, { "JAUTH", QString::fromLatin1(approver) },
                { "JLTXGRP", QStringLiteral("EXEMPT") }, { "JMTXGRP", QStringLiteral("ORT") },
                { "JSTXGRP", QStringLiteral("EXEMPT") }, { "JETXGRP", QStringLiteral("ORT") },
                { "JBTXGRP", QStringLiteral("EXEMPT") }, { "JOTXGRP", QStringLiteral("ORT") },
                { "JCAGRP", accountGroup }, { "JPREFIX", rj(QStringLiteral("0110"), 20) },
                { "JCSTACC", glAccount(QStringLiteral("01-10-51000.00")) },
                { "JCOSACC", glAccount(QStringLiteral("01-10-51000.00")) },
                { "JREVACC", glAccount(QStringLiteral("01-10-40000.00")) }, { "JRVRMTH", 1 } });
    }

    // Starts with the settings record, then the jobs with their extras, cost codes and categories,
    // then one commitment, and last the standard codes. The job numbers used by later records are
    // those of the four jobs created here.
    std::vector<SampleFile> jobCostFiles()
    {
        std::vector<SampleFile> files;
        files.push_back({ QStringLiteral("JCM"), QStringLiteral("MASTER_JCM_H2"),
            { record({ { "CCATUSG", 1 }, { "PTRACKX", 1 }, { "PTLUNIT", 1 }, { "PTMUNIT", 1 },
                { "PTSUNIT", 0 }, { "PTEUNIT", 1 }, { "PTBUNIT", 0 }, { "PTOUNIT", 0 }, { "PUSREF1", 1 },
                { "PUSREF2", 1 }, { "PDEFCAT", QStringLiteral("MAT") },
                { "CREVACC", glAccount(QStringLiteral("01-10-40000.00")) },
                { "CDCSTAC", glAccount(QStringLiteral("01-10-51000.00")) }, { "CGLRETM", 5 },
                { "CGLPRFX", 0 }, { "IMPCM", 0 },
                // The subcontract checklist rows the company tracks: all but
                // the last three miscellaneous ones.
                { "PCLINS", 1 }, { "PCLPMTB", 1 }, { "PCLPERB", 1 }, { "PCLVAPP", 1 }, { "PCLCISS", 1 },
                { "PCLCSGN", 1 }, { "PCLMSC1", 1 } }) } });
        // Between them the four jobs cover three statuses and both account groups in use. 24-1001
        // alone is divided into extras and names an approver, BOB, who is defined in
        // accountsPayableFiles(). 23-0950, with status 3, has no cost codes in JobCostCodes.
        files.push_back({ QStringLiteral("JCM"), QStringLiteral("MASTER_JCM_R1"),
            { jobRecord("24-1001", "Riverside Medical Office", 2, 2, "220 River Parkway", "Eugene", "97401",
                  "Dana Whitfield", 1, "BOB"),
                jobRecord("24-1002", "Cedar Hills School Addition", 2, 1, "4100 Cedar Hills Blvd",
                    "Springfield", "97477", "Marco Reyes", 2, ""),
                jobRecord("24-1003", "Harbour Ridge Warehouse", 1, 1, "15 Industrial Way", "Springdale",
                    "97477", "Dana Whitfield", 1, ""),
                jobRecord("23-0950", "Mill Street Lofts", 3, 1, "88 Mill Street", "Eugene", "97401",
                    "Marco Reyes", 1, "") } });
        // Extras exist for 24-1001 only, matching its JEXTRAS of 2. The numbers 1 and 2 are the
        // ones that JobCostCodes uses for this job.
        files.push_back({ QStringLiteral("JCM"), QStringLiteral("MASTER_JCM_R2"),
            { record({ { "XJOB", job(QStringLiteral("24-1001")) }, { "EXTRA", rj(QStringLiteral("1"), 10) },
                  { "XDESC", QStringLiteral("Phase 1 - Foundations") }, { "XSTATUS", 1 },
                  { "XOSTAMP", QStringLiteral("DEMO") }, { "XDSTAMP", Entered }, { "XTSTAMP", EnteredAt } }),
                record({ { "XJOB", job(QStringLiteral("24-1001")) }, { "EXTRA", rj(QStringLiteral("2"), 10) },
                    { "XDESC", QStringLiteral("Phase 2 - Structure") }, { "XSTATUS", 1 },
                    { "XOSTAMP", QStringLiteral("DEMO") }, { "XDSTAMP", Entered },
                    { "XTSTAMP", EnteredAt } }) } });
        files.push_back({ QStringLiteral("JCM"), QStringLiteral("MASTER_JCM_R3"), jobCostCodes() });
        files.push_back({ QStringLiteral("JCM"), QStringLiteral("MASTER_JCM_R4"), jobCategories() });

        // A commitment sent earlier: order 1000 to Cascade Ready-Mix with two items and a committed change
        // order.
        const QString order = rj(QStringLiteral("1000"), 12);
        // The vendor is 200 from the Vendors table, built with the same vendor() call, so the two
        // keys agree.
        files.push_back({ QStringLiteral("JCM"), QStringLiteral("MASTER_JCM_R12"),
            { record({ { "SUB", order }, { "STYPE", 2 }, { "SDESC", QStringLiteral("Footing concrete") },
                { "SVENDOR", vendor(QStringLiteral("200")) }, { "SDATE", QDate(2024, 3, 4) },
                { "SCMMTED", 1 } }) } });
        files.push_back({ QStringLiteral("JCM"), QStringLiteral("MASTER_JCM_R13"),
            { record({ { "ISUB", order }, { "ITEM", 1 }, { "IDESC", QStringLiteral("Ready-mix 4000 psi") } }),
                record({ { "ISUB", order }, { "ITEM", 2 }, { "IDESC", QStringLiteral("Pump truck") } }) } });
        // The change is found by the order and its own number, right-justified to 5; the item
        // record below repeats both.
        files.push_back({ QStringLiteral("JCM"), QStringLiteral("MASTER_JCM_R14"),
            { record({ { "USUB", order }, { "USCO", rj(QStringLiteral("1"), 5) },
                { "UDESC", QStringLiteral("Extra footing at grid C4") },
                { "UTYPE", QStringLiteral("Owner request") }, { "USTATUS", 5 } }) } });
        // Charged to a cost code that exists on the job: 03-30-100 under extra 1 of 24-1001,
        // category MAT, which is where jobCategories() puts the commitment. The amount of 1125 is
        // for 6 units, or 187.50 each.
        files.push_back({ QStringLiteral("JCM"), QStringLiteral("MASTER_JCM_R15"),
            { record({ { "UISUB", order }, { "UISCO", rj(QStringLiteral("1"), 5) }, { "UITEM", 1 },
                { "UIJOB", job(QStringLiteral("24-1001")) }, { "UIEXTRA", rj(QStringLiteral("1"), 10) },
                { "UIPHASE", costCode(QStringLiteral("03-30-100")) }, { "UICAT", QStringLiteral("MAT") },
                { "UIUNITS", 6.0 }, { "UIAMT", 1125.0 } }) } });
        files.push_back({ QStringLiteral("JCM"), QStringLiteral("MASTER_JCM_R16"), standardCostCodes() });
        files.push_back({ QStringLiteral("JCM"), QStringLiteral("MASTER_JCM_R17"), standardCategories() });
        return files;
    }

    // Empty strings mean that the vendor has no such value, and accountsPayableFiles() tests
    // several of them. An empty companyId leaves the vendor without an address-book record.
    struct VendorDef {
        const char* code;
        const char* name;
        const char* address;
        const char* city;
        const char* zip;
        const char* phone;
        int type; // 1 supplier, 2 subcontractor, 3 consultant, 4 one-time (summary), 5 employee
        const char* costCode;
        const char* category;
        const char* companyId;
        const char* email;
        int sendVia; // 1 print, 2 fax, 3 e-mail
    };

    // The rows are picked to differ: numeric and lettered codes, vendors with and without a
    // default cost code, and each of the three ways of sending. The one-time vendor has little
    // beyond a name, which exercises the branches for empty values.
    const VendorDef Vendors[] = {
        { "200", "Cascade Ready-Mix Concrete", "1200 Gravel Pit Rd", "Eugene", "97402", "541-555-0110", 1,
            "03-30-100", "MAT", "AB-0200", "orders@cascade-readymix.example", 3 },
        { "310", "Northwest Steel Fabricators", "77 Foundry Lane", "Portland", "97217", "503-555-0131", 2,
            "05-12-100", "SUB", "AB-0310", "estimating@nwsteel.example", 2 },
        { "ACME", "Acme Lumber & Supply", "9 Mill Pond Rd", "Springfield", "97477", "541-555-0150", 1,
            "06-10-100", "MAT", "AB-ACME", "sales@acmelumber.example", 3 },
        { "PACELEC", "Pacific Electric Contractors", "410 Volt Ave", "Salem", "97301", "503-555-0190", 2,
            "", "", "AB-PACE", "", 1 },
        { "BRIGHTON", "Brighton Engineering Group", "18 Survey St", "Eugene", "97401", "541-555-0124", 3,
            "", "", "AB-BRIG", "projects@brighton-eng.example", 3 },
        { "900", "One-Time Vendor", "", "", "", "", 4, "", "", "", "", 0 },
    };

    // Walks the vendor table once and fills two lists in step: the vendors, and the address-book
    // companies they refer to through VCOMPID and CCTID. The files are put together after the
    // loop, when both lists are complete.
    std::vector<SampleFile> accountsPayableFiles()
    {
        std::vector<SampleRecord> vendors;
        std::vector<SampleRecord> companies;
        for (const VendorDef& v : Vendors) {
            // Several values hang on the vendor type: a supplier, type 1, gets a 2 percent
            // discount for 10 days and tax group ORT, any other type no discount and EXEMPT. The
            // state is filled only where there is a city, and an empty default cost code is stored
            // as empty instead of going through costCode().
            SampleRecord row = record({ { "VENDOR", vendor(QString::fromLatin1(v.code)) },
                { "VNAME", QString::fromLatin1(v.name) }, { "VADDR1", QString::fromLatin1(v.address) },
                { "VADDR2", QString() }, { "VCITY", QString::fromLatin1(v.city) },
                { "VSTATE", *v.city ? QStringLiteral("OR") : QString() },
                { "VZIP", QString::fromLatin1(v.zip) }, { "VPHONE", QString::fromLatin1(v.phone) },
                { "VFAX", QString() }, { "VCNAME1", QStringLiteral("Accounts") },
                { "VCTELE1", QString::fromLatin1(v.phone) }, { "VCNAME2", QString() },
                { "VCTELE2", QString() }, { "VTYPE", v.type }, { "VDSCPCT", v.type == 1 ? 2.0 : 0.0 },
                { "VDSCDAY", v.type == 1 ? 10 : 0 }, { "VPMTDAY", 30 }, { "VDAYTYP", 1 },
                { "VGLEXP", glAccount(QStringLiteral("01-10-51000.00")) },
                { "VJCPHS", *v.costCode ? costCode(QString::fromLatin1(v.costCode)) : QString() },
                { "VJCCAT", QString::fromLatin1(v.category) },
                { "VTAXGRP", v.type == 1 ? QStringLiteral("ORT") : QStringLiteral("EXEMPT") },
                { "VTAXCOL", 0 }, { "VCOMPID", QString::fromLatin1(v.companyId) } });
            // Only subcontractors receive these further fields. On other vendors they are absent,
            // not blank.
            if (v.type == 2) {
                // Subcontractors carry their insurance; the electrician's liability cover has run out.
                const bool lapsed = qstrcmp(v.code, "PACELEC") == 0;
                // Used for VGLIEXP alone. The other expiry dates are the same for every
                // subcontractor, so PACELEC differs from vendor 310 in this one cover.
                const QDate expiry = lapsed ? QDate(2024, 1, 31) : QDate(2025, 6, 30);
                // Appended to the finished record, which keeps the common fields first and in the
                // same order for all vendors.
                row.fields.insert(row.fields.end(),
                    { { "VGLICMP", QStringLiteral("Columbia Mutual Insurance") },
                        { "VGLIPOL", QStringLiteral("GL-448812") }, { "VGLIEFF", QDate(2023, 7, 1) },
                        { "VGLIEXP", expiry }, { "VGLILIM", 2000000.0 },
                        { "VWCICMP", QStringLiteral("State Accident Fund") },
                        { "VWCIPOL", QStringLiteral("WC-10027") }, { "VWCIEFF", QDate(2024, 1, 1) },
                        { "VWCIEXP", QDate(2024, 12, 31) }, { "VWCILIM", 1000000.0 },
                        { "VAICMP", QStringLiteral("Columbia Mutual Insurance") },
                        { "VAIPOL", QStringLiteral("AU-5531") }, { "VAIEFF", QDate(2023, 7, 1) },
                        { "VAIEXP", QDate(2025, 6, 30) }, { "VAILIM", 1000000.0 },
                        { "VUICMP", QStringLiteral("Summit Excess Ltd") },
                        { "VUIPOL", QStringLiteral("UM-7720") }, { "VUIEFF", QDate(2023, 7, 1) },
                        { "VUIEXP", QDate(2025, 6, 30) }, { "VUILIM", 5000000.0 } });
            }
            // Has to follow the insurance fields, because row is moved from here and no longer
            // usable.
            vendors.push_back(std::move(row));
            // The one-time vendor has no company id and is passed over. An empty e-mail address
            // does not prevent a record: PACELEC gets one with sending by print.
            if (*v.companyId)
                companies.push_back(record({ { "CCTID", QString::fromLatin1(v.companyId) },
                    { "CEMAIL", QString::fromLatin1(v.email) }, { "CSNDVIA", v.sendVia } }));
        }
        // An address-book company that is no vendor, and one whose way of sending is not set.
        companies.push_back(record({ { "CCTID", QStringLiteral("AB-CITY") },
            { "CEMAIL", QStringLiteral("permits@springdale.example") }, { "CSNDVIA", 0 } }));

        std::vector<SampleFile> files;
        // The default tax group is ORT, which taxFiles() defines.
        files.push_back({ QStringLiteral("APM"), QStringLiteral("MASTER_APM_H2"),
            { record({ { "TAXUSE", 2 }, { "DFLTTAX", QStringLiteral("ORT") } }) } });
        files.push_back({ QStringLiteral("APM"), QStringLiteral("MASTER_APM_R9"), vendors });
        // These two approvers are the ones named elsewhere: BOB on job 24-1001 and in the general
        // ledger, MARIA in the records of prefixB.
        files.push_back({ QStringLiteral("APM"), QStringLiteral("MASTER_APM_R12"),
            { record({ { "AUTH", QStringLiteral("BOB") }, { "ANAME", QStringLiteral("Robert Chen") } }),
                record(
                    { { "AUTH", QStringLiteral("MARIA") }, { "ANAME", QStringLiteral("Maria Lopez") } }) } });
        // Two invoices already on file, one for a vendor with a numeric code and one for a
        // lettered code. The numeric keys are right-justified, the lettered ones are stored as
        // typed.
        files.push_back({ QStringLiteral("APM"), QStringLiteral("MASTER_APM_R1"),
            { record({ { "OIVND", vendor(QStringLiteral("200")) },
                  { "OIINV", rj(QStringLiteral("4471"), 15) } }),
                record({ { "OIVND", QStringLiteral("ACME") }, { "OIINV", QStringLiteral("A-20931") } }) } });
        // Listed without records, so that the file is part of the set though it holds nothing.
        files.push_back({ QStringLiteral("APM"), QStringLiteral("NEW_API_R1"), {} });
        // Goes under the code ABM, although its records come from the vendor loop above.
        files.push_back({ QStringLiteral("ABM"), QStringLiteral("MASTER_ABM_R2"), companies });
        return files;
    }

    // The base is the account number without a prefix. The type decides more than the record:
    // generalLedgerFiles() uses it to choose the prefixes the account is created under.
    struct AccountDef {
        const char* base;
        const char* title;
        int type; // 1-6 balance sheet, 7-9 income statement
    };

    // Every base account named elsewhere in this source has to be listed here, among them the six
    // cost accounts of costAccount(), the revenue account 40000.00, the intercompany pair and
    // suspense. An account left out would still be referred to by those records.
    const AccountDef BaseAccounts[] = {
        { "10100.00", "Cash - Operating", 1 },
        { "11500.00", "Intercompany Receivable", 1 },
        { "14000.00", "Inventory - Materials", 1 },
        { "14100.00", "Inventory - Stock Receipts", 1 },
        { "14200.00", "Service Parts Clearing", 1 },
        { "20000.00", "Accounts Payable", 3 },
        { "21500.00", "Intercompany Payable", 3 },
        { "40000.00", "Contract Revenue", 7 },
        { "51000.00", "Direct Materials", 8 },
        { "52000.00", "Subcontract Costs", 8 },
        { "53000.00", "Labor Costs", 8 },
        { "54000.00", "Equipment Costs", 8 },
        { "55000.00", "Job Overhead", 8 },
        { "56000.00", "Other Job Costs", 8 },
        { "59000.00", "Inventory Adjustments", 8 },
        { "99999.00", "Suspense", 1 },
    };

    // The prefix includes its closing hyphen, so that a base can be joined to it directly.
    // companyLevel limits it to the balance-sheet accounts.
    struct AccountPrefix {
        const char* prefix;
        bool companyLevel;
    };

    // The divisions' prefixes, and the companies' own: the companies balance
    // at level A, so their balance-sheet accounts (stock, payables) are kept
    // under the company prefix as well.
    const AccountPrefix AccountPrefixes[] = {
        { "01-00-", true },
        { "01-10-", false },
        { "01-20-", false },
        { "02-00-", true },
        { "02-10-", false },
    };

    // Crosses the base accounts with the prefixes to get the full chart, and adds one base record
    // for each account. Of the 16 bases 8 are balance-sheet accounts: the three division prefixes
    // take all 16 and the two company prefixes take 8, which makes 64 accounts.
    std::vector<SampleFile> generalLedgerFiles()
    {
        std::vector<SampleRecord> bases;
        std::vector<SampleRecord> accounts;
        for (const AccountDef& a : BaseAccounts) {
            bases.push_back(record({ { "BSBASE", glBase(QString::fromLatin1(a.base)) },
                { "BSTITLE", QString::fromLatin1(a.title) }, { "BSTYPE", a.type } }));
            // 20000.00 is type 3 and is created under all five prefixes. 51000.00 is type 8 and is
            // left out under 01-00- and 02-00-.
            for (const AccountPrefix& p : AccountPrefixes)
                if (!p.companyLevel || a.type <= 6)
                    accounts.push_back(record(
                        { { "AACCT", glAccount(QString::fromLatin1(p.prefix) + QString::fromLatin1(a.base)) },
                            { "ATITLE", QString::fromLatin1(a.title) } }));
        }
        // The company level, with a key 10 wide. The intercompany accounts are given as bases,
        // without a prefix, and both are in BaseAccounts.
        auto prefixA = [](const char* code, const char* description) {
            return record({ { "PAPRFX", rj(QString::fromLatin1(code), 10) },
                { "PADESC", QString::fromLatin1(description) }, { "PAFISC", 1 },
                { "PAICPAY", glBase(QStringLiteral("21500.00")) },
                { "PAICREC", glBase(QStringLiteral("11500.00")) }, { "PAAPRVL", QStringLiteral("BOB") },
                { "PABLLVL", 1 } });
        };
        // The division level: the same pattern, but the key is 20 wide and holds company and
        // division together, so 0120 is division 20 of company 01. Jobs and equipment store their
        // prefix at this width, and it must stay the same for them to match.
        auto prefixB = [](const char* code, const char* description) {
            return record({ { "PBPRFX", rj(QString::fromLatin1(code), 20) },
                { "PBDESC", QString::fromLatin1(description) },
                { "PBICPAY", glBase(QStringLiteral("21500.00")) },
                { "PBICREC", glBase(QStringLiteral("11500.00")) }, { "PBAPRVL", QStringLiteral("MARIA") },
                { "PBBLLVL", 1 } });
        };
        std::vector<SampleFile> files;
        // The suspense account 01-10-99999.00 exists because the division prefix 01-10- takes
        // every base account.
        files.push_back({ QStringLiteral("GLM"), QStringLiteral("MASTER_GLM_H1"),
            { record({ { "FISCENT", 1 }, { "SPSACCT", glAccount(QStringLiteral("01-10-99999.00")) },
                { "APRVL", QStringLiteral("BOB") }, { "BLLVL", 1 } }) } });
        files.push_back({ QStringLiteral("GLM"), QStringLiteral("MASTER_GLM_R3"),
            { prefixA("01", "Harbour Ridge Builders"), prefixA("02", "Ridge Property Holdings") } });
        files.push_back({ QStringLiteral("GLM"), QStringLiteral("MASTER_GLM_R4"),
            { prefixB("0110", "Construction Division"), prefixB("0120", "Service Division"),
                prefixB("0210", "Property Management") } });
        // Holds no records, but stays in the list so that the file belongs to the set.
        files.push_back({ QStringLiteral("GLM"), QStringLiteral("MASTER_GLM_R5"), {} });
        files.push_back({ QStringLiteral("GLM"), QStringLiteral("MASTER_GLM_R6"), bases });
        files.push_back({ QStringLiteral("GLM"), QStringLiteral("MASTER_GLM_R1"), accounts });
        return files;
    }

    std::vector<SampleFile> taxFiles()
    {
        // A group's rate is the sum of its taxes: ORT has 6.0 for STATE plus 1.5 for CITY, which
        // gives 7.5. The sum is written out, so changing a tax means changing the groups that use
        // it. EXEMPT names no tax at all. The third group has a numeric code, which is
        // right-justified to 6, unlike the lettered ones, and differs by a GTAX1NC of 1.
        return {
            { QStringLiteral("TXM"), QStringLiteral("MASTER_TXM_R1"),
                { record({ { "TAX", QStringLiteral("STATE") }, { "TDESC", QStringLiteral("State use tax") },
                      { "TRATE", 6.0 } }),
                    record({ { "TAX", QStringLiteral("CITY") },
                        { "TDESC", QStringLiteral("Springdale city tax") }, { "TRATE", 1.5 } }) } },
            { QStringLiteral("TXM"), QStringLiteral("MASTER_TXM_R2"),
                { record({ { "GGROUP", QStringLiteral("ORT") },
                      { "GDESC", QStringLiteral("Taxable - state and city") }, { "GRATE", 7.5 },
                      { "GTAX1", QStringLiteral("STATE") }, { "GTAX1NC", 0 },
                      { "GTAX2", QStringLiteral("CITY") }, { "GTAX2NC", 0 } }),
                    record({ { "GGROUP", QStringLiteral("EXEMPT") }, { "GDESC", QStringLiteral("Exempt") },
                        { "GRATE", 0.0 } }),
                    record({ { "GGROUP", rj(QStringLiteral("10"), 6) },
                        { "GDESC", QStringLiteral("State only, not claimable") }, { "GRATE", 6.0 },
                        { "GTAX1", QStringLiteral("STATE") }, { "GTAX1NC", 1 } }) } },
        };
    }

    // Expands two local tables, the units and the equipment cost codes, into the records of both
    // the EQM and the EQS files. TRK-001 and EXC-002 are also named by the sample work orders,
    // which build their keys with the same equipment() function, so a change of code is needed in
    // both places.
    std::vector<SampleFile> equipmentFiles()
    {
        std::vector<SampleRecord> units;
        std::vector<SampleRecord> costCodes;
        const struct {
            const char* code;
            const char* description;
            const char* type;
            const char* prefix;
        } Units[] = {
            { "TRK-001", "Ford F-350 Crew Truck", "TRUCK", "0110" },
            { "EXC-002", "CAT 320 Excavator", "EXCAV", "0110" },
            { "GEN-010", "Generac 20 kW Generator", "GENSET", "0120" },
        };
        const struct {
            const char* code;
            const char* description;
        } EqCostCodes[] = {
            { "01-10", "Fuel" },
            { "01-20", "Oil and Lubricants" },
            { "02-10", "Repairs - Parts" },
            { "02-20", "Tires" },
        };
        for (const auto& u : Units) {
            units.push_back(record({ { "EQUIP", equipment(QString::fromLatin1(u.code)) },
                { "EDESC", QString::fromLatin1(u.description) }, { "ETYPE", QString::fromLatin1(u.type) },
                { "EGLCPRE", rj(QString::fromLatin1(u.prefix), 20) } }));
            for (const auto& c : EqCostCodes)
                costCodes.push_back(record({ { "CCCODE", equipmentCostCode(QString::fromLatin1(c.code)) },
                    { "CCDESC", QString::fromLatin1(c.description) } }));
        }
        std::vector<SampleRecord> standard;
        std::vector<SampleRecord> distribution;
        // A second pass over the codes, outside the loop over units, so that the standard and
        // distribution records are made once for each code.
        for (const auto& c : EqCostCodes) {
            standard.push_back(record({ { "SCCODE", equipmentCostCode(QString::fromLatin1(c.code)) },
                { "SCDESC", QString::fromLatin1(c.description) } }));
            // The key is two asterisks followed by the bare code, and it is not padded, whereas
            // SCCODE is right-justified to 12. All codes post to the same base account, 54000.00.
            distribution.push_back(
                record({ { "CDAEKEY",
                             QString(QStringLiteral("**")
                                 + HostKeys::lettersAndDigits(QString::fromLatin1(c.code))) },
                    { "CDAEACT", glBase(QStringLiteral("54000.00")) } }));
        }
        // The settings record uses the prefix 0110 and the base account 54000.00, both created in
        // generalLedgerFiles().
        return {
            { QStringLiteral("EQM"), QStringLiteral("MASTER_EQM_H2"),
                { record({ { "CDEFPRE", rj(QStringLiteral("0110"), 20) },
                    { "CCDACCT", glBase(QStringLiteral("54000.00")) }, { "CCDTABL", 1 },
                    { "CCDTCOL", 4 } }) } },
            { QStringLiteral("EQM"), QStringLiteral("MASTER_EQM_R1"), units },
            { QStringLiteral("EQM"), QStringLiteral("MASTER_EQM_R3"), costCodes },
            { QStringLiteral("EQS"), QStringLiteral("STANDARD_EQS_H1"), { record({ { "CRETEQ", 1 } }) } },
            { QStringLiteral("EQS"), QStringLiteral("STANDARD_EQS_R1"), standard },
            { QStringLiteral("EQS"), QStringLiteral("STANDARD_EQS_R14"), distribution },
        };
    }

    // One bill with three lines, and the standard items these lines name. Customer, contract, date
    // and sequence number 1 identify the bill and are repeated on every line, so the header and
    // the lines must take them from the same constants.
    std::vector<SampleFile> billingFiles()
    {
        const QString customer = QStringLiteral("CUST-01");
        const QString contract = QStringLiteral("MAINT-24");
        const QDate billed(2024, 3, 15);
        // The job and cost code are fixed to 24-1002 and 06-10-100, a pair that JobCostCodes sets
        // up. That job has no extras, hence the empty IIEXTRA.
        auto line = [&](int seq, const char* item, double units, double amount) {
            return record({ { "IICUST", customer }, { "IICONT", contract }, { "IIGDATE", billed },
                { "IIGSEQ", 1 }, { "IISEQ", seq }, { "IISITEM", QString::fromLatin1(item) },
                { "IIJOB", job(QStringLiteral("24-1002")) }, { "IIEXTRA", QString() },
                { "IICCODE", costCode(QStringLiteral("06-10-100")) }, { "IIUNITS", units },
                { "IIUOM", QStringLiteral("EA") }, { "IIAMT", amount }, { "IIMISC", 0 },
                { "IIRACCT", glAccount(QStringLiteral("01-20-40000.00")) } });
        };
        // Cost and price are per unit. The item codes and prices agree with the parts in the stock
        // tables of the same company, which are a separate list.
        auto item = [](const char* code, const char* description, double cost, double price) {
            return record({ { "ITEM", QString::fromLatin1(code) },
                { "IDESC", QString::fromLatin1(description) }, { "ITYPEA", QStringLiteral("Material") },
                { "ISNDCB", 1 }, { "IGLACCT", glBase(QStringLiteral("40000.00")) },
                { "IEXSTA", QStringLiteral("Taxable") }, { "IEMETH", 1 }, { "IUOM", QStringLiteral("EA") },
                { "IUCOST", cost }, { "IUPRICE", price }, { "ICTYPE", 2 },
                { "IOSTAMP", QStringLiteral("DEMO") }, { "IDSTAMP", Entered }, { "ITSTAMP", EnteredAt } });
        };
        // The amounts are units times the item's price: 40 at 4.50 is 180, 12 at 14.50 is 174 and
        // 5 at 8.50 is 42.50. They are written out, so a new price needs new amounts.
        return {
            { QStringLiteral("BLI"), QStringLiteral("BILLED_BLI_R1"),
                { record({ { "ICUST", customer }, { "ICNTRCT", contract }, { "IGDATE", billed },
                    { "IGSEQ", 1 }, { "IREF2", QStringLiteral("March service calls") } }) } },
            { QStringLiteral("BLI"), QStringLiteral("BILLED_BLI_R8"),
                { line(1, "STUD-2X4", 40, 180.0), line(2, "GYP-1/2", 12, 174.0),
                    line(3, "SCREW-1LB", 5, 42.5) } },
            { QStringLiteral("BLS"), QStringLiteral("STANDARD_BLS_R4"),
                { item("STUD-2X4", "2x4x8 SPF Stud", 3.1, 4.5),
                    item("GYP-1/2", "1/2in Gypsum Board 4x8", 10.2, 14.5),
                    item("SCREW-1LB", "Drywall Screws 1 lb", 5.75, 8.5) } },
        };
    }

}

// Upper-cased, so that a job typed in lower case gives the same key. The width of 10 has to be the
// same wherever a job is stored, and that is why the records above call this function instead of
// padding by themselves.
QString job(const QString& typed) { return rj(HostKeys::lettersAndDigits(typed).toUpper(), 10); }

// Takes the typed form with hyphens. The result can no longer be given to groupCodes() or
// standardCostCode(), which work on the typed text.
QString costCode(const QString& typed) { return rj(HostKeys::lettersAndDigits(typed).toUpper(), 12); }

// The full account, prefix and base together, at a width of 25. The case of letters is kept,
// unlike in job().
QString glAccount(const QString& typed) { return rj(HostKeys::lettersAndDigits(typed), 25); }

// The base alone, at a width of 10. It is not interchangeable with glAccount(), even for the same
// digits, because the padding differs.
QString glBase(const QString& typed) { return rj(HostKeys::lettersAndDigits(typed), 10); }

// Same rule and width as job(). It is also called from outside this source to name units in the
// work orders.
QString equipment(const QString& typed) { return rj(HostKeys::lettersAndDigits(typed).toUpper(), 10); }

// As wide as costCode() but without the change to upper case, so the two agree only for codes
// without lower-case letters.
QString equipmentCostCode(const QString& typed) { return rj(HostKeys::lettersAndDigits(typed), 12); }

std::vector<SampleFile> files()
{
    std::vector<SampleFile> all;
    // The functions share one signature, which lets the list hold them as plain function pointers.
    // A new ledger is added by naming its function here, and the order of the list is the order of
    // the result.
    for (auto part :
        { jobCostFiles, accountsPayableFiles, generalLedgerFiles, taxFiles, equipmentFiles, billingFiles }) {
        // Kept in a variable because both iterators below must come from the same vector; calling
        // part() twice would give two different ones.
        std::vector<SampleFile> some = part();
        // Moves the records instead of copying them. What is left in some is dropped at the end of
        // the pass.
        all.insert(all.end(), std::make_move_iterator(some.begin()), std::make_move_iterator(some.end()));
    }
    return all;
}

}
