#pragma once
// TAPInvoicePost ("Post Invoice"): the invoice's totals and dates just before
// posting, with its terms, dates and discount open to change; "&OK" runs the
// posting, "Print" the journal dialog (TAPInvPJL).

#include <functional>

#include <QDialog>

class APInvData;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class TDBDateEdit;
class TDBEdit;

class TAPInvoicePost final : public QDialog {
    Q_OBJECT
public:
    // "Terms" starts as the invoice window's terms code.
    explicit TAPInvoicePost(APInvData& data, QWidget* parent = nullptr);

    // TAPInv.PostInvoice, run by "&OK"; it drives Progress (80 when its
    // transaction starts, 100 at its end). Default: nothing.
    std::function<void()> PostInvoice = [] {};
    // Opens the journal dialog over this one. Default: TAPInvPJL, modal.
    std::function<void()> OpenJournal;

    // PostRecpClick ("&OK"): the typed values are stored, then the posting
    // runs; the dialog closes with OK whatever the posting does.
    void PostRecpClick();
    // "Print": a pending header edit is stored (the header stays in edit)
    // and the journal dialog opens.
    void PrintClick();
    // A new "Terms" text: the window's terms code (empty: the vendor's
    // payment day), then the due date, discount date and discount again.
    void TermsChange(const QString& terms);
    // Leaving "Discount $": an entry that is not a number becomes "0.00".
    void DiscountExit();

    QLabel* ReceiptTotal = nullptr;
    QLabel* TaxTotal = nullptr;
    QLabel* Retainage = nullptr;
    QLabel* GrandTotal = nullptr;
    TDBDateEdit* ReceiptDate = nullptr;
    TDBDateEdit* InvoiceDate = nullptr;
    TDBDateEdit* AcctDate = nullptr;
    TDBDateEdit* PaymentDate = nullptr;
    TDBDateEdit* DiscountDate = nullptr;
    TDBEdit* Discount = nullptr;
    QComboBox* Terms = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

private:
    void StoreTypedValues();
    void ShowTotals();

    APInvData& data_;
};
