#pragma once
// TMoveRecToHistory: "Move Receipts and Invoices To History", the move of
// posted invoices and receipts into their history files on the frame of the
// move dialogs (inquiries/forms/UMoveToHistoryFrame.h); which documents move
// and how: inquiries/ReceiptInvoiceHistoryMove.h.

#include "inquiries/ReceiptInvoiceHistoryMove.h"
#include "inquiries/forms/UMoveToHistoryFrame.h"

class TtbDatabase;

class TMoveRecToHistory final : public TMoveToHistoryFrame {
    Q_OBJECT
public:
    explicit TMoveRecToHistory(TtbDatabase& database, QWidget* parent = nullptr);

    const ReceiptInvoiceHistoryMove& Move() const { return move_; }

protected:
    void PreProcess() override;
    void TransferToHistory() override;
    QString WriteJournal() override;
    bool MovedAnything() const override { return move_.MovedAnything(); }
    QString OpenFailureText() const override;

private:
    ReceiptInvoiceHistoryMove move_;
};
