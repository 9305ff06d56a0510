#pragma once
// TPOToHist: "Move PO's & CO's To History", the move of finished orders
// with their change orders into the order history files on the frame of
// the move dialogs (inquiries/forms/UMoveToHistoryFrame.h); which orders
// move and how: inquiries/OrderHistoryMove.h.

#include "inquiries/OrderHistoryMove.h"
#include "inquiries/forms/UMoveToHistoryFrame.h"

class TtbDatabase;

class TPOToHist final : public TMoveToHistoryFrame {
    Q_OBJECT
public:
    explicit TPOToHist(TtbDatabase& database, QWidget* parent = nullptr);

    const OrderHistoryMove& Move() const { return move_; }

protected:
    void PreProcess() override;
    void TransferToHistory() override;
    QString WriteJournal() override;
    bool MovedAnything() const override { return move_.MovedOrders() > 0; }
    QString OpenFailureText() const override;

private:
    OrderHistoryMove move_;
};
