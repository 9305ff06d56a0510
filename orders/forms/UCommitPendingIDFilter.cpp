/*
 * Builds the dialog that decides which orders a list shows, and turns the answer into a filter
 * text. The constructor lays out an approval code box and a group of status choices, two of which
 * exist only with advanced approval. Once the user has chosen, Filter combines that setting with
 * Selection and Code and leaves the wording of the filter to orders::PendingOrderFilter.
 */
#include "orders/forms/UCommitPendingIDFilter.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/db/Table.h"
#include "orders/forms/UPOEntryApprovals.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/MdiWindows.h"

TCommitPendingIDFilter::TCommitPendingIDFilter(
    QWidget* owner, TtbTable* approvalCodes, const QString& userApprovalID, bool advancedApproval)
    : QDialog(owner)
    , approvalCodes_(approvalCodes)
    , advancedApproval_(advancedApproval)
{
    setObjectName(QStringLiteral("CommitPendingIDFilter"));
    setWindowTitle(QStringLiteral("Document Selection"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    UserID = NewApprovalCodeCombo(this, approvalCodes_, userApprovalID);
    form->addRow(QStringLiteral("User ID"), UserID);
    layout->addLayout(form);

    auto* status = new QGroupBox(QStringLiteral("Order Status Selection"), this);
    auto* options = new QVBoxLayout(status);
    // The buttons share the group box as parent, so Qt lets one of them be checked at a time.
    const auto option = [status, options](const QString& caption) {
        auto* button = new QRadioButton(caption, status);
        options->addWidget(button);
        return button;
    };
    // Without advanced approval these two pointers stay null, and AllUncommitted is preset in
    // place of Waiting.
    if (advancedApproval) {
        Waiting = option(QStringLiteral("Orders waiting for approval"));
        ReadyToCommit = option(QStringLiteral("Orders ready to commit"));
    }
    AllUncommitted = option(QStringLiteral("All uncommitted orders"));
    AllOrders = option(QStringLiteral("All orders"));
    (advancedApproval ? Waiting : AllUncommitted)->setChecked(true);
    layout->addWidget(status);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    KeepTitleWhole(*this);
}

// The combo (a child, destroyed after the members) must let go of the data
// source first.
TCommitPendingIDFilter::~TCommitPendingIDFilter() { UserID->SetLookupSource(nullptr); }

// The first two buttons may be null and are tested before use. AllUncommitted is the fallback, so
// it also answers when no button is checked.
orders::PendingSelection TCommitPendingIDFilter::Selection() const
{
    if (Waiting && Waiting->isChecked())
        return orders::PendingSelection::WaitingForApproval;
    if (ReadyToCommit && ReadyToCommit->isChecked())
        return orders::PendingSelection::ReadyToCommit;
    if (AllOrders->isChecked())
        return orders::PendingSelection::AllOrders;
    return orders::PendingSelection::AllUncommitted;
}

// Spaces around a typed code are dropped, so a box holding only blanks gives an empty code.
QString TCommitPendingIDFilter::Code() const { return UserID->Value().trimmed(); }

QString TCommitPendingIDFilter::Filter() const
{
    return orders::PendingOrderFilter(advancedApproval_, Selection(), Code());
}
