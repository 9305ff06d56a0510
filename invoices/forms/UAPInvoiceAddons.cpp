/*
 * Shows the invoice's add-on charges in an editable grid and passes every change on to the add-on
 * rules that APInvData holds. One data source binds the grid to APINAddons, and a second feeds the
 * code column's drop-down from the shared add-on code table. Button clicks and F4 run inside
 * guarded, so a refusal raised by the rules does not escape into Qt's event loop. All ways of
 * closing meet in done, which has the rows stored before it lets the window go.
 */
#include "invoices/forms/UAPInvoiceAddons.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/UQZDM.h"
#include "invoices/APInvData.h"
#include "invoices/InvoiceAddons.h"
#include "invoices/forms/UAltSupplierAddon.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/KeyPreview.h"

namespace {

// The help topic of each add-on column.
const std::pair<const char*, int> addonHelpTopics[]
    = { { "addchgcode", 1479 }, { "addchgamt", 1480 }, { "note", 1481 } };

}

TAPInvoiceAddons::TAPInvoiceAddons(APInvData& data, QWidget* parent)
    : QDialog(parent)
    , data_(data)
    , source_(&data.APINAddons)
    , codes_(&QZDM->Addons)
{
    setObjectName(QStringLiteral("APInvoiceAddons"));
    setWindowTitle(QStringLiteral("Invoice Addons"));
    resize(480, 260);
    auto* layout = new QVBoxLayout(this);
    Grid = new TDBGrid(this);
    Grid->SetDataSource(&source_);
    Grid->StartsFirstRow = true;
    // Prorate is a yes/no switch (1 or 0), ticked as the other yes/no columns are.
    Grid->SetControlType({ QStringLiteral("addchgprorate;CheckBox;1;0") });
    Grid->SetLayoutKey(QStringLiteral("Software\\Quorvel\\PO"), QStringLiteral("APInvAddonGrid"));
    // The defaults apply only when no saved layout loads. Each entry is field, width and title
    // split by tabs, so "addchgamt\t14\tAmount" is a column 14 wide headed Amount.
    if (!Grid->LoadLayout())
        Grid->SetSelected({ QStringLiteral("addchgcode\t8\tCode"), QStringLiteral("addchgamt\t14\tAmount"),
            QStringLiteral("note\t19\tNote") });
    Grid->SetColumnEditor(
        QStringLiteral("addchgcode"), std::make_shared<LookupColumnEditor>([this](TDBLookupCombo& box) {
            // The code table is shared, so it is opened here only if nobody has opened it yet.
            if (!QZDM->Addons.Active())
                QZDM->Addons.Open();
            box.SetLookupSource(&codes_);
            box.LookupField = QStringLiteral("code");
            box.SetSelected({ QStringLiteral("code\t6\tCode"), QStringLiteral("description\t30\tDescription"),
                QStringLiteral("account\t25\tAccount") });
        }));
    layout->addWidget(Grid, 1);

    auto* bar = new QHBoxLayout;
    const auto button = [this, bar](const QString& caption, const QString& hint, auto click) {
        auto* pushButton = new QPushButton(caption, this);
        pushButton->setToolTip(hint);
        // Qt makes push buttons in a dialog auto-default, which would let Enter typed in the grid
        // press one of them.
        pushButton->setAutoDefault(false);
        connect(pushButton, &QPushButton::clicked, this, [click] { guarded(click); });
        bar->addWidget(pushButton);
        return pushButton;
    };
    NewBtn = button(QStringLiteral("New"), QString(), [this] { NewClick(); });
    DeleteBtn = button(QStringLiteral("Delete"), QStringLiteral("Delete Addon"), [this] { DeleteClick(); });
    AddVendorBtn = button(QStringLiteral("Add Vendor"), QStringLiteral("Additional Vendor Details"),
        [this] { AddVendorClick(); });
    bar->addStretch(1);
    OKBtn = button(QStringLiteral("OK"), QString(), [this] { accept(); });
    layout->addLayout(bar);

    auto* keys = new KeyPreview(this);
    keys->bindIf(Qt::Key_F4, [this] {
        // isAncestorOf is false for the grid itself, hence the second test. Focus in a cell editor
        // inside the grid passes the first one; with focus on a button, or nowhere, F4 is
        // declined.
        if (!Grid->isAncestorOf(focusWidget()) && focusWidget() != Grid)
            return false;
        guarded([this] { LookupClick(); });
        return true;
    });
    keys->bind(Qt::Key_F1, [this] { HelpKey(); });
}

TAPInvoiceAddons::~TAPInvoiceAddons() = default;

void TAPInvoiceAddons::NewClick() { data_.Addons().NewAddon(); }

void TAPInvoiceAddons::DeleteClick() { data_.Addons().DeleteAddon(); }

void TAPInvoiceAddons::AddVendorClick()
{
    TAltSupplierAddon entry(data_, this);
    RunDialog(entry);
}

void TAPInvoiceAddons::LookupClick()
{
    if (Grid->SelectedField().compare(QLatin1String("addchgcode"), Qt::CaseInsensitive) == 0)
        Grid->DropDownCurrentCell();
}

void TAPInvoiceAddons::HelpKey()
{
    // A column without an entry in the table, such as addchgprorate, opens no help.
    for (const auto& [field, topic] : addonHelpTopics)
        if (Grid->SelectedField().compare(QLatin1String(field), Qt::CaseInsensitive) == 0) {
            ShowHelpContext(topic);
            return;
        }
}

// QDialog sends accept and reject through here, so Escape stores the rows just as OK does. Escape
// does not pass through guarded, so the exception is handled on the spot; returning without
// calling the base keeps the window open.
void TAPInvoiceAddons::done(int result)
{
    try {
        data_.Addons().CloseDown();
    } catch (...) {
        handleApplicationException(std::current_exception());
        return;
    }
    QDialog::done(result);
}
