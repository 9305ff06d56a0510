/*
 * Connects a small dialog to the export and import of price lists as sheet files. The constructor
 * builds the mode box and takes the gauge and buttons from AddSheetExchangeControls. Button1Click
 * exports the current list, Button2Click imports with the chosen mode; both show progress on the
 * same gauge and report the outcome in messages.
 */
#include "inventory/forms/UimportPricelist.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/ImportRunFlag.h"
#include "inventory/PriceListSheet.h"
#include "inventory/forms/SheetExchange.h"
#include "platform/ui/DialogService.h"

namespace {

constexpr int ExchangeHelp = 2650;

}

TImportPriceList::TImportPriceList(TtbDatabase& database, const QString& currentList, QWidget* parent)
    : QDialog(parent)
    , database_(database)
    , currentList_(currentList)
{
    setObjectName(QStringLiteral("ImportPriceList"));
    setWindowTitle(QStringLiteral("Import/Export Price List"));
    auto* layout = new QVBoxLayout(this);
    auto* modeRow = new QHBoxLayout;
    auto* modeLabel = new QLabel(QStringLiteral("Import &Mode"), this);
    modeRow->addWidget(modeLabel);
    ImportMode = new QComboBox(this);
    // Alt+M goes to the box; without its buddy the label would show the "&".
    modeLabel->setBuddy(ImportMode);
    // The order matters: Button2Click treats index 1 as permission to update existing items, and
    // index 0 is the default.
    ImportMode->addItems({ QStringLiteral("Don't Modify Existing Item"), QStringLiteral("Update Existing Item") });
    ImportMode->setCurrentIndex(0);
    modeRow->addWidget(ImportMode);
    layout->addLayout(modeRow);
    const SheetExchangeControls controls = AddSheetExchangeControls(
        *this, *layout, ExchangeHelp, [this] { Button1Click(); }, [this] { Button2Click(); });
    G1 = controls.gauge;
    FinishButton = controls.finish;
    ExportButton = controls.exportButton;
    ImportButton = controls.importButton;
}

void TImportPriceList::Button1Click()
{
    const QString path = ChooseSheetFile(true);
    if (path.isEmpty())
        return;
    // The maximum is set before the value because QProgressBar ignores a value outside its range.
    const int written = inventory::ExportPriceList(database_, currentList_, path, [this](int done, int total) {
        G1->setMaximum(total);
        G1->setValue(done);
    });
    G1->setValue(0);
    if (written == 0)
        dialogs().showMessage(QStringLiteral("Nothing to export"));
    else
        dialogs().showMessage(QString::number(written) + QStringLiteral(" items have been exported to file"));
}

void TImportPriceList::Button2Click()
{
    const QString path = ChooseSheetFile(false);
    if (path.isEmpty())
        return;
    // The destructor puts the gauge back to zero on every way out, also when the import throws.
    struct GaugeReset {
        QProgressBar* gauge;
        ~GaugeReset() { gauge->setValue(0); }
    } reset { G1 };
    // The import runs inside the holder of the ImportInventory flag, and its counts are passed
    // back through that call.
    const inventory::PriceListImportCounts counts = RunHoldingPostingFlag(PostingFlag::ImportInventory, [&] {
        return inventory::ImportPriceList(
            database_, path, ImportMode->currentIndex() == 1, [this](int row, int total) {
                G1->setMaximum(total);
                // The gauge stays one behind the reported row: row 5 of 20 shows 4.
                G1->setValue(row - 1);
            });
    });
    for (const QString& message : inventory::PriceListImportMessages(counts))
        dialogs().showMessage(message);
}
