#include "inventory/forms/UPostST.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/PostingFlags.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "inventory/PhysicalPosting.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/HourglassCursor.h"
#include "platform/ui/KeyPreview.h"

TPostSt::TPostSt(TQZDM& module, QWidget* parent)
    : QWidget(parent)
    , module_(module)
{
    setObjectName(QStringLiteral("PostSt"));
    setWindowTitle(QStringLiteral("Post Physical"));
    setAttribute(Qt::WA_DeleteOnClose);
    TtbTable control(&module.KQDATA);
    OpenTableOn(control, "control");
    adjustmentAccount_ = fieldaccess::text(control, "adjustmentwriteoff").trimmed();

    Location = new QComboBox(this);
    Location->setObjectName(QStringLiteral("Location"));
    Location->setEditable(true);
    TtbTable locations(&module.KQDATA);
    OpenTableOn(locations, "location", "location");
    for (; !locations.Eof(); locations.Next())
        Location->addItem(fieldaccess::text(locations, "location").trimmed());
    Location->setCurrentText(QString());
    ACDate = new QDateEdit(QDate::currentDate(), this);
    ACDate->setObjectName(QStringLiteral("ACDate"));
    ACDate->setCalendarPopup(true);
    Progress = new QProgressBar(this);
    Progress->setValue(0);

    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    Post = new QPushButton(QStringLiteral("&Post"), this);
    Post->setObjectName(QStringLiteral("Post"));
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(Post, &QPushButton::clicked, this, &TPostSt::PostClick);
    auto* tools = new QHBoxLayout;
    tools->addWidget(cancel);
    tools->addWidget(Post);
    tools->addStretch();
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Stock Location"), Location);
    fields->addRow(QStringLiteral("Accounting Date"), ACDate);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addLayout(fields);
    layout->addWidget(Progress);
    (new KeyPreview(this))
        ->bind(
            Qt::Key_F3, [this] { close(); }, KeyMoment::Release);
    resize(420, 180);
}

void TPostSt::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (adjustmentAccount_.isEmpty() && Post->isEnabled()) {
        Post->setEnabled(false);
        dialogs().error(
            QStringLiteral("The Adjustment/Writeoff account has not been set in data folder settings. "
                           "Posting cannot proceed."));
    }
}

void TPostSt::PostClick()
{
    if (dialogs().confirmYesNo(
            QStringLiteral("You must print your physical variation report prior to posting.\n"
                           "After posting this information is no longer available.\n"
                           "Do you want to cancel posting."),
            MessageKind::Warning))
        return;
    inventory::PhysicalPostingRun run;
    run.location = Location->currentText().trimmed();
    run.accountingDate = ACDate->date();
    run.adjustmentAccount = adjustmentAccount_;
    run.accountExists = inventory::HostGLAccountExists;
    run.progress = [this](int done, int total) {
        Progress->setMaximum(total);
        Progress->setValue(done + 1);
    };
    try {
        inventory::CheckPhysicalPosting(run);
    } catch (const Exception& refusal) {
        dialogs().information(refusal.message());
        return;
    }
    if (GFDM != nullptr && PostingFlagSet(*GFDM, PostingFlag::SendInventoryCosts)) {
        dialogs().information(
            QStringLiteral("Posting to accounting is currently in progress. Please try again shortly."));
        return;
    }
    try {
        HourglassCursor busy;
        inventory::PostPhysicalCount(module_, run);
    } catch (const std::exception& failure) {
        dialogs().error(QStringLiteral("An error occurred during physical count posting.\n")
            + QString::fromUtf8(failure.what()) + QStringLiteral("\nYour database has been rolled back."));
        close();
        return;
    }
    dialogs().information(QStringLiteral("Inventory has been updated."));
    Progress->setValue(0);
    close();
}
