/*
 * Shows a modal-style list of orders with their change values and statuses, and runs change-order
 * generation over it. The rows live in data_, and the table is only a read-only picture of them
 * that ShowList redraws. Callers fill the list through AddOrder before Generate is clicked; the
 * generation itself and the order updates are handed to data_.
 */
#include "orders/forms/UPOVarAuto.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "data/FolderSettings.h"
#include "data/MoneyFormat.h"
#include "data/UQZDM.h"
#include "platform/ui/GuardedStep.h"
#include "shell/ErrorLog.h"

TPOVarAuto::TPOVarAuto(QWidget* owner)
    : QDialog(owner)
    , data_(QZDM->KQDATA)
{
    setObjectName(QStringLiteral("POVarAuto"));
    setWindowTitle(QStringLiteral("Autogenerate Change Orders"));
    data_.LogError = [](const QString& message) { ::LogError(message); };
    Orderlist = new QTableWidget(0, 3, this);
    Orderlist->setHorizontalHeaderLabels(data_.Header);
    Orderlist->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Orderlist->horizontalHeader()->setStretchLastSection(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton* generate = buttons->addButton(QStringLiteral("Generate "), QDialogButtonBox::AcceptRole);
    connect(generate, &QPushButton::clicked, this, [this] { guarded([this] { GenerateClick(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Orderlist);
    layout->addWidget(buttons);
    resize(460, 300);
}

void TPOVarAuto::AddOrder(const QString& order, double changeValue)
{
    // The value is stored as formatted text and the status starts blank; adding the same order
    // twice gives two rows.
    data_.Orderlist.push_back({ order, MoneyText(changeValue), QString() });
    ShowList();
}

void TPOVarAuto::ShowList()
{
    Orderlist->setRowCount(int(data_.Orderlist.size()));
    int row = 0;
    for (const orders::AutoChangeOrderRow& entry : data_.Orderlist) {
        const QString cells[] = { entry.order, entry.changeValue, entry.status };
        // The table owns its items and deletes the one a cell held before, so redrawing doesn't
        // leak.
        for (int column = 0; column < 3; ++column)
            Orderlist->setItem(row, column, new QTableWidgetItem(cells[column]));
        ++row;
    }
}

// An exception still reaches the caller, after the scope guard has redrawn the table.
void TPOVarAuto::GenerateChangeOrders()
{
    // The statuses written before a failure stay on show.
    const auto show = qScopeGuard([this] { ShowList(); });
    data_.GenerateChangeOrders();
}

void TPOVarAuto::CloseOutUnitRateOrders() { data_.CloseOutUnitRateOrders(); }

void TPOVarAuto::MarkOrderComplete(const QString& order) { data_.MarkOrderComplete(order); }

void TPOVarAuto::GenerateClick()
{
    // If this throws, accept() is skipped and the dialog stays open with the statuses reached so
    // far.
    GenerateChangeOrders();
    accept();
}
