/*
 * Adds the two order options to the send frame and carries out the send of purchase orders.
 * Posting asks its questions and tests the destination first, then runs the send, and writes the
 * import file only from the lines a successful run returns. Orders held back do not stop the
 * others: they are listed after the file has been saved.
 */
#include "hostexchange/forms/UPostPo.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QVBoxLayout>

#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/UKQJCDM.h"
#include "hostexchange/ImportFiles.h"
#include "hostexchange/OrderSend.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/HourglassCursor.h"
#include "platform/ui/MdiWindows.h"

namespace {

const QString heldBackOrdersMessage
    = QStringLiteral("The following orders were not sent as their records cannot be written to the import file.\n"
                     "Correct them and send again; the other orders were sent.\n\n");

}

TPostPO::TPostPO(TGFDM& users, QWidget* parent)
    : TSendFrame(SendKinds::Orders(), users, parent)
{
    setObjectName(QStringLiteral("TPostPO"));
    CommitPO = new QCheckBox(QStringLiteral("Send Orders as Committed"), this);
    CommitPO->setChecked(true);
    Scope = new QCheckBox(QStringLiteral("Send Line Description to Scope"), this);
    Scope->setChecked(true);
    OptionsLayout().addWidget(CommitPO);
    OptionsLayout().addWidget(Scope);
}

// The folder comes from the first record of the control table, read afresh on each call.
QString TPostPO::PickerStartFolder() const
{
    TtbTable control(&QZDM->KQDATA);
    control.SetTableName(QStringLiteral("control"));
    control.Open();
    control.First();
    return fieldaccess::text(control, "exporttextfile");
}

void TPostPO::PostClick()
{
    if (!dialogs().confirmYesNo(QStringLiteral("Are you sure you want to send your purchase orders to ") + Destination()))
        return;
    // Has to come before the commit question and the send, which both dereference the ledger.
    if (KQJCDM == nullptr)
        throw Exception(QStringLiteral("The job cost ledger is not available."));
    // The host's setting is looked at only when orders are to go as committed; with the box clear,
    // no second question appears.
    if (CommitPO->isChecked() && OrderSend::HostNeverCommits(*KQJCDM)
        && !dialogs().confirmYesNo(
            QStringLiteral("The Job Cost import option for commitments is currently set to never commit.\n"
                           "If you proceed your commitments will not be committed automatically and will need "
                           "to be manually committed.\nDo you want to continue sending orders to Job Cost?"),
            MessageKind::Warning))
        return;
    // Tested while stopping still costs nothing: the file is saved only after the send's commit.
    ImportFiles::TestDestination(Destination(), Kind().fileName);

    CommitmentFileSettings file;
    file.dateFormat = FormatSettings::ShortDateFormat();
    // Taken once, so the whole file carries a single moment however long the send runs.
    file.now = QDateTime::currentDateTime();
    OrderSendResult sent;
    try {
        const HourglassCursor hourglass;
        OrderSend send(QZDM->KQDATA, *KQJCDM, [this](const QString& step) { ShowStep(step); });
        sent = send.Run({ CommitPO->isChecked(), Scope->isChecked() }, file);
    } catch (const EAbort&) {
        // An abort passes on untouched; only real errors get the message below.
        throw;
    } catch (const Exception& e) {
        // Nothing was marked, so nothing is written or imported; the window stays open.
        ShowStep(QStringLiteral("Process"));
        // The step text is reset and the window kept, so the user can correct the cause and post
        // again.
        dialogs().error(QStringLiteral("An error occurred and your database has been rolled back.\n") + e.message());
        return;
    }
    // Saved before the warning, so the orders that did pass are not kept waiting for the user to
    // close it.
    SaveAndImport(sent.lines);
    if (!sent.heldBack.isEmpty())
        dialogs().warning(heldBackOrdersMessage + sent.heldBack.join(QLatin1Char('\n')));
    CloseMdiChild(*this);
}

QWidget* CreatePostPO(QWidget* owner)
{
    return CreateSendWindow(SendKinds::Orders(), *GFDM, [owner] { return new TPostPO(*GFDM, owner); });
}
