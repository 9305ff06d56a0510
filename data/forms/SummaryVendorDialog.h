#pragma once
// The name and address of a summary vendor (a host vendor of type 4, whose
// details are entered on each document), typed into a document header before
// it is posted: receipts (TPORecSupDet) and invoices (TAPInvSupDet) show it
// over their header's vendorname, vendoradd1, vendoradd2, vendorcity,
// vendorstate and vendorzip. OK with a blank name warns "You must enter a
// name for this summary vendor!" and keeps the dialog open.

#include <QDialog>

class QPushButton;
class TDataSource;
class TDBEdit;

class TSummaryVendorDialog : public QDialog {
    Q_OBJECT
public:
    // header: the document header, which the caller has put into edit.
    explicit TSummaryVendorDialog(TDataSource& header, QWidget* parent = nullptr);

    TDBEdit* VendorName = nullptr;
    TDBEdit* Address1 = nullptr;
    TDBEdit* Address2 = nullptr;
    TDBEdit* City = nullptr;
    TDBEdit* State = nullptr;
    TDBEdit* Zip = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    void done(int result) override;

private:
    TDataSource& header_;
};
