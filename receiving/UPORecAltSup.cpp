/*
 * Edits the alternate vendor, invoice number, amount and dates of the current add-on, directly in
 * the shared RecAddons row. The constructor puts the row into edit and fills in missing or very
 * old dates before the boxes are bound to it. Typing or picking a vendor changes the row first,
 * and the name beside the box is then looked up from the row. Both OK and Cancel end in done(),
 * which writes the boxes to the row and decides whether the dialog may close; the row itself is
 * not posted here.
 */
#include "receiving/UPORecAltSup.h"

#include <optional>

#include <QDate>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/forms/UVendorLookup.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/ApplicationErrors.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/KeyPreview.h"
#include "receiving/PORecData.h"

namespace {

using fieldaccess::fieldOf;

}

TPORecAltSup::TPORecAltSup(PORecData& data, QWidget* parent)
    : QDialog(parent)
    , data_(data)
    , source_(&data.RecAddons)
{
    setObjectName(QStringLiteral("PORecAltSup"));
    setWindowTitle(QStringLiteral("Alternate Vendor Addon Setup"));
    // Kept as a replaceable function so that the lookup can run without the host's picker. The
    // picker leaves its choice in LookupVendorCode, which is read only after it was accepted.
    PickVendor = [this]() -> std::optional<QString> {
        if (KQAPDM == nullptr)
            return std::nullopt;
        TVendorLookup picker(this);
        if (picker.exec() != QDialog::Accepted)
            return std::nullopt;
        return LookupVendorCode;
    };
    TtbTable& addon = data_.RecAddons;
    // A row already in edit or insert is left as it is, so values entered there before the dialog
    // opened are kept.
    if (addon.State() == TDataSetState::dsBrowse)
        addon.Edit();
    const QDate today = QDate::currentDate();
    for (const char* name : { "altsupinvdate", "altsupacctdate" }) {
        const QDate date = fieldOf(addon, name).AsDate();
        // daysTo(today) is positive for past dates: one 10,000 days back stays, one 10,001 days
        // back becomes today. A future date gives a negative count and is kept.
        if (!date.isValid() || date.daysTo(today) > 10000)
            fieldOf(addon, name).SetAsDate(today);
    }

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const auto box = [this](const char* field) {
        auto* edit = new TDBEdit(this);
        edit->SetDataSource(&source_);
        edit->SetDataField(QLatin1String(field));
        return edit;
    };
    const auto dateBox = [this](const char* field) {
        auto* edit = new TDBDateEdit(this);
        edit->SetDataSource(&source_);
        edit->SetDataField(QLatin1String(field));
        return edit;
    };
    auto* vendorRow = new QHBoxLayout;
    Vendor = box("altsupcode");
    Vendor->setMaxLength(10);
    if (HostCodeFormat.vendorUpper)
        Vendor->SetCharCase(TEditCharCase::ecUpperCase);
    VendorLookupBtn = new QPushButton(QStringLiteral("..."), this);
    VendorLookupBtn->setAutoDefault(false);
    VendorName = new QLabel(this);
    vendorRow->addWidget(Vendor);
    vendorRow->addWidget(VendorLookupBtn);
    vendorRow->addWidget(VendorName, 1);
    form->addRow(QStringLiteral("Vendor"), vendorRow);
    InvoiceNo = box("altsupinvoice");
    form->addRow(QStringLiteral("Invoice No"), InvoiceNo);
    Amount = box("addchgamt");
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
            // ShowVendorName reads the code from the row, not from the box, so the box has to be
            // written first.
            Vendor->UpdateRecord();
            ShowVendorName();
        });
    });
    auto* keys = new KeyPreview(this);
    // F4 acts only while the vendor box has the focus; elsewhere false reports the key as not
    // handled.
    keys->bindIf(Qt::Key_F4, [this] {
        if (!Vendor->hasFocus())
            return false;
        guarded([this] { VendorLookupClick(); });
        return true;
    });
    ShowVendorName();
}

void TPORecAltSup::ShowVendorName()
{
    const QString code = fieldOf(data_.RecAddons, "altsupcode").AsString();
    QString name;
    // The name is read from the current KQSUPPLIERS record, so this relies on HostVendorExists
    // having just moved that table to the vendor. Without the host module or a matching vendor the
    // label is emptied, so no earlier name stays beside a new code.
    if (KQAPDM != nullptr && data_.HostVendorExists(code))
        name = KQAPDM->KQSUPPLIERS.FieldByName(QStringLiteral("VNAME")).AsString().trimmed();
    VendorName->setText(name);
}

void TPORecAltSup::VendorLookupClick()
{
    const std::optional<QString> chosen = PickVendor();
    if (chosen) {
        // The code goes into the row, and the bound box follows it. A cancelled picker changes
        // nothing.
        fieldOf(data_.RecAddons, "altsupcode").SetAsString(*chosen);
        ShowVendorName();
    }
}

void TPORecAltSup::UpdateRecord()
{
    for (TDBEdit* edit : { Vendor, InvoiceNo, Amount })
        edit->UpdateRecord();
    InvoiceDate->UpdateRecord();
    AcctDate->UpdateRecord();
}

// Returning without calling QDialog::done keeps the dialog open. With vendor "V1" and a blank
// invoice number, OK shows the message and returns, while Cancel clears the vendor and closes.
// With an invoice number present, both close and the vendor stays.
void TPORecAltSup::done(int result)
{
    try {
        // The check below reads the row, so text still sitting in a box must reach it first. This
        // happens on Cancel too, so Cancel does not take back what was typed.
        UpdateRecord();
        TtbTable& addon = data_.RecAddons;
        const bool vendorWithoutInvoice = !fieldOf(addon, "altsupcode").AsString().trimmed().isEmpty()
            && fieldOf(addon, "altsupinvoice").AsString().trimmed().isEmpty();
        if (vendorWithoutInvoice) {
            if (result == QDialog::Accepted) {
                dialogs().error(QStringLiteral("Invoice Number is required."));
                return;
            }
            fieldOf(addon, "altsupcode").Clear();
        }
    } catch (...) {
        // A value the add-on refuses keeps the dialog open with its message.
        handleApplicationException(std::current_exception());
        return;
    }
    QDialog::done(result);
}
