/*
 * Checks line codes against the host's ledgers and reads descriptions, tax rates and job cost
 * figures from them. The ledger modules are global pointers that may be null: the code checks, the
 * tax rate and the job cost detail then throw through ledger, while the two single description
 * lookups return an empty text. Lookups through found move the shared host table, whose record the
 * caller may read next; ReadHostJobCostDetail works on views of its own instead.
 */
#include "orders/LineHostCodes.h"

#include <QVariantList>

#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "platform/db/OpenIfClosed.h"
#include "data/host/UKQEQDM.h"
#include "data/host/UKQGLDM.h"
#include "data/host/UKQJCDM.h"
#include "data/host/UKQTXDM.h"
#include "platform/core/Errors.h"
#include "platform/db/Table.h"

namespace {

template <typename Module> Module& ledger(Module* instance, const char* what)
{
    if (instance == nullptr)
        throw Exception(QStringLiteral("The host ") + QLatin1String(what) + QStringLiteral(" is not open."));
    return *instance;
}

// On true the table stands on the record, from which HostTaxGroupRate and
// HostStdEquipCostCodeDescription read their field.
bool found(TtbTable& table, const char* keyField, const QString& key)
{
    openIfClosed(table);
    return table.Locate(QLatin1String(keyField), key, loCaseInsensitive);
}

// A read-only view of its own over a shared host table, on the record of
// key; false when there is none.
bool foundInView(TtbTable& view, const TtbTable& shared, const char* index, const QVariantList& key)
{
    // The shared table lends only its database and name; its position is not touched. The view
    // stays open on the record for the caller to read.
    view.SetDatabase(shared.Database());
    view.SetTableName(shared.TableName());
    view.SetReadOnly(true);
    view.SetIndexFieldNames(QLatin1String(index));
    view.Open();
    return view.FindKey(key);
}

QString textOf(const TDataSet& record, const char* field)
{
    return record.FieldByName(QLatin1String(field)).AsString().trimmed();
}

}

// Field names must be in lower case here, unlike in LineFieldGroup. Only "extra" uses job. The
// value is put into key form for "extra" and "taxgroup" and passed on as given for the others. A
// field not listed throws instead of answering false.
bool LineHostCodeExists(const QString& field, const QString& value, const QString& job)
{
    if (field == QLatin1String("job"))
        return ledger(KQJCDM, "job cost ledger").JobExists(value) == 1;
    if (field == QLatin1String("extra"))
        return ledger(KQJCDM, "job cost ledger").ExtraExists(FormatJob(job), FormatExtra(value)) == 1;
    if (field == QLatin1String("costcode"))
        return found(ledger(KQJCDM, "job cost ledger").STDCOSTCODES, "SPHASE", value);
    if (field == QLatin1String("category"))
        return found(ledger(KQJCDM, "job cost ledger").STDCATEGORIES, "SCAT", value);
    if (field == QLatin1String("equipment"))
        return found(ledger(KQEQDM, "equipment ledger").EQUIPMENT, "EQUIP", value);
    if (field == QLatin1String("equipcostcode"))
        return found(ledger(KQEQDM, "equipment ledger").EQSTDCOSTCODES, "SCCODE", value);
    if (field == QLatin1String("glaccount"))
        return found(ledger(KQGLDM, "general ledger").GLACCOUNTS, "AACCT", value);
    if (field == QLatin1String("taxgroup"))
        return HostTaxGroupRate(value).has_value();
    throw Exception(QStringLiteral("No host code is kept in the line field ") + field + QLatin1Char('.'));
}

// The typed form wins when both are held. If "12" is typed, keyForm is "   12" and only that is
// held, the padded form is returned, so the caller goes on with a code the host has.
QString HeldCodeForm(const std::function<bool(const QString&)>& held, const QString& typed, const QString& keyForm,
    const QString& missingMessage)
{
    if (held(typed))
        return typed;
    if (held(keyForm))
        return keyForm;
    throw Exception(missingMessage);
}

// Passes no job, so it suits the fields whose check does not need one.
QString LineHostCodeForm(const QString& field, const QString& typed, const QString& keyForm, const QString& missingMessage)
{
    return HeldCodeForm(
        [&field](const QString& code) { return LineHostCodeExists(field, code, QString()); }, typed, keyForm, missingMessage);
}

// No value means the group is missing; a group whose rate is 0 still counts as held in
// LineHostCodeExists.
std::optional<double> HostTaxGroupRate(const QString& taxGroup)
{
    TtbTable& groups = ledger(KQTXDM, "tax ledger").TAXGROUPS;
    if (!found(groups, "GGROUP", FormatTaxGroup(taxGroup)))
        return std::nullopt;
    return groups.FieldByName(QStringLiteral("GRATE")).AsFloat();
}

QString HostCostCodeDescription(const QString& job, const QString& extra, const QString& costCode)
{
    if (KQJCDM == nullptr)
        return {};
    TtbTable& costCodes = KQJCDM->costcodes;
    openIfClosed(costCodes);
    if (!costCodes.Locate(QStringLiteral("PJOB;PEXTRA;PHASE"),
            QVariantList { FormatJob(job), FormatExtra(extra), FormatCostCode(costCode) }, loCaseInsensitive))
        return {};
    return costCodes.FieldByName(QStringLiteral("PDESC")).AsString();
}

QString HostStdEquipCostCodeDescription(const QString& eqCostCode)
{
    if (KQEQDM == nullptr)
        return {};
    TtbTable& codes = KQEQDM->EQSTDCOSTCODES;
    if (!found(codes, "SCCODE", FormatEquipCostCode(eqCostCode)))
        return {};
    return codes.FieldByName(QStringLiteral("SCDESC")).AsString();
}

// The keys are used as passed, without the Format calls of HostCostCodeDescription, so they must
// come in the form the host stores. A code that is not found leaves its fields as
// HostJobCostDetail starts them.
HostJobCostDetail ReadHostJobCostDetail(
    const QString& job, const QString& extra, const QString& costCode, const QString& category)
{
    TKQJCDM& jobCost = ledger(KQJCDM, "job cost ledger");
    HostJobCostDetail detail;
    TtbTable jobs;
    if (foundInView(jobs, jobCost.JOBS1, "JOB", { job }))
        detail.jobDescription = textOf(jobs, "JDESC");
    TtbTable extras;
    // A blank extra has no description to read, yet it still takes its place in the cost code and
    // category keys below.
    if (!extra.trimmed().isEmpty() && foundInView(extras, jobCost.EXTRAS, "XJOB;EXTRA", { job, extra }))
        detail.extraDescription = textOf(extras, "XDESC");
    TtbTable codes;
    const bool codeFound = !costCode.trimmed().isEmpty()
        && foundInView(codes, jobCost.costcodes, "PJOB;PEXTRA;PHASE", { job, extra, costCode });
    if (codeFound)
        detail.costCodeDescription = textOf(codes, "PDESC");
    // Setting figuresFound tells figures that are truly zero from figures that were not read.
    const auto figures = [&detail](const TDataSet& record, const char* budget, const char* commitment,
                             const char* cost, const char* boughtOut) {
        detail.figuresFound = true;
        detail.budget = record.FieldByName(QLatin1String(budget)).AsFloat();
        detail.commitment = record.FieldByName(QLatin1String(commitment)).AsFloat();
        detail.jobToDateCost = record.FieldByName(QLatin1String(cost)).AsFloat();
        detail.boughtOut = record.FieldByName(QLatin1String(boughtOut)).AsInteger() == 1;
    };
    // The figures come from one level only: the cost code without standard categories, else the
    // category. With categories, a blank or unknown one gives no figures even when the cost code
    // was found.
    if (!StdCategoriesExist) {
        if (codeFound)
            figures(codes, "PTEST", "PRVCOM", "PJTDC", "PBTOUT");
        return detail;
    }
    TtbTable categories;
    if (!category.trimmed().isEmpty()
        && foundInView(categories, jobCost.CATEGORIES, "CJOB;CEXTRA;CPHASE;CAT", { job, extra, costCode, category })) {
        detail.categoryDescription = textOf(categories, "CDESC");
        figures(categories, "CTEST", "CRVCOM", "CJTDC", "CBTOUT");
    }
    return detail;
}
