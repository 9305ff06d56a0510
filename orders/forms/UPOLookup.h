#pragma once
// TPOOrderLookup ("Order Lookup"): picks an order by the beginning of its
// number, vendor or job. The search order ("Search By") is remembered per
// user ("Sort" of the "POLookupList" picker settings). With a vendor given,
// "Show orders with same vendor" narrows the list to that vendor's orders.
// The list is a view of its own over the order headers.

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"
#include "platform/ui/LookupDialog.h"

class QCheckBox;
class QComboBox;

class TPOOrderLookup final : public TLookupDialog {
    Q_OBJECT
public:
    enum SearchOrder { ByOrder = 0, ByVendor = 1, ByJob = 2 };

    // Assumes the central data module (QZDM). vendor: the vendor offered as
    // filter (PickerVendor); empty hides the check box.
    explicit TPOOrderLookup(const QString& vendor, QWidget* parent = nullptr);
    ~TPOOrderLookup() override;

    void SearchByChange(int order);
    void SameVendorClick(bool checked);
    // By job or vendor a text of digits is sought right-justified to 10 first,
    // another text as typed and behind one to nine blanks; by order number as
    // typed.
    static bool SearchOrders(TDataSet& orders, int order, const QString& text);

    QString PickerVendor;
    // The chosen order's number; set when the dialog closes with OK.
    QString PickedOrderNumber;
    QComboBox* SearchBy = nullptr;
    QCheckBox* SameVendor = nullptr;
    TtbTable Orders;
    TDataSource dsOrders { &Orders };

private:
    int order_ = ByOrder;

protected:
    void Closing(int result) override;
};
