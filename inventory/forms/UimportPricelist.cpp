#include "inventory/forms/UimportPricelist.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/FolderSettings.h"
#include "inventory/PriceListSheet.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"

namespace {

constexpr int ExchangeHelp = 2650;

// The .xls chosen in the data folder, or empty when none was.
QString ChosenSheet(bool forWriting)
{
    FileRequest request;
    request.startFolder = DataFolder;
    request.filter = QStringLiteral("XLS|*.xls");
    request.defaultExtension = QStringLiteral("xls");
    const std::optional<QString> chosen
        = forWriting ? dialogs().chooseSaveFile(request) : dialogs().chooseOpenFile(request);
    return chosen.value_or(QString()).trimmed();
}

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
    modeRow->addWidget(new QLabel(QStringLiteral("Import &Mode"), this));
    ImportMode = new QComboBox(this);
    ImportMode->addItems({ QStringLiteral("Don't Modify Existing Item"), QStringLiteral("Update Existing Item") });
    ImportMode->setCurrentIndex(0);
    modeRow->addWidget(ImportMode);
    layout->addLayout(modeRow);
    G1 = new QProgressBar(this);
    G1->setValue(0);
    layout->addWidget(G1);

    auto* buttons = new QHBoxLayout;
    FinishButton = new QPushButton(QStringLiteral("&Finish"), this);
    ExportButton = new QPushButton(QStringLiteral("&Export"), this);
    ExportButton->setToolTip(QStringLiteral("Export to  *.XLS File"));
    ImportButton = new QPushButton(QStringLiteral("&Import"), this);
    ImportButton->setToolTip(QStringLiteral("Import from *.XLS File"));
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    for (QPushButton* button : { FinishButton, ExportButton, ImportButton, help })
        buttons->addWidget(button);
    layout->addLayout(buttons);
    connect(FinishButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ExportButton, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
    connect(ImportButton, &QPushButton::clicked, this, [this] { guarded([this] { Button2Click(); }); });
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(ExchangeHelp); });
}

void TImportPriceList::Button1Click()
{
    const QString path = ChosenSheet(true);
    if (path.isEmpty())
        return;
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
    const QString path = ChosenSheet(false);
    if (path.isEmpty())
        return;
    struct GaugeReset {
        QProgressBar* gauge;
        ~GaugeReset() { gauge->setValue(0); }
    } reset { G1 };
    const inventory::PriceListImportCounts counts
        = inventory::ImportPriceList(database_, path, ImportMode->currentIndex() == 1, [this](int row, int total) {
              G1->setMaximum(total);
              G1->setValue(row - 1);
          });
    for (const QString& message : inventory::PriceListImportMessages(counts))
        dialogs().showMessage(message);
}
