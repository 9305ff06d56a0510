/*
 * Lets the user pick an order or a return and puts it on the receipt. Two grids sit in a stack
 * over the receipt data's POHeader and RAHeader tables, and the grid in front decides which table
 * the buttons work on. OK and a double click both end in AddChosen, which takes the current row of
 * that table, hands its number to the receipt's documents and decides whether the dialog closes.
 * Typed characters gather in search_ and move the order table to the matching number.
 */
#include "receiving/forms/UPORecPOList.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "data/forms/FormPlacement.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/IncrementalSearch.h"
#include "receiving/PORecData.h"
#include "receiving/ReceiptDocuments.h"
#include "receiving/forms/UPORecOrder.h"

TPORecPOList::TPORecPOList(PORecData& data, QWidget* parent)
    : QDialog(parent)
    , data_(data)
{
    setObjectName(QStringLiteral("PORecPOList"));
    setWindowTitle(QStringLiteral("PO List"));
    auto* layout = new QVBoxLayout(this);
    grids_ = new QStackedWidget(this);
    OrdersGrid = new TDBGrid(grids_);
    OrdersGrid->SetDataSource(&data_.dsPOHeader);
    OrdersGrid->SetReadOnly(true);
    OrdersGrid->SetRowSelect(true);
    OrdersGrid->SetSelected(
        { QStringLiteral("ponumber\t12\tOrder Number"), QStringLiteral("supplier\t10\tSupplier"),
            QStringLiteral("podate\t10\tPO Date"), QStringLiteral("podesc\t30\tDescription"),
            QStringLiteral("supname\t25\tSupplier Name"), QStringLiteral("OrderType\t16\tOrder Type") });
    OrdersGrid->SetLayoutKey(QStringLiteral("Software\\Quorvel\\PO"), QStringLiteral("PORecPOLst"));
    // The result can be ignored because the columns were already set above; they stand when there
    // is no layout to load.
    OrdersGrid->LoadLayout();
    ReturnsGrid = new TDBGrid(grids_);
    ReturnsGrid->SetDataSource(&data_.dsRAHeader);
    ReturnsGrid->SetReadOnly(true);
    ReturnsGrid->SetRowSelect(true);
    ReturnsGrid->SetSelected({ QStringLiteral("ranumber\t12\tReturn Number"),
        QStringLiteral("vendorref\t10\tVendor Reference"), QStringLiteral("returndate\t10\tReturn Date"),
        QStringLiteral("vendor\t10\tVendor"), QStringLiteral("desc\t30\tDescription") });
    // This grid has a layout name of its own, so its columns are kept apart from those of the
    // orders grid.
    ReturnsGrid->SetLayoutKey(QStringLiteral("Software\\Quorvel\\PO"), QStringLiteral("polistralist"));
    ReturnsGrid->LoadLayout();
    grids_->addWidget(OrdersGrid);
    grids_->addWidget(ReturnsGrid);
    layout->addWidget(grids_, 1);
    for (TDBGrid* grid : { OrdersGrid, ReturnsGrid })
        grid->OnDblClick = [this] { guarded([this] { DoubleClick(); }); };

    auto* buttons = new QHBoxLayout;
    ListReturnsBtn = new QPushButton(QStringLiteral("List &Returns"), this);
    ViewOrderBtn = new QPushButton(QStringLiteral("&View Order "), this);
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    buttons->addWidget(ListReturnsBtn);
    buttons->addWidget(ViewOrderBtn);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(ListReturnsBtn, &QPushButton::clicked, this, [this] { guarded([this] { ListReturnsClick(); }); });
    connect(ViewOrderBtn, &QPushButton::clicked, this, [this] { guarded([this] { ViewOrderClick(); }); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { guarded([this] { OKClick(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    resize(620, 360);
    RestoreFormPlacement(*this);
}

TPORecPOList::~TPORecPOList()
{
    guarded([this] { SaveFormPlacement(*this); });
}

// The stack itself is asked, so there is no separate flag that could disagree with the grid in
// front.
bool TPORecPOList::ShowingReturns() const { return grids_->currentWidget() == ReturnsGrid; }

void TPORecPOList::ListReturnsClick()
{
    // The button's caption names the list that the next click brings up, so it is always the
    // opposite of the one in front.
    const bool returns = !ShowingReturns();
    grids_->setCurrentWidget(returns ? ReturnsGrid : OrdersGrid);
    ListReturnsBtn->setText(returns ? QStringLiteral("List O&rders") : QStringLiteral("List &Returns"));
    ViewOrderBtn->setEnabled(!returns);
}

void TPORecPOList::ViewOrderClick()
{
    // The button is disabled while returns are in front, but this public method can also be called
    // directly, and TPORecOrder needs a current order row to read.
    if (ShowingReturns() || data_.POHeader.IsEmpty())
        return;
    TPORecOrder view(data_.POHeader, this);
    RunDialog(view);
}

void TPORecPOList::OKClick() { AddChosen(); }

void TPORecPOList::DoubleClick() { AddChosen(); }

void TPORecPOList::AddChosen()
{
    const bool returns = ShowingReturns();
    TtbTable& list = returns ? data_.RAHeader : data_.POHeader;
    if (list.IsEmpty())
        return;
    // The number is copied out before the document is added, so the steps below do not depend on
    // where the list then stands.
    const QString number = list.FieldByName(QLatin1String(returns ? "ranumber" : "ponumber")).AsString();
    if (returns) {
        // OK closes the list as a double click does once the return is on
        // the receipt: a list left open after OK reads as a refusal.
        if (data_.Documents().AddReturn(number))
            accept();
        return;
    }
    // An order already on the receipt leaves the list open.
    const bool onReceipt
        = data_.RecDetail.Locate(QStringLiteral("ponumber"), number.trimmed(), loCaseInsensitive);
    // The receipt is searched before AddOrder runs, since afterwards an order just added could
    // count as one that was there already. AddOrder must stay on the left of the && because it has
    // to run for a repeated order too; onReceipt only decides whether the list closes.
    if (data_.Documents().AddOrder(number) && !onReceipt)
        accept();
}

// The search grows by one character per key and seeks again each time: P, O, 7 looks for P, then
// PO, then PO7. Backspace drops the whole text rather than its last character.
void TPORecPOList::SearchKey(int key, const QString& text)
{
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace || key == Qt::Key_Up || key == Qt::Key_Down) {
        search_.clear();
        return;
    }
    // Keys without text, or with more than one character of it, leave the search as it was.
    if (text.size() != 1)
        return;
    const QChar typed = text.front();
    if (!typed.isLetterOrNumber() && !QStringLiteral("*-./\\_").contains(typed))
        return;
    search_ += typed;
    SearchPartial(data_.POHeader, QStringLiteral("ponumber"), search_);
}

void TPORecPOList::keyPressEvent(QKeyEvent* event)
{
    // Plain letters go to the search; the buttons' accelerators need Alt.
    if (event->modifiers() & Qt::AltModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    // The four named keys are listed because they must reach SearchKey even when they carry no
    // text. Other keys without text, such as a lone Shift, go to QDialog.
    const bool searchKey = !event->text().isEmpty() || event->key() == Qt::Key_Delete
        || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    // Return and Escape carry a control character as their text and would pass for search keys;
    // QDialog needs them for the default button and for closing.
    if (!searchKey || event->key() == Qt::Key_Return || event->key() == Qt::Key_Escape) {
        QDialog::keyPressEvent(event);
        return;
    }
    guarded([this, event] { SearchKey(event->key(), event->text()); });
    // Up and Down do two jobs: they have just cleared the search and are now also passed on. Other
    // search keys end here.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
        QDialog::keyPressEvent(event);
}
