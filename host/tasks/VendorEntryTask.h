#pragma once
// Task " mti 3160 " of Accounts Payable, the vendor entry: with a vendor code
// that the ledger holds, it shows the vendor; with a new code it lets the user
// enter the vendor (through the program's window) and adds it to the vendor
// file MASTER_APM_R9 under its owner name. Adding needs the host right
// "AP" 4100 besides the task's own.

#include <QString>

#include <optional>

struct HostTaskContext;

struct HostVendorDetails {
    QString name; // 30 characters
    QString address1; // 33
    QString address2; // 33
    QString city; // 30
    QString state; // 4
    QString zip; // 10
    QString phone; // 15
    int type = 1; // 1 supplier .. 5 employee
};

// What a host task may ask of the person at the screen.
class HostTaskUi {
public:
    virtual ~HostTaskUi() = default;
    // The details of the new vendor code, or nullopt when the user cancels.
    virtual std::optional<HostVendorDetails> enterNewVendor(const QString& vendor) = 0;
};

namespace VendorEntryTask {

// The vendor shown, added or not added, as a message. Throws ETaskDenied
// without the right to add vendors, Exception when no vendor code is given,
// the new vendor cannot be entered (no window) or its details do not fit.
QString run(const HostTaskContext& context);

}
