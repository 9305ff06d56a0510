// Order entry's vendor details and the FOB and ship-via lists of its header.

#include "orders/forms/UPOEntry.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>

#include "data/UQZDM.h"
#include "orders/forms/UMaintainLists.h"
#include "orders/forms/UPOEntrySupplierDetails.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/GuardedStep.h"

// Passes the current header's vendor and its data source; request.fields keeps its default names.
// A chosen address goes back through ChooseAlternateAddress, and RunDialog shows both the details
// dialog and the insurance dialog opened from it.
void TPOEntry::VendorDetailsClick()
{
    SupplierDetailsRequest request;
    request.header = &data_->dsPOHeader;
    request.vendor = data_->POHeader.FieldByName(QStringLiteral("supplier")).AsString();
    request.readOnly = data_->HeaderCommitted();
    request.chooseAddress
        = [this](const AlternateAddress& address) { data_->ChooseAlternateAddress(address); };
    request.run = RunDialog;
    ShowSupplierDetails(this, QZDM->KQDATA, request);
}

void TPOEntry::MaintainFOBClick()
{
    TMaintainFOB editor(QZDM->KQDATA, this);
    RunDialog(editor);
    // The list is refreshed whatever the editor's result, since entries may have changed before it
    // was closed.
    fobList_->Refresh();
}

void TPOEntry::MaintainShipViaClick()
{
    TMaintainShipVia editor(QZDM->KQDATA, this);
    RunDialog(editor);
    shipViaList_->Refresh();
}

// Builds a header field's list box with a maintain button beside it. The first field of list is
// both the value looked up and the one column shown, so list must be able to name its fields when
// this is called.
TDBLookupCombo* TPOEntry::AddListBox(QWidget* page, QFormLayout* form, const QString& caption,
    const QString& field, TtbTable& list, TDataSource& source, int width,
    const std::function<void()>& maintain)
{
    auto* box = new TDBLookupCombo(page);
    box->setObjectName(field);
    box->SetLookupSource(&source);
    box->LookupField = list.Fields(0).FieldName();
    box->SetSelected({ box->LookupField + QStringLiteral("\t%1\t").arg(width) + caption });
    box->SetDataSource(&data_->dsPOHeader);
    box->SetDataField(field);
    auto* button = new QPushButton(QStringLiteral("..."), page);
    button->setObjectName(field + QStringLiteral("List"));
    button->setMaximumWidth(30);
    button->setToolTip(field == QLatin1String("fob") ? QStringLiteral("Add to FOB  List")
                                                     : QStringLiteral("Add to Ship Via list"));
    // maintain is captured by copy, as the reference passed in may be gone when the button is
    // clicked.
    connect(button, &QPushButton::clicked, this, [maintain] { guarded(maintain); });
    auto* row = new QHBoxLayout;
    row->addWidget(box);
    row->addWidget(button);
    form->addRow(caption, row);
    return box;
}
