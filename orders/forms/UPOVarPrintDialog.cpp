/*
 * Guards and runs the outputs of one change order. Each output button ends in Output, which stores
 * the kind in a variable of this file before RunChangeOrderReport reads it; Printer Setup reads it
 * too. Fax and e-mail must pass the approval limit, then the commit, then the report, and each
 * step can stop the chain. Printing has its own conditions and marks the change order as printed,
 * while a preview skips all checks and leaves the dialog open.
 */
#include "orders/forms/UPOVarPrintDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>

#include "data/FolderSettings.h"
#include "data/JournalDesigns.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "orders/OrderRecords.h"
#include "platform/core/Errors.h"
#include "platform/core/ScopedFlag.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "reports/UCRPEDM.h"

namespace {

using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;

constexpr int coFormatJournal = 3;
constexpr int coFaxFormatJournal = 4;
// These numbers go to RunReport unchanged, so they have to match the kinds the report module
// knows.
constexpr int previewKind = 1;
constexpr int printKind = 2;
constexpr int emailKind = 3;
constexpr int faxKind = 4;

// Kept for the program's run: Printer Setup looks at the last kind asked for.
int changeOrderOutputKind = 0;

const QString overLimitMessage
    = QStringLiteral("You cannot commit this purchase order as it exceeds your approval limit");

}

int TPOVarPrintDialog::OutputKind() { return changeOrderOutputKind; }

TPOVarPrintDialog::TPOVarPrintDialog(QWidget* owner, POVarData& data, std::function<void()> commit)
    : OrderPrintDialog(owner, QStringLiteral("Print Purchase Order Change Order"))
    , data_(data)
    , commit_(std::move(commit))
{
    setObjectName(QStringLiteral("POVarPrintDialog"));
    setWindowTitle(QStringLiteral("Print PO Variation"));
    connect(PrintButton, &QPushButton::clicked, this, [this] { guarded([this] { PrintClick(); }); });
    connect(PreviewButton, &QPushButton::clicked, this, [this] { guarded([this] { PreviewClick(); }); });
    connect(FaxButton, &QPushButton::clicked, this, [this] { guarded([this] { FaxClick(); }); });
    connect(EmailButton, &QPushButton::clicked, this, [this] { guarded([this] { EmailClick(); }); });
    connect(PrinterSetupButton, &QPushButton::clicked, this,
        [this] { guarded([this] { PrinterSetupClick(); }); });

    {
        const TableScope control(QZDM->POCtl);
        QZDM->POCtl.First();
        // Subcontracts have a menu group of their own, so the order type decides which designs are
        // listed.
        const char* groupField
            = orders::OrderTypeOf(text(data_.poheader, "potype")) == orders::OrderType::Subcontract
            ? "subformmenu"
            : "coformmenu";
        TtbTable rmenu(&GFDM->GFDATA);
        rmenu.SetTableName(QStringLiteral("rmenu"));
        DesignList->addItems(orders::MenuGroupDesigns(rmenu, text(QZDM->POCtl, groupField)));
    }
    TCRPEDM& module = RequireReportModule();
    module.ReportDesignName = JournalDesign(GFDM->sysjrnls, coFormatJournal);
    // Clearing the index also empties the edit text, so the text has to be set afterwards. Set
    // this way, the journal design shows even when it is not in the list.
    DesignList->setCurrentIndex(-1);
    DesignList->setEditText(module.ReportDesignName);
    PrinterName->setText(module.LoadReportPrinterDefaults(module.ReportDesignName));
    {
        const TableScope users(GFDM->Users);
        user_ = orders::ReadUserPrintOptions(GFDM->Users, UserID);
    }
    // A user without a record of print options may change the design; one with a record needs the
    // right.
    const bool mayChangeDesign = !user_.found || user_.changeDesign;
    DesignList->setEnabled(mayChangeDesign);
    NewDesignButton->setEnabled(mayChangeDesign);
}

void TPOVarPrintDialog::PrinterSetupClick()
{
    // A design chosen in this dialog comes first. Otherwise the company's fax or ordinary format
    // is taken, depending on the last kind asked for, which may stem from an earlier dialog.
    QString design = chosenDesign_;
    if (design.isEmpty()) {
        const TableScope control(QZDM->Control);
        QZDM->Control.First();
        design = text(QZDM->Control, changeOrderOutputKind == faxKind ? "povarfaxfmt" : "povarfmt").trimmed();
    }
    TCRPEDM& module = RequireReportModule();
    module.ReportDesignName = design;
    PrinterName->setText(module.ReportPrinterSetup(design));
}

// Expects changeOrderOutputKind to be set already. A fax without a chosen design takes the fax
// journal's; other kinds without one use the design already set in the report module.
void TPOVarPrintDialog::RunChangeOrderReport()
{
    TCRPEDM& module = RequireReportModule();
    if (changeOrderOutputKind == faxKind && chosenDesign_.isEmpty()) {
        chosenDesign_ = JournalDesign(GFDM->sysjrnls, coFaxFormatJournal);
        DesignList->setEditText(chosenDesign_);
    }
    if (!chosenDesign_.isEmpty())
        module.ReportDesignName = chosenDesign_;
    module.Crpe1.ReportName = module.Settings.ReportFolder + module.ReportDesignName;
    module.Crpe1.PrintDate = ReportDate->date();
    for (const report::DesignParameter& parameter : module.Crpe1.ParameterFields()) {
        // Only the first eight letters count, in any case: "ponumber" and "PONumber_2" both
        // compare as PONUMBER. Parameters with other names keep what the design gives them.
        const QString name = parameter.name.left(8).toUpper();
        if (name == QLatin1String("PONUMBER"))
            module.Crpe1.SetParameter(QStringLiteral("PONumber"), data_.OrderNumber());
        else if (name == QLatin1String("CONUMBER"))
            module.Crpe1.SetParameter(QStringLiteral("CONumber"), data_.ChangeOrderNumber());
    }
    module.EmailTo = text(data_.poheader, "supemail");
    module.RunReport(changeOrderOutputKind, FileTypes->currentIndex(), PrintToFile->isChecked(), true);
}

bool TPOVarPrintDialog::Output(int kind)
{
    // Stored before the report runs, because the report reads it. It stays set even when the
    // output is cancelled.
    changeOrderOutputKind = kind;
    try {
        RunChangeOrderReport();
    } catch (const EAbort&) {
        return false;
    }
    return true;
}

// A committed change order passes without a question. After a commit the state is read again from
// the data, since commit_ returns nothing.
bool TPOVarPrintDialog::CommitBeforeOutput()
{
    if (data_.ChangeOrderCommitted())
        return true;
    if (!dialogs().confirmOkCancel(
            QStringLiteral("This order is not yet committed. Printing it will automatically commit it.")))
        return false;
    commit_();
    // A refused, declined or rolled-back commit leaves the change order
    // pending: it must not reach the vendor.
    return data_.ChangeOrderCommitted();
}

// The user's options are read again, so a limit changed while the dialog was open counts. With a
// limit of 10000, an order of 9000 and a change of 1500 is refused, while a sum of exactly 10000
// passes. Without a user ID the limit is not applied.
bool TPOVarPrintDialog::WithinLimitForSending()
{
    {
        const TableScope users(GFDM->Users);
        user_ = orders::ReadUserPrintOptions(GFDM->Users, UserID);
    }
    if (!UserID.isEmpty()
        && number(data_.poheader, "poorigamount") + number(data_.POVar, "povaramount")
            > user_.approvalLimit) {
        dialogs().showMessage(overLimitMessage);
        return false;
    }
    return true;
}

void TPOVarPrintDialog::PreviewClick() { Output(previewKind); }

void TPOVarPrintDialog::PrintClick()
{
    {
        const TableScope users(GFDM->Users);
        user_ = orders::ReadUserPrintOptions(GFDM->Users, UserID);
    }
    // Users who may print uncommitted change orders skip this block, so their printing does not
    // commit anything.
    if (!data_.ChangeOrderCommitted() && !user_.printUncommitted) {
        if (!UserID.isEmpty() && number(data_.poheader, "poorigamount") > user_.approvalLimit)
            throw Exception(overLimitMessage);
        if (!CommitBeforeOutput())
            return;
    }
    // A cancelled output leaves the dialog open and the printed mark unset.
    if (!Output(printKind))
        return;
    {
        // The flag is up only for this edit and post and falls at the end of the block, even if
        // the post throws.
        const ScopedFlag printing(data_.PrintingChangeOrder);
        data_.POVar.Edit();
        fieldOf(data_.POVar, "printed").SetAsBoolean(true);
        data_.POVar.Post();
    }
    accept();
}

void TPOVarPrintDialog::FaxClick()
{
    // Evaluated from left to right: the limit comes before the commit, so a refused fax commits
    // nothing, and the report runs only for a committed change order.
    if (!WithinLimitForSending() || !CommitBeforeOutput() || !Output(faxKind))
        return;
    accept();
}

void TPOVarPrintDialog::EmailClick()
{
    if (!WithinLimitForSending() || !CommitBeforeOutput() || !Output(emailKind))
        return;
    accept();
}
