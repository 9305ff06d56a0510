/*
 * Gathers the choices for a synchronisation run and passes them as one SMSyncChoice to the data
 * module, which does the work and reports back through the two callbacks set in the constructor.
 * One number ties the sell price options together: the radio button id is also the SMSellPrice
 * value and, plus one, the saved setting. The constructor fills the price lists before it reads
 * the settings, because the saved code is looked up among them, and then derives which boxes are
 * enabled. Start checks the choice, saves it and runs, in that order.
 */
#include "inventory/forms/USMSync.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "inventory/SMSync.h"
#include "platform/db/FieldAccess.h"
#include "platform/settings/Registry.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"

namespace {

// The key contains the program file's name without its last suffix, so a renamed copy of the
// program keeps settings of its own. A file named stock.v2.exe would use stock.v2.
QString settingsKey()
{
    return QStringLiteral("\\Software\\Quorvel\\")
        + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral("\\SMSync");
}

// Takes the caption from the row the table opens on. An empty table or a blank caption yields the
// fallback, so a radio button is not left without a text.
QString userCaption(TQZDM& module, const char* field, const char* fallback)
{
    TtbTable captions(&module.KQDATA);
    OpenTableOn(captions, "sysdesc");
    const QString caption = captions.Eof() ? QString() : fieldaccess::text(captions, field).trimmed();
    return caption.isEmpty() ? QLatin1String(fallback) : caption;
}

}

TSMSync::TSMSync(TQZDM& module, TKQSMDM& serviceParts, QWidget* parent)
    : QDialog(parent)
    , dm_(std::make_unique<inventory::TSMSyncDm>(module, serviceParts))
{
    setObjectName(QStringLiteral("SMSync"));
    setWindowTitle(QStringLiteral("Service Management Synchronization"));

    auto* costs = new QGroupBox(QStringLiteral("Cost Transactions"), this);
    TransDate = new TDateEdit(QDate::currentDate(), costs);
    TransDate->setObjectName(QStringLiteral("TransDate"));
    TransDate->setCalendarPopup(true);
    AcctingDate = new TDateEdit(QDate::currentDate(), costs);
    AcctingDate->setObjectName(QStringLiteral("AcctingDate"));
    AcctingDate->setCalendarPopup(true);
    auto* transLabel = new QLabel(QStringLiteral("Transaction Date"), costs);
    auto* acctLabel = new QLabel(QStringLiteral("Accounting Date"), costs);
    auto* costsLayout = new QGridLayout(costs);
    costsLayout->addWidget(transLabel, 0, 0);
    costsLayout->addWidget(TransDate, 0, 1);
    costsLayout->addWidget(acctLabel, 1, 0);
    costsLayout->addWidget(AcctingDate, 1, 1);
    // The dates can be changed only when the data module synchronises locations. When disabled
    // they still hold today's date, and StartBtnClick passes them on all the same.
    for (QWidget* w : std::initializer_list<QWidget*> { TransDate, AcctingDate, transLabel, acctLabel })
        w->setEnabled(dm_->SyncLocations());

    auto* prices = new QGroupBox(QStringLiteral("Sell Price Field to Send"), this);
    prices->setObjectName(QStringLiteral("SellPrice"));
    SellPrice = new QButtonGroup(this);
    // The order must match inventory::SMSellPrice, since the index becomes the button id and
    // StartBtnClick casts that id back to the enum. A new option in the middle would also shift
    // the meaning of saved settings.
    const QStringList options { userCaption(module, "icuser3", "IV User 3"),
        userCaption(module, "icuser4", "IV User 4"), userCaption(module, "icuser5", "IV User 5"),
        userCaption(module, "icuser6", "IV User 6"), QStringLiteral("% Most Recent Cost"),
        QStringLiteral("Use Price List"), QStringLiteral("No Sell Price") };
    auto* pricesLayout = new QGridLayout(prices);
    // Rounds up, so seven options need (7 + 1) / 2 = 4 rows. The buttons run down the first column
    // and then the second: index 5 lands in row 5 % 4 = 1, column 5 / 4 = 1.
    const int rows = int(options.size() + 1) / 2;
    for (int i = 0; i < options.size(); ++i) {
        auto* button = new QRadioButton(options[i], prices);
        SellPrice->addButton(button, i);
        pricesLayout->addWidget(button, i % rows, i / rows);
    }

    MarkUpEdit = new QLineEdit(this);
    MarkUpEdit->setObjectName(QStringLiteral("MarkUpEdit"));
    // Allows up to three digits and, after a point, up to four more: 125.5 can be typed, 1250
    // cannot. All parts are optional, so an empty text passes too. The validator does not check
    // what setText puts in from the settings.
    MarkUpEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}(\\.\\d{0,4})?")), MarkUpEdit));
    PriceListLst = new QComboBox(this);
    PriceListLst->setObjectName(QStringLiteral("PriceListLst"));
    TtbTable codes(&module.KQDATA);
    OpenTableOn(codes, "icpricecode", "pricelistcode");
    for (; !codes.Eof(); codes.Next()) {
        const QString code = fieldaccess::text(codes, "pricelistcode").trimmed();
        // The bare code is kept as item data beside the text shown. priceListCode and the lookup
        // in readSettings depend on it, so the text can change freely.
        PriceListLst->addItem(code + QStringLiteral(" - ") + fieldaccess::text(codes, "pricelistdesc").trimmed(), code);
    }
    // A combo box selects its first entry when filled; clearing that keeps a list nobody chose
    // from being used.
    PriceListLst->setCurrentIndex(-1);
    auto* markupLabel = new QLabel(QStringLiteral("% Markup on Most Recent Cost"), this);
    markupLabel->setBuddy(MarkUpEdit);
    auto* listLabel = new QLabel(QStringLiteral("Price List"), this);
    listLabel->setBuddy(PriceListLst);

    StartBtn = new QPushButton(QStringLiteral("Start"), this);
    StartBtn->setObjectName(QStringLiteral("StartBtn"));
    StartBtn->setDefault(true);
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    SpeedButton1 = new QPushButton(QStringLiteral("View Log"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    PB1 = new QProgressBar(this);
    PB1->setObjectName(QStringLiteral("PB1"));
    PB1->setVisible(false);

    auto* fields = new QGridLayout;
    fields->addWidget(markupLabel, 0, 0);
    fields->addWidget(MarkUpEdit, 0, 1);
    fields->addWidget(listLabel, 1, 0);
    fields->addWidget(PriceListLst, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SpeedButton1);
    buttons->addStretch();
    buttons->addWidget(StartBtn);
    buttons->addWidget(CloseBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(costs);
    layout->addWidget(prices);
    layout->addLayout(fields);
    layout->addWidget(PB1);
    layout->addLayout(buttons);

    // This must be connected before the label handler below. Qt calls slots in the order of
    // connection, and the labels copy the enabled state that SellPriceClick has just set.
    connect(SellPrice, &QButtonGroup::idClicked, this, [this] { SellPriceClick(); });
    connect(StartBtn, &QPushButton::clicked, this, [this] { guarded([this] { StartBtnClick(); }); });
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { guarded([this] { SpeedButton1Click(); }); });
    dm_->progress = [this](int done, int total) {
        // The maximum goes first because QProgressBar ignores a value outside its range: with the
        // default maximum of 100, step 150 of 250 would not show.
        PB1->setMaximum(total);
        PB1->setValue(done);
    };
    dm_->postingFailed = [](const QString& message) { dialogs().error(message); };

    readSettings();
    // readSettings checks the button with setChecked, which does not emit idClicked, so the boxes
    // have to be brought in step by hand.
    SellPriceClick();
    // The labels follow their boxes.
    connect(SellPrice, &QButtonGroup::idClicked, this, [this, markupLabel, listLabel] {
        markupLabel->setEnabled(MarkUpEdit->isEnabled());
        listLabel->setEnabled(PriceListLst->isEnabled());
    });
    markupLabel->setEnabled(MarkUpEdit->isEnabled());
    listLabel->setEnabled(PriceListLst->isEnabled());
}

// Defined here because the header only declares TSMSyncDm, and unique_ptr needs the complete type
// to delete it.
TSMSync::~TSMSync() = default;

void TSMSync::SellPriceClick()
{
    const int chosen = SellPrice->checkedId();
    MarkUpEdit->setEnabled(chosen == int(inventory::SMSellPrice::MarkupOnRecentCost));
    PriceListLst->setEnabled(chosen == int(inventory::SMSellPrice::PriceList));
}

QString TSMSync::priceListCode() const { return PriceListLst->currentData().toString(); }

void TSMSync::readSettings()
{
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(settingsKey()))
        return;
    const int option = registry.ValueExists(QStringLiteral("SellOption"))
        ? registry.ReadInteger(QStringLiteral("SellOption"))
        : 0;
    // The setting is the button id plus one, so 0, also used when the value is missing, means no
    // choice: button(-1) finds nothing and no button is checked. A saved 6 checks button 5, "Use
    // Price List".
    if (QAbstractButton* button = SellPrice->button(option - 1))
        button->setChecked(true);
    // A saved code that is no longer in the list gives -1, which leaves no price list selected.
    const int list = PriceListLst->findData(registry.ReadString(QStringLiteral("Pricelist")));
    PriceListLst->setCurrentIndex(list);
    MarkUpEdit->setText(registry.ReadString(QStringLiteral("Markup")));
}

void TSMSync::writeSettings()
{
    TRegistry registry;
    registry.OpenKey(settingsKey(), true);
    registry.WriteInteger(QStringLiteral("SellOption"), SellPrice->checkedId() + 1);
    registry.WriteString(QStringLiteral("Pricelist"), priceListCode());
    registry.WriteString(QStringLiteral("Markup"), MarkUpEdit->text());
}

void TSMSync::StartBtnClick()
{
    const int chosen = SellPrice->checkedId();
    inventory::SMSyncChoice choice;
    // With no option chosen sellPrice stays unset and the check is skipped, but the run still goes
    // ahead. Checking before writeSettings means that an exception from the check leaves the saved
    // settings as they were.
    if (chosen >= 0) {
        choice.sellPrice = inventory::SMSellPrice(chosen);
        inventory::CheckSMSyncChoice(*choice.sellPrice, MarkUpEdit->text(), priceListCode());
    }
    writeSettings();
    choice.markup = MarkUpEdit->text().toDouble();
    choice.priceList = priceListCode();
    choice.transactionDate = TransDate->date();
    choice.accountingDate = AcctingDate->date();
    PB1->setVisible(true);
    // The destructor hides the bar again on a normal return and also when Synchronise throws.
    struct HideBar {
        QProgressBar* bar;
        ~HideBar() { bar->setVisible(false); }
    } hide { PB1 };
    dm_->Synchronise(choice);
}

void TSMSync::SpeedButton1Click() { inventory::TSMSyncDm::ShowLog(); }
