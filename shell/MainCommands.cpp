// The main window's commands: the checks that may refuse them, the task
// windows they open (single-instance, per choice or modal), the companion
// libraries, the shell commands and the hidden host-code formatter.

#include "shell/UMain.h"

#include <memory>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QMdiArea>
#include <QStandardPaths>

#include "data/FolderSettings.h"
#include "data/PostingFlags.h"
#include "data/Sessions.h"
#include "data/UGFDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQJCDM.h"
#include "platform/core/Errors.h"
#include "platform/os/DesktopLauncher.h"
#include "platform/settings/Paths.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Help.h"
#include "platform/ui/HourglassCursor.h"
#include "shell/CompanionLibrary.h"
#include "shell/HelpTopics.h"
#include "shell/MenuCatalogue.h"
#include "shell/StartupChecks.h"
#include "shell/TaskWindows.h"
#include "shell/UserRights.h"

namespace {

const QString noInvoiceRight = QStringLiteral("You must be granted permission in KQ Accounts Payable");
const QString otherSessions = QStringLiteral("There are currently other users accessing the system.\r");

// For checks that need the program's own open module: throws instead of letting a null GFDM be
// dereferenced.
TGFDM& workstationFiles()
{
    if (GFDM == nullptr)
        throw Exception(QStringLiteral("The company data are not open."));
    return *GFDM;
}

// Runs use on the users-and-locks module: the program's own once the data
// are open, else one made for the moment over the data folder (a start
// without the data registers no session and adds no user).
template <typename Use> auto withWorkstationFiles(Use use)
{
    // The result is returned by value, since a module made below is gone when the call ends; use
    // must not hand out pointers or references into it. Both calls must yield the same type.
    if (GFDM != nullptr)
        return use(*GFDM);
    TGFDM module(Paths::FindCaseInsensitive(DataFolder));
    return use(module);
}

// The desktop's calculator: the first of the usual ones that is installed.
QString calculatorProgram()
{
    const QStringList candidates
        = { QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("galculator"),
              QStringLiteral("mate-calc"), QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc") };
    for (const QString& candidate : candidates) {
        if (!QStandardPaths::findExecutable(candidate).isEmpty())
            return candidate;
    }
    // With none installed the first name is still returned, so the caller has a program to try and
    // never an empty name.
    return candidates.first();
}

// Hands the edit key to the focused control, which cuts, copies, pastes or
// deletes as it does when the key is typed there (the menu's shortcut has
// taken the key from it). The command is disabled meanwhile, or the key
// would reach its shortcut again.
void editFocused(QAction& command, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr)
        return;
    command.setEnabled(false);
    // sendEvent delivers at once, so both key events are handled before the guard enables the
    // command again; the guard also does so when a handler throws.
    const auto enableAgain = qScopeGuard([&command] { command.setEnabled(true); });
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(focused, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(focused, &release);
}

}

// Runs a command by its catalogue name. It goes through RunCommand as a menu click does, so the
// same checks apply.
void TMainForm::ExecuteCommand(const QString& name)
{
    const MenuCommand* command = FindMenuCommand(name);
    if (command == nullptr)
        throw Exception(QStringLiteral("The main window has no command ") + name);
    RunCommand(*command);
}

// Menu clicks and ExecuteCommand meet here, which makes this the place where the common checks
// come before any opening. Some special commands add checks of their own in their handlers.
void TMainForm::RunCommand(const MenuCommand& command)
{
    if (!PassesChecks(command))
        return;
    switch (command.opening) {
    case Opening::None:
        return;
    case Opening::Special:
        RunSpecialCommand(command);
        return;
    case Opening::Single:
        OpenSingleWindow(command);
        return;
    case Opening::Child:
        ShowTaskWindow(command);
        return;
    case Opening::Modal:
        RunModalWindow(command);
        return;
    case Opening::Companion:
        CallCompanion(command);
        return;
    }
}

// The invoice right is tested before the posting flag, so a user without it is told about the
// permission and not about a busy screen. A command with posting flag 0 passes without touching
// the company data and so also works when they are not open.
bool TMainForm::PassesChecks(const MenuCommand& command)
{
    if (command.name == QLatin1String("po4") && !MayEnterAPInvoices) {
        dialogs().showMessage(
            QStringLiteral("You do not have permission to enter invoices.\n") + noInvoiceRight);
        return false;
    }
    if (command.name == QLatin1String("po6") && !MayEnterAPInvoices) {
        dialogs().showMessage(
            QStringLiteral("You do not have permission to post invoices.\n") + noInvoiceRight);
        return false;
    }
    return command.postingFlag == 0 || PassesPostingFlag(command);
}

// False means that the command must not go on, which is not always a refusal: when this
// workstation's own window could be brought to the front, the request is already met and no
// message is shown. Only otherwise is the flag put down to someone else's work and the refusal
// shown.
bool TMainForm::PassesPostingFlag(const MenuCommand& command)
{
    if (!PostingFlagSet(workstationFiles(), command.postingFlag))
        return true;
    // The order imports only refuse; the other screens set their flag
    // themselves, so a set flag may be this workstation's own open window.
    if (command.postingFlag != PostingFlag::ImportOrders && openWindows_[command.window].BringToFront())
        return false;
    dialogs().showMessage(PostingFlagRefusal(command.postingFlag));
    return false;
}

// Names are compared with exact case, as the catalogue spells them ("sy1" but "Sy5"). The three
// format commands pass their data through shared variables: EnteredCode must be set before the
// command runs, and the result is read from FormattedCode afterwards. A special command added to
// the catalogue without a branch here ends in the exception.
void TMainForm::RunSpecialCommand(const MenuCommand& command)
{
    const QString& name = command.name;
    if (name == QLatin1String("sy1"))
        DataFolderSettingsClick();
    else if (name == QLatin1String("Sy5"))
        UpgradeFilesClick();
    else if (name == QLatin1String("sy9"))
        FileToolsClick();
    else if (name == QLatin1String("PrintFiles"))
        OpenChosenFile(PrintFileFolder,
            QStringLiteral("Documents|*.TXT;*.RTF;*.CSV;*.XLS;*.DOC;*.WK3;*.HTM;*.HTML;*.PDF"));
    else if (name == QLatin1String("ViewReadme1"))
        OpenChosenFile(FileIn(HostSystemFolder, QStringLiteral("Wininst\\Documents")),
            QStringLiteral("Release Notes (*.wri;*.pdf)|*.wri;*.pdf"));
    else if (name == QLatin1String("Exit1"))
        close();
    else if (name == QLatin1String("Cut1"))
        editFocused(*Command(name), Qt::Key_X, Qt::ControlModifier);
    else if (name == QLatin1String("Copy1"))
        editFocused(*Command(name), Qt::Key_C, Qt::ControlModifier);
    else if (name == QLatin1String("Paste1"))
        editFocused(*Command(name), Qt::Key_V, Qt::ControlModifier);
    else if (name == QLatin1String("Delete1"))
        editFocused(*Command(name), Qt::Key_Delete, Qt::NoModifier);
    else if (name == QLatin1String("Orders"))
        ShowView(true);
    else if (name == QLatin1String("Inventory"))
        ShowView(false);
    else if (name == QLatin1String("Tile1"))
        mdiArea_->tileSubWindows();
    else if (name == QLatin1String("Cascade1"))
        mdiArea_->cascadeSubWindows();
    else if (name == QLatin1String("Email1"))
        desktopLauncher().openMailTo(QString(), QString(), QString());
    else if (name == QLatin1String("Calculator1"))
        desktopLauncher().startProgram(calculatorProgram(), {}, QString());
    else if (name == QLatin1String("WebSite1"))
        desktopLauncher().openDocument(Command(name)->text());
    else if (name == QLatin1String("contents"))
        ShowHelpContext(HelpContentsContext);
    else if (name == QLatin1String("JobFormat1"))
        FormattedCode = FormatJob(EnteredCode);
    else if (name == QLatin1String("JobCCFormat1"))
        FormattedCode = FormatCostCode(EnteredCode);
    else if (name == QLatin1String("GLFormat1"))
        FormattedCode = FormatGLAccount(EnteredCode);
    else
        throw Exception(QStringLiteral("The main window has no handler for ") + name);
}

bool TMainForm::ChildWindowOpen() const { return !mdiArea_->subWindowList().isEmpty(); }

void TMainForm::DataFolderSettingsClick()
{
    // This comes first because the flag check below throws when the company data are not open.
    if (NoDataMode) {
        sy1Click();
        return;
    }
    if (PostingFlagSet(workstationFiles(), PostingFlag::DataFolderSettings)) {
        dialogs().showMessage(PostingFlagRefusal(PostingFlag::DataFolderSettings));
        return;
    }
    if (ChildWindowOpen()) {
        dialogs().showMessage(QStringLiteral("You still have active windows open.  Please close them\n")
            + QStringLiteral("before attempting to make changes to the Data Folder Settings"));
        return;
    }
    // The window is opened directly: sy1 is a special command, so RunCommand would lead back into
    // this method.
    RunModalWindow(*FindMenuCommand(QStringLiteral("sy1")));
}

void TMainForm::UpgradeFilesClick()
{
    if (PassesUpgradeChecks())
        ShowUpgradeWindow();
}

bool TMainForm::PassesUpgradeChecks()
{
    // The command's enabled state stands for the user's right. A disabled menu item cannot be
    // clicked, so this answers requests that arrive another way, such as by name.
    if (!Command(QStringLiteral("Sy5"))->isEnabled()) {
        dialogs().showMessage(NoUpgradeRightMessage());
        return false;
    }
    if (ChildWindowOpen()) {
        dialogs().showMessage(QStringLiteral(
            "You still have active windows open.  Please close them before attempting to upgrade."));
        return false;
    }
    // This program's own session is already taken off the count, so anything above zero is
    // somebody else.
    if (OtherSessionCount() > 0) {
        dialogs().showMessage(
            otherSessions + QStringLiteral("Please exit all other sessions before upgrading."));
        return false;
    }
    return true;
}

// The text ends in one of three ways: with the read error when the users file failed earlier, with
// the holders as in ": A, B.", or with a plain full stop when nobody holds the right.
QString TMainForm::NoUpgradeRightMessage() const
{
    const QString refusal = QStringLiteral("You do not have the right to upgrade the data files.\r")
        + QStringLiteral("They may be upgraded by an administrator or by a user whose group has the "
                         "Upgrade Files right");
    // The stored error is reported without looking the holders up, as that lookup needs the same
    // users file.
    if (!usersUnreadable_.isEmpty())
        return refusal + QStringLiteral("; the users file cannot be read to tell who: ") + usersUnreadable_;
    const QStringList holders
        = withWorkstationFiles([](TGFDM& module) { return UsersWithRight(module, QStringLiteral("s5")); });
    return refusal
        + (holders.isEmpty() ? QString() : QStringLiteral(": ") + holders.join(QStringLiteral(", ")))
        + QLatin1Char('.');
}

// Sets the commands by the user's rights when the data are not open. A user with all rights keeps
// the commands as they stand. The error text is cleared first, so that NoUpgradeRightMessage does
// not report a failure from an earlier attempt.
void TMainForm::ApplyRightsWithoutData()
{
    usersUnreadable_.clear();
    try {
        const UserRights rights
            = withWorkstationFiles([](TGFDM& module) { return LookUpUserRights(module, UserID); });
        if (!rights.all)
            ApplyGroupRights(rights.granted);
    } catch (const Exception& error) {
        // Whose rights these are cannot be told: no governed command is offered.
        usersUnreadable_ = error.message();
        DisableAllCommands();
    }
}

// The module's address tells the two cases apart: with three sessions registered the result is 2
// on the program's own module, but 3 on one made for the moment.
int TMainForm::OtherSessionCount()
{
    // This program's own session is registered only while the data are open.
    return withWorkstationFiles(
        [](TGFDM& module) { return SessionCount(module) - (&module == GFDM ? 1 : 0); });
}

void TMainForm::FileToolsClick()
{
    if (ChildWindowOpen()) {
        dialogs().showMessage(QStringLiteral(
            "You still have active windows open.  Please close them before attempting to use file tools."));
        return;
    }
    // The order of the two tests matters: without db.ver in the data folder the sessions are not
    // counted, so no module is made over a folder that may hold no data.
    if (QFile::exists(FileIn(DataFolder, QStringLiteral("db.ver"))) && OtherSessionCount() > 0) {
        dialogs().showMessage(
            otherSessions + QStringLiteral("Please exit all other sessions before using file tools."));
        return;
    }
    RunModalWindow(*FindMenuCommand(QStringLiteral("sy9")));
}

void TMainForm::OpenChosenFile(const QString& startFolder, const QString& filter)
{
    FileRequest request;
    request.startFolder = startFolder;
    request.filter = filter;
    // No value means the user cancelled, which ends the command without a message.
    const std::optional<QString> file = dialogs().chooseOpenFile(request);
    if (!file)
        return;
    try {
        desktopLauncher().openDocument(*file);
    } catch (const Exception&) {
        dialogs().showMessage(QStringLiteral("Unable to open file ") + *file);
    }
}

// These four only count, with no lower limit, so every opening needs exactly one closing.
// OpenSingleWindow pairs them through the window's destroyed signal or, when creation fails, in
// its catch block.
void TMainForm::app1Open() { ++OpenTaskCount1; }

void TMainForm::App1Close() { --OpenTaskCount1; }

void TMainForm::App2Open() { ++OpenTaskCount2; }

void TMainForm::App2Close() { --OpenTaskCount2; }

bool TMainForm::WindowOpen(const QString& flag) const { return OpenWindow(flag) != nullptr; }

// Looks up without adding a slot. The key is whatever the window was filed under: the
// single-instance flag in OpenSingleWindow, the window class in ShowTaskWindow.
QWidget* TMainForm::OpenWindow(const QString& flagOrClass) const
{
    const auto found = openWindows_.constFind(flagOrClass);
    return found == openWindows_.cend() ? nullptr : found->Window();
}

// Opens the window once; while it exists, the command only brings it to the front. The task
// counter goes up before the window is created and is taken back if creation throws.
void TMainForm::OpenSingleWindow(const MenuCommand& command)
{
    const HourglassCursor hourglass;
    SingleWindowSlot& slot = openWindows_[command.singleFlag];
    if (slot.BringToFront())
        return;
    // Counter 1 selects OpenTaskCount1; every other value falls to OpenTaskCount2. The lambda
    // below keeps its own copy of this choice, as it runs long after this method has returned.
    const bool firstCounter = command.counter == 1;
    if (firstCounter)
        app1Open();
    else
        App2Open();
    // The flag is set only once the window exists: a window that cannot be
    // created must not leave its command bringing nothing to the front for
    // the rest of the run, nor count as open.
    QWidget* window = nullptr;
    try {
        window = CreateRegisteredWindow(command.window, this);
    } catch (...) {
        if (firstCounter)
            App1Close();
        else
            App2Close();
        throw;
    }
    // The count falls when the window is destroyed, not when it is merely hidden. With this as the
    // context object, the connection ends if the main window goes first.
    connect(window, &QObject::destroyed, this, [this, firstCounter] {
        if (firstCounter)
            App1Close();
        else
            App2Close();
    });
    slot.Set(window);
    ShowMdiChild(*mdiArea_, window);
}

// Each call makes another window. Only those with a posting flag are recorded, under their class,
// because PassesPostingFlag looks there for a window of this workstation; a later one takes the
// slot over.
void TMainForm::ShowTaskWindow(const MenuCommand& command)
{
    QWidget* window = CreateRegisteredWindow(command.window, this);
    if (command.postingFlag != 0)
        openWindows_[command.window].Set(window);
    ShowMdiChild(*mdiArea_, window);
}

void TMainForm::RunModalWindow(const MenuCommand& command)
{
    // The pointer deletes a dialog after exec returns. Deleting it also takes it off its parent's
    // list of children, so the main window does not delete it again.
    std::unique_ptr<QWidget> window(CreateRegisteredWindow(command.window, this));
    if (auto* dialog = qobject_cast<QDialog*>(window.get())) {
        dialog->exec();
        return;
    }
    // A window that is not a dialog cannot be run with exec, so it opens as a child window and
    // this method returns at once. Without release the window would be destroyed on return.
    ShowMdiChild(*mdiArea_, window.release());
}

// The arguments are passed by position, so their order and number must match what the library
// expects: four for the one named here, six for the others. A host module that is not loaded gives
// an empty folder, not a null access.
void TMainForm::CallCompanion(const MenuCommand& command)
{
    const QString apFolder = KQAPDM != nullptr ? KQAPDM->HostAPFolder : QString();
    if (command.library == QLatin1String("QZTraser.dll")) {
        CallCompanionEntry(
            command.library, command.entry, { apFolder, CompanyFolder, HostUserID, UserCredential });
        return;
    }
    const QString jcFolder = KQJCDM != nullptr ? KQJCDM->HostJCFolder : QString();
    CallCompanionEntry(command.library, command.entry,
        { apFolder, jcFolder, CompanyFolder, HostSystemFolder, HostUserID, UserCredential });
}
