#pragma once
// TICReceiptsPJL ("Stock Receipts Posting Journal"): the batch listing of a
// stock receipt batch (journal 13) printed or previewed; Pos&t posts once a
// listing was printed.

#include "inventory/forms/StockJournalDialog.h"

class TICRecptCtrl;

class TICReceiptsPJL final : public StockJournalDialog {
    Q_OBJECT
public:
    TICReceiptsPJL(TICRecptCtrl& control, int batch, QWidget* parent = nullptr);

protected:
    void Printed() override;

private:
    TICRecptCtrl& control_;
};
