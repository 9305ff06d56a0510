/*
 * Collects the import rules and default codes in combo boxes and turns them into one export or
 * import call of inventory/ItemListSheet. The constructor fills the boxes in an order that
 * matters, because Button2Click casts their positions straight to the option enums. Choosing a
 * location or class rule adjusts the matching default box, so that a usable code stands ready
 * before the import reads it. Export and import share the gauge, which they drive through progress
 * callbacks, and both close with a message about the result.
 */
#include "inventory/forms/UImportItemList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/ImportRunFlag.h"
#include "data/TableScope.h"
#include "inventory/ItemListSheet.h"
#include "inventory/ItemMasterRules.h"
#include "inventory/forms/SheetExchange.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/HourglassCursor.h"

namespace {

constexpr int ItemListHelp = 820;

// Codes of a small file, with their descriptions as shown entries.
void FillCodes(QComboBox& box, TtbDatabase& database, const char* file, const char* code, const char* description)
{
    TtbTable rows(&database);
    rows.SetReadOnly(true);
    OpenTableOn(rows, file, code);
    for (rows.First(); !rows.Eof(); rows.Next()) {
        // The trimmed code is stored as the entry's data apart from the shown text: code "EA "
        // with description "Each " is listed as "EA  Each" but yields "EA". The first entry added
        // becomes the current one, so an empty file alone leaves the box at index -1.
        const QString value = fieldaccess::text(rows, code).trimmed();
        box.addItem(value + QStringLiteral("  ") + rows.FieldByName(QLatin1String(description)).AsString().trimmed(), value);
    }
}

// The position counts from zero and is set after the entries are added, since an empty box has no
// position to select. The parent owns the box.
QComboBox* Choices(QWidget* parent, const QStringList& entries, int chosen)
{
    auto* box = new QComboBox(parent);
    box->addItems(entries);
    box->setCurrentIndex(chosen);
    return box;
}

// Returns the stored code, not the shown text, and an empty string when nothing is selected.
QString ChosenCode(const QComboBox* box) { return box->currentIndex() < 0 ? QString() : box->currentData().toString(); }

}

TImportItemList::TImportItemList(TtbDatabase& database, QWidget* parent)
    : QDialog(parent)
    , database_(database)
{
    setObjectName(QStringLiteral("importitemlist"));
    setWindowTitle(QStringLiteral("Import/Export Item List"));
    // Shared by the rule boxes that become inventory::DefaultUse, so reordering these two entries
    // changes what the import does. Position 1, the fallback for blank or invalid values, is
    // preselected.
    const QStringList defaultUse { QStringLiteral("Use default method"), QStringLiteral("If blank or invalid use default") };
    auto* form = new QFormLayout;
    ImportMode = Choices(this,
        { QStringLiteral("Don't Modify Existing Item"), QStringLiteral("Update Existing Item"),
            QStringLiteral("If Item Code Exists Prompt For New Item Code") },
        0);
    form->addRow(QStringLiteral("Import M&ode"), ImportMode);
    RGmethod = Choices(this, defaultUse, 1);
    // Costing methods count from one and the box from zero: method 1 sits at position 0.
    // Button2Click adds the one back.
    cbmethod = Choices(this, inventory::CostingMethodNames(), inventory::StandardCostMethod - 1);
    form->addRow(QStringLiteral("Costing &Method"), RGmethod);
    form->addRow(QStringLiteral("Default costing method"), cbmethod);
    RGClass = Choices(this, defaultUse, 1);
    luclass = new QComboBox(this);
    FillCodes(*luclass, database, "icclass", "class", "description");
    form->addRow(QStringLiteral("Item &Class"), RGClass);
    form->addRow(QStringLiteral("Default Item Class"), luclass);
    UOM = Choices(this, defaultUse, 1);
    dbluUOMstocking = new QComboBox(this);
    FillCodes(*dbluUOMstocking, database, "uom", "unit", "defconversion");
    form->addRow(QStringLiteral("UOM &Stocking"), UOM);
    form->addRow(QStringLiteral("Default Stocking UOM"), dbluUOMstocking);
    UOMPURCHASING = Choices(this, defaultUse, 1);
    dbluUOMpurchasing = new QComboBox(this);
    FillCodes(*dbluUOMpurchasing, database, "uom", "unit", "defconversion");
    form->addRow(QStringLiteral("UOM &Purchasing"), UOMPURCHASING);
    form->addRow(QStringLiteral("Default Purchasing UOM"), dbluUOMpurchasing);
    // "Dont Assign" comes first here, which shifts the two default rules up by one, so this box
    // has its own enum, LocationUse. The preselected 2 assigns a location, which agrees with the
    // boxes below starting enabled.
    location = Choices(this,
        { QStringLiteral("Dont Assign Item to a Location"), QStringLiteral("Use default method"),
            QStringLiteral("If blank or invalid use default") },
        2);
    luloc = new QComboBox(this);
    FillCodes(*luloc, database, "location", "location", "description");
    CbBin = new QCheckBox(QStringLiteral("Import Bin location"), this);
    form->addRow(QStringLiteral("Item &Location"), location);
    form->addRow(QStringLiteral("Default Location"), luloc);
    form->addRow(QString(), CbBin);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    const SheetExchangeControls controls = AddSheetExchangeControls(
        *this, *layout, ItemListHelp, [this] { Button1Click(); }, [this] { Button2Click(); });
    G1 = controls.gauge;
    FinishButton = controls.finish;
    ExportButton = controls.exportButton;
    ImportButton = controls.importButton;
    // The activated signal comes from a user's choice, not from setCurrentIndex, so code that
    // changes the location or class rule must call the handler itself.
    connect(location, &QComboBox::activated, this, [this] { locationClick(); });
    connect(RGClass, &QComboBox::activated, this, [this] { RGClassClick(); });
}

void TImportItemList::locationClick()
{
    const bool assign = location->currentIndex() != 0;
    // The tick is removed as well as disabled, because Button2Click reads isChecked without
    // looking at whether the box is enabled.
    if (!assign)
        CbBin->setChecked(false);
    CbBin->setEnabled(assign);
    luloc->setEnabled(assign);
    if (assign && luloc->currentIndex() < 0 && luloc->count() > 0)
        luloc->setCurrentIndex(0);
}

void TImportItemList::RGClassClick()
{
    // Position 1 falls back to the default class, so a class is selected if the box has entries
    // but none is current.
    if (RGClass->currentIndex() == 1 && luclass->currentIndex() < 0 && luclass->count() > 0)
        luclass->setCurrentIndex(0);
}

void TImportItemList::Button1Click()
{
    const QString path = ChooseSheetFile(true);
    if (path.isEmpty())
        return;
    const HourglassCursor busy;
    // The total arrives with the progress calls, so the gauge's range is set there and not before
    // the export starts.
    const int written = inventory::ExportItemList(database_, path, [this](int done, int total) {
        G1->setMaximum(total);
        G1->setValue(done);
    });
    G1->setValue(0);
    dialogs().showMessage(QString::number(written) + QStringLiteral(" rows were exported"));
}

void TImportItemList::Button2Click()
{
    const QString path = ChooseSheetFile(false);
    if (path.isEmpty())
        return;
    inventory::ItemListImportOptions options;
    options.existing = inventory::ExistingItems(ImportMode->currentIndex());
    options.methodUse = inventory::DefaultUse(RGmethod->currentIndex());
    // Back from the box position to the method number: position 0 is method 1.
    options.defaultMethod = cbmethod->currentIndex() + 1;
    options.classUse = inventory::DefaultUse(RGClass->currentIndex());
    options.defaultClass = ChosenCode(luclass);
    options.stockingUse = inventory::DefaultUse(UOM->currentIndex());
    options.defaultStockingUnit = ChosenCode(dbluUOMstocking);
    options.purchasingUse = inventory::DefaultUse(UOMPURCHASING->currentIndex());
    options.defaultPurchasingUnit = ChosenCode(dbluUOMpurchasing);
    options.locationUse = inventory::LocationUse(location->currentIndex());
    options.defaultLocation = ChosenCode(luloc);
    options.importBins = CbBin->isChecked();
    // Called for a sheet code that already exists. The code is offered as the starting text, and
    // the dialog's optional answer goes back to the import unchanged.
    options.askNewCode = [](const QString& sheetCode) -> std::optional<QString> {
        InputRequest request;
        request.caption = QStringLiteral("New ItemCode");
        request.prompt = QStringLiteral("This code already exists, Enter a new item code");
        request.defaultText = sheetCode;
        return dialogs().inputText(request);
    };
    // The destructor clears the gauge on a normal return and also when the import throws. It runs
    // at the end of the method, after the closing message.
    struct GaugeReset {
        QProgressBar* gauge;
        ~GaugeReset() { gauge->setValue(0); }
    } reset { G1 };
    const inventory::ItemListImportCounts counts = RunHoldingPostingFlag(PostingFlag::ImportInventory, [&] {
        return inventory::ImportItemList(database_, path, options, [this](int row, int total) {
            G1->setMaximum(total);
            // The gauge stays one behind the reported row: row 1 of 40 shows 0 and row 40 shows
            // 39.
            G1->setValue(row - 1);
        });
    });
    dialogs().showMessage(inventory::ItemListImportMessage(counts));
}
