/*
 * Ties class names, kept as strings, to small factories that build the windows, so that a command
 * can open a window without knowing its C++ type. Registering only stores the factories; their
 * bodies run when a window is asked for, and that is when they read globals such as QZDM, GFDM and
 * ModeKey. Some factories check first and throw instead of returning a window: where a module of
 * the host is absent, or where a lock or posting flag is held elsewhere. Others hand the window
 * callbacks into the main window, so that it can rebuild its menus or let go of the company's
 * data.
 */
#include "app/ProgramWindows.h"

#include <QLineEdit>
#include <QTimer>

#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/KDDM.h"
#include "data/host/UKQBLDM.h"
#include "data/host/UKQSMDM.h"
#include "hostexchange/forms/UPostAPIF.h"
#include "hostexchange/forms/UPostIC.h"
#include "hostexchange/forms/UPostPo.h"
#include "hostexchange/forms/USNInterface.h"
#include "hostexchange/forms/USendItems.h"
#include "inquiries/forms/UBuyout.h"
#include "inquiries/forms/UExportXml.h"
#include "inquiries/forms/UImportCOs.h"
#include "inquiries/forms/UImportPo.h"
#include "inquiries/forms/UMoveRecToHistory.h"
#include "inquiries/forms/UPOHistInquiry.h"
#include "inquiries/forms/UPOInquiry.h"
#include "inquiries/forms/UPOToHist.h"
#include "inquiries/forms/UPObyEquip.h"
#include "inquiries/forms/UPObyJob.h"
#include "inquiries/forms/UPObySupplier.h"
#include "inventory/forms/UCategories.h"
#include "inventory/forms/UICArchive.h"
#include "inventory/forms/UICInqIssuesbyJob.h"
#include "inventory/forms/UICInquiry.h"
#include "inventory/forms/UIcReceiptsBtch.h"
#include "inventory/forms/UImportIssues.h"
#include "inventory/forms/UIssuesCtrl.h"
#include "inventory/forms/UIssuesbyEquip.h"
#include "inventory/forms/UItemMaster.h"
#include "inventory/forms/ULocMaint.h"
#include "inventory/forms/UPostST.h"
#include "inventory/forms/UPriceList.h"
#include "inventory/forms/USMSync.h"
#include "inventory/forms/UStkCount.h"
#include "inventory/forms/UStkPrep.h"
#include "inventory/forms/UTfrsBtch.h"
#include "invoices/forms/UAddCharges.h"
#include "invoices/forms/UApInvoice.h"
#include "maintenance/UBackup.h"
#include "maintenance/UUpgradefiles.h"
#include "orders/forms/UCommitOrd.h"
#include "orders/forms/UPOClose.h"
#include "orders/forms/UPOEntry.h"
#include "orders/forms/UPOVar.h"
#include "platform/core/Errors.h"
#include "platform/ui/DialogService.h"
#include "receiving/forms/UImportReceipts.h"
#include "receiving/forms/UPORec.h"
#include "requisitions/forms/URequ.h"
#include "returns/forms/URACodes.h"
#include "returns/forms/URAEntry.h"
#include "returns/forms/URAInquiry.h"
#include "shell/ControlSettingsRules.h"
#include "shell/SetupWindows.h"
#include "shell/StartupHandOffs.h"
#include "shell/TaskWindows.h"
#include "shell/UAbout.h"
#include "shell/UAdminUsers.h"
#include "shell/UControl.h"
#include "shell/UCustomReports.h"
#include "shell/UMain.h"
#include "shell/UToolbarForm.h"
#include "shell/Uusermaint.h"

// ProgramServices calls this from its constructor, before main reaches RunProgramEntry, so nothing
// here may touch the data modules directly. Code that needs them belongs inside a factory.
void RegisterProgramWindows()
{
    // The string is the key a command looks up, and the compiler does not check it against the
    // class. Its spelling has to match the caller's letter for letter, mixed capitals included, as
    // in TPostSt beside TPostIC.
    RegisterTaskWindow(QStringLiteral("TPOEntry"), [](QWidget* owner) { return new TPOEntry(owner); });
    RegisterTaskWindow(QStringLiteral("TPOVar"), [](QWidget* owner) { return new TPOVar(owner); });
    RegisterTaskWindow(QStringLiteral("TPOClose"), [](QWidget* owner) { return new TPOClose(owner); });
    RegisterTaskWindow(QStringLiteral("TPORec"), [](QWidget* owner) { return new TPORec(owner); });
    // The lambda captures nothing and dereferences QZDM when it is called, so the window gets the
    // data module of that moment. Taking the reference outside the lambda would bind it at
    // registration instead.
    RegisterTaskWindow(
        QStringLiteral("TImportReceipts"), [](QWidget* owner) { return new TImportReceipts(*QZDM, owner); });
    RegisterTaskWindow(QStringLiteral("TRAEntry"), [](QWidget* owner) { return new TRAEntry(owner); });
    RegisterTaskWindow(QStringLiteral("TRACodes"), [](QWidget* owner) { return new TRACodes(owner); });
    RegisterTaskWindow(QStringLiteral("TRAInquiry"), [](QWidget* owner) { return new TRAInquiry(owner); });
    RegisterTaskWindow(QStringLiteral("TPOInquiry"), [](QWidget* owner) { return new TPOInquiry(owner); });
    RegisterTaskWindow(
        QStringLiteral("TPOHistInquiry"), [](QWidget* owner) { return new TPOHistInquiry(owner); });
    RegisterTaskWindow(QStringLiteral("TPObyJob"), [](QWidget* owner) { return new TPObyJob(owner); });
    RegisterTaskWindow(
        QStringLiteral("TPObySupplier"), [](QWidget* owner) { return new TPObySupplier(owner); });
    RegisterTaskWindow(QStringLiteral("TPObyEquip"), [](QWidget* owner) { return new TPObyEquip(owner); });
    RegisterTaskWindow(
        QStringLiteral("TPOToHist"), [](QWidget* owner) { return new TPOToHist(QZDM->KQDATA, owner); });
    // This window comes from a static Create function rather than from new, with the same data and
    // owner arguments as its neighbours.
    RegisterTaskWindow(
        QStringLiteral("TICArchive"), [](QWidget* owner) { return TICArchive::Create(QZDM->KQDATA, owner); });
    RegisterTaskWindow(QStringLiteral("TICInquiry"), [](QWidget* owner) { return new TICInquiry(owner); });
    RegisterTaskWindow(
        QStringLiteral("TICIssuesbyJob"), [](QWidget* owner) { return new TICIssuesbyJob(owner); });
    RegisterTaskWindow(
        QStringLiteral("TIssuesbyEquip"), [](QWidget* owner) { return new TIssuesbyEquip(owner); });
    RegisterTaskWindow(QStringLiteral("TMoveRecToHistory"),
        [](QWidget* owner) { return new TMoveRecToHistory(QZDM->KQDATA, owner); });
    RegisterTaskWindow(QStringLiteral("TImportPo"), [](QWidget* owner) { return new TImportPo(*QZDM, owner); });
    // The import-only mode's main window holds the posting flag itself.
    RegisterOrderImport(QStringLiteral("csv"), [](const QString& importFile) {
        // The dialog lives on the stack without an owner and is gone when the handler returns. The
        // false tells it not to take the posting flag, which its caller already holds; the menu's
        // factory above leaves that argument at its default.
        TImportPo dialog(*QZDM, nullptr, false);
        // Trimming serves only the test for a blank name: a path of spaces leaves the edit as the
        // dialog filled it, while a real path is passed on with its spaces untouched.
        if (!importFile.trimmed().isEmpty())
            dialog.FileEdit->setText(importFile);
        // exec blocks until the user closes the dialog, so the import is over, or given up, when
        // the handler returns. Its result is not passed on.
        dialog.exec();
    });
    RegisterTaskWindow(QStringLiteral("TBuyout"), [](QWidget* owner) { return new TBuyout(*QZDM, owner); });
    // An xml hand-off opens the same window as the TBuyout command, not TImportPo; the key names
    // the kind of file, and each kind has its own dialog.
    RegisterOrderImport(QStringLiteral("xml"), [](const QString& importFile) {
        TBuyout dialog(*QZDM, nullptr, false);
        if (!importFile.trimmed().isEmpty())
            dialog.FileEdit->setText(importFile);
        dialog.exec();
    });
    RegisterTaskWindow(
        QStringLiteral("TExportXml"), [](QWidget* owner) { return new TExportXml(QZDM->KQDATA, owner); });
    RegisterTaskWindow(QStringLiteral("TImportCOs"), [](QWidget* owner) { return new TImportCOs(*QZDM, owner); });
    RegisterTaskWindow(QStringLiteral("TAPInv"), [](QWidget* owner) { return new TAPInv(owner); });
    // CreatePostPO and the two after it are passed as plain functions, since they already take the
    // owner and return the window.
    RegisterTaskWindow(QStringLiteral("TPostPO"), CreatePostPO);
    RegisterTaskWindow(QStringLiteral("TPostAPIF"), CreatePostAPIF);
    RegisterTaskWindow(QStringLiteral("TPostIC"), CreatePostIC);
    RegisterTaskWindow(QStringLiteral("Tsenditems"), [](QWidget* owner) -> QWidget* {
        // Both pointers are dereferenced below, KQBLDM for the billing data and KQ for its
        // session, so both are tested first. Without the host's billing the command ends in a
        // message instead of a null dereference.
        if (KQBLDM == nullptr || KQ == nullptr)
            throw Exception(QStringLiteral("The host's billing is not installed."));
        return new Tsenditems(QZDM->KQDATA, *KQBLDM, KQ->Session(), owner);
    });
    RegisterTaskWindow(QStringLiteral("TSNInterface"), [](QWidget* owner) -> QWidget* {
        if (KQBLDM == nullptr || KQ == nullptr)
            throw Exception(QStringLiteral("The host's billing is not installed."));
        return new TSNInterface(*QZDM, *KQBLDM, KQ->Session(), owner);
    });
    RegisterTaskWindow(QStringLiteral("TAddCharges"), [](QWidget* owner) { return new TAddCharges(owner); });
    RegisterTaskWindow(
        QStringLiteral("TCategories"), [](QWidget* owner) { return new TCategories(QZDM->KQDATA, owner); });
    RegisterTaskWindow(
        QStringLiteral("TLocMaint"), [](QWidget* owner) { return new TLocMaint(QZDM->KQDATA, owner); });
    RegisterTaskWindow(QStringLiteral("TPostSt"), [](QWidget* owner) { return new TPostSt(*QZDM, owner); });
    RegisterTaskWindow(QStringLiteral("TTfrsCtrl"), [](QWidget* owner) { return new TTfrsCtrl(owner); });
    RegisterTaskWindow(
        QStringLiteral("TICRecptCtrl"), [](QWidget* owner) { return new TICRecptCtrl(owner); });
    RegisterTaskWindow(QStringLiteral("TIssuesCtrl"), [](QWidget* owner) { return new TIssuesCtrl(*QZDM, owner); });
    RegisterTaskWindow(QStringLiteral("TImportIssues"), [](QWidget* owner) { return new TImportIssues(*QZDM, owner); });
    RegisterTaskWindow(QStringLiteral("TSMSync"), [](QWidget* owner) -> QWidget* {
        // Only KQSMDM is tested, because this window takes no session from KQ as the two billing
        // windows do.
        if (KQSMDM == nullptr)
            throw Exception(QStringLiteral("The host's service management is not installed."));
        return new TSMSync(*QZDM, *KQSMDM, owner);
    });
    RegisterTaskWindow(
        QStringLiteral("TStockPrepare"), [](QWidget* owner) { return new TStockPrepare(*QZDM, owner); });
    RegisterTaskWindow(
        QStringLiteral("TStockCount"), [](QWidget* owner) { return new TStockCount(*QZDM, owner); });
    RegisterTaskWindow(
        QStringLiteral("TPriceList"), [](QWidget* owner) { return new TPriceList(QZDM->KQDATA, owner); });
    RegisterTaskWindow(
        QStringLiteral("TRequisition"), [](QWidget* owner) { return new TRequisition(owner); });
    RegisterTaskWindow(
        QStringLiteral("TCommitorders"), [](QWidget* owner) { return new TCommitorders(owner); });
    RegisterTaskWindow(QStringLiteral("TControlForm"), [](QWidget* owner) -> QWidget* {
        // The lock is claimed before the form is built, so a second editor of the settings never
        // gets as far as a window. EAbort leaves the factory without one, and no message is shown
        // at this point.
        if (!ControlSettingsEditor::ClaimLock(*GFDM))
            throw EAbort();
        return new TControlForm(*QZDM, *GFDM, owner);
    });
    // The owner is ignored and the window is built without it. The flag is claimed first, so the
    // settings are not loaded for editing while someone else holds them.
    RegisterTaskWindow(QStringLiteral("Tusermaint"), [](QWidget*) -> QWidget* {
        if (!ClaimPostingFlag(*GFDM, PostingFlag::UserSettings)) {
            // The refusal is shown here because the EAbort that follows carries no text of its
            // own.
            dialogs().information(PostingFlagRefusal(PostingFlag::UserSettings));
            throw EAbort();
        }
        // From the claim until the window exists nobody else would release the flag. If
        // CompanyOrderTypes or the constructor throws, it is released here and the error goes on
        // to the caller; otherwise it would stay claimed with no window to close.
        try {
            return new Tusermaint(*GFDM, CompanyOrderTypes());
        } catch (...) {
            ReleasePostingFlag(*GFDM, PostingFlag::UserSettings);
            throw;
        }
    });
    RegisterTaskWindow(QStringLiteral("TCustomReports"), [](QWidget* owner) -> QWidget* {
        // The cast gives null when the owner is missing or is not the main window; the callback
        // then does nothing. It keeps a bare pointer, so the main window has to outlive its use.
        auto* main = qobject_cast<TMainForm*>(owner);
        return new TCustomReports(GFDM->GFDATA, QZDM.get(), [main] {
            if (main != nullptr)
                main->BuildReportMenus();
        });
    });
    RegisterTaskWindow(QStringLiteral("TToolbarForm"), [](QWidget* owner) -> QWidget* {
        auto* main = qobject_cast<TMainForm*>(owner);
        // ModeKey is compared when the window is opened, so the toolbar form follows the mode the
        // program is running in by then.
        return new TToolbarForm(ModeKey == QLatin1String("orders"), [main] {
            if (main != nullptr)
                main->BuildToolBar();
        });
    });
    // The setup windows and the item master register themselves in their own modules; a window
    // missing from this list may be found there.
    RegisterSetupWindows();
    RegisterItemMaster();
    RegisterTaskWindow(QStringLiteral("TUpgradefiles"), [](QWidget* owner) -> QWidget* {
        auto* main = qobject_cast<TMainForm*>(owner);
        return new TUpgradefiles([main] {
            if (main != nullptr)
                main->ReleaseCompanyData();
        });
    });
    RegisterTaskWindow(QStringLiteral("TBackup"), [](QWidget* owner) -> QWidget* {
        auto* main = qobject_cast<TMainForm*>(owner);
        return new TBackup(
            [main] {
                // The first callback makes the main window let go of the company's data; the
                // second runs when the task has ended, whether or not it succeeded.
                if (main != nullptr)
                    main->ReleaseCompanyData();
            },
            [main](bool completed) {
                // The data modules are gone: the program ends and the next
                // start opens the data afresh; after a completed backup or
                // restore as a run that went well.
                ShutdownRequested = true;
                // The shutdown is requested either way, but only a completed task is marked as
                // such: after a failed restore ShutdownRequested is true and this stays false.
                ShutdownAfterCompletedTask = completed;
                // The zero timer puts the close off until control is back in the event loop, so
                // the main window does not close while the backup window is still inside this
                // callback. With main as its context, Qt drops the call if main is destroyed
                // first.
                if (main != nullptr)
                    QTimer::singleShot(0, main, &QWidget::close);
            });
    });
    RegisterTaskWindow(QStringLiteral("TAboutBox"), [](QWidget* owner) -> QWidget* {
        return new TAboutBox(ModeKey == QLatin1String("orders"), owner);
    });
    RegisterTaskWindow(QStringLiteral("TAdminUsers"),
        [](QWidget* owner) -> QWidget* { return new TAdminUsers(GFDM->GFDATA, owner); });
}
