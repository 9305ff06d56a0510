/*
 * Lets the user name a job and extra for a requisition's copied lines and then starts the copy in
 * the requisition data module. The constructor lays out the boxes, wires them and ends with
 * FormShow, which sets the labels and empties the boxes. Leaving a box sends its text to dm_ for
 * checking, and OK repeats the checks before CopyRequisition runs. dm_ is held by reference, so it
 * must outlive the dialog.
 */
#include "requisitions/forms/UReqCopy.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/host/KQGlobals.h"
#include "data/host/forms/UJobLookup.h"
#include "platform/core/Errors.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "requisitions/URequDM.h"

namespace {

// An editable list that fills itself just before it drops down.
class ExtraBox final : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> aboutToShow;
    // The hook runs before the base class opens the list, because items added afterwards would
    // come too late for the popup; an unset hook gives a plain combo box.
    void showPopup() override
    {
        if (aboutToShow)
            aboutToShow();
        QComboBox::showPopup();
    }
};

}

TReqCopy::TReqCopy(TRequDM& dm, const QString& source, QWidget* parent)
    : QDialog(parent)
    , dm_(dm)
    , source_(source)
{
    setWindowTitle(QStringLiteral("Copy Requisition"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    SourceNo = new QLabel(this);
    form->addRow(QStringLiteral("Copy from Requisition No."), SourceNo);
    CopyJobLst = new QLineEdit(this);
    JobPicker = new QPushButton(QStringLiteral("..."), this);
    auto* jobRow = new QHBoxLayout;
    jobRow->addWidget(CopyJobLst);
    jobRow->addWidget(JobPicker);
    JobLabel = new QLabel(this);
    form->addRow(JobLabel, jobRow);
    auto* extras = new ExtraBox(this);
    extras->setEditable(true);
    extras->aboutToShow = [this] { CopyExtraLstDropDown(); };
    CopyExtraLst = extras;
    ExtraLabel = new QLabel(this);
    form->addRow(ExtraLabel, CopyExtraLst);
    Progress = new QProgressBar(this);
    layout->addWidget(Progress);
    auto* buttons = new QDialogButtonBox(this);
    OkButton = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // The button box's accepted signal is left unconnected: BitBtn1Click alone closes the dialog
    // with success, once the copy has run.
    connect(OkButton, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn1Click(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(CopyJobLst, &QLineEdit::editingFinished, this, [this] { guarded([this] { CopyJobLstExit(); }); });
    connect(CopyExtraLst->lineEdit(), &QLineEdit::editingFinished, this,
        [this] { guarded([this] { CopyExtraLstExit(); }); });
    connect(JobPicker, &QPushButton::clicked, this, [this] {
        TJobLookup picker(this);
        if (RunDialog(picker) == QDialog::Accepted)
            CopyJobLst->setText(LookupJobCode);
    });
    FormShow();
}

void TReqCopy::FormShow()
{
    JobLabel->setText(QStringLiteral("Change ") + JobTerm + QStringLiteral(" References to"));
    ExtraLabel->setText(QStringLiteral("Change ") + ExtraTerm + QStringLiteral(" References to"));
    CopyJobLst->clear();
    CopyExtraLst->clear();
    CopyExtraLst->setEditText(QString());
    ExtraLabel->setVisible(ExtrasInUse);
    CopyExtraLst->setVisible(ExtrasInUse);
    Progress->reset();
    SourceNo->setText(source_);
}

bool TReqCopy::CopyJobLstExit()
{
    try {
        // What the module returns replaces the typed text. A refused job arrives as an Exception
        // and leaves the text in place for correction.
        CopyJobLst->setText(dm_.CheckCopyJob(CopyJobLst->text()));
        return true;
    } catch (const Exception& error) {
        dialogs().error(error.message());
        CopyJobLst->setFocus();
        return false;
    }
}

void TReqCopy::CopyExtraLstDropDown()
{
    // clear() also empties the edit line and addItems then selects the first entry, so the typed
    // text is kept aside and put back.
    const QString typed = CopyExtraLst->currentText();
    CopyExtraLst->clear();
    CopyExtraLst->addItems(dm_.CopyExtras(CopyJobLst->text()));
    CopyExtraLst->setEditText(typed);
}

bool TReqCopy::CopyExtraLstExit()
{
    try {
        dm_.CheckCopyExtra(CopyJobLst->text(), CopyExtraLst->currentText());
        return true;
    } catch (const Exception& error) {
        dialogs().error(error.message());
        CopyExtraLst->setFocus();
        return false;
    }
}

void TReqCopy::BitBtn1Click()
{
    // Checked again here because picking a job sets its text without an editingFinished signal.
    // The || stops at a refused job, so the user sees one message and not two.
    if (!CopyJobLstExit() || (ExtrasInUse && !CopyExtraLstExit()))
        return;
    // With extras not in use an empty string is passed; a typed "a1" goes to the copy as "A1". A
    // false result keeps the dialog open.
    const bool copied = dm_.CopyRequisition(source_, CopyJobLst->text(),
        ExtrasInUse ? CopyExtraLst->currentText().toUpper() : QString(), [this](int done, int total) {
            Progress->setMaximum(total);
            Progress->setValue(done);
        });
    if (copied)
        accept();
}
