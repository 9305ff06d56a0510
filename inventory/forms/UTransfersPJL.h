#pragma once
// TTransfersPJL ("Stock Transfers Posting Journal"): the shipping documents
// (journal 16) or the posting journal (journal 15) of a transfer batch, the
// choice kept by "Make Permanent"; only the posting journal printed here
// lets Pos&t post.

#include "inventory/forms/StockJournalDialog.h"

class QRadioButton;
class TTfrsCtrl;

class TTransfersPJL final : public StockJournalDialog {
    Q_OBJECT
public:
    TTransfersPJL(TTfrsCtrl& control, int batch, QWidget* parent = nullptr);

    // A document chosen: its journal's design and printer.
    void DocumentChange();
    // "Make Permanent": the choice is the default from now on.
    void MakePermanent();
    bool PostingJournalChosen() const;

    QRadioButton* ShippingDocuments = nullptr;
    QRadioButton* PostingJournal = nullptr;

protected:
    void Printed() override;
    // The posting journal's figures: what the posting will move.
    std::shared_ptr<report::MemoryRowSource> ProgramTables() override;

private:
    TTfrsCtrl& control_;
};
