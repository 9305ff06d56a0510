#include "hostexchange/forms/USNInterface.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "data/JournalDesigns.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "hostexchange/BillingSales.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/KeyPreview.h"
#include "reports/PrintToFileRow.h"
#include "reports/UCRPEDM.h"

namespace {

// The journal of the billing posting when the company has chosen none.
const QString billingJournal = QStringLiteral("IV Billing Posting Journal.crs");

enum Column { LocationColumn = 0, StatusColumn = 10, CategoryColumn = 11 };

}

TSNInterface::TSNInterface(TQZDM& module, TKQBLDM& billing, VendorSession& session, QWidget* parent)
    : QWidget(parent)
    , update_(std::make_unique<hostexchange::BillingSalesUpdate>(module, billing, session))
{
    setObjectName(QStringLiteral("SNInterface"));
    setWindowTitle(QStringLiteral("Update from Billing"));
    setAttribute(Qt::WA_DeleteOnClose);
    if (GFDM != nullptr)
        ReportDesignName = JournalDesign(GFDM->sysjrnls, 22).trimmed();
    if (ReportDesignName.isEmpty())
        ReportDesignName = billingJournal;

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));

    auto* step1 = new QWidget;
    LocationLst = new QComboBox(step1);
    LocationLst->setObjectName(QStringLiteral("LocationLst"));
    LocationLst->setEditable(true);
    TtbTable locations(&module.KQDATA);
    OpenTableOn(locations, "location", "location");
    for (; !locations.Eof(); locations.Next())
        LocationLst->addItem(fieldaccess::text(locations, "location").trimmed());
    LocationLst->setCurrentText(QString());
    auto* changeLocs = new QPushButton(QStringLiteral("&Update Locations"), step1);
    changeLocs->setObjectName(QStringLiteral("ChangeLocs"));
    auto* step1Layout = new QVBoxLayout(step1);
    step1Layout->addWidget(new QLabel(QStringLiteral("Assign Stock Locations to Sales Lines")));
    auto* locationRow = new QHBoxLayout;
    locationRow->addWidget(new QLabel(QStringLiteral("Stock Location")));
    locationRow->addWidget(LocationLst);
    locationRow->addWidget(changeLocs);
    step1Layout->addLayout(locationRow);
    step1Layout->addWidget(new QLabel(QStringLiteral("Hint :- You can hold your Ctrl Key down to select multiple lines")));
    PageControl->addTab(step1, QStringLiteral("Step 1"));

    auto* step2 = new QWidget;
    AcctDate = new QDateEdit(QDate::currentDate(), step2);
    AcctDate->setObjectName(QStringLiteral("AcctDate"));
    AcctDate->setCalendarPopup(true);
    auto* step2Layout = new QVBoxLayout(step2);
    step2Layout->addWidget(new QLabel(QStringLiteral("Assign an Accounting Date for these transactions")));
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(new QLabel(QStringLiteral("Accounting Date")));
    dateRow->addWidget(AcctDate);
    step2Layout->addLayout(dateRow);
    PageControl->addTab(step2, QStringLiteral("Step 2"));

    auto* step3 = new QWidget;
    auto* step3Layout = new QVBoxLayout(step3);
    step3Layout->addWidget(new QLabel(QStringLiteral("Post the Sales")));
    PrintSetup = new QPushButton(QStringLiteral("Printer &Setup"), step3);
    PreviewBtn = new QPushButton(QStringLiteral("Pre&view"), step3);
    Printjnl = new QPushButton(QStringLiteral("P&rint"), step3);
    PostSales = new QPushButton(QStringLiteral("&Post Sales"), step3);
    PostSales->setObjectName(QStringLiteral("PostSales"));
    auto* tools = new QHBoxLayout;
    for (QPushButton* button : { PrintSetup, PreviewBtn, Printjnl, PostSales })
        tools->addWidget(button);
    tools->addStretch();
    step3Layout->addLayout(tools);
    PName = new QLabel(step3);
    auto* printerRow = new QHBoxLayout;
    printerRow->addWidget(new QLabel(QStringLiteral("Printer")));
    printerRow->addWidget(PName, 1);
    step3Layout->addLayout(printerRow);
    const PrintToFileRow toFile = AddPrintToFileRow(*step3Layout, step3, PrintToFileEntries::ExportTypesOnly);
    PrttoFile = toFile.box;
    FileFmt = toFile.types;
    pb1 = new QProgressBar(step3);
    pb1->setVisible(false);
    step3Layout->addWidget(pb1);
    PageControl->addTab(step3, QStringLiteral("Step 3"));

    auto* step4 = new QWidget;
    auto* step4Layout = new QVBoxLayout(step4);
    step4Layout->addWidget(new QLabel(QStringLiteral("Clear non-stock entries")));
    ClearBtn = new QPushButton(QStringLiteral("Clear"), step4);
    ClearBtn->setObjectName(QStringLiteral("Clear"));
    step4Layout->addWidget(ClearBtn);
    step4Layout->addStretch();
    PageControl->addTab(step4, QStringLiteral("Step 4"));

    snigrid = new QTableWidget(this);
    snigrid->setObjectName(QStringLiteral("snigrid"));
    snigrid->setColumnCount(12);
    snigrid->setHorizontalHeaderLabels({ QStringLiteral("Location"), QStringLiteral("Customer"),
        QStringLiteral("Gen Date"), QStringLiteral("Std Item"), QStringLiteral("Job"), QStringLiteral("Extra"),
        QStringLiteral("Cost Code"), QStringLiteral("Quantity"), QStringLiteral("UOM"), QStringLiteral("Sale Value"),
        QStringLiteral("ICStatus"), QStringLiteral("IICAT") });
    snigrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    snigrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    snigrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    snigrid->setColumnHidden(5, !ExtrasInUse);
    snigrid->setColumnHidden(CategoryColumn, !StdCategoriesExist);

    auto* finish = new QPushButton(QStringLiteral("&Finish"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(finish);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addWidget(snigrid, 1);
    layout->addLayout(bottom);

    connect(changeLocs, &QPushButton::clicked, this, [this] { guarded([this] { ChangeLocsClick(); }); });
    connect(PostSales, &QPushButton::clicked, this, [this] { guarded([this] { PostSalesClick(); }); });
    connect(ClearBtn, &QPushButton::clicked, this, [this] { guarded([this] { SpeedButton1Click(); }); });
    connect(PreviewBtn, &QPushButton::clicked, this, [this] { guarded([this] { RunJournal(1); }); });
    connect(Printjnl, &QPushButton::clicked, this, [this] { guarded([this] { RunJournal(2); }); });
    connect(PrintSetup, &QPushButton::clicked, this, [this] {
        guarded([this] {
            if (CRPEDM != nullptr)
                PName->setText(CRPEDM->ReportPrinterSetup(ReportDesignName));
        });
    });
    connect(finish, &QPushButton::clicked, this, &QWidget::close);
    (new KeyPreview(this))->bind(Qt::Key_F3, [this] { close(); }, KeyMoment::Release);
    enableJournal(false);

    update_->Load();
    fillGrid();
    resize(900, 520);
}

TSNInterface::~TSNInterface() = default;

void TSNInterface::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (activated_)
        return;
    activated_ = true;
    if (CRPEDM != nullptr)
        guarded([this] { PName->setText(CRPEDM->LoadReportPrinterDefaults(ReportDesignName)); });
    if (update_->ItemsWithoutReference()) {
        PageControl->setEnabled(false);
        QTimer::singleShot(0, this, [this] {
            dialogs().information(QStringLiteral("Some of your items do not have Sernavo inferface codes.\n"
                                                 "Please run the Send Items to Billing from the setup menu to "
                                                 "rectify the situation."));
            close();
        });
    }
}

void TSNInterface::enableJournal(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*> { PrintSetup, PreviewBtn, Printjnl, PrttoFile })
        w->setEnabled(enabled);
    FileFmt->setEnabled(enabled && PrttoFile->isChecked());
}

void TSNInterface::fillGrid()
{
    snigrid->clearSelection();
    snigrid->setRowCount(int(update_->Lines.size()));
    int row = 0;
    for (const hostexchange::BillingLine& line : update_->Lines) {
        const QStringList cells { line.location, line.customer.trimmed(), line.generated.toString(Qt::ISODate),
            line.standardItem, line.job.trimmed(), line.extra.trimmed(), line.costCode.trimmed(),
            QString::number(line.units), line.unit, QString::number(line.amount, 'f', 2), update_->Status(line),
            line.category.trimmed() };
        for (int column = 0; column < cells.size(); ++column) {
            auto* cell = new QTableWidgetItem(cells[column]);
            if (column == StatusColumn)
                cell->setForeground(Qt::red);
            snigrid->setItem(row, column, cell);
        }
        ++row;
    }
}

void TSNInterface::ChangeLocsClick()
{
    const QString location = LocationLst->currentText().trimmed().toUpper();
    for (const QModelIndex& index : snigrid->selectionModel()->selectedRows())
        update_->Lines[std::size_t(index.row())].location = location;
    fillGrid();
}

void TSNInterface::PostSalesClick()
{
    PageControl->setEnabled(false);
    pb1->setVisible(true);
    struct Restore {
        TSNInterface* window;
        ~Restore()
        {
            window->pb1->setVisible(false);
            window->PageControl->setEnabled(true);
        }
    } restore { this };
    const QList<qint64> written = update_->PostSales(AcctDate->date());
    fillGrid();
    dialogs().information(QStringLiteral("Sales update completed successfully."));
    journal_ += written;
    if (!journal_.isEmpty()) {
        dialogs().information(QStringLiteral("You should now print your posting journal."));
        enableJournal(true);
    }
}

void TSNInterface::SpeedButton1Click()
{
    update_->Clear();
    fillGrid();
}

void TSNInterface::RunJournal(int kind)
{
    if (CRPEDM == nullptr)
        throw Exception(QStringLiteral("The report module is not available."));
    QStringList counters;
    for (const qint64 counter : journal_)
        counters << QString::number(counter);
    TCRPEDM& reports = *CRPEDM;
    reports.ReportDesignName = ReportDesignName;
    reports.Crpe1.ReportName = ReportFolder + ReportDesignName;
    reports.Crpe1.SelectionFormula = QStringLiteral("{ictrans.counter} in [") + counters.join(QLatin1Char(',')) + QLatin1Char(']');
    reports.EmailTo.clear();
    reports.RunReport(kind, FileFmt->currentIndex(), PrttoFile->isChecked(), true);
}
