#pragma once
// The subcontract details of a type "4" order (POHEADSD), apart from any
// window: the checklist of documents received with the date of each first
// tick, which checklist rows the host's job-control switches show, the
// vendor's insurance copied into the order, and the insurance refresh and
// check that run before a subcontract order is committed (and, with the
// stricter receipt levels, before one is receipted).
//
// The four insurance groups are numbered as POCTRL subins1..subins4 and the
// captions InsuranceType1..4: 1 general liability, 2 automobile, 3 workers'
// compensation, 4 umbrella (field prefixes in orders::InsuranceFieldPrefix).

#include <array>
#include <vector>

#include <QDate>
#include <QString>

class TDataSet;

namespace orders {

struct ChecklistItem {
    const char* caption;
    const char* tickField;
    const char* dateField;
    // The host job-control switch (MASTER_JCM_H2) that must be 1 for the row to show.
    const char* hostSwitch;
};

// The ten checklist rows in their order. The four miscellaneous rows take
// their captions from the host (ChecklistCaption).
const std::array<ChecklistItem, 10>& ChecklistItems();
// The caption of row index (0-9): the host's JCMiscLabel1..4 for the
// miscellaneous rows.
QString ChecklistCaption(int index);
// The POHEADSD date field a tick stamps: the checklist rows' and the bonds'
// Received ticks (sprbrec, spmbrec); empty for any other field.
QString ChecklistDateField(const QString& tickField);
// Installs on details (POHEADSD, before it opens or after) the change
// handlers of the ticks: a tick that changes while its date is empty sets
// the date to today; a date once set stays through untick and tick.
void AttachChecklistDates(TDataSet& details);
// Whether each checklist row shows: all without host job cost, else the
// rows whose host switch is 1 in the host's job-control record.
std::array<bool, 10> ChecklistRowsShown();

// The caption of an insurance group in the insurance messages: the
// company's InsuranceType1..4.
QString InsuranceGroupCaption(int group);

// Makes the vendor current in the host vendor file (KQAPDM KQSUPPLIERS);
// false when there is no host vendor file or no such vendor.
bool LocateHostVendor(const QString& vendor);
// Copies the five fields of every group from the current host vendor into
// details, which enters edit state when browsing.
void CopyVendorInsurance(TDataSet& details, const TDataSet& vendor);
// Copies the insurance of the order's vendor (header supplier) into details
// when the host has the vendor; whether it did.
bool CopyOrderVendorInsurance(TDataSet& details, const TDataSet& header);

// For each group whose expiry at the vendor is later than the order's, asks
// "The <caption> insurance details for this vendor have changed.  Do you
// want to update them?" and copies the group on Yes; then stores details
// (when it was being edited or anything was copied). Does nothing more
// when the vendor is not in the host.
void RefreshVendorInsurance(TDataSet& details, const TDataSet& header);

// Whether a group fails its check: blank company or policy (trimmed), or an
// order date later than the expiry (a blank expiry is earlier than any date).
bool InsuranceGroupFails(
    const QString& company, const QString& policy, const QDate& expiry, const QDate& orderDate);

// Where the check runs: orders warn at levels 2 and 3 and refuse at 4;
// receipts warn at 2 and refuse at 3 and 4; change orders warn and refuse
// as orders do, naming the kinds "General", "Automobile", "Workers Comp"
// and "Umbrella" ("The General Insurance details for this subcontractor
// ...").
enum class InsuranceCheckUse { Order, Receipt, ChangeOrder };
// The POCTRL control levels subins1..subins4 (1 no check).
std::array<int, 4> InsuranceControlLevels();
// Tests each group whose level is above 1 in turn. A failing group that
// warns shows "The <caption> insurance details for this subcontractor are
// either not complete or not up to date." (OK/Cancel; Cancel throws EAbort);
// one that refuses shows the text as an error and throws EAbort.
void CheckSubcontractInsurance(
    const TDataSet& details, const QDate& orderDate, const std::array<int, 4>& levels, InsuranceCheckUse use);

}
