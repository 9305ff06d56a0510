/*
 * Asks for a stock location and runs the preparation for a physical count on it. The constructor
 * builds the window and fills the combo box from the location table. Start leads to
 * SpeedButton1Click, which checks the entry, asks again when the location is already prepared, and
 * hands the work to inventory::PrepareLocation. Its result decides between a warning that leaves
 * the window open and a success message followed by closing.
 */
#include "inventory/forms/UStkPrep.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/ControlSettings.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "inventory/PhysicalCounts.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/HourglassCursor.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/MdiWindows.h"

TStockPrepare::TStockPrepare(TQZDM& module, QWidget* parent)
    : QWidget(parent)
    , module_(module)
{
    setObjectName(QStringLiteral("StockPrepare"));
    setWindowTitle(QStringLiteral("Prepare for Physical"));
    // Qt deletes the window once it accepts a close, so a pointer to it must not be used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* text
        = new QLabel(QStringLiteral("This routine will prepare your stock system for a Physical.  It should "
                                    "be performed just prior to performing the inventory count.  Please "
                                    "select a location to prepare and press the Start button."),
            this);
    text->setWordWrap(true);
    auto* box = new QGroupBox(QStringLiteral("Location"), this);
    Location = new QComboBox(box);
    Location->setObjectName(QStringLiteral("Location"));
    // The box also takes typed text, so the location passed on need not be one of the listed
    // items.
    Location->setEditable(true);
    TtbTable locations(&module.KQDATA);
    OpenTableOn(locations, "location", "location");
    for (; !locations.Eof(); locations.Next())
        Location->addItem(fieldaccess::text(locations, "location").trimmed());
    // With an editable box this sets the text itself, so a default location that is not in the
    // list is still shown.
    Location->setCurrentText(CtlDefaultLocation.trimmed());
    (new QVBoxLayout(box))->addWidget(Location);

    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    auto* start = new QPushButton(QStringLiteral("&Start"), this);
    start->setObjectName(QStringLiteral("Start"));
    connect(cancel, &QPushButton::clicked, this, [this] { CloseMdiChild(*this); });
    connect(start, &QPushButton::clicked, this, &TStockPrepare::SpeedButton1Click);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(start);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(box);
    layout->addLayout(buttons);
    (new KeyPreview(this))
        ->bind(
            Qt::Key_F3, [this] { CloseMdiChild(*this); }, KeyMoment::Release);
    setFixedSize(460, 200);
}

void TStockPrepare::SpeedButton1Click()
{
    const QString location = Location->currentText().trimmed();
    if (location.isEmpty()) {
        dialogs().information(QStringLiteral("First choose a location."));
        return;
    }
    // The question comes up just for a location that is already prepared; answering No changes
    // nothing and keeps the window open.
    if (inventory::LocationPrepared(module_, location)
        && !dialogs().confirmYesNo(
            QStringLiteral("This location has already been prepared for a physical count "
                           "and may not have been posted.\nDo you wish to continue")))
        return;
    inventory::Preparation done = inventory::Preparation::Prepared;
    {
        // The inner scope ends the busy cursor before one of the messages below opens.
        HourglassCursor busy;
        done = inventory::PrepareLocation(module_, location);
    }
    if (done == inventory::Preparation::NoItemsStocked) {
        dialogs().warning(QStringLiteral("No inventory items are stocked at this location."));
        return;
    }
    dialogs().information(QStringLiteral("Process completed successfully."));
    CloseMdiChild(*this);
}
