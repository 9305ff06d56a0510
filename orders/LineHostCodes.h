#pragma once
// The host look-ups of an order line's codes: whether a code exists in the
// host ledger it belongs to (the marks of copied lines and the account check
// before a line is stored), and the rate of a host tax group. They read the
// ledger modules the host bridge opened; a ledger that is not open throws.

#include <functional>
#include <optional>

#include <QString>

// Whether value, as entered on a line, exists in the host: "job" in the jobs
// (key form), "extra" as (FormatJob(job), FormatExtra(value)) in the extras,
// "costcode" in the standard cost codes, "category" in the standard
// categories, "equipment" in the equipment, "equipcostcode" in the standard
// equipment cost codes, "glaccount" in the GL accounts and "taxgroup" (key
// form) in the tax groups. Letter case is ignored. Throws Exception for
// another field name or a ledger that is not open; the record manager's
// errors reach the caller.
bool LineHostCodeExists(const QString& field, const QString& value, const QString& job);

// The form in which the host holds a code typed on a line: as typed when held
// says so, else its key form; throws Exception(missingMessage) when it holds
// neither.
QString HeldCodeForm(const std::function<bool(const QString&)>& held, const QString& typed, const QString& keyForm,
    const QString& missingMessage);

// HeldCodeForm against the host's ledgers (LineHostCodeExists of field).
QString LineHostCodeForm(const QString& field, const QString& typed, const QString& keyForm, const QString& missingMessage);

// The rate (GRATE) of the host tax group FormatTaxGroup(taxGroup); nothing
// when the host has no such group. Throws Exception when the tax ledger is
// not open.
std::optional<double> HostTaxGroupRate(const QString& taxGroup);

// The description (PDESC) of the job's cost code (codes in any form); empty
// when the host lacks it or has no job cost ledger open.
QString HostCostCodeDescription(const QString& job, const QString& extra, const QString& costCode);

// The description (SCDESC) of a standard equipment cost code; empty when the
// host lacks it or has no equipment ledger open.
QString HostStdEquipCostCodeDescription(const QString& eqCostCode);

// What the host knows of a line's job cost, the codes as a line keeps them
// (host key form): the descriptions of its job, extra, cost code and
// category, and the budget (estimate), commitment and cost to date of its
// category, or of its cost code when the host has no standard categories,
// with that record's bought-out mark. What the host lacks stays empty
// (found false, figures 0). Reads views of its own, so the ledger's shared
// tables keep their places. Throws Exception when the job cost ledger is not
// open; the record manager's errors reach the caller.
struct HostJobCostDetail {
    QString jobDescription;
    QString extraDescription;
    QString costCodeDescription;
    QString categoryDescription;
    // Whether the record of the figures (category or cost code) exists.
    bool figuresFound = false;
    double budget = 0;
    double commitment = 0;
    double jobToDateCost = 0;
    bool boughtOut = false;
};
HostJobCostDetail ReadHostJobCostDetail(
    const QString& job, const QString& extra, const QString& costCode, const QString& category);
