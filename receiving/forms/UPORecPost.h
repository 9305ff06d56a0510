#pragma once
// TPORecPost ("Post Receipt"): the document type the receipt is posted as
// ("Invoice" or the delivery docket, captioned by the company), the invoice
// fields, the receipt's totals and the sign rules; OK posts the receipt
// (ReceiptPosting), "P&rint" prints it first if wanted.

#include <functional>

#include <QDialog>

class PORecData;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class ReceiptPosting;
class TDBDateEdit;
class TDBEdit;

class TPORecPost final : public QDialog {
    Q_OBJECT
public:
    // Stores the user's default document type in the receipt at once.
    // posting runs the posting on OK; its progress shows in the bar.
    TPORecPost(PORecData& data, ReceiptPosting& posting, QWidget* parent = nullptr);

    // "&OK": for "Invoice" the sign rules (a refusal keeps the dialog open
    // with its message), then the posting; the dialog closes.
    void OKClick();
    // The document type chosen: 3 "Invoice" or 1 the second choice.
    void ChooseType(int type);
    // "Set Default": the current choice becomes the user's default.
    void SetDefaultClick();
    // "P&rint": the receipt design in "Print Receipt". Default: nothing.
    std::function<void()> PrintReceipt = [] {};

    QRadioButton* InvoiceChoice = nullptr;
    QRadioButton* DocketChoice = nullptr;
    TDBEdit* Reference = nullptr;
    TDBDateEdit* InvoiceDate = nullptr;
    TDBDateEdit* AcctDate = nullptr;
    TDBEdit* InvoiceDesc = nullptr;
    TDBDateEdit* PayDate = nullptr;
    TDBDateEdit* DiscDate = nullptr;
    TDBEdit* Discount = nullptr;
    QLabel* ReceiptTotal = nullptr;
    QLabel* TaxTotal = nullptr;
    QLabel* Retainage = nullptr;
    QLabel* DiscountTotal = nullptr;
    QLabel* GrandTotal = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

private:
    PORecData& data_;
    ReceiptPosting& posting_;
};
