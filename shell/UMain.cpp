#include "shell/ToolbarCommands.h"
#include "shell/UMain.h"

#include <utility>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/ProgramVersion.h"
#include "data/Sessions.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/forms/FormPlacement.h"
#include "data/host/KDDM.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "data/host/forms/UAddJCC.h"
#include "platform/core/Errors.h"
#include "platform/db/Alias.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Table.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/os/PrivateFolder.h"
#include "platform/os/SharedFolder.h"
#include "platform/settings/Paths.h"
#include "platform/settings/Registry.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/zip/Zip.h"
#include "shell/CompanyOpening.h"
#include "shell/ErrorLog.h"
#include "shell/MenuCatalogue.h"
#include "shell/ProgramSettings.h"
#include "shell/ReportModuleSetup.h"
#include "shell/StartupChecks.h"
#include "shell/StartupHandOffs.h"
#include "shell/TaskWindows.h"
#include "tables/TableDefinitions.h"

bool NoDataMode = false;
bool ShutdownRequested = false;
bool ShutdownAfterCompletedTask = false;
bool UpgradeDone = false;
bool DataReleased = false;

namespace {

// The window's size before a stored placement exists: room for the task
// windows at their own sizes (the widest, Requisition, is 790 x 422) below the
// menus and tool bar.
constexpr int defaultWidth = 1024;
constexpr int defaultHeight = 768;
// The window's own message that creates the report module after the first showing.
constexpr int createReportEngineMessage = 0x40A;

const QString upgradeNeeded
    = QStringLiteral("Your database was created using a previous version and needs to be upgraded.\r");
const QString setupTableFailed = QStringLiteral("The Company setup table could not be opened.\r");

}

TMainForm::TMainForm(const StartupArguments& arguments, QWidget* parent)
    : QMainWindow(parent)
    , arguments_(arguments)
    , mdiArea_(new QMdiArea(this))
{
    setObjectName(QStringLiteral("MainForm"));
    setCentralWidget(mdiArea_);
    CreateMenus();
    CreateStatusBar();
    FormCreate();
}

TMainForm::~TMainForm()
{
    SetSMSyncCommandUpdater({});
    // A window destroyed without being closed ends the session it began:
    // the users-and-locks module would outlive it, and a later window would
    // take it for its own.
    if (sessionModule_ != nullptr && GFDM == sessionModule_) {
        // Nothing may leave a destructor; the next start frees a dead
        // session's row in any case.
        try {
            EndSession();
        } catch (const Exception& error) {
            qWarning("The session could not be ended: %s", qUtf8Printable(error.message()));
        }
    }
    FreeDataModules();
    CloseCompanyFolders();
}

void TMainForm::FormCreate()
{
    // Before anything can show a message: the start-up's messages carry the
    // program's name, never the executable's.
    SetApplicationTitle(arguments_.applicationTitle());
    // First of all, so that every later failure of start-up reaches the user.
    exceptionHandler_.emplace([this](const QString& message) { AppException(message); });

    setWindowTitle(arguments_.applicationTitle());
    InstallTableDefinitions();
    LoadFolderAndUserSettings(arguments_, QDir::currentPath());
    RemoveEmptyAliases();
    DefaultFormHeight = defaultHeight;
    DefaultFormWidth = defaultWidth;
    RestoreFormPlacement(*this);
    // A user's first start gets each view's default tool-bar buttons.
    toolbar::WriteDefaultEntries(true);
    toolbar::WriteDefaultEntries(false);

    // The data module reads CONTROL syncsm whenever it loads the settings:
    // with the host's service management, "SM Synchronization" follows it.
    SetSMSyncCommandUpdater([this](bool syncsm) {
        smSyncSetting_ = syncsm;
        UpdateSMSyncCommand();
    });
    NoDataMode = false;
    ReadHostFolders();
    HelpFile = HelpFileFor(HostSystemFolder, arguments_.startupMode());
    WriteDataAlias();
    // Open to the end of the start: the probe, the session and the central
    // data module read the data folder's dictionary through one connection.
    std::shared_ptr<db::SharedDocuments> dataStore;
    const std::optional<bool> dataFiles = ProbeDataFolder(dataStore);
    if (!dataFiles) {
        ShutdownRequested = true;
        return;
    }
    if (!*dataFiles || !QFile::exists(FileIn(CompanyFolder, QStringLiteral("KQ.Ctl"))))
        NoDataMode = true;

    ShutdownRequested = false;
    const QString installedCopy = FileIn(HostSystemFolder, QStringLiteral("QZcommon"));
    if (!HostSystemFolder.isEmpty() && QFile::exists(installedCopy)
        && FileVersionsDiffer(QCoreApplication::applicationFilePath(), installedCopy)) {
        dialogs().error(QStringLiteral("The installed version differs from the version installed in your "
                                       "accounting System folder.\r")
            + QStringLiteral("You must perform a workstation install before continuing."));
        ShutdownRequested = true;
    }

    if (UpgradeInProgress(DataFolder)) {
        dialogs().showMessage(QStringLiteral("Your database is currently being upgraded by\n")
            + QStringLiteral("another user please wait until this is completed \n")
            + QStringLiteral("before starting this application again."));
        ShutdownRequested = true;
        return;
    }

    // The users-and-locks data module TGFDM is created here, before the
    // company data are opened.
    if (!HostSystemFolder.isEmpty()
        && QFile::exists(FileIn(HostSystemFolder, QStringLiteral("KQVersion.txt"))))
        CheckHostVersion();
    if (NoDataMode)
        OpenWithoutData();
    else
        OpenCompanyData();
}

void TMainForm::ReadHostFolders()
{
    TRegistry registry(RegistryRoot::LocalMachine);
    HostSystemFolder.clear();
    HostSharedFolder.clear();
    if (registry.OpenKeyReadOnly(QStringLiteral("Software\\Korrindale\\General"))) {
        HostSystemFolder = registry.ReadString(QStringLiteral("System Directory"));
        HostSharedFolder = registry.ReadString(QStringLiteral("Shared Directory"));
    }
    if (HostSystemFolder.isEmpty())
        dialogs().showMessage(
            QStringLiteral("Korrindale Office does not appear to be installed. Please check that it is.\r")
            + QStringLiteral("If this problem persists please contact support."));
}

std::optional<bool> TMainForm::ProbeDataFolder(std::shared_ptr<db::SharedDocuments>& held)
{
    const QString folder = QDir::cleanPath(Paths::FindCaseInsensitive(DataFolder));
    const QString shown = QDir::toNativeSeparators(folder);
    const auto refuse = [&shown](const QString& reason) {
        dialogs().error(QStringLiteral("The data folder ") + shown + QStringLiteral(" cannot be used: ") + reason);
        return std::nullopt;
    };
    try {
        // Opened once for the session and written through from then on: a
        // folder that is a link or is spelled twice is refused by name.
        OpenCompanyFolders();
    } catch (const Exception& error) {
        dialogs().error(error.message());
        return std::nullopt;
    }
    const QString refusal = Paths::FolderRefusal(folder, true);
    if (!refusal.isEmpty() && !QFileInfo::exists(folder)) {
        // A company without purchasing data yet, or one whose data folder
        // was lost: the restricted start offers both ways back.
        dialogs().showMessage(QStringLiteral("The data folder ") + shown + QStringLiteral(" does not exist (")
            + refusal
            + QStringLiteral(").\rChoose File > Data Folder Settings to create its data files, or restore a "
                             "backup of them with Tools > File Tools > Restore."));
        return false;
    }
    if (!refusal.isEmpty())
        return refuse(refusal + QLatin1Char('.'));
    try {
        held = DatabaseFolder::Hold(DataFolder);
        if (DataFileExists(DataFolder, QStringLiteral("Control.dat")))
            return true;
    } catch (const Exception& error) {
        return refuse(error.message());
    }
    // A folder there without the data files (one put under another spelling
    // of its name, say) is named, not taken for a company without data.
    dialogs().showMessage(QStringLiteral("The data folder ") + shown
        + QStringLiteral(" was found, but the data file Control.dat was not found in it.\rChoose File > "
                         "Data Folder Settings to create its data files."));
    return false;
}

void TMainForm::RemoveEmptyAliases()
{
    TRegistry registry;
    const QString aliases = QStringLiteral("\\SOFTWARE\\TITAN\\BTRIEVE\\ALIASES\\");
    if (!registry.OpenKey(aliases, false))
        return;
    const QStringList names = registry.GetKeyNames();
    for (const QString& name : names) {
        TRegistry alias;
        if (alias.OpenKeyReadOnly(aliases + name) && alias.ValueExists(QStringLiteral("PhysicalName"))
            && alias.ReadString(QStringLiteral("PhysicalName")).isEmpty())
            registry.DeleteKey(aliases + name);
    }
}

void TMainForm::WriteDataAlias()
{
    WriteAlias(QStringLiteral("QZData"), DataFolder);
    TRegistry registry;
    if (registry.OpenKey(QStringLiteral("\\SOFTWARE\\Titan\\Btrieve\\Aliases\\QZData"), true))
        registry.WriteString(QStringLiteral("KQLocation"), CompanyFolder);
}

void TMainForm::CheckHostVersion()
{
    const QString line
        = ReadFirstLine(FileIn(HostSystemFolder, QStringLiteral("KQVersion.txt"))).value_or(QString());
    if (!HostVersionSupported(line))
        dialogs().warning(QStringLiteral("This version is designed for accounting Versions 8.0 to 8.3 and "
                                         "may not work with this release."));
}

void TMainForm::FreeDataModules()
{
    QZDM.reset();
    hostBridge_.reset();
}

void TMainForm::RecreateHostBridge()
{
    FreeDataModules();
    hostBridge_ = CreateHostBridge([this] {
        ShutdownRequested = true;
        // Once the window is up no activation may come to close it.
        if (isVisible())
            QTimer::singleShot(0, this, &QWidget::close);
    });
    if (KQJCDM != nullptr)
        AskNewCostCodesWithDialog(*KQJCDM);
}

void TMainForm::HideRestrictedMenus(bool tools)
{
    SetMenuShown(View1, false);
    SetMenuShown(Code1, false);
    if (tools)
        SetMenuShown(SysTools, false);
    sy1->setVisible(false);
    sy2->setVisible(false);
}

void TMainForm::OpenCompanyData()
{
    dataOpened_ = false;
    // An upgrade put a new data folder in place: that one is opened now.
    try {
        OpenCompanyFolders();
    } catch (const Exception& error) {
        dialogs().error(error.message());
        ShutdownRequested = true;
        return;
    }
    RecreateHostBridge();
    if (!ShutdownRequested) {
        try {
            switch (CompareDataVersion(DataFolder, ProgramVersion())) {
            case DataVersion::Equal:
                // The session first: from its registration on no restore
                // takes the data folder from under the program while the
                // central data module's creation waits for the user
                // (special processing). A reopened company keeps this
                // workstation's one session.
                if (GFDM == nullptr) {
                    BeginSession(Paths::FindCaseInsensitive(DataFolder), UserID);
                    sessionModule_ = GFDM;
                }
                QZDM = std::make_unique<TQZDM>();
                dataOpened_ = true;
                break;
            case DataVersion::Different:
                dialogs().showMessage(
                    upgradeNeeded + QStringLiteral("Please upgrade your data files before proceeding."));
                HideRestrictedMenus(false);
                NoDataMode = true;
                break;
            case DataVersion::Missing: {
                const QString empty = FileIn(DataFolder, QStringLiteral("db.ver"));
                const QString failure = SaveFileWhole(empty, {});
                if (!failure.isEmpty())
                    throw Exception(QStringLiteral("Cannot write ") + empty + QStringLiteral(": ") + failure);
                dialogs().showMessage(upgradeNeeded
                    + QStringLiteral(
                        "Please use upgrade files to upgrade your data files before proceeding."));
                HideRestrictedMenus(true);
                NoDataMode = true;
                break;
            }
            }
        } catch (const Exception& error) {
            QZDM.reset();
            dataOpened_ = false;
            // Which folder and why: a damaged store is restored with the file tools.
            dialogs().showMessage(setupTableFailed + QStringLiteral("Data folder: ")
                + QDir::toNativeSeparators(QDir::cleanPath(Paths::FindCaseInsensitive(DataFolder)))
                + QStringLiteral("\r") + error.message()
                + QStringLiteral("\rIf this problem persists contact accounting Support."));
            HideRestrictedMenus(true);
        }
    }
    if (dataOpened_) {
        try {
            QZDM->Control.Open();
            QZDM->Control.Close();
        } catch (const Exception&) {
            dataOpened_ = false;
            dialogs().information(setupTableFailed
                + QStringLiteral("This could indicate that your files need upgrading.\r")
                + QStringLiteral("Please upgrade your data files before proceeding."));
            HideRestrictedMenus(true);
        }
    }
    if (dataOpened_) {
        SetMenuShown(Code1, false);
        ApplyDateStyle();
        // Showing a view builds its report menus (the session is in).
        bool viewShown = true;
        switch (arguments_.startupMode()) {
        case StartupMode::Inventory:
            Inventory1->trigger();
            SetMenuShown(View1, false);
            break;
        case StartupMode::Purchasing:
            Orders1->trigger();
            SetMenuShown(View1, false);
            break;
        default:
            viewShown = false;
            break;
        }
        sy1->setVisible(true);
        sy2->setVisible(true);
        ToolBarStrip->setVisible(true);
        Orders1->setEnabled(true);
        Inventory1->setEnabled(true);
        for (const QString& message : MissingLedgerMessages(APLedgerMissing, GLLedgerMissing)) {
            dialogs().error(message);
            DisableAllCommands();
        }
        ApplyUserRights();
        statusPanel2_->setText(QStringLiteral("Data Folder = ") + CompanyFolder);
        UpdateReportSettings();
        if (!viewShown)
            BuildReportMenus();
    } else {
        // The session this window began is held only while the data are open.
        if (sessionModule_ != nullptr && GFDM == sessionModule_) {
            try {
                EndSession();
            } catch (const Exception& error) {
                dialogs().error(error.message());
            }
        }
        if (!ShutdownRequested)
            RunRequiredUpgrade();
    }
}

void TMainForm::RunRequiredUpgrade()
{
    // The upgrade and the file tools are offered by the user's rights here
    // too, as on the menu's way.
    ApplyRightsWithoutData();
    if (PassesUpgradeChecks())
        ShowUpgradeWindow();
}

void TMainForm::ShowUpgradeWindow()
{
    UpgradeDone = false;
    DataReleased = false;
    RunModalWindow(*FindMenuCommand(QStringLiteral("Sy5")));
    // Once released, the data are opened again whatever the upgrade's end:
    // a failed upgrade left the data folder as it was. A window closed
    // without either leaves the program as it found it, without data.
    if (UpgradeDone || DataReleased) {
        NoDataMode = false;
        OpenCompanyData();
    }
    if (UpgradeDone && dataOpened_)
        OfferReportMenuUpdate();
}

void TMainForm::EndSession()
{
    if (GFDM == nullptr)
        return;
    // The module goes even when its session row cannot be removed.
    const std::unique_ptr<TGFDM> module(std::exchange(GFDM, nullptr));
    sessionModule_ = nullptr;
    UnregisterSession(*module);
}

void TMainForm::ReleaseCompanyData()
{
    EndSession();
    FreeDataModules();
    dataOpened_ = false;
    DataReleased = true;
}

void TMainForm::OpenWithoutData()
{
    dataOpened_ = false;
    RecreateHostBridge();
    sy2->setVisible(false);
    statusPanel2_->setText(QStringLiteral("Data Folder = ") + CompanyFolder);
    HideViewMenus();
    SetMenuShown(View1, false);
    SetMenuShown(SysTools, true);
    for (QAction* action : SysTools->actions())
        action->setVisible(action == sy9 || action == sy1);
    ToolBarStrip->setVisible(false);
}

void TMainForm::sy1Click()
{
    if (!NoDataMode)
        return;
    if (!dialogs().confirmOkCancel(QStringLiteral("No PO or IV files exist for the current data set.\r")
            + QStringLiteral("Would you like to create them?")))
        return;
    if (!CreateDataFiles())
        return;
    NoDataMode = false;
    OpenCompanyData();
}

bool TMainForm::CreateDataFiles()
{
    try {
        OpenCompanyFolders(true);
    } catch (const Exception& error) {
        dialogs().error(QStringLiteral("Data File creation failed.\r") + error.message());
        return false;
    }
    const SharedFolder& dataFolder = *OpenedDataFolder();
    const QString target = dataFolder.Path();
    if (!CompanyFolder.isEmpty() && !DataStoresExist(target)) {
        const QString archive = FileIn(HostSystemFolder, QStringLiteral("MISC\\QzEpdata.epd"));
        // The archive may be missing or damaged, or hold an entry that would
        // land outside the data folder: then no data files are made and no
        // db.ver claims they were. It is unpacked in a private folder and
        // copied through the data folder as opened.
        try {
            if (!QFile::exists(archive))
                throw Exception(
                    QStringLiteral("The empty data archive ") + archive + QStringLiteral(" was not found."));
            const PrivateFolder unpacked(target);
            zip::extractAll(archive, unpacked.Path());
            if (!DataStoresExist(unpacked.Path()))
                throw Exception(QStringLiteral("The empty data archive ") + archive
                    + QStringLiteral(" holds no data files."));
            CopyFilesIntoFolder(unpacked.Descriptor(), dataFolder.Descriptor(), target);
        } catch (const Exception& error) {
            dialogs().error(QStringLiteral("Data File creation failed.\r") + error.message());
            return false;
        }
        dialogs().showMessage(QStringLiteral("Data File creation was successful"));
    }
    WriteAlias(QStringLiteral("QZData"), DataFolder);
    const QString version = FileIn(target, QStringLiteral("db.ver"));
    const QString failure = SaveFileWhole(version, (ProgramVersion() + QLatin1Char('\n')).toUtf8());
    if (!failure.isEmpty()) {
        dialogs().error(QStringLiteral("Data File creation failed.\rCannot write ") + version
            + QStringLiteral(": ") + failure);
        return false;
    }
    return true;
}

void TMainForm::ApplyDateStyle()
{
    FormatSettings::SetShortDateFormat(
        ShortDateFormatForStyle(HostDateStyle(HostSystemFolder, CompanyFolder)));
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TMainForm::FormShow()
{
    HideAbsentModuleItems(*this, InstalledHostModules());
    ApplyChangeOrderTerm(*this, ChangeOrderTerm);
    // The report module is made once the window is on the screen.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(QEvent::User + createReportEngineMessage)));
}

bool TMainForm::event(QEvent* event)
{
    if (event->type() == QEvent::User + createReportEngineMessage) {
        CreateReportModule(*this);
        return true;
    }
    const bool result = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return result;
}

void TMainForm::FormActivate()
{
    ApplyDateStyle();
    if (ShutdownRequested) {
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    if (arguments_.startupMode() == StartupMode::ImportOnly)
        ImportOnlyActivate();
}

void TMainForm::ImportOnlyActivate()
{
    SetMenuShown(SysTools, false);
    sy1->setVisible(false);
    sy2->setVisible(false);
    Sy8->setVisible(false);
    HideViewMenus();
    for (QMenu* menu : { Edit1, View1 })
        SetMenuShown(menu, false);
    ToolBarStrip->setVisible(false);
    SetMenuShown(Import1, true);
    // Without opened data there is nothing to import into.
    if (!dataOpened_ || !QZDM || importDone_)
        return;
    OpenImportLookups(*QZDM);
    setWindowTitle(QStringLiteral("Import Orders from Buyout - ") + CompanyName);
    const QString kind = arguments_.importKind.toLower();
    if (kind != QLatin1String("csv") && kind != QLatin1String("xml"))
        return;
    importDone_ = true;
    OpenOrderImportTables(*QZDM);
    // The import's right and posting flag are checked, claimed and released
    // there, as the menu path does.
    guarded([this, &kind] { RunOrderImport(kind, arguments_.importFile); });
    QTimer::singleShot(0, this, &QWidget::close);
}

void TMainForm::CreateStatusBar()
{
    statusPanel1_ = new QLabel(this);
    statusPanel2_ = new QLabel(this);
    statusPanel2_->setObjectName(QStringLiteral("StatusPanel2"));
    // The first panel takes four fifths of the bar.
    statusBar()->addWidget(statusPanel1_, 4);
    statusBar()->addWidget(statusPanel2_, 1);
}

void TMainForm::AppException(const QString& message)
{
    LastErrorMessage = message;
    // A log that cannot be written must not hide the message; a link planted
    // in its place is told, so that someone removes it.
    const bool linkRefused = LogError(LastErrorMessage) == LinkRefusal();
    dialogs().message({ MessageKind::Error,
        linkRefused ? message + QStringLiteral("\r") + QLatin1String(kErrorLogFileName)
                + QStringLiteral(" was not written: ") + LinkRefusal() + QLatin1Char('.')
                    : message,
        ApplicationTitle(), DialogButton::Ok, DialogButton::None });
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (!mdiArea_->subWindowList().isEmpty()) {
        dialogs().showMessage(
            QStringLiteral("You still have active windows open.  Please close them before exiting."));
        event->ignore();
        return;
    }
    // The session row goes before the central data module.
    EndSession();
    FreeDataModules();
    try {
        SaveFormPlacement(*this);
    } catch (const ERegistryException& error) {
        // A placement that cannot be kept is no failure of the session; the
        // next start falls back to the default size.
        qWarning("The window placement could not be saved: %s", qUtf8Printable(error.message()));
    }
    event->accept();
}
