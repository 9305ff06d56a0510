/*
 * Drives the special processing, upgrade and backup windows against real files in fresh folders,
 * then checks the files left on disk, the messages shown and the callbacks made. The fixture
 * points the folder paths and the QZData alias at an empty data folder and has dialogs answered
 * from a script. A test queues an answer before the click that leads to the question. Most windows
 * get lambdas that count in released and ended, which is how a test sees whether a window went
 * ahead or stopped early.
 */
#include <algorithm>
#include <cstdlib>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSet>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include "data/FolderSettings.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "maintenance/FolderBackup.h"
#include "maintenance/UBackup.h"
#include "maintenance/UUpgradefiles.h"
#include "maintenance/Usp.h"
#include "platform/db/Alias.h"
#include "platform/db/FaultInjection.h"
#include "platform/os/RecordingDesktopLauncher.h"
#include "platform/ui/ApplicationErrors.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ui/Screenshot.h"
#include "shell/UMain.h"
#include "tests/data/DataFixture.h"
#include "tests/maintenance/MaintenanceFolders.h"
#include "tests/support/TestSupport.h"

namespace {

// Gives each test an empty data folder, a dialog script and two callback counters that start at 0.
class MaintenanceWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The trailing slash matters: file names are appended directly, as in DataFolder +
        // "sp.ver".
        CompanyFolder = testsupport::freshDir(QStringLiteral("company")) + QLatin1Char('/');
        DataFolder = CompanyFolder + QStringLiteral("PVData/QZData/");
        datafixture::CreateEmptyDataFolder(DataFolder);
        WriteAlias(QStringLiteral("QZData"), DataFolder);
        // This flag lives outside the fixture and the upgrade test ends with it set, so it is
        // cleared for the next test.
        ShutdownRequested = false;
    }
    void TearDown() override
    {
        // The launcher and any armed write fault are cleared before the data module is destroyed,
        // so neither can act on its destruction or on the next test. The script's failures are
        // checked last and so include those from the destruction.
        SetSpecialProcessingLauncher({});
        FaultInjection::Clear();
        QZDM.reset();
        EXPECT_EQ(script.failures(), QStringList());
    }

    // Declared before the installation that refers to it, so it is destroyed after it.
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    int released = 0;
    int ended = 0;
};

// Opening the company data with three steps done runs steps 4 to 6 in the
// window, which confirms and leaves six lines in sp.ver.
TEST_F(MaintenanceWindowsTest, TheDataModuleShowsSpecialProcessing)
{
    maintenancetest::WriteLines(DataFolder + QStringLiteral("sp.ver"), 3);
    SetTaxInUse(false);
    // Must come before the data module is made: the message and the longer sp.ver are expected as
    // soon as its constructor returns.
    InstallSpecialProcessing();
    QZDM = std::make_unique<TQZDM>();
    EXPECT_EQ(script.messages(), QStringList { QStringLiteral("Special Processing Complete") });
    EXPECT_EQ(maintenancetest::ReadLines(DataFolder + QStringLiteral("sp.ver")).size(), 6);
}

// A failing step reaches the application's handler (the error log and its
// box) instead of vanishing; the session goes on with sp.ver unchanged.
TEST_F(MaintenanceWindowsTest, AFailingStepGoesToTheApplicationHandler)
{
    maintenancetest::WriteLines(DataFolder + QStringLiteral("sp.ver"), 1);
    // The receipt shares polineno 3 with the order line described as "Bolt" but has no description
    // of its own. A description found in it at the end would show that the failing step had left a
    // change behind.
    datafixture::AppendRecords(DataFolder,
        { { QStringLiteral("PODETAIL"),
              { { QStringLiteral("polineno"), 3 }, { QStringLiteral("ponumber"), QStringLiteral("100") },
                  { QStringLiteral("shortdescription"), QStringLiteral("Bolt") } } },
            { QStringLiteral("RECTRANS"),
                { { QStringLiteral("receiptlineno"), 1 },
                    { QStringLiteral("recnumber"), QStringLiteral("R1") },
                    { QStringLiteral("polineno"), 3 } } } });
    QStringList handled;
    const ExceptionHandlerInstallation handler([&handled](const QString& message) { handled << message; });
    // Armed once the data module's own start-up repair is done.
    SetSpecialProcessingLauncher([](TQZDM& data, int step) {
        FaultInjection::FailAtWrite(1);
        Tsp window(data, step);
        window.exec();
    });
    QZDM = std::make_unique<TQZDM>();
    EXPECT_EQ(handled.size(), 1);
    // The error goes to the handler alone, and the completion message must not appear either.
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(maintenancetest::ReadLines(DataFolder + QStringLiteral("sp.ver")).size(), 1);
    EXPECT_EQ(maintenancetest::ValueWhere(DataFolder, QStringLiteral("RECTRANS"),
                  QStringLiteral("receiptlineno"), 1, QStringLiteral("description"))
                  .toString(),
        QString());
}

// Runs two starts in one window, with db.ver rewritten between them: first a plain version with
// the question answered No, then an "inprogress" line. No answer is queued for the second start,
// which is expected to be turned down without asking.
TEST_F(MaintenanceWindowsTest, UpgradeRefusesWhileTheMarkerIsThereAndNoChangesNothing)
{
    TUpgradefiles window([this] { ++released; });
    QFile version(DataFolder + QStringLiteral("db.ver"));
    ASSERT_TRUE(version.open(QIODevice::WriteOnly));
    version.write("8.2.0\n");
    // Closing writes out the buffered text, so the window finds the whole line on disk. The same
    // QFile is opened again below.
    version.close();
    script.answer(DialogButton::No,
        QStringLiteral("Do you wish to upgrade the Lumvero data files in \n") + CompanyFolder);
    window.StartClick();
    EXPECT_EQ(maintenancetest::ReadLines(DataFolder + QStringLiteral("db.ver")),
        QStringList { QStringLiteral("8.2.0") });

    ASSERT_TRUE(version.open(QIODevice::WriteOnly | QIODevice::Truncate));
    version.write("inprogress 01/02/2026  10:00:00   BOB\n");
    version.close();
    window.StartClick();
    // Only the start of the message is compared; what follows it is left unchecked.
    EXPECT_TRUE(
        script.messages().last().startsWith(QStringLiteral("Your database is currently being upgraded by")));
    EXPECT_TRUE(ShutdownRequested);
    // Checked after both starts, so it covers the declined one as well as the refused one.
    EXPECT_EQ(released, 0);
    EXPECT_FALSE(UpgradeDone);
}

// Clicks the same button twice, first with no log in the folder and then with one.
TEST_F(MaintenanceWindowsTest, ViewLogOpensTheLogOfTheDataFolder)
{
    RecordingDesktopLauncher launcher;
    // The callback can stay empty because this test never starts an upgrade.
    TUpgradefiles window({});
    CaptureForReview(window, QStringLiteral("upgrade-files"));
    window.ViewLogBtn->click();
    EXPECT_TRUE(
        script.messages().last().startsWith(QStringLiteral("Could not open Upgrade.log    Error: \n")));
    maintenancetest::WriteLines(DataFolder + QStringLiteral("UPGRADE.LOG"), 2);
    window.ViewLogBtn->click();
    // One request after two clicks shows that the first click, which found no log, launched
    // nothing.
    ASSERT_EQ(launcher.requests().size(), 1u);
    EXPECT_TRUE(launcher.requests().back().target.endsWith(QStringLiteral("UPGRADE.LOG")));
}

// Covers the typing rules of the name field, then both answers to the overwrite question in the
// same window. Typing "ab.c" leaves "abc", since the dot is dropped, and one Backspace empties the
// field instead of removing one letter.
TEST_F(MaintenanceWindowsTest, BackupNameKeysAndOverwriteNo)
{
    TBackup window([this] { ++released; }, [this](bool) { ++ended; });
    window.show();
    QTest::keyClicks(window.BackupName, QStringLiteral("ab.c"));
    EXPECT_EQ(window.BackupName->text(), QStringLiteral("abc"));
    QTest::keyClick(window.BackupName, Qt::Key_Backspace);
    EXPECT_EQ(window.BackupName->text(), QString());
    QTest::keyClicks(window.BackupName, QStringLiteral("ab.c"));

    const QString target = testsupport::freshDir(QStringLiteral("target"));
    // The temporary QFile creates an empty file and closes it at the end of the statement. Its
    // size then tells the outcomes apart: still 0 after No, above 0 after Yes.
    QFile(target + QStringLiteral("/abc.zip")).open(QIODevice::WriteOnly);
    window.SelectSourceFolder(DataFolder);
    window.SelectTarget(target);
    script.answer(DialogButton::No, QStringLiteral("This file already exists. Do you wish to overwrite it."));
    window.ActionClick();
    // After No neither callback may have run, and the window must stay usable for the second try
    // below.
    EXPECT_EQ(released, 0);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(QFileInfo(target + QStringLiteral("/abc.zip")).size(), 0);

    script.answer(DialogButton::Yes, QStringLiteral("This file already exists."));
    window.ActionClick();
    EXPECT_EQ(released, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_GT(QFileInfo(target + QStringLiteral("/abc.zip")).size(), 0);
    EXPECT_EQ(script.messages().last(),
        QStringLiteral(
            "Process Complete. Your application will now close to reset data.\nYou may then restart the "
            "application."));
}

// The folder the target tree highlights, also by typing its name, is where
// the backup goes, not the folder clicked before; the program is told the
// backup completed.
TEST_F(MaintenanceWindowsTest, TheBackupGoesWhereTheHighlightedFolderIs)
{
    const QString parent = testsupport::freshDir(QStringLiteral("targets"));
    // With two folders, a tree that merely took its first entry would end on alpha and fail the
    // test.
    for (const char* name : { "alpha", "bravo" })
        ASSERT_TRUE(QDir(parent).mkdir(QLatin1String(name)));
    bool completed = false;
    TBackup window([this] { ++released; }, [&completed](bool done) { completed = done; });
    window.show();
    window.SelectSourceFolder(DataFolder);
    // Deliberately the parent and not bravo: the archive must follow the later highlight, so
    // abc.zip may not appear here.
    window.SelectTarget(parent);
    window.NextClick();
    window.NextClick();
    auto* tree = window.findChild<QTreeView*>(QStringLiteral("TargetTree"));
    ASSERT_NE(tree, nullptr);
    tree->expand(tree->currentIndex());
    // The file system model reads folders in the background and has no rows until it is done.
    // Typing before both folders are listed would find no match.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->model()->rowCount(tree->currentIndex()) == 2; }));
    tree->setFocus();
    // The view joins letters typed in quick succession into one search, so the five keys lead to
    // bravo.
    QTest::keyClicks(tree, QStringLiteral("bravo"));
    ASSERT_EQ(tree->currentIndex().data().toString(), QStringLiteral("bravo"));
    QTest::keyClicks(window.BackupName, QStringLiteral("abc"));
    window.ActionClick();
    EXPECT_TRUE(QFileInfo::exists(parent + QStringLiteral("/bravo/abc.zip")));
    EXPECT_FALSE(QFileInfo::exists(parent + QStringLiteral("/abc.zip")));
    EXPECT_TRUE(completed);
}

// The folder tree opens scrolled to its highlighted folder, however far down
// the list it is and however late the folders are read.
TEST_F(MaintenanceWindowsTest, TheTreeIsScrolledToItsHighlightedFolder)
{
    const QString parent = testsupport::freshDir(QStringLiteral("many"));
    // Names are padded to two digits, f00 to f79, so that sorting by name keeps number order and
    // f75 lies far down the list.
    for (int n = 0; n < 80; ++n)
        ASSERT_TRUE(QDir(parent).mkdir(QStringLiteral("f%1").arg(n, 2, 10, QLatin1Char('0'))));
    TBackup window([this] { ++released; }, [this](bool) { ++ended; });
    window.resize(560, 420);
    window.show();
    window.NextClick();
    window.NextClick();
    auto* tree = window.findChild<QTreeView*>(QStringLiteral("TargetTree"));
    ASSERT_NE(tree, nullptr);
    // Selected once the tree's page is already open, so the scrolling has to follow folders that
    // are read later.
    window.SelectTarget(parent + QStringLiteral("/f75"));
    // Both conditions are polled together: the entry must be the current one and its whole row
    // must lie inside the viewport.
    EXPECT_TRUE(QTest::qWaitFor([tree] {
        const QModelIndex current = tree->currentIndex();
        return current.data().toString() == QStringLiteral("f75")
            && tree->viewport()->rect().contains(tree->visualRect(current));
    }));
}

// The window opened on a company folder among many: each step's tree shows
// its highlighted folder in the middle of the view when its page is shown,
// the folders holding it read while the page was hidden, the data folder on
// the source step and the company folder on the target step.
TEST_F(MaintenanceWindowsTest, EachStepsTreeShowsItsHighlightedFolderWhenShown)
{
    const QString base = testsupport::freshDir(QStringLiteral("wide"));
    for (int n = 0; n < 60; ++n)
        ASSERT_TRUE(QDir(base).mkdir(QStringLiteral("f%1").arg(n, 2, 10, QLatin1Char('0'))));
    // Both paths are changed before the window is made, because it takes its first highlighted
    // folders from them. With f00 to f59 present, f41 has 41 folders above it and 18 below.
    CompanyFolder = base + QStringLiteral("/f41/");
    DataFolder = CompanyFolder + QStringLiteral("PVData/QZData/");
    datafixture::CreateEmptyDataFolder(DataFolder);
    struct Step {
        const char* tree;
        QString highlighted;
    };
    const Step steps[] = { { "SourceTree", DataFolder }, { "TargetTree", CompanyFolder } };
    TBackup window([this] { ++released; }, [this](bool) { ++ended; });
    // The folders each tree has read, followed from before any was.
    QSet<QString> read[2];
    for (int step = 0; step < 2; ++step) {
        auto* tree = window.findChild<QTreeView*>(QLatin1String(steps[step].tree));
        ASSERT_NE(tree, nullptr);
        // Connected before the window is shown and events are processed, as a folder reported
        // earlier would be missed and the wait below would time out. Paths are cleaned so that
        // they compare equal to the holders.
        QObject::connect(qobject_cast<QFileSystemModel*>(tree->model()), &QFileSystemModel::directoryLoaded,
            &window, [&read, step](const QString& folder) { read[step] << QDir::cleanPath(folder); });
    }
    window.show();
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(steps[step].tree);
        auto* tree = window.findChild<QTreeView*>(QLatin1String(steps[step].tree));
        QStringList holders;
        // Climbs from the highlighted folder to the root, where cdUp returns false and ends the
        // loop. The folder itself is left out, since its row comes from reading its parent.
        for (QDir folder(QDir::cleanPath(steps[step].highlighted)); folder.cdUp();)
            holders << folder.absolutePath();
        // Waits while the page is still hidden, so that the reading is over before NextClick shows
        // the tree. Otherwise a late read could do the scrolling that the test expects from
        // showing the page.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return std::all_of(
                holders.begin(), holders.end(), [&](const QString& h) { return read[step].contains(h); });
        })) << holders.join(QLatin1Char(' ')).toStdString();
        window.NextClick();
        // Both sides are cleaned because the folder paths end in a slash and the model's path does
        // not.
        EXPECT_EQ(QDir::cleanPath(tree->currentIndex().data(QFileSystemModel::FilePathRole).toString()),
            QDir::cleanPath(steps[step].highlighted));
        // Folders lie above and below it: it comes to the middle, not to an edge.
        const auto centred = [tree] {
            const QRect entry = tree->visualRect(tree->currentIndex());
            // Allows one row of difference: with rows 20 pixels high in a view of 300, the middle
            // is 149 and a row centred from 129 to 169 passes.
            return std::abs(entry.center().y() - tree->viewport()->rect().center().y()) <= entry.height();
        };
        // Polled because the view may settle its layout and scrolling only after the click
        // returns.
        EXPECT_TRUE(QTest::qWaitFor(centred))
            << "at " << tree->visualRect(tree->currentIndex()).y() << " of " << tree->viewport()->height();
    }
}

// Restores a real archive into a second folder, first with the folder itself as the target, which
// must be refused, then with the control file in it. The file is named "Kq.Ctl" to show that its
// case does not matter.
TEST_F(MaintenanceWindowsTest, RestoreNeedsTheKqCtlFileInAnyCase)
{
    const QString archive = testsupport::freshDir(QStringLiteral("backups")) + QStringLiteral("/abc.zip");
    // The archive is made by the program's own backup code, so the restore reads a genuine one.
    BackUpFolder(DataFolder, archive);
    const QString second = testsupport::freshDir(QStringLiteral("second"));
    QFile(second + QStringLiteral("/Kq.Ctl")).open(QIODevice::WriteOnly);

    TBackup window([this] { ++released; }, [this](bool) { ++ended; });
    // Each task's hints name what it lists and which target file to pick.
    EXPECT_EQ(window.HintLabel->text(), QStringLiteral("Select *.qzdb"));
    // Uses isHidden because the window has not been shown: isVisible would be false for every
    // child, whether or not the task hides it.
    EXPECT_TRUE(window.RestoreTargetLabel->isHidden());
    window.SelectTask(1);
    EXPECT_FALSE(window.PromptOverwrite->isHidden());
    EXPECT_TRUE(window.BackupName->isHidden());
    EXPECT_EQ(window.HintLabel->text(), QStringLiteral("Select *.Zip"));
    EXPECT_FALSE(window.RestoreTargetLabel->isHidden());
    EXPECT_EQ(window.RestoreTargetLabel->text(),
        QStringLiteral("Select the KQ.Ctl file in the Data Folder that you wish to restore the data to "));
    window.SelectSourceFile(archive);
    window.SelectTarget(second);
    window.NextClick();
    window.NextClick();
    EXPECT_EQ(window.CurrentPage(), 2);
    CaptureForReview(window, QStringLiteral("file-tools-restore"));
    window.ActionClick();
    EXPECT_EQ(script.messages().last(), QStringLiteral("You must select the \"KQ.CTL\" file"));
    // The refusal must come before the data is released, so the same window can try again with the
    // file.
    EXPECT_EQ(released, 0);

    window.SelectTarget(second + QStringLiteral("/Kq.Ctl"));
    window.ActionClick();
    EXPECT_EQ(released, 1);
    EXPECT_EQ(ended, 1);
    // The data goes to PVData/Qzdata below the folder of the chosen control file, not directly
    // beside that file.
    EXPECT_TRUE(QFileInfo::exists(second + QStringLiteral("/PVData/Qzdata/documents.qzdb")));
    EXPECT_EQ(window.Gauge->value(), 100);
}

}
