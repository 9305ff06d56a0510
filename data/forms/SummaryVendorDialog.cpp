/*
 * Ties six edit boxes to fields of the caller's header record, so the dialog has no result of its
 * own to copy back. OK and Cancel both end in done, where a blank name stops an OK. The header is
 * neither posted nor cancelled here; that stays with the caller.
 */
#include "data/forms/SummaryVendorDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DialogService.h"

TSummaryVendorDialog::TSummaryVendorDialog(TDataSource& header, QWidget* parent)
    : QDialog(parent)
    , header_(header)
{
    setWindowTitle(QStringLiteral("Summary Vendor Details"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const auto box = [this](const char* field) {
        auto* edit = new TDBEdit(this);
        edit->SetDataSource(&header_);
        edit->SetDataField(QLatin1String(field));
        return edit;
    };
    VendorName = box("vendorname");
    form->addRow(QStringLiteral("Name"), VendorName);
    Address1 = box("vendoradd1");
    form->addRow(QStringLiteral("Address"), Address1);
    Address2 = box("vendoradd2");
    form->addRow(QString(), Address2);
    auto* place = new QHBoxLayout;
    City = box("vendorcity");
    State = box("vendorstate");
    Zip = box("vendorzip");
    place->addWidget(City, 3);
    place->addWidget(State, 1);
    place->addWidget(Zip, 2);
    form->addRow(QStringLiteral("City  St  ZIP"), place);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OKBtn = buttons->button(QDialogButtonBox::Ok);
    CancelBtn = buttons->button(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TSummaryVendorDialog::done(int result)
{
    if (result == QDialog::Accepted) {
        // A box can still hold typing its field has not received, for example when Enter triggers
        // OK while the box keeps the focus. Flushing all six first makes the name test below read
        // what is on the screen.
        for (TDBEdit* edit : { VendorName, Address1, Address2, City, State, Zip })
            edit->UpdateRecord();
        // The trim makes a name of spaces count as blank. Returning before QDialog::done is what
        // keeps the dialog open; Cancel skips this whole block.
        if (header_.DataSet()->FieldByName(QStringLiteral("vendorname")).AsString().trimmed().isEmpty()) {
            dialogs().warning(QStringLiteral("You must enter a name for this summary vendor!"));
            return;
        }
    }
    QDialog::done(result);
}
