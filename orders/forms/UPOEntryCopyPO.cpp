/*
 * Collects an optional job and extra and hands them, in key form, to the caller's copy callback.
 * Both boxes are editable combos whose drop-down calls back into the dialog instead of opening a
 * list directly. Their text is checked when focus leaves a box, through the event filter, and
 * again on OK, so a check must accept text it has already formatted. The extra is checked against
 * whatever the job box holds, so the job check has to run first.
 */
#include "orders/forms/UPOEntryCopyPO.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/host/HostCodeText.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "data/host/forms/UJobLookup.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"

namespace {

// A combo box whose drop-down runs the dialog's own action.
class DropDownBox final : public QComboBox {
public:
    DropDownBox(std::function<void()> dropDown, QWidget* parent)
        : QComboBox(parent)
        , dropDown_(std::move(dropDown))
    {
        setEditable(true);
    }
    // Qt calls this when the arrow is used; the base list stays closed unless the action opens it
    // itself.
    void showPopup() override
    {
        if (dropDown_)
            dropDown_();
    }
    // Calls the base version by name; going through showPopup() from inside the action would run
    // the action again without end.
    void showList() { QComboBox::showPopup(); }

private:
    std::function<void()> dropDown_;
};

}

TPOEntryCopyPO::TPOEntryCopyPO(const QString& sourceOrder, CopyLines copy, QWidget* parent)
    : QDialog(parent)
    , SourceOrder(new QLabel(sourceOrder, this))
    , ExtraLabel(new QLabel(QStringLiteral("Change ") + ExtraTerm + QStringLiteral(" References to"), this))
    , Progress(new QProgressBar(this))
    , OKBtn(new QPushButton(QStringLiteral("&OK"), this))
    , copy_(std::move(copy))
{
    setWindowTitle(QStringLiteral("Copy PO"));
    Job = new DropDownBox([this] { guarded([this] { JobDropDown(); }); }, this);
    Extra = new DropDownBox([this] { guarded([this] { ExtraDropDown(); }); }, this);
    Job->installEventFilter(this);
    Extra->installEventFilter(this);
    Progress->setValue(0);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, [this] { guarded([this] { OKClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("Copy from Purchase Order"), this), SourceOrder);
    form->addRow(QStringLiteral("Change ") + JobTerm + QStringLiteral(" References to"), Job);
    form->addRow(ExtraLabel, Extra);
    // The label has to follow the box, or it would stand alone in the form when extras are not in
    // use.
    Extra->setVisible(ExtrasInUse);
    ExtraLabel->setVisible(ExtrasInUse);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Progress);
    layout->addLayout(buttons);
}

bool TPOEntryCopyPO::JobExit()
{
    const QString entered = Job->currentText().trimmed().toUpper();
    if (entered.isEmpty())
        return true;
    // Without the job-cost module no job can be confirmed, so a non-empty text is refused just
    // like an unknown one.
    if (KQJCDM == nullptr || KQJCDM->JobExists(entered) != 1) {
        dialogs().error(QStringLiteral("Job does not exist!"));
        Job->setFocus();
        return false;
    }
    // Shown as the host shows a job, typed with or without its separator.
    Job->setCurrentText(JobText(FormatJob(entered)));
    return true;
}

bool TPOEntryCopyPO::ExtraExit()
{
    const QString extra = Extra->currentText().trimmed();
    // Without the module there is nothing to check against, so the extra passes as typed.
    if (extra.isEmpty() || KQJCDM == nullptr)
        return true;
    if (KQJCDM->ExtraExists(Job->currentText(), extra) != 1) {
        dialogs().error(QStringLiteral("Extra does not exist."));
        Extra->setFocus();
        return false;
    }
    Extra->setCurrentText(FormatExtra(extra));
    return true;
}

void TPOEntryCopyPO::JobDropDown()
{
    if (KQJCDM == nullptr)
        return;
    TJobLookup picker(this);
    // LookupJobCode is read only after Accepted; a cancelled picker leaves the typed job alone.
    if (RunDialog(picker) == QDialog::Accepted)
        Job->setCurrentText(JobText(FormatJob(LookupJobCode)));
}

void TPOEntryCopyPO::ExtraDropDown()
{
    // XJOB is compared below without trimming, so the typed job must first be brought into key
    // form.
    const QString job = FormatJob(Job->currentText());
    if (KQJCDM == nullptr || job.trimmed().isEmpty())
        return;
    // Clearing the list also empties the edit text, and the first item added becomes current, so
    // the text is kept here and put back after the fill.
    const QString shown = Extra->currentText();
    Extra->clear();
    // A table object of its own does the scan, so the shared EXTRAS is not moved off its record.
    TtbTable extras(KQJCDM->EXTRAS.Database());
    extras.SetTableName(KQJCDM->EXTRAS.TableName());
    extras.Open();
    for (extras.First(); !extras.Eof(); extras.Next())
        if (extras.FieldByName(QStringLiteral("XJOB")).AsString() == job)
            Extra->addItem(extras.FieldByName(QStringLiteral("EXTRA")).AsString().trimmed());
    Extra->setCurrentText(shown);
    // The cast holds because the constructor makes Extra a DropDownBox; code that puts another
    // combo there breaks it.
    static_cast<DropDownBox*>(Extra)->showList();
}

void TPOEntryCopyPO::OKClick()
{
    // Pressing Enter inside a box triggers OK without a focus change, so both checks run again
    // here.
    if (!JobExit() || !ExtraExit())
        return;
    // An empty box is passed as an empty string, never as a formatted blank key.
    const QString job = Job->currentText().trimmed().isEmpty() ? QString() : FormatJob(Job->currentText());
    const QString extra
        = Extra->currentText().trimmed().isEmpty() ? QString() : FormatExtra(Extra->currentText());
    // The copy finishes before accept() is reached, so an exception from it leaves the dialog
    // open.
    copy_(job, extra, [this](int percent) { Progress->setValue(percent); });
    accept();
}

bool TPOEntryCopyPO::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == Job)
            guarded([this] { JobExit(); });
        else if (watched == Extra)
            guarded([this] { ExtraExit(); });
    }
    // The event is passed on even after a failed check; the check itself moves the focus back.
    return QDialog::eventFilter(watched, event);
}
