/*
 * Handles the extra details of a subcontract order: the checklist of received documents and the
 * four groups of vendor insurance. Checklist captions, tick and date fields and host switches come
 * from one table, so a row's position means the same in each function that uses it. Insurance
 * flows from the host vendor's current record into the order's details, either copied outright or
 * group by group after a question. The check then reads the details, not the vendor, so a refresh
 * has to come before it to count. Host modules and control records are shared globals, and finding
 * a vendor can move the host file's current record.
 */
#include "orders/SubcontractDetails.h"

#include "data/ControlSettings.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQJCDM.h"
#include "orders/OrderRecords.h"
#include "platform/core/Errors.h"
#include "platform/db/DataSet.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/ui/DialogService.h"

namespace orders {

namespace {

    // The host vendor's field prefixes of the four groups, in group order.
    const char* const subcontractVendorPrefixes[] = { "VGLI", "VAI", "VWCI", "VUI" };
    // The five fields of a group: the order's suffix and the vendor's.
    const std::pair<const char*, const char*> subcontractGroupFields[]
        = { { "co", "CMP" }, { "pcy", "POL" }, { "effd", "EFF" }, { "expd", "EXP" }, { "lim", "LIM" } };

    QDate subcontractDate(const TDataSet& table, const QString& field)
    {
        return table.FieldByName(field).AsDateTime().date();
    }

    void editIfBrowsing(TDataSet& details)
    {
        if (details.State() == TDataSetState::dsBrowse)
            details.Edit();
    }

    // The group runs from 1 to 4 and is not tested here; it is lowered by one to index the
    // prefixes. For group 2 the vendor fields are VAICMP, VAIPOL, VAIEFF, VAIEXP and VAILIM. The
    // caller must already have details in an editable state.
    void copyInsuranceGroup(TDataSet& details, const TDataSet& vendor, int group)
    {
        const QString own = InsuranceFieldPrefix(group);
        const QString theirs = QLatin1String(subcontractVendorPrefixes[group - 1]);
        for (const auto& [suffix, vendorSuffix] : subcontractGroupFields)
            details.FieldByName(own + QLatin1String(suffix))
                .SetValue(vendor.FieldByName(theirs + QLatin1String(vendorSuffix)).Value());
    }

}

// Positions 6 to 9 must stay the miscellaneous rows, because ChecklistCaption maps them by index
// to the host's four labels.
const std::array<ChecklistItem, 10>& ChecklistItems()
{
    static const std::array<ChecklistItem, 10> items { {
        { "Insurance Certificate Received", "sinscr", "sinscdt", "PCLINS" },
        { "Payment Bond Received", "spmbrec", "spmbddt", "PCLPMTB" },
        { "Performance Bond Received", "sprbrec", "sprbddt", "PCLPERB" },
        { "Verbal Approval Received", "svvaprc", "svvapdt", "PCLVAPP" },
        { " Contract Issued", "sciss", "scissdt", "PCLCISS" },
        { "Signed Contract Received", "ssgncr", "ssgncdt", "PCLCSGN" },
        { "Misc Checklist 1", "smsccl1", "smscdt1", "PCLMSC1" },
        { "Misc Checklist 2", "smsccl2", "smscdt2", "PCLMSC2" },
        { "Misc Checklist 3", "smsccl3", "smscdt3", "PCLMSC3" },
        { "Misc Checklist 4", "smsccl4", "smscdt4", "PCLMSC4" },
    } };
    return items;
}

// Index 6 takes JCMiscLabel1, and falls back to "Misc Checklist 1" when that label is empty. An
// index outside 0 to 9 makes at() throw std::out_of_range.
QString ChecklistCaption(int index)
{
    const QString* misc[] = { &JCMiscLabel1, &JCMiscLabel2, &JCMiscLabel3, &JCMiscLabel4 };
    if (index >= 6 && index < 10 && !misc[index - 6]->isEmpty())
        return *misc[index - 6];
    return QLatin1String(ChecklistItems().at(std::size_t(index)).caption);
}

// The tick's name is matched without regard to case, so the caller's spelling of the field need
// not follow the table.
QString ChecklistDateField(const QString& tickField)
{
    for (const ChecklistItem& item : ChecklistItems())
        if (tickField.compare(QLatin1String(item.tickField), Qt::CaseInsensitive) == 0)
            return QLatin1String(item.dateField);
    return {};
}

void AttachChecklistDates(TDataSet& details)
{
    for (const ChecklistItem& item : ChecklistItems()) {
        const QString date = QLatin1String(item.dateField);
        // The date field's name is captured by value, because the handler runs long after this
        // loop's variables are gone. The date field itself is looked up through the tick's own
        // data set at each change.
        details.FieldByName(QLatin1String(item.tickField)).OnChange = [date](TField& tick) {
            TField& stamped = tick.DataSet().FieldByName(date);
            if (stamped.IsNull() || !stamped.AsDateTime().date().isValid())
                stamped.SetAsDate(QDate::currentDate());
        };
    }
}

std::array<bool, 10> ChecklistRowsShown()
{
    std::array<bool, 10> shown;
    shown.fill(true);
    // Without job cost, its module or a control record there are no switches to consult, so each
    // row stays shown.
    if (!JCPresent || KQJCDM == nullptr)
        return shown;
    TtbTable& control = KQJCDM->JOBCONTROL;
    openIfClosed(control);
    control.First();
    if (control.Eof())
        return shown;
    for (std::size_t row = 0; row < shown.size(); ++row)
        shown[row] = control.FieldByName(QLatin1String(ChecklistItems()[row].hostSwitch)).AsInteger() == 1;
    return shown;
}

QString InsuranceGroupCaption(int group)
{
    const QString* captions[] = { &InsuranceType1, &InsuranceType2, &InsuranceType3, &InsuranceType4 };
    return group >= 1 && group <= 4 ? *captions[group - 1] : QString();
}

bool LocateHostVendor(const QString& vendor)
{
    if (KQAPDM == nullptr || vendor.trimmed().isEmpty())
        return false;
    TtbTable& vendors = KQAPDM->KQSUPPLIERS;
    openIfClosed(vendors);
    // A vendor that is already current is accepted without a search, which leaves the file's
    // position alone. This comparison is exact, case included; anything else goes through the key.
    if (vendors.FieldByName(QStringLiteral("VENDOR")).AsString() == vendor && !vendors.IsEmpty())
        return true;
    return vendors.FindKey({ vendor });
}

void CopyVendorInsurance(TDataSet& details, const TDataSet& vendor)
{
    editIfBrowsing(details);
    for (int group = 1; group <= 4; ++group)
        copyInsuranceGroup(details, vendor, group);
}

bool CopyOrderVendorInsurance(TDataSet& details, const TDataSet& header)
{
    // The search also positions the vendor file, and the copy below reads from that current
    // record. When it fails, details is not even put into edit state.
    if (!LocateHostVendor(header.FieldByName(QStringLiteral("supplier")).AsString()))
        return false;
    CopyVendorInsurance(details, KQAPDM->KQSUPPLIERS);
    return true;
}

void RefreshVendorInsurance(TDataSet& details, const TDataSet& header)
{
    if (!LocateHostVendor(header.FieldByName(QStringLiteral("supplier")).AsString()))
        return;
    const TDataSet& vendor = KQAPDM->KQSUPPLIERS;
    for (int group = 1; group <= 4; ++group) {
        const QString own = InsuranceFieldPrefix(group) + QStringLiteral("expd");
        const QString theirs = QLatin1String(subcontractVendorPrefixes[group - 1]) + QStringLiteral("EXP");
        // Only a strictly later expiry raises the question: one day later asks, the same day does
        // not. A vendor whose policy or limit changed under an unchanged expiry is passed over.
        if (!(subcontractDate(vendor, theirs) > subcontractDate(details, own)))
            continue;
        if (!dialogs().confirmYesNo(QStringLiteral("The ") + InsuranceGroupCaption(group)
                + QStringLiteral(
                    " insurance details for this vendor have changed.  Do you want to update them?")))
            continue;
        // Edit state is entered only after a Yes, so declining each question leaves browsing
        // details untouched and the closing Post is skipped.
        editIfBrowsing(details);
        copyInsuranceGroup(details, vendor, group);
    }
    if (details.State() == TDataSetState::dsEdit || details.State() == TDataSetState::dsInsert)
        details.Post();
}

bool InsuranceGroupFails(
    const QString& company, const QString& policy, const QDate& expiry, const QDate& orderDate)
{
    if (company.trimmed().isEmpty() || policy.trimmed().isEmpty())
        return true;
    if (!expiry.isValid())
        return true;
    // The expiry day itself still passes: an order dated on it is accepted, one dated the day
    // after fails.
    return orderDate > expiry;
}

std::array<int, 4> InsuranceControlLevels()
{
    // With no control record the levels stay at 1, which turns the check off for all four groups.
    std::array<int, 4> levels { 1, 1, 1, 1 };
    const TableScope control(QZDM->POCtl);
    QZDM->POCtl.First();
    if (QZDM->POCtl.Eof())
        return levels;
    for (int group = 1; group <= 4; ++group)
        levels[std::size_t(group - 1)]
            = QZDM->POCtl.FieldByName(QStringLiteral("subins%1").arg(group)).AsInteger();
    return levels;
}

// Takes the groups in order and stops at the first refusal or Cancel, so later groups are then not
// examined. An OK on a warning covers that group alone, and a later failing group asks again.
void CheckSubcontractInsurance(
    const TDataSet& details, const QDate& orderDate, const std::array<int, 4>& levels, InsuranceCheckUse use)
{
    for (int group = 1; group <= 4; ++group) {
        const int level = levels[std::size_t(group - 1)];
        if (level <= 1)
            continue;
        const QString prefix = InsuranceFieldPrefix(group);
        if (!InsuranceGroupFails(details.FieldByName(prefix + QStringLiteral("co")).AsString(),
                details.FieldByName(prefix + QStringLiteral("pcy")).AsString(),
                subcontractDate(details, prefix + QStringLiteral("expd")), orderDate))
            continue;
        static const char* const changeOrderKinds[] = { "General", "Automobile", "Workers Comp", "Umbrella" };
        const QString text = use == InsuranceCheckUse::ChangeOrder
            ? QString(QStringLiteral("The ") + QLatin1String(changeOrderKinds[group - 1])
                + QStringLiteral(
                    " Insurance details for this subcontractor are either not complete or not up to date."))
            : QString(QStringLiteral("The ") + InsuranceGroupCaption(group)
                + QStringLiteral(
                    " insurance details for this subcontractor are either not complete or not up to date."));
        // Level 3 is where the uses part: a receipt refuses, while an order or a change order
        // warns. With order levels 1, 2, 3 and 4 and each group failing, the first is skipped, the
        // next two warn and the fourth refuses.
        const bool warns = use == InsuranceCheckUse::Receipt ? level == 2 : level < 4;
        if (warns) {
            if (!dialogs().confirmOkCancel(text, MessageKind::Warning))
                throw EAbort();
            continue;
        }
        dialogs().error(text);
        // The reason has already been shown, so the exception carries no text and serves only to
        // stop the caller's operation.
        throw EAbort();
    }
}

}
