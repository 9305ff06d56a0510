/*
 * Edits one add-on row through boxes that share a single data source. The constructor puts the row
 * into edit, and leaving the vendor box or picking a vendor updates the row first and then the
 * name shown beside it. OK and Cancel both end in done, which writes the boxes into the row and
 * checks vendor against invoice number before closing. The row is neither posted nor cancelled
 * here, so values written to it remain for the caller to settle, even after Cancel.
 */
#include "data/host/forms/AltVendorAddonDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/host/HostCodeFormat.h"
#include "data/host/HostVendors.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/forms/UVendorLookup.h"
#include "platform/db/Table.h"
#include "platform/ui/ApplicationErrors.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/KeyPreview.h"

TAltVendorAddonDialog::TAltVendorAddonDialog(TtbTable& addon, const char* vendorField, QWidget* parent)
    : QDialog(parent)
    , addon_(addon)
    , vendorField_(QLatin1String(vendorField))
    , source_(&addon)
{
    // The default picker can be replaced through the public member. Without the KQAPDM module it
    // answers like a cancelled pick; otherwise the choice is read from LookupVendorCode, and only
    // after the picker was accepted.
    PickVendor = [this]() -> std::optional<QString> {
        if (KQAPDM == nullptr)
            return std::nullopt;
        TVendorLookup picker(this);
        if (picker.exec() != QDialog::Accepted)
            return std::nullopt;
        return LookupVendorCode;
    };
    // A row already being inserted or edited keeps its state and pending values.
    if (addon_.State() == TDataSetState::dsBrowse)
        addon_.Edit();

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const auto box = [this](const QString& field) {
        auto* edit = new TDBEdit(this);
        edit->SetDataSource(&source_);
        edit->SetDataField(field);
        return edit;
    };
    const auto dateBox = [this](const char* field) {
        auto* edit = new TDBDateEdit(this);
        edit->SetDataSource(&source_);
        edit->SetDataField(QLatin1String(field));
        return edit;
    };
    auto* vendorRow = new QHBoxLayout;
    Vendor = box(vendorField_);
    Vendor->setMaxLength(10);
    if (HostCodeFormat.vendorUpper)
        Vendor->SetCharCase(TEditCharCase::ecUpperCase);
    // A whole vendor code shows, not its last letters.
    Vendor->setMinimumWidth(Vendor->fontMetrics().horizontalAdvance(QString(12, QLatin1Char('W'))));
    VendorLookupBtn = new QPushButton(QStringLiteral("..."), this);
    VendorLookupBtn->setAutoDefault(false);
    // Tab from the vendor goes on to the invoice number; the picker is a
    // click or F4 away.
    VendorLookupBtn->setFocusPolicy(Qt::NoFocus);
    VendorName = new QLabel(this);
    vendorRow->addWidget(Vendor);
    vendorRow->addWidget(VendorLookupBtn);
    vendorRow->addWidget(VendorName, 1);
    form->addRow(QStringLiteral("Vendor"), vendorRow);
    InvoiceNo = box(QStringLiteral("altsupinvoice"));
    form->addRow(QStringLiteral("Invoice No"), InvoiceNo);
    Amount = box(QStringLiteral("addchgamt"));
    form->addRow(QStringLiteral("Amount"), Amount);
    InvoiceDate = dateBox("altsupinvdate");
    form->addRow(QStringLiteral("Invoice Date"), InvoiceDate);
    AcctDate = dateBox("altsupacctdate");
    form->addRow(QStringLiteral("Accounting Date"), AcctDate);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    CancelBtn = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(
        VendorLookupBtn, &QPushButton::clicked, this, [this] { guarded([this] { VendorLookupClick(); }); });
    connect(Vendor, &QLineEdit::editingFinished, this, [this] {
        guarded([this] {
            // The name is looked up from the row, not from the box, so the typed code must reach
            // the row first.
            Vendor->UpdateRecord();
            ShowVendorName();
        });
    });
    auto* keys = new KeyPreview(this);
    keys->bindIf(Qt::Key_F4, [this] {
        // F4 counts as handled only while the vendor box has the focus; elsewhere it opens no
        // picker.
        if (!Vendor->hasFocus())
            return false;
        guarded([this] { VendorLookupClick(); });
        return true;
    });
    ShowVendorName();
}

void TAltVendorAddonDialog::ShowVendorName()
{
    VendorName->setText(HostVendorName(addon_.FieldByName(vendorField_).AsString()));
}

void TAltVendorAddonDialog::VendorLookupClick()
{
    const std::optional<QString> chosen = PickVendor();
    // A cancelled pick leaves the row's vendor unchanged.
    if (chosen)
        addon_.FieldByName(vendorField_).SetAsString(*chosen);
    ShowVendorName();
}

void TAltVendorAddonDialog::UpdateRecord()
{
    // A box that still has the focus may hold text the row has not received, for example when
    // Enter triggers OK, so each box is written explicitly.
    for (TDBEdit* edit : { Vendor, InvoiceNo, Amount })
        edit->UpdateRecord();
    InvoiceDate->UpdateRecord();
    AcctDate->UpdateRecord();
}

void TAltVendorAddonDialog::done(int result)
{
    try {
        // Runs for Cancel as well as OK, so a refused value holds the dialog open either way. It
        // must precede the check below, which reads the row.
        UpdateRecord();
        // Blanks count as empty: vendor "V100" with invoice "  " is caught, so OK stays open while
        // Cancel clears the vendor and closes. A row without a vendor passes with or without an
        // invoice number.
        const bool vendorWithoutInvoice = !addon_.FieldByName(vendorField_).AsString().trimmed().isEmpty()
            && addon_.FieldByName(QStringLiteral("altsupinvoice")).AsString().trimmed().isEmpty();
        if (vendorWithoutInvoice) {
            if (result == QDialog::Accepted) {
                dialogs().error(QStringLiteral("Invoice Number is required."));
                return;
            }
            addon_.FieldByName(vendorField_).Clear();
        }
    } catch (...) {
        // A value the row refuses keeps the dialog open with its message.
        handleApplicationException(std::current_exception());
        return;
    }
    QDialog::done(result);
}
