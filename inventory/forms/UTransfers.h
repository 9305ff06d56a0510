#pragma once
// TTransferEntry ("Stock Transfers"): the lines of one transfer batch, a
// child window beside "Stock Transfers Control". The line rules are
// inventory/TransferLines.

#include <memory>

#include "inventory/TransferLines.h"
#include "inventory/forms/StockLinesWindow.h"

class TTransferEntry final : public StockLinesWindow {
    Q_OBJECT
public:
    TTransferEntry(int batch, std::function<void()> closed, QWidget* parent = nullptr);
    ~TTransferEntry() override;

    // "&Markup": shows or hides the Pricelist and Price columns.
    void MarkupClick();
    // F9, "&Edit Notes", a double click on Nte: the line's note.
    void NotesClick();
    bool PriceColumnsShown() const;

    QAction* MarkupAction = nullptr;
    QAction* NotesAction = nullptr;
    std::unique_ptr<inventory::TransferLineRules> Rules;

private:
    void calcFields(TDataSet& line);
};
