/*
 * Shows a modal form for a new vendor code and hands back what was typed, or nullopt when the user
 * does not accept. The constructor lays out the rows and wires the buttons; enterNewVendor runs
 * the dialog and calls details() only after it was accepted.
 */
#include "host/programs/VendorEntryDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

VendorEntryDialog::VendorEntryDialog(const QString& vendor, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Korrindale Accounts Payable - New Vendor"));
    // Constructing the form with this installs it as the dialog's layout. addLine fetches it
    // through layout(), so it must exist before the first addLine call.
    auto* form = new QFormLayout(this);
    auto* code = new QLineEdit(vendor.trimmed(), this);
    code->setReadOnly(true);
    form->addRow(QStringLiteral("Vendor:"), code);
    name_ = addLine(QStringLiteral("Name:"), 30);
    address1_ = addLine(QStringLiteral("Address:"), 33);
    address2_ = addLine(QString(), 33);
    city_ = addLine(QStringLiteral("City:"), 30);
    state_ = addLine(QStringLiteral("State:"), 4);
    zip_ = addLine(QStringLiteral("Zip:"), 10);
    phone_ = addLine(QStringLiteral("Phone:"), 15);
    type_ = new QComboBox(this);
    type_->addItems({ QStringLiteral("Supplier"), QStringLiteral("Subcontractor"),
        QStringLiteral("Consultant"), QStringLiteral("Summary"), QStringLiteral("Employee") });
    form->addRow(QStringLiteral("Type:"), type_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // textChanged does not fire for the name's initial empty text, so OK is switched off by hand.
    // A name of blanks alone keeps it off.
    ok->setEnabled(false);
    connect(name_, &QLineEdit::textChanged, ok,
        [ok](const QString& text) { ok->setEnabled(!text.trimmed().isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QLineEdit* VendorEntryDialog::addLine(const QString& label, int maxLength)
{
    auto* edit = new QLineEdit(this);
    edit->setMaxLength(maxLength);
    static_cast<QFormLayout*>(layout())->addRow(label, edit);
    return edit;
}

HostVendorDetails VendorEntryDialog::details() const
{
    // Texts go out untrimmed. The type is the list position plus 1, Supplier 1 to Employee 5, so
    // reordering the items changes the numbers.
    return HostVendorDetails { name_->text(), address1_->text(), address2_->text(), city_->text(),
        state_->text(), zip_->text(), phone_->text(), type_->currentIndex() + 1 };
}

std::optional<HostVendorDetails> WindowTaskUi::enterNewVendor(const QString& vendor)
{
    VendorEntryDialog dialog(vendor);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.details();
}
