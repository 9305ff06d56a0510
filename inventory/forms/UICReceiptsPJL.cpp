#include "inventory/forms/UICReceiptsPJL.h"

#include <QLabel>
#include <QVBoxLayout>

#include "inventory/forms/UIcReceiptsBtch.h"
#include "reports/UCRPEDM.h"

TICReceiptsPJL::TICReceiptsPJL(TICRecptCtrl& control, int batch, QWidget* parent)
    : StockJournalDialog(QStringLiteral("Stock Receipts Posting Journal"), batch, parent)
    , control_(control)
{
    setObjectName(QStringLiteral("ICReceiptsPJL"));
    Body->addWidget(new QLabel(QStringLiteral("Print Batch Listing"), this));
    PName->setText(module_.LoadReportPrinterDefaults(module_.ReportDesignName));
}

void TICReceiptsPJL::Printed() { control_.ReceiptJournalPrinted = true; }
