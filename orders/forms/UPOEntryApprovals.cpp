/*
 * Lets an approver decide on a requested order and hands the answer back as a value; the order
 * itself is not written here. The constructor builds the controls over the approval codes, OK runs
 * through AcceptDecision, which checks the entry before closing, and the caller reads Decision
 * after an accepted run. The code combo points at the dialog's own data source, so the two have to
 * be unlinked before that source is destroyed.
 */
#include "orders/forms/UPOEntryApprovals.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/core/Errors.h"
#include "platform/db/Table.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/MdiWindows.h"

TDBLookupCombo* NewApprovalCodeCombo(QWidget* parent, TDataSource& codes, const QString& value)
{
    // A source without a table is allowed: nothing is opened, and the combo is still built.
    if (TDataSet* table = codes.DataSet(); table && !table->Active())
        table->Open();
    auto* combo = new TDBLookupCombo(parent);
    combo->SetLookupSource(&codes);
    combo->LookupField = QStringLiteral("AUTH");
    combo->SetSelected({ QStringLiteral("AUTH\t10\tCode"), QStringLiteral("ANAME\t30\tName") });
    combo->SetValue(value.trimmed());
    return combo;
}

TPOEntryApprovals::TPOEntryApprovals(QWidget* owner, TtbTable* approvalCodes, const QString& commitID)
    : QDialog(owner)
    , approvalCodes_(approvalCodes)
{
    setObjectName(QStringLiteral("POEntryApprovals"));
    setWindowTitle(QStringLiteral("Order Approval"));
    auto* layout = new QVBoxLayout(this);

    auto* choice = new QGroupBox(QStringLiteral("Approve or Deny Order"), this);
    auto* choiceGrid = new QGridLayout(choice);
    ApproveButton = new QRadioButton(QStringLiteral("Approve"), choice);
    DenyButton = new QRadioButton(QStringLiteral("Deny"), choice);
    ApproveButton->setChecked(true);
    choiceGrid->addWidget(ApproveButton, 0, 0);
    choiceGrid->addWidget(DenyButton, 0, 1);
    layout->addWidget(choice);

    auto* form = new QFormLayout;
    CommitmentID = NewApprovalCodeCombo(this, approvalCodes_, commitID);
    form->addRow(QStringLiteral("Commitment ID"), CommitmentID);
    layout->addLayout(form);

    GenerateEmail = new QCheckBox(QStringLiteral("Generate Email Request"), this);
    GenerateEmail->setChecked(true);
    layout->addWidget(GenerateEmail);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    // OK goes to AcceptDecision instead of straight to accept, otherwise the dialog could close
    // with Approve chosen and no code.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { AcceptDecision(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    KeepTitleWhole(*this);
}

// The combo (a child, destroyed after the members) must let go of the data
// source first.
TPOEntryApprovals::~TPOEntryApprovals() { CommitmentID->SetLookupSource(nullptr); }

void TPOEntryApprovals::AcceptDecision()
{
    // Only approval needs a code: Deny passes with an empty one. An entry of blanks counts as
    // empty because it is trimmed first.
    if (ApproveButton->isChecked() && CommitmentID->Value().trimmed().isEmpty())
        throw Exception(QStringLiteral("The Commitment ID cannot be blank."));
    accept();
}

orders::ApprovalDecision TPOEntryApprovals::Decision() const
{
    // The values are matched by position. The first and last are both bool, so swapping them would
    // still compile but turn the mail choice into the decision.
    return { ApproveButton->isChecked(), CommitmentID->Value().trimmed(), GenerateEmail->isChecked() };
}
