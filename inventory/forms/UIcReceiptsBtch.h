#pragma once
// TICRecptCtrl ("Stock Receipts Control", Enter Stock Receipts): the open
// stock receipt batches; New and Open show the batch's lines in TICReceipts,
// Post prints the batch listing and posts through TICReceiptsPJL. The
// posting is inventory/StockReceiptPosting.

#include <functional>

#include <QDialog>

#include "inventory/PrintedListing.h"
#include "inventory/forms/StockBatchControl.h"

class TICRecptCtrl final : public StockBatchControl {
    Q_OBJECT
public:
    explicit TICRecptCtrl(QWidget* parent = nullptr);

    // Posts the current batch once a batch listing was printed; false when
    // it stopped at a check before writing.
    bool PostReceiptBatch();

    // The batch whose listing was printed last: it alone may post, once.
    inventory::PrintedListing ReceiptJournalPrinted;

    std::function<int(QDialog& dialog)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };

protected:
    void OpenEntryWindow(int batch) override;
    void RunPostingJournal() override;
    QString PostQuestion() const override;
};
