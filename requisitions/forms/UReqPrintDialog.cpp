/*
 * Sends one requisition or its picking slip to preview, printer, e-mail or fax by filling the
 * report module and calling RunReport. The constructor settles the selection, then LookUpDesign
 * finds its design and printer. From there the user can switch the selection or choose another
 * design file, and each output button ends in RunRequisitionReport. OutputDesign decides which
 * design counts at that moment. The selection is remembered in the registry, except in the orders
 * view.
 */
#include "requisitions/forms/UReqPrintDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "data/FolderSettings.h"
#include "data/JournalDesigns.h"
#include "data/UGFDM.h"
#include "platform/core/Errors.h"
#include "platform/settings/Registry.h"
#include "platform/ui/DialogService.h"
#include "reports/PrintToFileRow.h"
#include "reports/UCRPEDM.h"

namespace {

const QString reqPrintKey = QStringLiteral("Software\\Quorvel\\POReqPrintSet\\PORequ");

}

int LoadRequisitionPrintOption()
{
    TRegistry registry;
    // A missing key or value counts as 0, Picking Slip, and so does a stored number other than 1:
    // 5 is read as 0.
    if (!registry.OpenKeyReadOnly(reqPrintKey) || !registry.ValueExists(QStringLiteral("PrintOption")))
        return 0;
    return registry.ReadInteger(QStringLiteral("PrintOption")) == 1 ? 1 : 0;
}

void SaveRequisitionPrintOption(int option)
{
    TRegistry registry;
    registry.OpenKey(reqPrintKey, true);
    registry.WriteInteger(QStringLiteral("PrintOption"), option);
}

TReqPrintDialog::TReqPrintDialog(QWidget* owner, const QString& requisitionNo)
    : QDialog(owner)
    , requisitionNo_(requisitionNo)
    , ordersView_(ModeKey.compare(QLatin1String("orders"), Qt::CaseInsensitive) == 0)
{
    setObjectName(QStringLiteral("ReqPrintDialog"));
    setWindowTitle(QStringLiteral("Print Requsition"));
    BuildControls();
    // The orders view fixes the selection to the requisition and hides the choice; the remembered
    // option is neither read here nor written in FormTypeClick.
    if (ordersView_) {
        Requisition->setChecked(true);
        FormType->hide();
    } else {
        (LoadRequisitionPrintOption() == 1 ? Requisition : PickingSlip)->setChecked(true);
    }
    // setChecked does not raise the group's buttonClicked, so the first design is looked up here
    // and the remembered option is not written back.
    LookUpDesign();
}

void TReqPrintDialog::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* selection = new QGroupBox(QStringLiteral("Selection"), this);
    FormType = selection;
    auto* choices = new QVBoxLayout(selection);
    PickingSlip = new QRadioButton(QStringLiteral("Picking Slip"), selection);
    Requisition = new QRadioButton(QStringLiteral("Requisition"), selection);
    choices->addWidget(PickingSlip);
    choices->addWidget(Requisition);
    auto* group = new QButtonGroup(this);
    group->addButton(PickingSlip);
    group->addButton(Requisition);
    connect(group, &QButtonGroup::buttonClicked, this, [this] { FormTypeClick(); });
    layout->addWidget(selection);

    auto* form = new QFormLayout;
    DesignName = new QLabel(this);
    form->addRow(QStringLiteral("Design "), DesignName);
    PrinterName = new QLabel(this);
    form->addRow(QString(), PrinterName);
    layout->addLayout(form);
    ShowCompleted = new QCheckBox(QStringLiteral("Show completed lines"), this);
    ShowCompleted->setChecked(true);
    layout->addWidget(ShowCompleted);

    const PrintToFileRow fileRow = AddPrintToFileRow(*layout, this);
    PrttoFile = fileRow.box;
    FileTypes = fileRow.types;

    auto* buttons = new QGridLayout;
    const auto button = [this, buttons](const QString& caption, int row, int column, auto handler) {
        auto* b = new QPushButton(caption, this);
        // Qt makes push buttons in a dialog auto-default; with that off, Enter does not start one
        // of the outputs.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
        buttons->addWidget(b, row, column);
        return b;
    };
    button(QStringLiteral("New Design"), 0, 0, [this] {
        ChgSpecClick();
    })->setToolTip(QStringLiteral("Change PO Design"));
    button(QStringLiteral("&Cancel"), 0, 1, [this] { reject(); });
    button(QStringLiteral("P&rint"), 0, 2, [this] { PrintBtnClick(); });
    button(QStringLiteral("&Preview"), 1, 0, [this] { PrtPreviewClick(); });
    button(QStringLiteral("Fax"), 1, 1, [this] { FaxBtClick(); })->setToolTip(QStringLiteral("Fax Online"));
    button(QStringLiteral("Email"), 1, 2, [this] { EmailBtnClick(); });
    button(QStringLiteral("Printer &Setup"), 2, 0, [this] { PrtSetupClick(); });
    layout->addLayout(buttons);
}

int TReqPrintDialog::Selection() const { return Requisition->isChecked() ? 1 : 0; }

int TReqPrintDialog::SelectionJournalKind() const
{
    return Selection() == 1 ? RequisitionJournalKind : PickingSlipJournalKind;
}

void TReqPrintDialog::LookUpDesign()
{
    const QString design = JournalDesign(GFDM->sysjrnls, SelectionJournalKind());
    // The label is more than display: OutputDesign reads the name back from it for preview, print
    // and e-mail.
    DesignName->setText(design);
    TCRPEDM& module = RequireReportModule();
    module.ReportDesignName = design;
    PrinterName->setText(module.LoadReportPrinterDefaults(design));
}

void TReqPrintDialog::FormTypeClick()
{
    LookUpDesign();
    if (!ordersView_)
        SaveRequisitionPrintOption(Selection());
}

void TReqPrintDialog::ChgSpecClick()
{
    FileRequest request;
    request.startFolder = RequireReportModule().Settings.ReportFolder;
    request.filter = QStringLiteral("Crystal Reports (*.crs)|*.crs");
    const std::optional<QString> file = dialogs().chooseOpenFile(request);
    if (!file)
        return;
    // Only the file name is kept, because RunRequisitionReport puts ReportFolder in front of it:
    // choosing Slip.crs runs ReportFolder + "Slip.crs". The design therefore has to lie in that
    // folder.
    chosenDesign_ = QFileInfo(*file).fileName();
    DesignName->setText(chosenDesign_);
    TCRPEDM& module = RequireReportModule();
    module.ReportDesignName = chosenDesign_;
    PrinterName->setText(module.LoadReportPrinterDefaults(chosenDesign_));
}

QString TReqPrintDialog::OutputDesign(int kind) const
{
    // A design chosen by hand wins for every kind. Without one, fax (4) looks the journal design
    // up again, while the other kinds take the name on the label.
    if (!chosenDesign_.isEmpty())
        return chosenDesign_;
    return kind == 4 ? JournalDesign(GFDM->sysjrnls, SelectionJournalKind()) : DesignName->text();
}

void TReqPrintDialog::PrtSetupClick()
{
    // Kind 2 asks for the design the printer output would use.
    PrinterName->setText(RequireReportModule().ReportPrinterSetup(OutputDesign(2)));
}

void TReqPrintDialog::RunRequisitionReport(int kind)
{
    TCRPEDM& module = RequireReportModule();
    const QString design = OutputDesign(kind);
    module.ReportDesignName = design;
    // The folder is joined without a separator, so ReportFolder has to end with one.
    module.Crpe1.ReportName = module.Settings.ReportFolder + design;
    module.Crpe1.SetParameter(QStringLiteral("Requisition"), requisitionNo_);
    module.Crpe1.SetParameter(QStringLiteral("Completed"),
        ShowCompleted->isChecked() ? QStringLiteral("true") : QStringLiteral("False"));
    // Cleared on each run so that an address left from an earlier document is not carried into
    // this one.
    module.EmailTo.clear();
    // Only EAbort ends quietly; other exceptions go on to the caller.
    try {
        module.RunReport(kind, FileTypes->currentIndex(), PrttoFile->isChecked(), true);
    } catch (const EAbort&) {
        // A chooser of the report path (file, address) was cancelled: the
        // dialog stays open with nothing sent.
        return;
    }
}
