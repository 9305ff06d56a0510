/*
 * Checks a job-cost order line against the budget the host still shows as uncommitted.
 * CheckJobBudget first settles whether tax counts, then reads the budget record, then adds up the
 * system's own unsent orders, and only at the end refuses or warns. The tax decision comes first
 * because the line, its previous value and the outstanding orders must all be with tax or all
 * without. Settings such as StdCategoriesExist, UseEstOverrun and EstOverrunWarn are globals that
 * steer which table is read and which limits apply.
 */
#include "data/host/HostBudgetRules.h"

#include <QLocale>

#include <cmath>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "platform/db/OpenIfClosed.h"
#include "data/host/UKQJCDM.h"
#include "data/host/UKQTXDM.h"
#include "platform/core/Errors.h"
#include "platform/ui/DialogService.h"

namespace {

// Order lines waiting to be sent to the host carry this posting sequence.
constexpr int AwaitingPosting = 9999999;

// Rounds to four decimals, halves away from zero: 1.23456 becomes 12345.6, then 12346, then
// 1.2346.
double roundToStorage(double amount) { return std::round(amount * 10000.0) / 10000.0; }

QString money(double amount) { return QLocale().toCurrencyString(amount, QLocale().currencySymbol(), 2); }

bool sameJobCost(const TtbTable& line, const QString& job, const QString& extra, const QString& costCode,
    const QString& category)
{
    auto text = [&line](const char* field) { return line.FieldByName(QString::fromLatin1(field)).AsString(); };
    return text("job") == job && text("extra") == extra && text("costcode") == costCode
        && text("category") == category;
}

// Whether the taxes of the line count: its tax group exists and claims every tax.
bool taxesCount(const QString& taxGroup)
{
    // Without a tax group, or without the tax data module, the check runs on values before tax.
    if (taxGroup.trimmed().isEmpty() || !KQTXDM)
        return false;
    TtbTable& groups = KQTXDM->TAXGROUPS;
    openIfClosed(groups);
    if (!groups.Locate(QStringLiteral("GGROUP"), FormatTaxGroup(taxGroup), loCaseInsensitive))
        return false;
    // One flag set among the nine is enough to leave tax out of the whole check.
    int flags = 0;
    for (int i = 1; i <= 9; ++i)
        flags += groups.FieldByName(QStringLiteral("GTAX%1NC").arg(i)).AsInteger();
    return flags <= 0;
}

struct Budget {
    double uncommitted = 0;
    bool boughtOut = false;
};

// The uncommitted budget of the job category (with standard categories) or of
// the job cost code, and whether it has been bought out.
Budget budgetOf(const QString& job, const QString& extra, const QString& costCode, const QString& category)
{
    TKQJCDM& jc = *KQJCDM;
    const bool byCategory = StdCategoriesExist;
    TtbTable& table = byCategory ? jc.CATEGORIES : jc.costcodes;
    // A filter left on the shared table could hide the record, so it is switched off for the
    // search and put back afterwards.
    const bool filtered = table.Filtered();
    table.SetFiltered(false);
    openIfClosed(table);
    // The host's records are found by formatted keys, whereas the system's own order lines are
    // compared with the codes as passed in.
    QVariantList key{FormatJob(job), FormatExtra(extra), FormatCostCode(costCode)};
    if (byCategory)
        key << FormatCategory(category);
    else
        table.SetIndexFieldNames(QStringLiteral("PJOB;PEXTRA;PHASE"));
    // A job cost the host has no record of keeps a budget of 0 and is not bought out, so the
    // line's whole value counts as overrun.
    Budget budget;
    if (table.FindKey(key)) {
        auto value = [&table](const char* field) -> TField& { return table.FieldByName(QString::fromLatin1(field)); };
        budget.uncommitted = byCategory ? value("CTEST").AsFloat() - value("CRVCOM").AsFloat()
                                        : value("PTEST").AsFloat() - value("PRVCOM").AsFloat();
        budget.boughtOut = (byCategory ? value("CBTOUT") : value("PBTOUT")).AsInteger() == 1;
    }
    table.SetFiltered(filtered);
    return budget;
}

// A missing data module or an unknown user gives an allowance of 0, so with UseEstOverrun any
// overrun is refused.
double userTolerance()
{
    if (!GFDM)
        return 0;
    TtbTable& users = GFDM->Users;
    openIfClosed(users);
    if (!users.Locate(QStringLiteral("userid"), UserID, loCaseInsensitive))
        return 0;
    return users.FieldByName(QStringLiteral("estapplmt")).AsFloat();
}

} // namespace

double OutstandingOrderValue(
    const QString& job, const QString& extra, const QString& costCode, bool withTax, const QString& category)
{
    // These are local table objects, so the index and range changes below stay within this
    // function.
    TtbTable lines(&QZDM->KQDATA);
    lines.SetTableName(QStringLiteral("PODETAIL.DAT;RES:PODETAIL"));
    lines.SetIndexFieldNames(QStringLiteral("PostingSeq"));
    lines.Open();
    double total = 0;
    auto add = [&] {
        if (!sameJobCost(lines, job, extra, costCode, category))
            return;
        total += lines.FieldByName(QStringLiteral("OrigExtendedValue")).AsFloat();
        if (withTax)
            total += lines.FieldByName(QStringLiteral("TaxAmount")).AsFloat();
    };
    auto postingSeq = [&lines] { return lines.FieldByName(QStringLiteral("PostingSeq")).AsInteger(); };
    // In posting sequence order the unposted lines stand at the front, so the scan stops at the
    // first positive number instead of reading the posted lines.
    for (lines.First(); !lines.Eof() && postingSeq() <= 0; lines.Next())
        add();
    // Lines waiting to be sent carry the high number and stand at the end, so they are read
    // backwards until another number appears.
    for (lines.Last(); !lines.Bof() && !lines.IsEmpty() && postingSeq() == AwaitingPosting; lines.Prior())
        add();

    TtbTable changes(&QZDM->KQDATA);
    changes.SetTableName(QStringLiteral("POVARDET.DAT;RES:POVARDET"));
    changes.SetIndexFieldNames(QStringLiteral("PolineNo"));
    changes.Open();
    // The index may change only now, because both scans above rely on posting sequence order and
    // the range below needs these four fields.
    lines.SetIndexFieldNames(QStringLiteral("job;extra;costcode;category"));
    const QVariantList key{job, extra, costCode, category};
    lines.SetRange(key, key);
    // Posted lines are visited too: a line the host already knows can still have change-order
    // lines that it does not.
    for (lines.First(); !lines.Eof(); lines.Next()) {
        if (!sameJobCost(lines, job, extra, costCode, category))
            continue;
        const QVariantList lineNo{lines.FieldByName(QStringLiteral("POLineNo")).AsInteger()};
        changes.SetRange(lineNo, lineNo);
        double changed = 0;
        for (changes.First(); !changes.Eof(); changes.Next())
            if (changes.FieldByName(QStringLiteral("PostedtoKQ")).AsInteger() == 0)
                changed += changes.FieldByName(QStringLiteral("ExtendedValue")).AsFloat();
        // Change lines are summed before tax; 100 at a tax rate of 10 becomes 110.
        if (withTax && changed != 0)
            changed *= 1 + lines.FieldByName(QStringLiteral("taxrate")).AsFloat() / 100.0;
        total += changed;
    }
    return roundToStorage(total);
}

void CheckJobBudget(const QString& job, const QString& extra, const QString& costCode, const QString& category,
    const QString& taxGroup, double lineValue, double previousValue, double taxOnLine, double taxOnPrevious)
{
    if (lineValue <= 0)
        return;
    const bool withTax = taxesCount(taxGroup);
    if (withTax) {
        lineValue += taxOnLine;
        previousValue += taxOnPrevious;
    }
    const Budget budget = budgetOf(job, extra, costCode, category);
    if (budget.boughtOut) {
        const QString question = StdCategoriesExist
            ? QStringLiteral("This category has been bought out. Do you want to proceed?")
            : QStringLiteral("This code has been bought out. Do you want to proceed?");
        if (dialogs().ask(MessageKind::Warning, question, DialogButton::Yes | DialogButton::No) != DialogButton::Yes)
            throw EAbort();
    }
    // The order tables are scanned only when a limit or a warning will use the result.
    double outstanding = 0;
    if (UseEstOverrun || EstOverrunWarn)
        outstanding = OutstandingOrderValue(job, extra, costCode, withTax, category);
    // The saved version of this line is already among the outstanding orders, so its previous
    // value is taken out to avoid counting it twice. With a line of 500, previously 300,
    // outstanding 1000 and budget 1100, the overrun is 100. Rounding keeps tiny floating-point
    // remainders from counting as an overrun.
    const double over = roundToStorage(lineValue - previousValue + outstanding - budget.uncommitted);
    double tolerance = 0;
    // Captures by reference, so the text shows the tolerance as it stands when the message is
    // built; it stays 0 when only the warning is in use.
    auto amounts = [&]() -> QString {
        return QStringLiteral("\rJC Uncommitted Budget    = ") + money(budget.uncommitted) + QStringLiteral("\r")
            + QStringLiteral("Other outstanding orders = ") + money(outstanding - previousValue)
            + QStringLiteral("\r") + QStringLiteral("This Line Item Value          = ") + money(lineValue)
            + QStringLiteral("\r") + QStringLiteral("Your Tolerance                  = ") + money(tolerance);
    };
    if (UseEstOverrun) {
        tolerance = userTolerance();
        // An overrun equal to the tolerance still passes: 100 over with a tolerance of 100 is
        // accepted, with 50 it is refused.
        if (over > 0 && over - tolerance > 0)
            throw Exception(QStringLiteral("You are exceeding your allowance for overriding the budget.") + amounts());
    }
    // An overrun within the user's tolerance still reaches this warning when both settings are on.
    if (EstOverrunWarn && over > 0) {
        const QString subject = StdCategoriesExist ? QStringLiteral("You are exceeding the budget for this category.")
                                                   : QStringLiteral("You are exceeding the budget for this cost code.");
        dialogs().warning(subject + amounts());
    }
}
