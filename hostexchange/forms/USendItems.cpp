/*
 * Lets the user choose which item field goes out as the billing unit price, then sends the items
 * and reports the result. The constructor looks once for items without a billing reference; if
 * there are some, the first show queues FormActivate, which creates their codes. OK runs
 * BitBtn1Click, and both long steps drive the same progress bar through a callback.
 */
#include "hostexchange/forms/USendItems.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "hostexchange/BillingItems.h"
#include "inventory/ItemMasterRules.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"

Tsenditems::Tsenditems(TtbDatabase& database, TKQBLDM& billing, VendorSession& session, QWidget* parent)
    : QDialog(parent)
    , database_(database)
    , billing_(billing)
    , session_(session)
    , missingCodes_(hostexchange::ItemsWithoutBillingReference(database))
{
    setObjectName(QStringLiteral("senditems"));
    setWindowTitle(QStringLiteral("Send Items to Billing"));
    auto* options = new QGroupBox(QStringLiteral("Send to Billing Unit Price Field"), this);
    options->setObjectName(QStringLiteral("POptionsLst"));
    POptionsLst = new QButtonGroup(this);
    auto* optionsLayout = new QVBoxLayout(options);
    // The ids follow the order of the captions, 0 to 2, and BitBtn1Click casts the checked one to
    // BillingUnitPrice, so "User Field 3" is sent as value 1. Reordering the captions changes what
    // is sent.
    int id = 0;
    for (const char* caption : { "Unit Cost", "User Field 3", "User Field 4" }) {
        auto* button = new QRadioButton(QLatin1String(caption), options);
        POptionsLst->addButton(button, id++);
        optionsLayout->addWidget(button);
    }
    // With one button checked from the start in an exclusive group, checkedId() cannot give -1.
    POptionsLst->button(0)->setChecked(true);
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(options);
    layout->addWidget(Progress);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn1Click(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void Tsenditems::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (missingCodes_) {
        // Cleared before the step is queued, so that a later show event does not queue it again.
        missingCodes_ = false;
        // Once the dialog is on screen, as its message speaks over it.
        QTimer::singleShot(0, this, [this] { guarded([this] { FormActivate(); }); });
    }
}

void Tsenditems::FormActivate()
{
    dialogs().information(QStringLiteral("Some items do not have Sernavo interface codes.  These will now be created."));
    inventory::GenerateAllBillingCodes(database_, [this](int done, int total) {
        // The maximum goes first because QProgressBar ignores a value outside its range: 150 of
        // 200 would be dropped while the maximum was still the default 100.
        Progress->setMaximum(total);
        Progress->setValue(done);
    });
}

void Tsenditems::BitBtn1Click()
{
    const auto result = hostexchange::SendItemsToBilling(database_, billing_, session_,
        hostexchange::BillingUnitPrice(POptionsLst->checkedId()), [this](int done, int total) {
            Progress->setMaximum(total);
            Progress->setValue(done);
        });
    // Reached only when the send did not throw; after a failure the dialog stays open with the
    // choice kept.
    dialogs().information(hostexchange::BillingItemsMessage(result));
    accept();
}

void Tsenditems::keyReleaseEvent(QKeyEvent* event)
{
    // F3 leaves as Cancel does, and is not passed on to QDialog.
    if (event->key() == Qt::Key_F3) {
        reject();
        return;
    }
    QDialog::keyReleaseEvent(event);
}
