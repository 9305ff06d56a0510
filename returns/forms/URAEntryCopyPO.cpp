/*
 * Asks for one return type and copies an order's lines into the current RA. The dialog itself only
 * collects the type and shows progress; OK passes both the type's text and a progress callback to
 * data_, which must outlive the dialog because it is held by reference.
 */
#include "returns/forms/URAEntryCopyPO.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "platform/ui/GuardedStep.h"
#include "returns/RAEntryData.h"

TRAEntryCopyPO::TRAEntryCopyPO(QWidget* owner, RAEntryData& data, const QString& ponumber)
    : QDialog(owner)
    , data_(data)
    , ponumber_(ponumber)
{
    setObjectName(QStringLiteral("RAEntryCopyPO"));
    setWindowTitle(QStringLiteral("Copy PO"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Copy from Purchase Order"), new QLabel(ponumber, this));
    ReturnType = new QComboBox(this);
    for (const RAReturnType& type : data_.State.ReturnTypes)
        ReturnType->addItem(type.description);
    // The first type is preselected. With no types the index is -1, and OKClick then passes an
    // empty text.
    ReturnType->setCurrentIndex(ReturnType->count() > 0 ? 0 : -1);
    form->addRow(QStringLiteral("Set return type to "), ReturnType);
    layout->addLayout(form);
    Progress = new QProgressBar(this);
    Progress->setRange(0, 100);
    Progress->setValue(0);
    layout->addWidget(Progress);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { guarded([this] { OKClick(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TRAEntryCopyPO::OKClick()
{
    // An exception here skips accept, so the dialog stays open.
    data_.CopyFromOrder(ponumber_, ReturnType->currentText(), [this](int done, int total) {
        Progress->setMaximum(total);
        Progress->setValue(done);
    });
    // Fills the bar even if the callback was never called or reported a total of 0, which Qt shows
    // as a busy indicator.
    Progress->setMaximum(100);
    Progress->setValue(100);
    accept();
}
