/*
 * Works out accounts, approvers and tax groups by trying one source after another until one gives
 * a value. DefaultGLAccount hands a line to the job, equipment or item rule and then falls back on
 * the vendor. The prefix rules split an account or prefix into levels A, B and C, ask
 * balancingLevel which level counts, and let cutAtBalancingLevel build the result. The lookups
 * move the cursors of the shared ledger tables, while filters and index order that a rule changes
 * are put back afterwards.
 */
#include "data/host/HostAccountRules.h"

#include "data/ControlSettings.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "platform/ui/DialogService.h"
#include "data/host/KQGlobals.h"
#include "platform/db/OpenIfClosed.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQEQDM.h"
#include "data/host/UKQGLDM.h"
#include "data/host/UKQJCDM.h"
#include "platform/core/Errors.h"

// BalancingPrefix sets both. They keep their earlier values when there are no prefix levels or no
// level was used, so read them right after a call that returned a prefix.
QString IntercompanyPayableAccount;
QString IntercompanyReceivableAccount;

namespace {

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

// Turns a ledger module that is not open into an exception naming it. Rules that can do without a
// ledger test its pointer themselves and skip that step.
template <typename Module> Module& module(Module* instance, const char* what)
{
    if (!instance)
        throw Exception(
            QStringLiteral("The host ") + QString::fromLatin1(what) + QStringLiteral(" is not open."));
    return *instance;
}

// The field of the first record whose field `keyField` equals key (any case),
// or a blank when there is none.
QString lookupBy(TtbTable& table, const char* keyField, const QString& key, const char* field)
{
    openIfClosed(table);
    if (!table.Locate(QString::fromLatin1(keyField), key, loCaseInsensitive))
        return {};
    return table.FieldByName(QString::fromLatin1(field)).AsString();
}

// A missing record and a stored 0 look the same to the caller; both mean no usable level or cost
// type.
int lookupNumber(TtbTable& table, const char* keyField, const QString& key, const char* field)
{
    openIfClosed(table);
    if (!table.Locate(QString::fromLatin1(keyField), key, loCaseInsensitive))
        return 0;
    return table.FieldByName(QString::fromLatin1(field)).AsInteger();
}

// The GL control's field (its one record).
QVariant glControl(const char* field)
{
    TtbTable& control = module(KQGLDM, "general ledger").GLFC;
    openIfClosed(control);
    control.First();
    // An empty control table gives an invalid QVariant, which the callers read as 0 or as an empty
    // string.
    return control.IsEmpty() ? QVariant() : control.FieldByName(QString::fromLatin1(field)).Value();
}

int glLength(int segment) { return HostCodeFormat.glAccount.length(segment); }

// One prefix level of the general ledger: its table, the width its prefixes
// are stored in and the names of its fields.
struct PrefixLevel {
    TtbTable& table;
    int width;
    const char* prefix;
    const char* balancing;
    const char* approver;
    const char* payable;
    const char* receivable;
};

// Any level other than 1 or 2 yields the C table, so callers check that a level is in range before
// they ask for it.
PrefixLevel prefixLevel(int level)
{
    TKQGLDM& gl = module(KQGLDM, "general ledger");
    switch (level) {
    case 1:
        return { gl.GLPA, 10, "PAPRFX", "PABLLVL", "PAAPRVL", "PAICPAY", "PAICREC" };
    case 2:
        return { gl.GLPB, 20, "PBPRFX", "PBBLLVL", "PBAPRVL", "PBICPAY", "PBICREC" };
    default:
        return { gl.GLPC, 22, "PCPRFX", "PCBLLVL", "PCAPRVL", "PCICPAY", "PCICREC" };
    }
}

// The member pointer picks which of the level's field names to read, so one function serves the
// approver and both intercompany accounts. The key is justified to the width of that level,
// because each table stores its prefixes at its own width.
QString prefixField(int level, const QString& prefix, const char* PrefixLevel::*field)
{
    PrefixLevel p = prefixLevel(level);
    return lookupBy(p.table, p.prefix, RightJustify(prefix, p.width), p.*field);
}

// The balancing level for prefixes A, B and C of one prefix: by the fiscal
// level of A when balancing is set per prefix (FISCENT 2), else the GL
// control's BLLVL.
int balancingLevel(const QString& a, const QString& b, const QString& c)
{
    if (glControl("FISCENT").toInt() != 2)
        return glControl("BLLVL").toInt();
    PrefixLevel levelA = prefixLevel(1);
    // The A record names the level whose own record holds the balancing level. With PAFISC 2,
    // prefix B is looked up at width 20 and PBBLLVL is read.
    const int fiscal = lookupNumber(levelA.table, levelA.prefix, RightJustify(a, 10), "PAFISC");
    const QString prefix = fiscal == 1 ? a : fiscal == 2 ? b : c;
    // This must come before prefixLevel, which would take an out-of-range level for C. The 0 makes
    // cutAtBalancingLevel return an empty prefix when there are two or three levels.
    if (fiscal < 1 || fiscal > 3)
        return 0;
    PrefixLevel level = prefixLevel(fiscal);
    return lookupNumber(level.table, level.prefix, RightJustify(prefix, level.width), level.balancing);
}

// Step 4 of the balancing prefix: the prefix cut at the balancing level, the
// levels below it zero-filled. usedLevel tells which prefix the result is
// built on (0 none).
QString cutAtBalancingLevel(const QString& a, const QString& b, const QString& c, int level, int* usedLevel)
{
    const int l2 = glLength(2);
    const int l3 = glLength(3);
    *usedLevel = 0;
    auto zeros = [](int count) { return QString(count, QLatin1Char('0')); };
    // With lengths 2, 2 and 3 and prefixes 01, 0102 and 0102003, level 1 gives 0100000, level 2
    // gives 0102000 and level 3 gives 0102003. Any other level gives an empty string and usedLevel
    // 0.
    if (l3 > 0) {
        *usedLevel = level >= 1 && level <= 3 ? level : 0;
        return level == 1 ? a + zeros(l2 + l3) : level == 2 ? b + zeros(l3) : level == 3 ? c : QString();
    }
    if (l2 > 0) {
        *usedLevel = level == 1 || level == 2 ? level : 0;
        return level == 1 ? a + zeros(l2) : level == 2 ? b : QString();
    }
    *usedLevel = 1;
    // With a single prefix level there is nothing to cut, so A is the result whatever the
    // balancing level says.
    return a;
}

// The costcodes table without the picker's filter on group codes while a
// rule reads it.
class UnfilteredCostCodes final {
public:
    explicit UnfilteredCostCodes(TKQJCDM& jobCost)
        : table_(jobCost.costcodes)
        , filtered_(table_.Filtered())
        , order_(table_.IndexFieldNames())
    {
        table_.SetFiltered(false);
        openIfClosed(table_);
        // FindKey matches its values to the index fields in order, so keys must be given as job,
        // extra, cost code.
        table_.SetIndexFieldNames(QStringLiteral("PJOB;PEXTRA;PHASE"));
    }
    // Runs on every way out of the scope, exceptions included, so the picker gets its order and
    // filter back. Copying is disabled because each copy would restore the table again.
    ~UnfilteredCostCodes()
    {
        table_.SetIndexFieldNames(order_);
        table_.SetFiltered(filtered_);
    }
    UnfilteredCostCodes(const UnfilteredCostCodes&) = delete;
    UnfilteredCostCodes& operator=(const UnfilteredCostCodes&) = delete;
    TtbTable& operator*() { return table_; }

private:
    TtbTable& table_;
    bool filtered_;
    QString order_;
};

// The field of the record found by key in table, or a blank when not found.
QString lookup(TtbTable& table, const QVariantList& key, const char* field)
{
    if (!table.Active())
        table.Open();
    // Trimming makes a field of spaces count as empty, which lets JobCostAccount test with isEmpty
    // when it moves on to the next source.
    return table.FindKey(key) ? table.FieldByName(QString::fromLatin1(field)).AsString().trimmed()
                              : QString();
}

} // namespace

QString JobCostAccount(TKQJCDM& jobCost, const QString& job, const QString& extra, const QString& costCode,
    const QString& category)
{
    // Source 4 needs no job record, so it returns before any table is opened or its filter
    // changed.
    if (JCAccountSource == 4)
        return JCDefaultCostAccount;
    const QString fJob = FormatJob(job);
    const QVariantList jobKey { fJob };
    const QVariantList codeKey { fJob, FormatExtra(extra), FormatCostCode(costCode) };
    const QVariantList categoryKey { fJob, FormatExtra(extra), FormatCostCode(costCode),
        FormatCategory(category) };
    UnfilteredCostCodes costCodes(jobCost);
    // The three sources are lambdas so that only the tables JCAccountSource calls for are read. A
    // blank cost code or category gives a blank account without a search.
    auto jobAccount = [&] { return lookup(jobCost.JOBS2, jobKey, "JCSTACC"); };
    auto codeAccount
        = [&] { return costCode.trimmed().isEmpty() ? QString() : lookup(*costCodes, codeKey, "PCSTACC"); };
    auto categoryAccount = [&] {
        return category.trimmed().isEmpty() ? QString() : lookup(jobCost.CATEGORIES, categoryKey, "CCSTACC");
    };
    QString account;
    switch (JCAccountSource) {
    case 1:
        account = jobAccount();
        break;
    case 2:
        account = codeAccount();
        break;
    case 3:
        account = categoryAccount();
        break;
    // The most specific account wins: when the category has none and the cost code has 5100, the
    // result is 5100 and the job is not read.
    case 5:
        account = categoryAccount();
        if (account.isEmpty())
            account = codeAccount();
        if (account.isEmpty())
            account = jobAccount();
        break;
    default:
        break;
    }

    QString result;
    // Prefix 01 and account 5100 give 015100. If either is missing the default cost account is
    // used whole, with no prefix put in front of it.
    if (GLPresent && JCPrefixAccounts) {
        const QString prefix = lookup(jobCost.JOBS2, jobKey, "JPREFIX");
        result = prefix.isEmpty() || account.isEmpty() ? JCDefaultCostAccount : prefix + account;
    } else {
        result = account.isEmpty() ? JCDefaultCostAccount : account;
    }
    if (result.trimmed().isEmpty())
        result = JCDefaultCostAccount;
    return result.trimmed().isEmpty() ? SuspenseAccount : result;
}

int CheckJobCategory(TKQJCDM& jobCost, const QString& job, const QString& extra, const QString& costCode,
    const QString& category)
{
    const QString formatted = FormatCategory(category);
    // The lookup asks for the record's own category field, so a non-empty answer simply means that
    // the job category exists.
    if (!lookup(jobCost.CATEGORIES,
            { FormatJob(job), FormatExtra(extra), FormatCostCode(costCode), formatted }, "CAT")
             .isEmpty())
        return 1;
    if (lookup(jobCost.STDCATEGORIES, { formatted }, "SCAT").isEmpty())
        return 4;
    // The category is standard by now; what remains is whether it was typed in its formatted form.
    return category == formatted ? 2 : 3;
}

QString JobCostAccount(
    const QString& job, const QString& extra, const QString& costCode, const QString& category)
{
    return JobCostAccount(module(KQJCDM, "job cost"), job, extra, costCode, category);
}

int CheckJobCategory(
    const QString& job, const QString& extra, const QString& costCode, const QString& category)
{
    return CheckJobCategory(module(KQJCDM, "job cost"), job, extra, costCode, category);
}

QString DefaultGLAccount(const QString& job, const QString& extra, const QString& costCode,
    const QString& category, const QString& equipment, const QString& eqCostCode, const QString& item,
    const QString& location, const QString& vendor)
{
    // A job outranks equipment, and equipment outranks an item. A job entered while JCPresent is
    // off blocks the other two as well, so such a line goes straight to the vendor's account.
    QString account;
    if (JCPresent && !isBlank(job))
        account = JobCostAccount(job, extra, costCode, category);
    else if (EQPresent && isBlank(job) && !isBlank(equipment))
        account = EquipCostAccount(equipment, eqCostCode);
    else if (!item.isEmpty() && isBlank(job) && isBlank(equipment))
        account = ItemStockAccount(item, location);
    // The vendor is asked only when the account is still blank. A filled-in SuspenseAccount
    // returned by the job or item rule counts as an account and stops the search here.
    if (isBlank(account) && !vendor.isEmpty() && KQAPDM) {
        const QString expense = lookupBy(KQAPDM->KQSUPPLIERS, "VENDOR", vendor, "VGLEXP");
        if (!isBlank(expense))
            account = expense;
    }
    if (isBlank(account))
        return SuspenseAccount;
    return FormatGLAccount(account);
}

// The account comes from the distribution table when CCDTABL is not 0, and is otherwise the
// control's default account. When CRETEQ is 1, the equipment's prefix, or failing that CDEFPRE,
// goes in front; in other cases prefix stays empty.
QString EquipCostAccount(const QString& equipment, const QString& eqCostCode)
{
    TKQEQDM& eq = module(KQEQDM, "equipment ledger");
    for (TtbTable* table : { &eq.EQControl, &eq.EQRETRIEVAL, &eq.EQUIPMENT, &eq.EQDRACCOUNTS })
        openIfClosed(*table);
    eq.EQControl.First();
    eq.EQRETRIEVAL.First();
    auto control = [&eq](const char* field) -> TField& {
        return eq.EQControl.FieldByName(QString::fromLatin1(field));
    };
    const bool byEquipment = eq.EQRETRIEVAL.FieldByName(QStringLiteral("CRETEQ")).AsInteger() == 1;
    const QString unit = FormatEquipment(equipment);
    QString prefix;
    if (byEquipment) {
        prefix = lookupBy(eq.EQUIPMENT, "EQUIP", unit, "EGLCPRE");
        if (prefix.isEmpty())
            prefix = control("CDEFPRE").AsString();
    }
    const QString defaultAccount = control("CCDACCT").AsString();
    if (control("CCDTABL").AsInteger() == 0)
        return byEquipment ? StripSpaces(prefix + defaultAccount) : defaultAccount;

    const QString e = StripSpaces(equipment);
    const QString c = StripSpaces(eqCostCode);
    const QString t = lookupBy(eq.EQUIPMENT, "EQUIP", unit, "ETYPE");
    QString key;
    // CCDTCOL says which of type, equipment and cost code make up the key, and an asterisk stands
    // for each part left out. For type T, equipment E12 and cost code 300, column 1 gives T**,
    // column 2 gives *E12*, column 6 gives *E12300 and column 7 gives TE12300. An unlisted column
    // or a key not in the table falls back on the default account.
    switch (control("CCDTCOL").AsInteger()) {
    case 1:
        key = t + QStringLiteral("**");
        break;
    case 2:
        key = QLatin1Char('*') + e + QLatin1Char('*');
        break;
    case 3:
        key = t + e + QLatin1Char('*');
        break;
    case 4:
        key = QStringLiteral("**") + c;
        break;
    case 5:
        key = t + QLatin1Char('*') + c;
        break;
    case 6:
        key = QLatin1Char('*') + e + c;
        break;
    case 7:
        key = t + e + c;
        break;
    default:
        return StripSpaces(prefix + defaultAccount);
    }
    if (!eq.EQDRACCOUNTS.Locate(QStringLiteral("CDAEKEY"), key, loCaseInsensitive))
        return StripSpaces(prefix + defaultAccount);
    const QString account = eq.EQDRACCOUNTS.FieldByName(QStringLiteral("CDAEACT")).AsString();
    return byEquipment ? StripSpaces(prefix + account) : account;
}

QString ItemStockAccount(const QString& item, const QString& location)
{
    TQZDM& qz = *QZDM;
    openIfClosed(qz.Items);
    openIfClosed(qz.ICCat);
    QString account;
    if (qz.Items.Locate(QStringLiteral("itemcode"), item, loCaseInsensitive)) {
        // The class follows the item, also where a run defers it.
        qz.Items.CatchUpFollowers();
        // An item without a class record leaves the account blank, and the setup's stock account
        // takes over below.
        if (!qz.ICCat.IsEmpty())
            account = qz.ICCat.FieldByName(QStringLiteral("stockaccount")).AsString();
    }
    if (isBlank(account)) {
        openIfClosed(qz.Control);
        qz.Control.First();
        account = qz.Control.FieldByName(QStringLiteral("glstockac")).AsString();
    }
    // Without the general ledger there are no prefixes to add, so the bare stock account is the
    // answer.
    if (!GLPresent)
        return account;
    const QString prefix = lookupBy(qz.Locations, "location", location, "prefix").trimmed();
    if (prefix.isEmpty())
        return SuspenseAccount;
    TKQGLDM& gl = module(KQGLDM, "general ledger");
    openIfClosed(gl.GLBASE);
    QString front;
    // With lengths 2 and 2, balancing level 1 and location prefix 0102, a base of type 8 keeps
    // 0102 while one of type 3 gets 0100.
    if (gl.GLBASE.Locate(QStringLiteral("BSBASE"), FormatGLBase(account), loCaseInsensitive))
        front = gl.GLBASE.FieldByName(QStringLiteral("BSTYPE")).AsInteger() > 6
            ? prefix
            : BalancingLevelPrefix(prefix);
    return front + account.trimmed();
}

QString InvoiceApprover(const QString& job, const QString& glAccount)
{
    if (KQJCDM && !isBlank(job)) {
        const QString approver = lookupBy(KQJCDM->JOBS2, "JOB", FormatJob(job), "JAUTH");
        // An approver on the job settles the matter; the account's prefix is looked at only when
        // the job names nobody.
        if (!approver.isEmpty())
            return approver;
    }
    const int l1 = glLength(1);
    const int l2 = glLength(2);
    const int l3 = glLength(3);
    if (l1 <= 0)
        return {};
    if (glControl("FISCENT").toInt() == 1)
        return glControl("APRVL").toString();
    // The entered account carries a separator between the prefix levels.
    const QString account = glAccount.trimmed();
    const QString a = account.left(l1);
    // The extra 1 for each further level counts its separator. With lengths 2, 2 and 3, the
    // account 01-02-003.5100 gives A 01, B 01-02 and C 01-02-003.
    const QString b = l2 > 0 ? account.left(l1 + 1 + l2) : QString();
    const QString c = l3 > 0 ? account.left(l1 + 1 + l2 + 1 + l3) : QString();
    PrefixLevel levelA = prefixLevel(1);
    const int fiscal = lookupNumber(levelA.table, levelA.prefix, RightJustify(a, 10), "PAFISC");
    // PAFISC of the A record picks the level whose approver is used; a missing record reads as 0
    // and gives no approver.
    switch (fiscal) {
    case 1:
        return prefixField(1, a, &PrefixLevel::approver);
    case 2:
        return prefixField(2, b, &PrefixLevel::approver);
    case 3:
        return prefixField(3, c, &PrefixLevel::approver);
    default:
        return {};
    }
}

QString BalancingLevelPrefix(const QString& prefix)
{
    const int l1 = glLength(1);
    if (l1 <= 0)
        return {};
    const int l2 = glLength(2);
    const int l3 = glLength(3);
    // The lower levels are counted off from the right, so a first level shorter than its full
    // length still splits correctly. With lengths 2, 2 and 3, prefix 102003 gives A 1 and B 102.
    const QString a = prefix.left(prefix.size() - (l2 + l3));
    const QString b = prefix.left(prefix.size() - l3);
    int used = 0;
    return cutAtBalancingLevel(a, b, prefix, balancingLevel(a, b, prefix), &used);
}

QString BalancingPrefix(const QString& glAccount)
{
    const int l1 = glLength(1);
    if (l1 <= 0)
        return {};
    const int l2 = glLength(2);
    const int total = HostCodeFormat.glAccount.lengthSum(1, 5);
    const int size = int(glAccount.size());
    // Here too the cuts are measured from the right end. With lengths 2, 2, 3, 4 and 3 the total
    // is 14, so an account of 13 characters gives A its first 1, B its first 3 and C its first 6
    // characters.
    const QString a = glAccount.left(size - (total - l1));
    const QString b = glAccount.left(size - (total - l1 - l2));
    const QString c = glAccount.left(size - HostCodeFormat.glAccount.lengthSum(4, 5));
    int used = 0;
    const QString result = cutAtBalancingLevel(a, b, c, balancingLevel(a, b, c), &used);
    if (used != 0) {
        // The intercompany accounts come from the record of the uncut prefix at the level used,
        // not from the zero-filled result.
        const QString prefix = used == 1 ? a : used == 2 ? b : c;
        IntercompanyPayableAccount = prefixField(used, prefix, &PrefixLevel::payable);
        IntercompanyReceivableAccount = prefixField(used, prefix, &PrefixLevel::receivable);
    }
    return result;
}

QString PrefixBalanceSheetAccount(const QString& glAccount)
{
    const QString formatted = FormatGLAccount(glAccount);
    if (glLength(1) <= 0 || formatted.isEmpty())
        return formatted;
    const int total = HostCodeFormat.glAccount.lengthSum(1, 5);
    // Counting back from the end skips any padding in front. In a formatted account of 25
    // characters with a total of 14, the prefix starts at position 11.
    const QString prefix = formatted.mid(formatted.size() - total, HostCodeFormat.glAccount.lengthSum(1, 3));
    const QString base = formatted.right(HostCodeFormat.glAccount.lengthSum(4, 5));
    TKQGLDM& gl = module(KQGLDM, "general ledger");
    openIfClosed(gl.GLBASE);
    // An unknown base leaves the account as formatted, whereas ItemStockAccount drops the prefix
    // in that case.
    if (gl.GLBASE.Locate(QStringLiteral("BSBASE"), FormatGLBase(base), loCaseInsensitive)
        && gl.GLBASE.FieldByName(QStringLiteral("BSTYPE")).AsInteger() <= 6)
        return BalancingLevelPrefix(prefix) + base;
    return formatted;
}

QString DefaultTaxGroup(const QString& job, const QString& extra, const QString& costCode,
    const QString& category, const QString& item, const QString& defaultTaxGroup, const QString& vendor,
    const QString& location)
{
    if (!TaxInUse())
        return {};
    QString group;
    if (!isBlank(item)) {
        TQZDM& qz = *QZDM;
        group = qz.Items.FieldByName(QStringLiteral("taxgroup")).AsString();
        openIfClosed(qz.ICCat);
        // The class table has to be open and in step with the current item before its tax group is
        // read, or the group of another item's class could be taken.
        qz.Items.CatchUpFollowers();
        if (isBlank(group) && !qz.ICCat.IsEmpty())
            group = qz.ICCat.FieldByName(QStringLiteral("taxgroup")).AsString();
    }
    if (isBlank(group) && !isBlank(job) && KQJCDM) {
        TKQJCDM& jc = *KQJCDM;
        openIfClosed(jc.JOBS2);
        if (jc.JOBS2.FindKey({ FormatJob(job) })) {
            int costType = 0;
            // A category decides the cost type alone, even when it is not found; the cost code
            // counts only when the category is blank.
            if (!isBlank(category)) {
                costType = lookupNumber(jc.STDCATEGORIES, "SCAT", FormatCategory(category), "SCCTYPE");
            } else if (!isBlank(costCode)) {
                UnfilteredCostCodes codes(jc);
                // The job's own cost code comes first, and the standard list is asked only when
                // the job does not have that code.
                if ((*codes).FindKey({ FormatJob(job), FormatExtra(extra), FormatCostCode(costCode) })) {
                    costType = (*codes).FieldByName(QStringLiteral("PCTYPE")).AsInteger();
                } else {
                    const bool filtered = jc.STDCOSTCODES.Filtered();
                    // The filter is lifted so the search also sees codes it would hide, and then
                    // put back as it was.
                    jc.STDCOSTCODES.SetFiltered(false);
                    costType = lookupNumber(jc.STDCOSTCODES, "SPHASE", FormatCostCode(costCode), "SPCTYPE");
                    jc.STDCOSTCODES.SetFiltered(filtered);
                }
            }
            const char* fields[] = { "JLTXGRP", "JMTXGRP", "JSTXGRP", "JETXGRP", "JBTXGRP", "JOTXGRP" };
            // Cost types 1 to 6 map to the array from index 0, so type 3 reads JSTXGRP. The check
            // keeps the 0 of an unknown type from indexing outside the array.
            if (costType >= 1 && costType <= 6)
                group = jc.JOBS2.FieldByName(QString::fromLatin1(fields[costType - 1])).AsString();
        }
    }
    if (isBlank(group) && !isBlank(location)) {
        TtbTable& locations = QZDM->Locations;
        openIfClosed(locations);
        if (locations.Locate(QStringLiteral("location"), location))
            group = locations.FieldByName(QStringLiteral("taxgroup")).AsString();
    }
    // The caller's default ranks below the item, job and location but ahead of the vendor.
    if (isBlank(group))
        group = defaultTaxGroup;
    if (isBlank(group) && !isBlank(vendor) && KQAPDM)
        group = lookupBy(KQAPDM->KQSUPPLIERS, "VENDOR", vendor, "VTAXGRP");
    if (isBlank(group))
        group = CtlDefaultTaxGroup;
    if (isBlank(group))
        group = APDefaultTaxGroup();
    return group;
}

void AcceptJobCategory(TKQJCDM& jobCost, const QString& job, const QString& extra, const QString& costCode,
    const QString& category)
{
    switch (CheckJobCategory(jobCost, job, extra, costCode, category)) {
    case 1:
    case 3:
        return;
    case 2:
        // The category is created only after a Yes, because the second operand is skipped on a No.
        // Both a No and a failed creation throw, so a normal return here means that the category
        // was added.
        if (!dialogs().confirmYesNo(QStringLiteral("Add category from standard category list?"))
            || !jobCost.CreateCategory(job, extra, costCode, FormatCategory(category)))
            throw EAbort();
        return;
    default:
        throw Exception(QStringLiteral("Invalid Category. Please use a standard category."));
    }
}
