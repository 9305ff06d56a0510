#pragma once
// TPORecOrder ("Purchase Order"): a read-only view of the order chosen in
// "PO List": its number, vendor, job, requisition, date and requester, and
// its lines in a grid whose layout is kept per user.

#include <QDialog>

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class QLabel;
class TDBGrid;

class TPORecOrder final : public QDialog {
    Q_OBJECT
public:
    // order: the order row shown (its ponumber selects the lines).
    TPORecOrder(const TDataSet& order, QWidget* parent = nullptr);
    ~TPORecOrder() override;

    // "Reset Columns": the saved layout forgotten; the columns the company's
    // order options ask for.
    void ResetColumnsClick();
    // The columns without a saved layout.
    QStringList DefaultColumns() const;
    QStringList ResetColumns() const;

    QLabel* OrderNumber = nullptr;
    QLabel* VendorName = nullptr;
    QLabel* Job = nullptr;
    QLabel* RequisitionNo = nullptr;
    QLabel* OrderDate = nullptr;
    QLabel* RequestedBy = nullptr;
    TDBGrid* Lines = nullptr;

private:
    // The order options of the company (CONTROL) that pick the columns.
    struct Options {
        bool job = false, item = false, gl = false, equipment = false, deliveryDates = false,
             retentions = false;
    };
    Options options_;
    TtbTable lines_;
    TDataSource source_ { &lines_ };
};
