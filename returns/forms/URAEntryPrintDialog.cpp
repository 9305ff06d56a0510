#include "returns/forms/URAEntryPrintDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/JournalDesigns.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "orders/OrderPrintDesigns.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/KeyPreview.h"
#include "reports/PrintToFileRow.h"
#include "reports/UCRPEDM.h"

namespace {

// The journal kind of the company's RA format.
constexpr int raFormatJournalKind = 25;

}

TRAEntryPrintDialog::TRAEntryPrintDialog(QWidget* owner, const QString& ranumber)
    : QDialog(owner)
    , ranumber_(ranumber)
{
    setObjectName(QStringLiteral("RAEntryPrintDialog"));
    setWindowTitle(QStringLiteral("Print Return Authority"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    ReportDate = new TDateEdit(QDate::currentDate(), this);
    ReportDate->setCalendarPopup(true);
    form->addRow(QStringLiteral("Report Date"), ReportDate);
    DesignList = new QComboBox(this);
    DesignList->setEditable(true);
    DesignList->setInsertPolicy(QComboBox::NoInsert);
    connect(DesignList, &QComboBox::textActivated, this,
        [this](const QString& design) { guarded([this, design] { DesignChosen(design); }); });
    form->addRow(QStringLiteral("RA Design "), DesignList);
    PrinterName = new QLabel(this);
    form->addRow(QString(), PrinterName);
    layout->addLayout(form);
    const PrintToFileRow fileRow = AddPrintToFileRow(*layout, this);
    PrintToFile = fileRow.box;
    FileTypes = fileRow.types;
    auto* buttons = new QGridLayout;
    const auto button = [this, buttons](const QString& caption, int row, int column, auto handler) {
        auto* b = new QPushButton(caption, this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [handler] { guarded(handler); });
        buttons->addWidget(b, row, column);
    };
    button(QStringLiteral("New Design"), 0, 0, [this] { NewDesignClick(); });
    button(QStringLiteral("&Cancel"), 0, 1, [this] { reject(); });
    button(QStringLiteral("P&rint"), 0, 2, [this] { PrintClick(); });
    button(QStringLiteral("&Preview"), 1, 0, [this] { PreviewClick(); });
    button(QStringLiteral("Email"), 1, 1, [this] { EmailClick(); });
    button(QStringLiteral("Printer &Setup"), 1, 2, [this] { PrinterSetupClick(); });
    layout->addLayout(buttons);
    auto* keys = new KeyPreview(this);
    keys->bindIf(Qt::Key_F4, [this] {
        if (!DesignList->hasFocus())
            return false;
        DesignList->showPopup();
        return true;
    });

    // The menu group is compared as a quoted value: a quote in the group
    // name selects exactly that group.
    QString group;
    {
        const TableScope control(QZDM->POCtl);
        QZDM->POCtl.First();
        group = QZDM->POCtl.FieldByName(QStringLiteral("raformmenu")).AsString().trimmed();
    }
    TtbTable rmenu(&GFDM->GFDATA);
    rmenu.SetTableName(QStringLiteral("rmenu"));
    DesignList->addItems(orders::MenuGroupDesigns(rmenu, group));
    const QString design = JournalDesign(GFDM->sysjrnls, raFormatJournalKind);
    DesignList->setCurrentIndex(-1);
    DesignList->setEditText(design);
    TCRPEDM& module = RequireReportModule();
    module.ReportDesignName = design;
    PrinterName->setText(module.LoadReportPrinterDefaults(design));
}

QString TRAEntryPrintDialog::DesignToUse() const
{
    return chosenDesign_.isEmpty() ? DesignList->currentText() : chosenDesign_;
}

void TRAEntryPrintDialog::RunRAReport(int kind)
{
    TCRPEDM& module = RequireReportModule();
    const QString design = DesignToUse();
    module.ReportDesignName = design;
    module.Crpe1.ReportName = module.Settings.ReportFolder + design;
    module.Crpe1.SetParameter(QStringLiteral("RANumber"), ranumber_);
    module.EmailTo.clear();
    module.RunReport(kind, FileTypes->currentIndex(), PrintToFile->isChecked(), true);
}

void TRAEntryPrintDialog::PreviewClick() { RunRAReport(1); }

void TRAEntryPrintDialog::PrintClick()
{
    RunRAReport(2);
    accept();
}

void TRAEntryPrintDialog::EmailClick()
{
    RunRAReport(3);
    accept();
}

void TRAEntryPrintDialog::NewDesignClick()
{
    const std::optional<QString> design = RequireReportModule().ChooseDesignFile();
    if (!design)
        return;
    chosenDesign_ = *design;
    DesignList->setEditText(chosenDesign_);
}

void TRAEntryPrintDialog::DesignChosen(const QString& design)
{
    chosenDesign_ = design;
    PrinterName->setText(RequireReportModule().LoadReportPrinterDefaults(design));
}

void TRAEntryPrintDialog::PrinterSetupClick()
{
    PrinterName->setText(RequireReportModule().ReportPrinterSetup(DesignToUse()));
}
