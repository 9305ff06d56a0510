/*
 * Gives the shared journal dialog its receipt titles and, when a listing has been printed, notes
 * the batch on the control window, which checks that note before posting.
 */
#include "inventory/forms/UICReceiptsPJL.h"

#include "inventory/forms/UIcReceiptsBtch.h"
#include "reports/UCRPEDM.h"

TICReceiptsPJL::TICReceiptsPJL(TICRecptCtrl& control, int batch, QWidget* parent)
    : StockJournalDialog(QStringLiteral("Stock Receipts Posting Journal"),
        QStringLiteral("Print Batch Listing"), batch, parent)
    , control_(control)
{
    setObjectName(QStringLiteral("ICReceiptsPJL"));
    // The control window sets ReportDesignName before it creates this dialog.
    PName->setText(module_.LoadReportPrinterDefaults(module_.ReportDesignName));
}

void TICReceiptsPJL::Printed() { control_.ReceiptJournalPrinted.Printed(Batch()); }
