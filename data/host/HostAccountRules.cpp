#include "data/host/HostAccountRules.h"

#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"

namespace {

// The field of the record found by key in table, or a blank when not found.
QString lookup(TtbTable& table, const QVariantList& key, const char* field)
{
    if (!table.Active())
        table.Open();
    return table.FindKey(key) ? table.FieldByName(QString::fromLatin1(field)).AsString().trimmed() : QString();
}

} // namespace

QString JobCostAccount(
    TKQJCDM& jobCost, const QString& job, const QString& extra, const QString& costCode, const QString& category)
{
    if (JCAccountSource == 4)
        return JCDefaultCostAccount;
    const QString fJob = FormatJob(job);
    const QVariantList jobKey{fJob};
    const QVariantList codeKey{fJob, FormatExtra(extra), FormatCostCode(costCode)};
    const QVariantList categoryKey{fJob, FormatExtra(extra), FormatCostCode(costCode), FormatCategory(category)};
    jobCost.costcodes.SetFiltered(false);
    jobCost.costcodes.SetIndexFieldNames(QStringLiteral("PJOB;PEXTRA;PHASE"));
    auto jobAccount = [&] { return lookup(jobCost.JOBS2, jobKey, "JCSTACC"); };
    auto codeAccount = [&] {
        return costCode.trimmed().isEmpty() ? QString() : lookup(jobCost.costcodes, codeKey, "PCSTACC");
    };
    auto categoryAccount = [&] {
        return category.trimmed().isEmpty() ? QString() : lookup(jobCost.CATEGORIES, categoryKey, "CCSTACC");
    };
    QString account;
    switch (JCAccountSource) {
    case 1: account = jobAccount(); break;
    case 2: account = codeAccount(); break;
    case 3: account = categoryAccount(); break;
    case 5:
        account = categoryAccount();
        if (account.isEmpty())
            account = codeAccount();
        if (account.isEmpty())
            account = jobAccount();
        break;
    default: break;
    }
    jobCost.costcodes.SetFiltered(true);

    QString result;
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

int CheckJobCategory(
    TKQJCDM& jobCost, const QString& job, const QString& extra, const QString& costCode, const QString& category)
{
    const QString formatted = FormatCategory(category);
    if (!lookup(jobCost.CATEGORIES, {FormatJob(job), FormatExtra(extra), FormatCostCode(costCode), formatted}, "CAT")
             .isEmpty())
        return 1;
    if (lookup(jobCost.STDCATEGORIES, {formatted}, "SCAT").isEmpty())
        return 4;
    return category == formatted ? 2 : 3;
}
