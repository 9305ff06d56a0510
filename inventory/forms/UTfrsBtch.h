#pragma once
// TTfrsCtrl ("Stock Transfers Control", Enter Stock Transfers): the open
// transfer batches; New and Open show the batch's lines in TTransferEntry,
// Post prints and posts through TTransfersPJL, Delete gives the lines'
// pending quantities back. The posting is inventory/TransferPosting.

#include <functional>

#include <QDialog>

#include "inventory/forms/StockBatchControl.h"

class TTfrsCtrl final : public StockBatchControl {
    Q_OBJECT
public:
    explicit TTfrsCtrl(QWidget* parent = nullptr);

    // Posts the current batch once its posting journal was printed; false
    // when it stopped at a check before writing.
    bool PostTransferBatch();

    // Set by printing the posting journal in the journal dialog, cleared
    // when that dialog opens and after each posting.
    bool TransferJournalPrinted = false;

    // Shows the journal dialog; tests replace it.
    std::function<int(QDialog& dialog)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };

protected:
    void OpenEntryWindow(int batch) override;
    void RunPostingJournal() override;
    QString PostQuestion() const override;
    void DeleteBatch() override;
};
