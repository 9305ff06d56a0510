/*
 * Builds the upgrade window and drives one migration of the company's data folder from it. Start
 * takes its settings from the program's globals, wires callbacks that paint progress into the
 * labels and the bar, and hands both to a DataUpgrade, which does the work. The order in
 * StartClick matters: look for a running upgrade, ask, write the marker, migrate. The outcome
 * leaves through the globals UpgradeDone, DataReleased and ShutdownRequested, not through the
 * dialog's result code. View Log stands apart and just opens the log file.
 */
#include "maintenance/UUpgradefiles.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "data/FolderSettings.h"
#include "data/ProgramVersion.h"
#include "maintenance/DataUpgrade.h"
#include "maintenance/UpgradeLog.h"
#include "platform/core/Errors.h"
#include "platform/os/DesktopLauncher.h"
#include "platform/settings/Paths.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Help.h"
#include "shell/UMain.h"

namespace {

constexpr int kUpgradeHelpContext = 920;

// Called when Start is pressed, not when the window is built, so the globals count as they stand
// at that moment.
UpgradeSettings CurrentSettings()
{
    UpgradeSettings settings;
    settings.companyFolder = CompanyFolder;
    settings.templateArchive
        = Paths::FindCaseInsensitive(Paths::JoinPath(HostSystemFolder, QStringLiteral("MISC/QzEpdata.epd")));
    settings.sessionUserName = SessionUserName;
    settings.programVersion = ProgramVersion();
    return settings;
}

}

TUpgradefiles::TUpgradefiles(std::function<void()> releaseData, QWidget* parent)
    : QDialog(parent)
    , releaseData_(std::move(releaseData))
{
    setObjectName(QStringLiteral("Upgradefiles"));
    setWindowTitle(QStringLiteral("Upgrade Files"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("This procedure will upgrade your data files to the latest version"), this));
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    CompressLabel = new QLabel(QStringLiteral("Compressing backup files"), this);
    CompressLabel->setVisible(false);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setVisible(false);
    layout->addWidget(StatusLabel);
    layout->addWidget(CompressLabel);
    layout->addWidget(ProgressBar1);
    auto* buttons = new QHBoxLayout;
    StartBtn = new QPushButton(QStringLiteral("&Start"), this);
    StartBtn->setDefault(true);
    CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
    ViewLogBtn = new QPushButton(QStringLiteral("&View Log"), this);
    ViewLogBtn->setToolTip(QStringLiteral("Print Upgrade"));
    auto* helpButton = new QPushButton(QStringLiteral("&Help"), this);
    for (QPushButton* button : { StartBtn, CloseBtn, ViewLogBtn, helpButton })
        buttons->addWidget(button);
    layout->addLayout(buttons);
    connect(StartBtn, &QPushButton::clicked, this, &TUpgradefiles::StartClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ViewLogBtn, &QPushButton::clicked, this, &TUpgradefiles::ViewLogClick);
    connect(helpButton, &QPushButton::clicked, this, [] { ShowHelpContext(kUpgradeHelpContext); });
    // click() does nothing on a disabled button, so each key follows the state of its button.
    new QShortcut(QKeySequence(Qt::Key_F1), helpButton, [helpButton] { helpButton->click(); });
    new QShortcut(QKeySequence(Qt::Key_F3), CloseBtn, [this] { CloseBtn->click(); });
}

void TUpgradefiles::StartClick()
{
    UpgradeFeedback feedback;
    // The backup reports percentages, so the maximum goes back to 100 here; conversion.begin sets
    // it to a record count.
    feedback.compressing = [this](bool shown) {
        CompressLabel->setVisible(shown);
        ProgressBar1->setVisible(shown);
        ProgressBar1->setMaximum(100);
    };
    feedback.backupProgress = [this](int percent) { ProgressBar1->setValue(percent); };
    // The red style is not taken back, so table names written to the label afterwards appear in
    // red too.
    feedback.status = [this](const QString& text) {
        StatusLabel->setStyleSheet(QStringLiteral("color: red"));
        StatusLabel->setText(text);
    };
    // An empty name clears the label and hides the bar.
    feedback.conversion.table = [this](const QString& table) {
        StatusLabel->setText(table);
        ProgressBar1->setVisible(!table.isEmpty());
    };
    feedback.conversion.begin = [this](qint64 records) {
        // QProgressBar counts in int, and a maximum of 0 would turn it into a busy indicator. So 0
        // records give 1, and 3,000,000,000 give 2,147,483,647.
        ProgressBar1->setMaximum(int(qBound(qint64(1), records, qint64(std::numeric_limits<int>::max()))));
        ProgressBar1->setValue(0);
    };
    feedback.conversion.advance = [this] { ProgressBar1->setValue(ProgressBar1->value() + 1); };
    DataUpgrade upgrade(CurrentSettings(), feedback);
    // Has to come before WriteMarker, or the check would find this run's own marker.
    if (upgrade.InProgress()) {
        dialogs().showMessage(
            QStringLiteral("Your database is currently being upgraded by\nanother user plaese wait until "
                           "this is completed \nbefore starting this application again."));
        // Only asks for the end of the program; the window itself stays open.
        ShutdownRequested = true;
        return;
    }
    if (!dialogs().confirmYesNo(QStringLiteral("Do you wish to upgrade the Lumvero data files in \n")
            + CompanyFolder + QStringLiteral(" ?")))
        return;
    // Written after the Yes and before the migration, so that another user pressing Start
    // meanwhile is turned away by the check above.
    upgrade.WriteMarker();
    StartBtn->setEnabled(false);
    const bool upgraded = upgrade.Migrate(releaseData_);
    UpgradeDone = upgraded;
    // Set when Migrate returns false as well, so a failed upgrade also counts as having released
    // the data.
    DataReleased = true;
    // A failed upgrade can be started again; a completed one cannot.
    StartBtn->setEnabled(!upgraded);
}

void TUpgradefiles::ViewLogClick()
{
    try {
        const QString log
            = Paths::FindCaseInsensitive(Paths::JoinPath(DataFolder, QLatin1String(kUpgradeLogFileName)));
        // Thrown so that a missing log is told in the same box as a failure to open it.
        if (!QFile::exists(log))
            throw Exception(QStringLiteral("The file ") + log + QStringLiteral(" does not exist."));
        desktopLauncher().openDocument(log);
    } catch (const Exception& error) {
        dialogs().error(QStringLiteral("Could not open Upgrade.log    Error: \n") + error.message());
    }
}
