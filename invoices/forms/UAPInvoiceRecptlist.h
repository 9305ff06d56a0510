#pragma once
// TAPInvoiceRecptlist ("Receipts List "): the invoice vendor's posted
// delivery-docket receipts still open for invoicing (the invoice window's
// RecHeader), with the orders of the current one beside them. OK or a double
// click adds the current receipt to the invoice; "&View Recpt " shows its
// lines.

#include <functional>

#include <QDialog>

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class APInvData;
class QPushButton;
class TDBGrid;

class TAPInvoiceRecptlist final : public QDialog {
    Q_OBJECT
public:
    // The invoice window's data, with its invoice shown.
    explicit TAPInvoiceRecptlist(APInvData& data, QWidget* parent = nullptr);
    ~TAPInvoiceRecptlist() override;

    // "&OK", double click: TAPInv.AddReceipt of the current receipt, then
    // closes with OK.
    void OKClick();
    // "&View Recpt ": the current receipt's lines, when it has a number.
    void ViewClick();
    // Shows the modal dialogs; tests replace it.
    std::function<int(QDialog& dialog)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };

    TDBGrid* ReceiptGrid = nullptr;
    TDBGrid* OrderGrid = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* ViewBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    APInvData& data_;
    // The orders of the current receipt.
    TtbTable orders_;
    TDataSource dsOrders_ { &orders_ };
};
