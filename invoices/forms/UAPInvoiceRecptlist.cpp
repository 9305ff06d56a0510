/*
 * Offers the receipts in RecHeader for adding to the invoice, with the order numbers of the
 * selected receipt beside them. The receipt grid runs on APInvData's own table, so selecting a row
 * moves the shared cursor, and OK and View both read the receipt from that position. The order
 * grid uses a separate table tied to the same cursor as its detail.
 */
#include "invoices/forms/UAPInvoiceRecptlist.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "invoices/APInvData.h"
#include "invoices/forms/UAPInvoiceRecptView.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GuardedStep.h"

namespace {

// The company's caption of the delivery-docket reference.
QString deliveryDocketCaption()
{
    const TableScope captions(QZDM->sysdesc);
    QZDM->sysdesc.First();
    // A blank company caption falls back to the standard wording, so the column never loses its
    // heading.
    const QString caption = fieldaccess::text(QZDM->sysdesc, "physicaln").trimmed();
    return caption.isEmpty() ? QStringLiteral("Delivery Docket") : caption;
}

}

TAPInvoiceRecptlist::TAPInvoiceRecptlist(APInvData& data, QWidget* parent)
    : QDialog(parent)
    , data_(data)
    , orders_(data.RecHeader.Database())
{
    setObjectName(QStringLiteral("APInvoiceRecptlist"));
    setWindowTitle(QStringLiteral("Receipts List "));
    orders_.SetTableName(QStringLiteral("recdetail"));
    orders_.SetIndexFieldNames(QStringLiteral("recnumber;ponumber"));
    orders_.SetReadOnly(true);
    // Links the orders to the current receipt: whenever RecHeader moves, only rows with its
    // recnumber remain. The index has to start with recnumber for this link to work.
    orders_.SetMasterSource(&data_.dsRecHeader);
    orders_.SetMasterFields(QStringLiteral("recnumber"));
    // Re-reads the receipts so that ones stored since the table was opened are listed, and does so
    // before the detail table opens on them.
    data_.RecHeader.Refresh();
    orders_.Open();

    ReceiptGrid = new TDBGrid(this);
    ReceiptGrid->SetDataSource(&data_.dsRecHeader);
    ReceiptGrid->SetReadOnly(true);
    ReceiptGrid->SetRowSelect(true);
    ReceiptGrid->SetSelected({ QStringLiteral("recdate\t10\tReceipt Date"),
        QStringLiteral("recnumber\t10\tReceipt Number"), QStringLiteral("recvalue\t10\tReceipt Value"),
        QStringLiteral("reference\t15\tDelivery Docket") });
    ReceiptGrid->SetLayoutKey(QStringLiteral("Software\\Quorvel\\PO"), QStringLiteral("APInvRecptList"));
    // The result can be ignored because the default columns are already set; a saved layout simply
    // replaces them.
    ReceiptGrid->LoadLayout();
    ReceiptGrid->OnDblClick = [this] { guarded([this] { OKClick(); }); };
    OrderGrid = new TDBGrid(this);
    OrderGrid->SetDataSource(&dsOrders_);
    OrderGrid->SetReadOnly(true);
    OrderGrid->SetSelected({ QStringLiteral("ponumber\t12\tPO Numbers") });
    OrderGrid->setMaximumWidth(160);
    auto* grids = new QHBoxLayout;
    grids->addWidget(ReceiptGrid, 1);
    grids->addWidget(OrderGrid);

    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    ViewBtn = new QPushButton(QStringLiteral("&View Recpt "), this);
    connect(OKBtn, &QPushButton::clicked, this, [this] { guarded([this] { OKClick(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ViewBtn, &QPushButton::clicked, this, [this] { guarded([this] { ViewClick(); }); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ViewBtn);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grids, 1);
    layout->addLayout(buttons);
    resize(620, 320);
}

TAPInvoiceRecptlist::~TAPInvoiceRecptlist() { orders_.Close(); }

void TAPInvoiceRecptlist::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // This is a copy, so the new title takes effect only through SetColumns below. Doing it on
    // show, after the saved layout has loaded, makes the company's caption win over a title kept
    // in that layout.
    std::vector<GridColumn> columns = ReceiptGrid->Columns();
    for (GridColumn& column : columns)
        if (column.fieldName.compare(QLatin1String("reference"), Qt::CaseInsensitive) == 0)
            column.title = deliveryDocketCaption();
    ReceiptGrid->SetColumns(columns);
    ReceiptGrid->setFocus();
}

void TAPInvoiceRecptlist::OKClick()
{
    const TtbTable& receipts = data_.RecHeader;
    // With no receipts OK adds nothing but still closes as accepted. If AddReceipt throws, accept
    // is not reached and the list stays open.
    if (!receipts.IsEmpty())
        data_.AddReceipt(fieldaccess::text(receipts, "recnumber"));
    accept();
}

void TAPInvoiceRecptlist::ViewClick()
{
    const TtbTable& receipts = data_.RecHeader;
    // Without a receipt number the detail view would have no key for its range, so nothing opens.
    if (receipts.IsEmpty() || fieldaccess::text(receipts, "recnumber").trimmed().isEmpty())
        return;
    // The view reads the current record while it is being built, so the cursor must already be on
    // the chosen receipt.
    TAPInvoiceRecptView view(receipts, this);
    RunDialog(view);
}
