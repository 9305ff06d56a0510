/*
 * Lists the issue batches and starts the work on them, with one IssueBatchControl as the shared
 * state. Open, Post, Delete and the header edit act through that control, while New only shows a
 * panel whose Create makes the batch. The entry window gets the control directly; the journal gets
 * this window and calls back through the three forwarding methods at the end. Both dialogs run
 * modally, and the batch list is refreshed after each one returns.
 */
#include "inventory/forms/UIssuesCtrl.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QDate>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/FolderSettings.h"
#include "data/UQZDM.h"
#include "data/forms/FormPlacement.h"
#include "inventory/forms/StockBatchControl.h"
#include "inventory/forms/UIssues.h"
#include "inventory/forms/UIssuesPJL.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/GuardedButton.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/MdiWindows.h"
#include "shell/ErrorLog.h"

// source_ takes the address of control_.Batches, so control_ must stay declared before source_ in
// the class. Members are destroyed in reverse order, which lets the source go before the data set
// it points to.
TIssuesCtrl::TIssuesCtrl(TQZDM& module, QWidget* parent)
    : QWidget(parent)
    , control_(module)
    , source_(&control_.Batches)
{
    setObjectName(QStringLiteral("IssuesCtrl"));
    setWindowTitle(QStringLiteral("Stock Issues Control"));
    // An accepted close deletes the window, so it must be created with new and no pointer to it
    // may be used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    control_.LogError = [](const QString& message) { ::LogError(message); };
    auto* layout = new QVBoxLayout(this);

    Btchgrid = new TDBGrid(this);
    Btchgrid->setObjectName(QStringLiteral("Btchgrid"));
    Btchgrid->SetDataSource(&source_);
    // Each entry holds field name, width and title, separated by tabs. The three entries without a
    // trailing T are the description and the two dates, the fields the header edit is for.
    Btchgrid->SetSelected({ QStringLiteral("BatchNo\t10\tBatch No\tT"), QStringLiteral("Description\t18\tDescription"),
        QStringLiteral("Operator\t9\tOperator\tT"), QStringLiteral("BatchDate\t11\tBatch Date"),
        QStringLiteral("accountingdate\t13\tAccounting Date"), QStringLiteral("BatchValue\t11\tBatch Value\tT"),
        QStringLiteral("NoofEntries\t10\tNo of Entries\tT"), QStringLiteral("StatusDesc\t9\tStatus\tT") });
    // Read-only with whole rows selected is the resting state. EditBatchHeaderClick lifts both
    // settings until a header is posted.
    Btchgrid->SetReadOnly(true);
    Btchgrid->SetRowSelect(true);
    Btchgrid->AllowInsert = false;
    Btchgrid->AllowDelete = false;
    Btchgrid->OnDblClick = [this] { guarded([this] { OpenClick(); }); };
    auto* popup = new QMenu(Btchgrid);
    popup->addAction(
        QStringLiteral("Edit Batch Header"), this, [this] { guarded([this] { EditBatchHeaderClick(); }); });
    Btchgrid->SetPopupMenu(popup);
    layout->addWidget(Btchgrid);

    NewBatchPanel = new QFrame(this);
    NewBatchPanel->setObjectName(QStringLiteral("NewBatchPanel"));
    NewBatchPanel->setFrameShape(QFrame::StyledPanel);
    auto* panel = new QFormLayout(NewBatchPanel);
    NewDescription = new QLineEdit(NewBatchPanel);
    NewDescription->setObjectName(QStringLiteral("NewDescription"));
    NewDescription->setMaxLength(30);
    panel->addRow(QStringLiteral("Description for new Batch"), NewDescription);
    TransactionDate = new TDateEdit(NewBatchPanel);
    TransactionDate->setCalendarPopup(true);
    panel->addRow(QStringLiteral("Transaction Date"), TransactionDate);
    AccountingDate = new TDateEdit(NewBatchPanel);
    AccountingDate->setCalendarPopup(true);
    panel->addRow(QStringLiteral("Accounting Date"), AccountingDate);
    auto* panelButtons = new QHBoxLayout;
    CreateBtn = new QPushButton(QStringLiteral("Create"), NewBatchPanel);
    CreateBtn->setObjectName(QStringLiteral("Create"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), NewBatchPanel);
    panelButtons->addWidget(CreateBtn);
    panelButtons->addWidget(cancel);
    panel->addRow(panelButtons);
    connect(CreateBtn, &QPushButton::clicked, this, [this] { guarded([this] { CreateClick(); }); });
    // Cancel only hides the panel; what was typed stays in it until NewClick clears it.
    connect(cancel, &QPushButton::clicked, NewBatchPanel, &QWidget::hide);
    NewBatchPanel->hide();
    layout->addWidget(NewBatchPanel);

    auto* buttons = new QHBoxLayout;
    const auto button = [this, buttons](const QString& caption, const char* name, std::function<void()> step) {
        return AddGuardedButton(*buttons, this, caption, name, std::move(step));
    };
    button(QStringLiteral("&Finish"), "Finish", [this] { CloseMdiChild(*this); });
    button(QStringLiteral("&New"), "New", [this] { NewClick(); });
    button(QStringLiteral("&Open"), "Open", [this] { OpenClick(); });
    button(QStringLiteral("&Post "), "Post", [this] { PostClick(); });
    button(QStringLiteral("&Delete"), "Delete", [this] { DeleteClick(); });
    button(QStringLiteral("?"), "Help", [] { ShowHelpContext(2200); })->setToolTip(QStringLiteral("What's this help"));
    buttons->addStretch();
    layout->addLayout(buttons);

    auto* keys = new KeyPreview(this);
    keys->bind(Qt::Key_F3, [this] { CloseMdiChild(*this); }, KeyMoment::Release);
    // The help topic follows the selected column; 2200 is also the topic behind the "?" button.
    keys->bind(Qt::Key_F1, [this] { ShowHelpContext(ColumnHelpContext(StockBatchColumnHelp, Btchgrid->SelectedField(), 2200)); });

    // The default size and position must be set before RestoreFormPlacement runs.
    DefaultFormWidth = 630;
    DefaultFormHeight = 385;
    DefaultFormLeft = 30;
    RestoreFormPlacement(*this);
}

// The grid is a child widget, deleted by the QWidget base only after source_ and control_ are
// gone, so it is detached first. The catch keeps a storage failure from leaving the destructor,
// which would end the program.
TIssuesCtrl::~TIssuesCtrl()
{
    Btchgrid->SetDataSource(nullptr);
    try {
        SaveFormPlacement(*this);
    } catch (const std::exception&) {
        // A placement that cannot be stored is only a convenience lost.
    }
}

bool TIssuesCtrl::event(QEvent* event)
{
    // Back from an import or another window, the list shows the batches
    // made meanwhile, here or at another workstation.
    if (event->type() == QEvent::WindowActivate && control_.Batches.Active())
        guarded([this] { control_.Refresh(); });
    return QWidget::event(event);
}

void TIssuesCtrl::closeEvent(QCloseEvent* event)
{
    // A state other than browse means a header edit is still pending. It is posted, or cancelled
    // when the post throws, so it never holds up the close.
    if (control_.Batches.State() != TDataSetState::dsBrowse) {
        try {
            control_.Batches.Post();
        } catch (const std::exception&) {
            // The header being typed when the window closes is not kept when it cannot be stored.
            control_.Batches.Cancel();
        }
    }
    QWidget::closeEvent(event);
}

// An empty RunDialog means the dialog's own exec.
int TIssuesCtrl::run(QDialog& dialog) { return RunDialog ? RunDialog(dialog) : dialog.exec(); }

// Nothing is stored here. The panel starts with a blank description and today for both dates, and
// CreateClick reads them.
void TIssuesCtrl::NewClick()
{
    NewBatchPanel->show();
    NewBatchPanel->raise();
    NewDescription->clear();
    TransactionDate->setDate(QDate::currentDate());
    AccountingDate->setDate(QDate::currentDate());
    NewDescription->setFocus();
}

void TIssuesCtrl::CreateClick()
{
    NewBatchPanel->hide();
    // When CreateBatch throws, the entry window is not opened.
    control_.CreateBatch(NewDescription->text(), TransactionDate->date(), AccountingDate->date());
    ShowEntryWindow();
}

void TIssuesCtrl::ShowEntryWindow()
{
    {
        // The inner block destroys the entry window before the refresh, so the list is read after
        // its destructor has run.
        TIssues entry(control_, this);
        run(entry);
    }
    control_.Refresh();
}

void TIssuesCtrl::OpenClick()
{
    if (control_.OpenBatch())
        ShowEntryWindow();
}

void TIssuesCtrl::PostClick()
{
    if (!control_.ConfirmPost())
        return;
    // The refresh after the journal runs whatever its result, since the batch may have been
    // posted, reserved or unreserved in it.
    TIssuesPJL journal(*this);
    run(journal);
    control_.Refresh();
}

void TIssuesCtrl::DeleteClick() { control_.DeleteBatch(); }

void TIssuesCtrl::EditBatchHeaderClick()
{
    Btchgrid->SetReadOnly(false);
    Btchgrid->SetRowSelect(false);
    const auto previous = control_.Batches.AfterPost;
    // This handler serves one edit: the next successful post runs the earlier handler, locks the
    // grid again and puts the earlier handler back.
    control_.Batches.AfterPost = [this, previous](TDataSet& batches) {
        if (previous)
            previous(batches);
        Btchgrid->SetReadOnly(true);
        Btchgrid->SetRowSelect(true);
        control_.Batches.AfterPost = previous;
    };
}

// The journal closes itself on true and stays open on false, so the result must be passed on
// unchanged.
bool TIssuesCtrl::PostIssueBatch() { return control_.PostIssueBatch(); }

void TIssuesCtrl::ReserveIssueBatch() { control_.ReserveIssueBatch(); }

void TIssuesCtrl::UnreserveIssueBatch() { control_.UnreserveIssueBatch(); }
