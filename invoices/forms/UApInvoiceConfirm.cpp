// The invoice window's part in confirming receipt lines: the receipt grid's
// status picture and toggle keys, Confirm All, the detail dialog and the tax
// dialogs. The rules are InvoiceConfirmation's.
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QScopeGuard>
#include <QStyle>

#include "invoices/InvoiceConfirmation.h"
#include "invoices/InvoiceLineRules.h"
#include "invoices/forms/UAPInvZoom.h"
#include "invoices/forms/UApInvoice.h"
#include "invoices/forms/UInvDistributeTax.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/HourglassCursor.h"

namespace {

// 1 confirmed on this invoice, 2 confirmed elsewhere, 0 not confirmed.
QIcon confirmationPicture(int status)
{
    switch (status) {
    case 1:
        return QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton);
    case 2:
        return QApplication::style()->standardIcon(QStyle::SP_DialogNoButton);
    default:
        return {};
    }
}

}

void TAPInv::SetUpConfirmation()
{
    ReceiptGrid->SetColumnPicture(QStringLiteral("ConfirmStatus"), [](const GridRow& row) {
        return confirmationPicture(row.Value(QStringLiteral("ConfirmStatus")).toInt());
    });
    ReceiptGrid->SetCellColors([](const QString&, const GridRow& row, QColor&, QColor& background) {
        if (row.Value(QStringLiteral("ConfirmStatus")).toInt() == 2)
            background = QPalette().color(QPalette::Button);
    });
    ReceiptGrid->OnDblClick = [this] {
        guarded([this] {
            if (data_->IsPosted())
                throw Exception(QStringLiteral("Invoice is posted. You cannot edit the detail"));
            ToggleClick(true);
        });
    };
    auto* space = new QAction(ReceiptGrid);
    space->setShortcut(Qt::Key_Space);
    space->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(
        space, &QAction::triggered, this, [this] { guarded([this] { ToggleClick(ReceiptGridFocused()); }); });
    ReceiptGrid->addAction(space);
    data_->Confirmation().DistributeTax = [this] {
        TInvDistributeTax dialog(*data_, this);
        RunDialog(dialog);
    };
    data_->Lines().ScreenDistributeTax = [this] {
        TInvScreenDistributeTax dialog(*data_, this);
        RunDialog(dialog);
    };
}

bool TAPInv::ReceiptGridFocused() const
{
    const QWidget* focused = QApplication::focusWidget();
    return focused != nullptr && (focused == ReceiptGrid || ReceiptGrid->isAncestorOf(focused));
}

void TAPInv::ToggleClick(bool gridFocused) { data_->Confirmation().ToggleLineConfirmation(gridFocused); }

void TAPInv::ConfirmAllClick()
{
    const HourglassCursor hourglass;
    data_->Confirmation().ConfirmAll();
}

void TAPInv::DetailBtnClick()
{
    InvoiceConfirmation& confirmation = data_->Confirmation();
    if (!confirmation.BeginDetail(ReceiptGridFocused()))
        return;
    struct End {
        InvoiceConfirmation& confirmation;
        ~End() { confirmation.EndDetail(); }
    } end { confirmation };
    bool accepted = false;
    {
        TAPInvZoom zoom(*data_, this);
        confirmation.ShowFigureAgain = [&zoom](const QString& field) { zoom.ShowFigureAgain(field); };
        const auto forget = qScopeGuard([&confirmation] { confirmation.ShowFigureAgain = [](const QString&) {}; });
        // OK stores the line by the confirmation rules, as one action; a
        // failure there is shown, rolled back and the window re-read.
        zoom.ApplyConfirmation = [&confirmation] { confirmation.ApplyDetail(); };
        zoom.DistributeLineTax = [&confirmation] {
            if (!confirmation.FindInvoiceLine())
                return;
            confirmation.DistributeTax();
            confirmation.TaxesDistributed = true;
        };
        accepted = RunDialog(zoom) == QDialog::Accepted;
    }
    // Cancel left the line unconfirmed in edit: stored now, it gives up an
    // invoice line it had.
    if (!accepted) {
        confirmation.EndDetail();
        confirmation.StorePendingLine();
    }
}

void TAPInv::EditTaxClick() { data_->Confirmation().EditLineTaxes(); }

void TAPInv::DistributeinvTaxClick()
{
    if (data_->APINTrans.IsEmpty())
        return;
    data_->Lines().ScreenDistributeTax();
}
