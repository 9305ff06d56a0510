#pragma once
// shell: the application shell. The program entry (ProgramEntry) reads the
// command line (StartupArguments) into the program-wide settings
// (ProgramSettings, data/FolderSettings.h) and opens the multi-document main
// window TMainForm. Its start-up (StartupChecks) finds the host's folders,
// checks the installed copy's and the data's versions and then opens the
// company data (the central data module TQZDM) or a restricted window with
// only the file tools, from which a new data folder is made out of the host's
// empty-data archive.

#include <memory>
#include <optional>
#include <vector>

#include <QHash>
#include <QMainWindow>
#include <QSet>

#include "platform/ui/ApplicationErrors.h"
#include "platform/ui/MdiWindows.h"
#include "shell/StartupArguments.h"
#include "shell/UserRights.h"

class QAction;
class QLabel;
class QMdiArea;
class QComboBox;
class QMenu;
class QToolBar;
struct MenuCommand;
namespace toolbar {
struct ToolbarCommand;
}
class TGFDM;
namespace db {
class SharedDocuments;
}
class TKQ;

// Set while the program data are missing or need an upgrade (restricted start).
extern bool NoDataMode;
// Set when start-up found a reason to stop; the window closes on activation.
extern bool ShutdownRequested;
// Set with ShutdownRequested when the program ends because a task completed
// (the file tools' "Process Complete"): the run ended well.
extern bool ShutdownAfterCompletedTask;
// Set by the upgrade window when the upgraded data took the data folder's place.
extern bool UpgradeDone;
// Set by the upgrade and file-tools windows once they released the data modules.
extern bool DataReleased;

class TMainForm final : public QMainWindow {
    Q_OBJECT
public:
    // Runs the start-up (FormCreate). While the window exists it is the
    // application-wide exception handler.
    explicit TMainForm(const StartupArguments& arguments, QWidget* parent = nullptr);
    ~TMainForm() override;

    QMdiArea* mdiArea() const { return mdiArea_; }

    // The application-wide exception handler: appends the message to
    // ErrLog.txt in the data folder (ErrorLog.h) and shows it in the
    // application's error box.
    void AppException(const QString& message);

    // Opens (or reopens) the company data: checks db.ver, creates TQZDM,
    // applies the date style, the view of the mode and the user's rights.
    void OpenCompanyData();
    // The restricted start: only the file tools, and the data folder in the
    // status bar.
    void OpenWithoutData();
    // Makes a new data folder from the host's empty-data archive. Returns
    // whether the data files are in place (a failure has been shown).
    bool CreateDataFiles();
    // The data upgrade, when the data need it: the user's rights read from
    // USERS (ApplyRightsWithoutData), then, with the Upgrade Files right and
    // no other session in (PassesUpgradeChecks), the upgrade window modally
    // (when this build registered it) and the data reopened as after Upgrade
    // Files.
    void RunRequiredUpgrade();
    // Frees the session, users and locks, the central data module and the
    // host bridge, so that the data folder can be moved or replaced.
    void ReleaseCompanyData();
    // --- menus, rights and commands (MainMenus.cpp, MainCommands.cpp) ---
    // Disables every command governed by a right.
    void DisableAllCommands();
    // Enables each governed command when granted holds its right, disables
    // it otherwise.
    void ApplyGroupRights(const QSet<QString>& granted);
    // The action of a command by its short code or name (exact case, as the
    // menus name them: "po1", "Sy3", "JobFormat1"); nullptr when none.
    QAction* Command(const QString& name) const;
    // A menu or submenu by name ("TasksPO", "MoveDataPO"); nullptr when none.
    QMenu* Menu(const QString& name) const;
    // Runs a command as its menu item does, also when the item is hidden or
    // disabled. Errors (a window that cannot be created, a companion library
    // that fails) are thrown to the caller; refusals are shown and end the
    // command.
    void ExecuteCommand(const QString& name);

    // --- the Reports menus and recent reports (ReportMenus.cpp) ---
    // Rebuilds both Reports menus from RMENU after their Report Manager item
    // and separator; offers the report-menu update when RMENU is empty.
    void BuildReportMenus();
    // Runs the report entry titled as the action's caption.
    void DoReport(QAction* item);
    // Puts a title at the front of the view's recent reports.
    void AddRecentReport(const QString& title);
    // The recent reports of the view, most recent first.
    QStringList RecentReportList() const;
    // Runs a recent report by its title; the list keeps its order.
    void RecentReportsSelect(const QString& title);
    // Fills the tool bar's recent-reports box with the view's recent reports.
    void RecentReportsDropDown(QComboBox& box);
    // Asks and runs the report-menu update.
    void OfferReportMenuUpdate();
    // Registers the unregistered designs of the report folder and rebuilds
    // the report menus.
    void UpdateReportMenus();
    // Set when the last report-menu update found no design or one it could
    // not register.
    bool ReportMenuIncomplete = false;

    // --- the tool bar (ToolBar.cpp) ---
    // Rebuilds the tool bar from the view's chosen commands.
    void BuildToolBar();
    // A tool-bar button: clicks its menu item, or its own action.
    void ToolbarCommandClick(const toolbar::ToolbarCommand& command);
    // "Send Inventory Cost To Job Cost": refuses while inventory costs are
    // being posted, else opens the posting window.
    void SendInventoryCostsClick();

    // Open-window counters of the task windows. The main window counts a
    // window down itself when the window goes away.
    void app1Open();
    void App1Close();
    void App2Open();
    void App2Close();
    int OpenTaskCount1 = 0;
    int OpenTaskCount2 = 0;

    // Whether the single-instance window of that flag ("POEntryOpen") is open.
    bool WindowOpen(const QString& flag) const;
    // The open window of that flag or, for the windows guarded by a posting
    // flag, of that window class ("TPostPO"); nullptr when none.
    QWidget* OpenWindow(const QString& flagOrClass) const;

    // The host-code formatter: put a raw code into EnteredCode, trigger
    // JobFormat1, JobCCFormat1 or GLFormat1 and read FormattedCode.
    QString EnteredCode;
    QString FormattedCode;

    // Whether the company data were opened by the last OpenCompanyData.
    bool DataOpened() const { return dataOpened_; }

    // Menu commands read by the tests and the tool bar.
    QMenu* View1 = nullptr;
    QMenu* Code1 = nullptr;
    QMenu* SysTools = nullptr;
    QMenu* Import1 = nullptr;
    QMenu* TasksPO = nullptr;
    QMenu* TasksIC = nullptr;
    QMenu* POSetup = nullptr;
    QMenu* IVSetup = nullptr;
    QMenu* InquiryPO = nullptr;
    QMenu* InquiryIC = nullptr;
    QMenu* ReportsPO = nullptr;
    QMenu* ReportsIC = nullptr;
    QMenu* Edit1 = nullptr;
    QAction* sy1 = nullptr;
    QAction* sy2 = nullptr;
    QAction* Sy8 = nullptr;
    QAction* sy9 = nullptr;
    QAction* Orders1 = nullptr;
    QAction* Inventory1 = nullptr;
    QToolBar* ToolBarStrip = nullptr;

protected:
    // Refuses to close while a child window is open; ends the session.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormActivate();
    void ImportOnlyActivate();
    void CreateMenus();
    void AddMenuCommands(QMenu* menu, const std::vector<MenuCommand>& commands);
    void HideViewMenus();
    // Shows or hides a menu of the bar. A hidden menu leaves the bar, not
    // only the view: the bar's Alt keys answer its hidden menus too, so the
    // other view's "&Tasks" would take every other Alt+T and open nothing.
    void SetMenuShown(QMenu* menu, bool shown);
    void ShowView(bool orders);
    void ShowCompanionCommands();
    void ListChildWindows();
    void RecordCommandRights();
    void RunCommand(const MenuCommand& command);
    void RunSpecialCommand(const MenuCommand& command);
    bool PassesChecks(const MenuCommand& command);
    bool PassesPostingFlag(const MenuCommand& command);
    void OpenSingleWindow(const MenuCommand& command);
    void ShowTaskWindow(const MenuCommand& command);
    void RunModalWindow(const MenuCommand& command);
    void CallCompanion(const MenuCommand& command);
    void OpenChosenFile(const QString& startFolder, const QString& filter);
    void UpgradeFilesClick();
    // The checks before the upgrade, on the menu's way and at start-up: the
    // user's Upgrade Files right, no open task window, no other session.
    // Shows the refusal and returns false when one fails.
    bool PassesUpgradeChecks();
    // The refusal to a user without the Upgrade Files right, naming who has it.
    QString NoUpgradeRightMessage() const;
    // The user's rights while the data are not open (they need the upgrade or
    // cannot be opened): read from USERS without adding the user; all governed
    // commands disabled when USERS cannot be read.
    void ApplyRightsWithoutData();
    // The sessions registered by other programs (this one's own, registered
    // while the data are open, does not count).
    int OtherSessionCount();
    void ShowUpgradeWindow();
    void FileToolsClick();
    void DataFolderSettingsClick();
    bool ChildWindowOpen() const;
    void CreateStatusBar();
    void ReadHostFolders();
    void CheckHostVersion();
    void RemoveEmptyAliases();
    void WriteDataAlias();
    // Opens the company's folders (OpenCompanyFolders) and tells whether the
    // data folder holds the company data (Control.dat); nothing, after a
    // message naming the folder and the reason, when a folder is refused or
    // the data folder is there but cannot be used (no right to it, not a
    // folder, a damaged store): the start ends. A missing data folder, or
    // one without Control.dat, is named too. held keeps the folder's
    // documents store open, for what opens the folder next to read its
    // dictionary through the same connection.
    std::optional<bool> ProbeDataFolder(std::shared_ptr<db::SharedDocuments>& held);
    // Applies the user's rights to the governed commands and keeps them for
    // SM Synchronization, which the settings' loads switch as well.
    void ApplyUserRights();
    // "SM Synchronization" (with the host's service management) by the
    // setting last loaded and the user's right: off while the data folder
    // does not synchronise items, else enabled with the right.
    void UpdateSMSyncCommand();
    void HideRestrictedMenus(bool tools);
    void ApplyDateStyle();
    void sy1Click();
    void FreeDataModules();
    // Unregisters the session and frees the users-and-locks module.
    void EndSession();
    void RunReportOfFile(const QString& title, const std::optional<QString>& fileName);
    void RecreateHostBridge();

    StartupArguments arguments_;
    // A member, so that the handler is removed also when start-up fails
    // half-way through the constructor.
    std::optional<ExceptionHandlerInstallation> exceptionHandler_;
    QMdiArea* mdiArea_ = nullptr;
    std::unique_ptr<TKQ> hostBridge_;
    QMenu* File1 = nullptr;
    QAction* Exit1 = nullptr;
    QLabel* statusPanel1_ = nullptr;
    QLabel* statusPanel2_ = nullptr;
    bool dataOpened_ = false;
    // The user's rights as last applied, and the settings' "Synchronize
    // Items" as last loaded; none before the first.
    std::optional<UserRights> userRights_;
    std::optional<bool> smSyncSetting_;
    // The users-and-locks module this window made for its session.
    TGFDM* sessionModule_ = nullptr;
    // Why USERS could not be read while the data were not open; empty when it was.
    QString usersUnreadable_;
    bool shown_ = false;
    bool importDone_ = false;
    QHash<QString, QAction*> commands_;
    QHash<QString, QMenu*> menus_;
    // Every menu of the bar in the bar's order, shown or not.
    QList<QMenu*> menuOrder_;
    // Single-instance windows by flag, and the windows guarded by a posting
    // flag by window class.
    QHash<QString, SingleWindowSlot> openWindows_;
};
