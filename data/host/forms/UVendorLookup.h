#pragma once
// TVendorLookup ("Vendor Lookup"): picks a host vendor by the beginning of its
// code or name. The list is a view of its own over the host vendor file, so
// its order never changes the bridge's shared vendor table. The search order
// ("Search By") is remembered per user ("Sort" of the "VendorList" picker
// settings). F3 closes the dialog.

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"
#include "platform/ui/LookupDialog.h"

class QComboBox;

// The chosen vendor; written only when the dialog closes with OK.
extern QString LookupVendorCode;
extern QString LookupVendorName;

class TVendorLookup final : public TLookupDialog {
    Q_OBJECT
public:
    // Assumes the bridge's vendor module (KQAPDM); opens its view of the
    // vendor file on the remembered order, on the first vendor.
    explicit TVendorLookup(QWidget* parent = nullptr);
    ~TVendorLookup() override;

    // "Search By": 0 "Name", 1 "Code".
    void SearchByChange(int index);
    // A typed text: a whole number is sought right-justified to 10 first,
    // any other text as typed and then behind one to nine blanks.
    static bool SearchVendor(TDataSet& vendors, const QString& field, const QString& text);

    QComboBox* SearchBy = nullptr;
    TtbTable Vendors;
    TDataSource dsVendors { &Vendors };

private:
    QString searchField_ = QStringLiteral("VENDOR");

protected:
    void Closing(int result) override;
};
