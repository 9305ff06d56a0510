/*
 * Checks the codes typed for a bulk edit and writes the given values into the selected requisition
 * lines. Each code is first brought into the host's key format, except the item code, and then has
 * to match a record exactly. The run takes one line at a time: edit and save under the quiet flag,
 * then validate with the flag released. No transaction spans the rows here, so each saved line
 * stands on its own. The check for mixed job and equipment codes is separate and has to come
 * before the run.
 */
#include "requisitions/ReqBulkEdit.h"

#include <functional>
#include <optional>

#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQEQDM.h"
#include "data/host/UKQJCDM.h"
#include "platform/core/Errors.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/core/ScopedFlag.h"
#include "requisitions/URequDM.h"

namespace {

// The record of table whose key fields hold values exactly (letter case
// included); its description, or nothing.
std::optional<QString> bulkEditExactLookup(
    TtbTable* table, const QStringList& fields, const QStringList& values, const char* description)
{
    // A host module that is not loaded arrives here as a null table and counts as "not found", so
    // the caller reports the code as invalid.
    if (table == nullptr)
        return std::nullopt;
    openIfClosed(*table);
    QVariantList keys;
    for (const QString& value : values)
        keys << value;
    // One key field is passed as a plain value, several as a list in the order of the joined field
    // names; fields and values must therefore have the same length and order.
    if (!table->Locate(fields.join(QLatin1Char(';')), keys.size() == 1 ? keys.first() : QVariant(keys), {}))
        return std::nullopt;
    // The located record is compared again field by field, so a hit that differs from the wanted
    // key, for instance in letter case, is refused.
    for (int i = 0; i < fields.size(); ++i)
        if (table->FieldByName(fields[i]).AsString() != values[i])
            return std::nullopt;
    return table->FieldByName(QLatin1String(description)).AsString().trimmed();
}

}

bool RequDetailEditValues::HasJobCodes() const
{
    return !IsBlank(job) || !IsBlank(extra) || !IsBlank(costCode) || !IsBlank(category);
}

bool RequDetailEditValues::HasEquipmentCodes() const
{
    return !IsBlank(equipment) || !IsBlank(equipCostCode);
}

RequDetailEditCode CheckRequDetailEditCode(
    RequDetailEditBox box, const QString& value, const QString& job, const QString& extra)
{
    TKQJCDM* jc = KQJCDM;
    // Only builds the exception; the throw stays at the call, which lets each case end visibly
    // without a return value.
    const auto fail = [](const char* message) { return Exception(QLatin1String(message)); };
    switch (box) {
    case RequDetailEditBox::Job: {
        const QString code = FormatJob(value);
        if (auto d = bulkEditExactLookup(jc ? &jc->JOBS1 : nullptr, { "JOB" }, { code }, "JDESC"))
            return { code, *d };
        throw fail("Invalid Job Number");
    }
    case RequDetailEditBox::Extra: {
        const QString code = FormatExtra(value);
        if (auto d = bulkEditExactLookup(
                jc ? &jc->EXTRAS : nullptr, { "XJOB", "EXTRA" }, { FormatJob(job), code }, "XDESC"))
            return { code, *d };
        throw fail("Invalid Extra");
    }
    case RequDetailEditBox::CostCode: {
        const QString code = FormatCostCode(value);
        // The job's own cost codes come first, so their description wins over the standard one. A
        // blank extra is looked up as an empty key part, meaning the cost codes kept directly
        // under the job. Only when that fails does the standard list decide, and there job and
        // extra play no part.
        if (auto d = bulkEditExactLookup(jc ? &jc->costcodes : nullptr, { "PJOB", "PExtra", "PHASE" },
                { FormatJob(job), IsBlank(extra) ? QString() : FormatExtra(extra), code }, "PDESC"))
            return { code, *d };
        if (auto d = bulkEditExactLookup(jc ? &jc->STDCOSTCODES : nullptr, { "SPHASE" }, { code }, "SPDESC"))
            return { code, *d };
        throw fail("Invalid Cost Code");
    }
    case RequDetailEditBox::Category: {
        const QString code = FormatCategory(value);
        if (auto d = bulkEditExactLookup(jc ? &jc->STDCATEGORIES : nullptr, { "SCAT" }, { code }, "SCDESC"))
            return { code, *d };
        throw fail("Invalid Category Code");
    }
    case RequDetailEditBox::Equipment: {
        const QString code = FormatEquipment(value);
        if (auto d
            = bulkEditExactLookup(KQEQDM ? &KQEQDM->EQUIPMENT : nullptr, { "EQUIP" }, { code }, "EDESC"))
            return { code, *d };
        throw fail("Invalid Equipment ID");
    }
    case RequDetailEditBox::EquipCostCode: {
        const QString code = FormatEquipCostCode(value);
        if (auto d = bulkEditExactLookup(
                KQEQDM ? &KQEQDM->EQSTDCOSTCODES : nullptr, { "SCCODE" }, { code }, "SCDESC"))
            return { code, *d };
        throw fail("Invalid Equipment Cost Code");
    }
    // The item code is compared as typed, without reformatting, and comes back unchanged.
    case RequDetailEditBox::Item:
        if (auto d = bulkEditExactLookup(&QZDM->Items, { "itemcode" }, { value }, "itemdescription"))
            return { value, *d };
        throw fail("Invalid Item Code");
    case RequDetailEditBox::Vendor: {
        const QString code = FormatVendor(value);
        if (auto d
            = bulkEditExactLookup(KQAPDM ? &KQAPDM->KQSUPPLIERS : nullptr, { "VENDOR" }, { code }, "VNAME"))
            return { code, *d };
        throw fail("Invalid Vendor Code");
    }
    }
    throw fail("Invalid code");
}

void CheckRequDetailEditValues(const RequDetailEditValues& values)
{
    // One code of each kind is enough to refuse: a category together with an equipment cost code
    // fails even when job and equipment are blank.
    if (values.HasJobCodes() && values.HasEquipmentCodes())
        throw Exception(QStringLiteral("You cannot have job and equipment information on the same line."));
}

void ApplyRequDetailEdit(TRequDM& dm, const std::vector<TBookmark>& rows, const RequDetailEditValues& values,
    const std::function<void()>& progress)
{
    TDataSet& line = dm.ReqDetail;
    const auto field = [&](const QString& name) -> TField& { return line.FieldByName(name); };
    // A blank box means "leave the line's value alone", so this edit cannot be used to empty a
    // field.
    const auto setIfGiven = [&](const char* name, const QString& value) {
        if (!IsBlank(value))
            field(QLatin1String(name)).SetAsString(value);
    };
    // Writes only when there is something to remove, so an already blank field is not assigned
    // again.
    const auto clearIfSet = [&](const char* name) {
        if (!IsBlank(field(QLatin1String(name)).AsString()))
            field(QLatin1String(name)).SetAsString(QString());
    };
    // Settles an edit still pending on the current line before the loop moves away from it.
    line.CheckBrowseMode();
    for (const TBookmark& row : rows) {
        line.GotoBookmark(row);
        // Called before the completed check, so skipped lines count as progress too and the total
        // equals the number of rows.
        if (progress)
            progress();
        if (field(QStringLiteral("completed")).AsBoolean())
            continue;
        {
            // The inner block ends the quiet flag before ValidateLine below, on the normal path as
            // well as when an exception leaves it.
            ScopedFlag quiet(dm.ReqQuietMode);
            line.Edit();
            try {
                // The two flags are always written as a pair, so a line cannot end up with both
                // set. With createOrder and createIssue both true the order wins; with neither,
                // the line keeps its flags.
                if (values.createOrder) {
                    field(QStringLiteral("GenPo")).SetAsInteger(1);
                    field(QStringLiteral("GenIssue")).SetAsInteger(0);
                } else if (values.createIssue) {
                    field(QStringLiteral("GenPo")).SetAsInteger(0);
                    field(QStringLiteral("GenIssue")).SetAsInteger(1);
                }
                setIfGiven("vendor", values.vendor);
                // Item and location are skipped only when truly empty; a value of spaces would be
                // written.
                if (!values.item.isEmpty())
                    field(QStringLiteral("itemcode")).SetAsString(values.item);
                if (!values.location.isEmpty())
                    field(QStringLiteral("location")).SetAsString(values.location);
                if (values.deliveryDate.isValid())
                    field(QStringLiteral("deliverydate")).SetAsDate(values.deliveryDate);
                setIfGiven("job", values.job);
                setIfGiven("extra", values.extra);
                setIfGiven("costcode", values.costCode);
                setIfGiven("category", values.category);
                // Job codes push out the line's old equipment codes, and the block below does the
                // reverse. This order matters: if both kinds were given, the job codes just
                // written would be cleared again, which is why the values are checked beforehand.
                if (values.HasJobCodes()) {
                    clearIfSet("equipment");
                    clearIfSet("equipcostcode");
                }
                setIfGiven("equipment", values.equipment);
                setIfGiven("equipcostcode", values.equipCostCode);
                if (values.HasEquipmentCodes()) {
                    for (const char* name : { "job", "extra", "costcode", "category" })
                        clearIfSet(name);
                }
                setIfGiven("LocInJob", values.locInJob);
                // The fields are numbered from 1 while the array starts at 0: wbs[0] goes to WBS1
                // and wbs[11] to WBS12. The temporary name lives until the call returns, which is
                // as long as setIfGiven needs it.
                for (int i = 0; i < 12; ++i)
                    setIfGiven(QStringLiteral("WBS%1").arg(i + 1).toLatin1().constData(), values.wbs[i]);
                line.Post();
            } catch (...) {
                // Drops the half-written line so the data set is back in browse mode, then passes
                // the error on; later rows are not touched.
                if (line.State() != TDataSetState::dsBrowse)
                    line.Cancel();
                throw;
            }
        }
        dm.ValidateLine();
        // Validation can leave the line in edit state; its changes are saved here before the next
        // row is visited.
        if (line.State() != TDataSetState::dsBrowse)
            line.Post();
    }
}
