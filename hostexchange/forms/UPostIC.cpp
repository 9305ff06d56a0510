/*
 * Puts the inventory-cost options on the shared send frame and turns a press of its post button
 * into a send, file delivery and a host import. The first showing checks the control accounts, and
 * the print hook sets the flag that posting demands. Posting collects the options, repeats the
 * send while the user settles doubtful earlier ones, and delivers files only once a run has
 * returned normally. The re-send box decides both the journal design and whether a sequence goes
 * into the options, so preview, print and post each read it afresh.
 */
#include "hostexchange/forms/UPostIC.h"

#include <optional>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/FolderSettings.h"
#include "data/JournalDesigns.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQEQDM.h"
#include "data/host/UKQJCDM.h"
#include "hostexchange/CostSend.h"
#include "hostexchange/ImportFiles.h"
#include "platform/core/Errors.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Table.h"
#include "platform/os/InheritedLock.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/HourglassCursor.h"
#include "platform/ui/MdiWindows.h"
#include "reports/UCRPEDM.h"

namespace {

const QString postJournal = QStringLiteral("IV Post to JC.crs");
const QString repostJournal = QStringLiteral("IV Repost to JC.crs");

// Re-send is for administrators, and for a program run without a user.
bool mayResend(TGFDM& users)
{
    if (UserID.isEmpty())
        return true;
    // The users table belongs to the data module passed in: it is opened only when closed, is left
    // open, and keeps the record Locate moves to.
    TtbTable& table = users.Users;
    if (!table.Active())
        table.Open();
    // The field may be read only after Locate has found the user's record; a user who is not in
    // the table gets false.
    return table.Locate(QStringLiteral("userid"), UserID, loCaseInsensitive)
        && table.FieldByName(QStringLiteral("administrator")).AsBoolean();
}

}

TPostIC::TPostIC(TGFDM& users, QWidget* parent)
    : TSendFrame(SendKinds::InventoryCosts(), users, parent)
{
    setObjectName(QStringLiteral("TPostIC"));
    SendItems = new QCheckBox(QStringLiteral("Send Item Code to JC as Billing Standard Item"), this);
    SendItems->setProperty("helpContext", 2507);
    SendItems->setEnabled(BillingPresent);
    OptionsLayout().addWidget(SendItems);
    auto* resend = new QHBoxLayout;
    RepostChk = new QCheckBox(QStringLiteral("Re-send"), this);
    RepostChk->setProperty("helpContext", 2506);
    RepostChk->setEnabled(mayResend(users));
    PostSeqLbl = new QLabel(QStringLiteral("Posting Sequence"), this);
    PostSeqLbl->setEnabled(false);
    Seq = new QComboBox(this);
    // Free typing is possible here, so PostClick has to parse the text instead of relying on the
    // list.
    Seq->setEditable(true);
    Seq->setEnabled(false);
    Seq->setProperty("helpContext", 2508);
    resend->addWidget(RepostChk);
    resend->addWidget(PostSeqLbl);
    resend->addWidget(Seq, 1);
    OptionsLayout().addLayout(resend);
    PrttoFile->setProperty("helpContext", 2509);
    FileFmt->setProperty("helpContext", 2511);
    // Qt emits clicked for the user's clicks but not for setChecked; code that sets the box must
    // bring the sequence controls into line itself.
    connect(RepostChk, &QCheckBox::clicked, this, [this] { guarded([this] { RepostChkClick(); }); });
}

QString TPostIC::PickerStartFolder() const { return CompanyFolder; }

void TPostIC::showEvent(QShowEvent* event)
{
    TSendFrame::showEvent(event);
    // Show events can come more than once. The flag is set before the check, so a check that
    // throws is not repeated either.
    if (!shown_) {
        shown_ = true;
        guarded([this] { CheckAccounts(); });
    }
}

void TPostIC::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F4 && Seq->hasFocus()) {
        Seq->showPopup();
        return;
    }
    TSendFrame::keyPressEvent(event);
}

void TPostIC::CheckAccounts()
{
    TtbTable control(&QZDM->KQDATA);
    control.SetTableName(QStringLiteral("control"));
    OpenControl(control);
    const QStringList missing = CostControlAccounts::read(control).missingCaptions();
    if (missing.isEmpty())
        return;
    QString message = QStringLiteral("The following accounts are not setup in data folder settings:-\n\n");
    for (const QString& caption : missing)
        message += caption + QLatin1Char('\n');
    message += QStringLiteral("\nPlease correct this before attempting to post.");
    // This class never enables the button again, so after the accounts are corrected the window
    // has to be opened anew.
    Post->setEnabled(false);
    dialogs().warning(message);
}

void TPostIC::RepostChkClick()
{
    const bool resend = RepostChk->isChecked();
    PostSeqLbl->setEnabled(resend);
    Seq->setEnabled(resend);
    if (!resend)
        return;
    // Emptied first, or each tick of the box would add the sequences again; reading them here also
    // picks up sends made since the last tick.
    Seq->clear();
    Seq->addItems(CostSend::Sequences(QZDM->KQDATA));
    // With no sequences to offer, the text stays empty and PostClick asks for one.
    Seq->setCurrentIndex(0);
}

void TPostIC::SelectJournalDesign()
{
    if (CRPEDM == nullptr || GFDM == nullptr)
        return;
    const bool resend = RepostChk->isChecked();
    // The company's own design wins. With "Re-send" ticked and nothing chosen for kind 20, for
    // example, the name falls back to "IV Repost to JC.crs".
    const QString design = JournalDesign(GFDM->sysjrnls, resend ? 20 : 19).trimmed();
    CRPEDM->ReportDesignName = !design.isEmpty() ? design : resend ? repostJournal : postJournal;
    if (resend)
        CRPEDM->Crpe1.SetParameter(QStringLiteral("PostingSeq"), Seq->currentText());
}

void TPostIC::BeforePreview() { SelectJournalDesign(); }

void TPostIC::BeforePrint()
{
    SelectJournalDesign();
    // Only printing sets this; preview and printer setup leave it alone. Once set, it holds for
    // the life of the window.
    journalPrinted_ = true;
}

void TPostIC::BeforePrinterSetup() { SelectJournalDesign(); }

void TPostIC::PostClick()
{
    if (!journalPrinted_) {
        dialogs().warning(QStringLiteral("You must print your posting journal before posting."));
        return;
    }
    CostSendOptions options;
    options.destination = Destination();
    options.sendItems = BillingPresent && SendItems->isChecked();
    options.dateFormat = FormatSettings::ShortDateFormat();
    // A ledger that is not installed is passed as null, whatever its global pointer holds.
    options.journals = CostSend::HostJournals(JCPresent ? KQJCDM : nullptr, EQPresent ? KQEQDM : nullptr);
    if (RepostChk->isChecked()) {
        const QString typed = Seq->currentText().trimmed();
        if (typed.isEmpty()) {
            dialogs().warning(QStringLiteral("Select a sequence to repost"));
            return;
        }
        bool number = false;
        // On "12a" toInt gives 0 and sets number to false; without the test below, that would pass
        // as sequence 0.
        options.resendSequence = typed.toInt(&number);
        if (!number) {
            dialogs().error(QStringLiteral("An error occurred during posting and your database has been rolled "
                                           "back.\n\"%1\" is not a posting sequence.")
                                .arg(typed));
            return;
        }
    }
    // Both destinations are tested before the send, because the files are delivered after its
    // commit, when a failure can no longer roll it back.
    ImportFiles::TestDestination(Destination(), CostSend::JobCostFile);
    ImportFiles::TestDestination(Destination(), CostSend::EquipmentFile);
    if (const std::optional<QString> running = CostSend::ImportRunning(Destination())) {
        dialogs().warning(*running);
        return;
    }

    CostSendResult sent;
    try {
        // Each pass runs a new CostSend with the same options. The loop ends through break after a
        // complete run, through return on Cancel, or through an exception other than a doubt.
        for (;;) {
            try {
                // Destroyed when the inner try is left, so the question in the handler appears
                // after the hourglass has ended.
                const HourglassCursor hourglass;
                CostSend send(QZDM->KQDATA, CostSend::HostRules(JCPresent ? KQJCDM : nullptr),
                    [this](int done, int count) {
                        // The maximum goes first, as a progress bar ignores a value beyond its
                        // current range.
                        Progress->setMaximum(count);
                        Progress->setValue(done);
                    });
                sent = send.Run(options);
                break;
            } catch (const CostSendDoubtful& doubtful) {
                // Whether the host took an earlier send only the user can
                // tell; the send, rolled back, runs again with the answer.
                Progress->setValue(0);
                const DialogButton answer = dialogs().ask(MessageKind::Confirmation, doubtful.Doubt().Question(),
                    DialogButton::Yes | DialogButton::No | DialogButton::Cancel, DialogButton::Cancel);
                // Closing the question without a choice counts as Cancel too.
                if (answer != DialogButton::Yes && answer != DialogButton::No) {
                    dialogs().warning(doubtful.message());
                    return;
                }
                // Answers gather in options, outside the loop: a second doubt adds its own entry
                // and the first answer still holds on the next pass.
                options.hostTook[doubtful.Doubt().pendingName] = answer == DialogButton::Yes;
            }
        }
    } catch (const EAbort&) {
        // Caught ahead of Exception so that an abort reaches the caller without the error message
        // below.
        throw;
    } catch (const Exception& e) {
        // Nothing was marked, so nothing goes to the host; the window stays open.
        Progress->setValue(0);
        dialogs().error(
            QStringLiteral("An error occurred during posting and your database has been rolled back.\n") + e.message());
        return;
    }
    CostSend::Deliver(sent, Destination());
    // The host's programs hold the destination's import lock until they
    // end, and the window's flag is kept as long: no send, here or on
    // another workstation, takes an import in progress for one that never
    // ran.
    const QString destination = Destination();
    // One file with lines is enough to start the import. The lock function refers to the local
    // sent, so it must be called before this method returns.
    StartImport(!sent.jobCost.lines.isEmpty() || !sent.equipment.lines.isEmpty(), sent.equipment.written,
        [destination, &sent] { return CostSend::LockImports(destination, sent); });
    // Holds its own copy of the destination and nothing of the window, which is closed just below.
    KeepPostingFlagWhile([destination] { return CostSend::ImportRunning(destination).has_value(); });
    Progress->setValue(0);
    CloseMdiChild(*this);
}

// No window exists yet to ask for a destination, so the check uses the export folder.
QWidget* CreatePostIC(QWidget* owner)
{
    // The host's import of this workstation's last send may still run, when
    // the flag is this session's own.
    if (const std::optional<QString> running = CostSend::ImportRunning(ExportFileFolder)) {
        dialogs().showMessage(*running);
        // The user has already been told why; the abort only keeps the window from being made.
        throw EAbort();
    }
    return CreateSendWindow(SendKinds::InventoryCosts(), *GFDM, [owner] { return new TPostIC(*GFDM, owner); });
}
