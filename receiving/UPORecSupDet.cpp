/*
 * Collects the name and address of a summary vendor in boxes bound to the receipt header. On OK,
 * done() writes the boxes to the header and checks the name there before letting the dialog close.
 * Posting or cancelling the header record is left to the caller.
 */
#include "receiving/UPORecSupDet.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/DBEdit.h"
#include "platform/ui/DialogService.h"
#include "receiving/PORecData.h"

TPORecSupDet::TPORecSupDet(PORecData& data, QWidget* parent)
    : QDialog(parent)
    , data_(data)
{
    setObjectName(QStringLiteral("PORecSupDet"));
    setWindowTitle(QStringLiteral("Summary Vendor Details"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const auto box = [&](const char* field, const QString& caption) {
        auto* edit = new TDBEdit(this);
        // The boxes share the receipt window's own data source, so they show and change the same
        // header record as that window.
        edit->SetDataSource(&data_.dsRecHeader);
        edit->SetDataField(QLatin1String(field));
        form->addRow(caption, edit);
        return edit;
    };
    VendorName = box("vendorname", QStringLiteral("Name"));
    Address1 = box("vendoradd1", QStringLiteral("Address"));
    Address2 = box("vendoradd2", QString());
    City = box("vendorcity", QStringLiteral("City"));
    State = box("vendorstate", QStringLiteral("State"));
    Zip = box("vendorzip", QStringLiteral("ZIP"));
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OKBtn = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TPORecSupDet::done(int result)
{
    // Cancel skips both the writing and the name check, so the dialog can be left without a name.
    if (result == QDialog::Accepted) {
        for (TDBEdit* edit : { VendorName, Address1, Address2, City, State, Zip })
            edit->UpdateRecord();
        // The name is trimmed before the test, so one made of spaces counts as blank. The return
        // leaves the dialog open with the typed address already in the header.
        if (data_.RecHeader.FieldByName(QStringLiteral("vendorname")).AsString().trimmed().isEmpty()) {
            dialogs().warning(QStringLiteral("You must enter a name for this summary vendor!"));
            return;
        }
    }
    QDialog::done(result);
}
