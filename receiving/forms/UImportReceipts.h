#pragma once
// TImportReceipts ("Import Receipts"): the file, how its receipts are posted
// (delivery dockets or invoices) and the two rejection options; "Import"
// runs ReceiptImport over the file, "Finish" closes.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TQZDM;

class TImportReceipts final : public QDialog {
    Q_OBJECT
public:
    explicit TImportReceipts(TQZDM& module, QWidget* parent = nullptr);

    // "...": the file-open dialog; a chosen file fills "Import File Name".
    void BrowseClick();
    // "Import": the whole run over the named file, then the closing message.
    // Throws what the run throws before it starts (no file, posting flags).
    void ImportClick();

    QLineEdit* FileName = nullptr;
    QPushButton* BrowseBtn = nullptr;
    QRadioButton* AsDeliveryDockets = nullptr;
    QRadioButton* AsInvoices = nullptr;
    QCheckBox* RejectOverValue = nullptr;
    QCheckBox* RejectClosedOrders = nullptr;
    QProgressBar* Progress = nullptr;
    QLabel* Counter = nullptr;
    QPushButton* ImportBtn = nullptr;
    QPushButton* FinishBtn = nullptr;

private:
    // The bar over the lines the run takes, the counter the lines done.
    void ShowProgress(int processed, int total);

    TQZDM& module_;
};
