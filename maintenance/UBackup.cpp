#include "maintenance/UBackup.h"

#include <memory>
#include <vector>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include "data/FolderSettings.h"
#include "maintenance/FolderBackup.h"
#include "platform/core/Errors.h"
#include "platform/settings/Paths.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Help.h"

namespace {

// Highlights path in tree and keeps it in the middle of the view while the
// model reads and sorts the folders around it (each folder read above it
// moves it down), until another entry is highlighted or the user scrolls.
void highlight(QTreeView& tree, QFileSystemModel& model, const QString& path)
{
    const QPersistentModelIndex entry(model.index(path));
    tree.setCurrentIndex(entry);
    const auto centre = [&tree] { tree.scrollTo(tree.currentIndex(), QAbstractItemView::PositionAtCenter); };
    centre();
    auto following = std::make_shared<std::vector<QMetaObject::Connection>>();
    const auto stop = [following] {
        for (const QMetaObject::Connection& connection : *following)
            QObject::disconnect(connection);
    };
    const auto follow = [&tree, entry, centre, stop] {
        if (tree.currentIndex() == entry)
            centre();
        else
            stop();
    };
    *following = { QObject::connect(&model, &QFileSystemModel::directoryLoaded, &tree, follow),
        QObject::connect(&model, &QAbstractItemModel::layoutChanged, &tree, follow),
        QObject::connect(tree.verticalScrollBar(), &QAbstractSlider::actionTriggered, &tree, stop) };
}

// A tree scrolled while its page was hidden measured its entries against a
// view of no size: shown, it is scrolled again.
void scrollToHighlighted(QWidget& page)
{
    for (QTreeView* tree : page.findChildren<QTreeView*>())
        if (tree->currentIndex().isValid())
            tree->scrollTo(tree->currentIndex(), QAbstractItemView::PositionAtCenter);
}

constexpr int kBackupHelpContext = 7501;
const QString kBackupDescription
    = QStringLiteral("Use this file operation to backup your Lumvero QzData files");
const QString kRestoreDescription
    = QStringLiteral("Use this file operation to restore your Lumvero QzData files from backup");
const QString kProcessComplete = QStringLiteral("Process Complete. Your application will now close to reset "
                                                "data.\nYou may then restart the application.");

QLabel* Caption(const char* text, QWidget* parent) { return new QLabel(QLatin1String(text), parent); }

}

TBackup::TBackup(
    std::function<void()> releaseData, std::function<void(bool completed)> endProgram, QWidget* parent)
    : QDialog(parent)
    , releaseData_(std::move(releaseData))
    , endProgram_(std::move(endProgram))
{
    setObjectName(QStringLiteral("Backup"));
    setWindowTitle(QStringLiteral("Purchasing And Inventory File Tools"));
    auto* layout = new QVBoxLayout(this);
    pages_ = new QStackedWidget(this);
    layout->addWidget(pages_);

    auto* page1 = new QWidget(pages_);
    auto* layout1 = new QVBoxLayout(page1);
    layout1->addWidget(Caption("Step 1  Select Task", page1));
    TaskList = new QListWidget(page1);
    TaskList->addItems({ QStringLiteral("Backup"), QStringLiteral("Restore") });
    layout1->addWidget(TaskList);
    layout1->addWidget(
        new QLabel(QStringLiteral("Select a file operation. Only one may be selected at a time. A \r\nbrief "
                                  "description will be shown below. To proceed with that\r\nfile "
                                  "operation, click <Next>"),
            page1));
    Description = new QLabel(page1);
    layout1->addWidget(Description);
    pages_->addWidget(page1);

    auto* page2 = new QWidget(pages_);
    auto* layout2 = new QVBoxLayout(page2);
    layout2->addWidget(Caption("Step 2   Locate Source File(s)", page2));
    auto* sourceRow = new QHBoxLayout;
    folders_ = new QFileSystemModel(this);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folders_->setRootPath(QDir::rootPath());
    sourceTree_ = new QTreeView(page2);
    sourceTree_->setObjectName(QStringLiteral("SourceTree"));
    sourceTree_->setModel(folders_);
    files_ = new QFileSystemModel(this);
    files_->setFilter(QDir::Files);
    files_->setNameFilterDisables(false);
    fileList_ = new QListView(page2);
    fileList_->setModel(files_);
    sourceRow->addWidget(sourceTree_);
    sourceRow->addWidget(fileList_);
    layout2->addLayout(sourceRow);
    HintLabel = new QLabel(page2);
    RestoreHint = new QLabel(QStringLiteral("Select the backup file to restore"), page2);
    layout2->addWidget(HintLabel);
    layout2->addWidget(RestoreHint);
    pages_->addWidget(page2);

    auto* page3 = new QWidget(pages_);
    auto* layout3 = new QVBoxLayout(page3);
    layout3->addWidget(Caption("Step 3  Locate Target Directory", page3));
    targets_ = new QFileSystemModel(this);
    targets_->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    targets_->setNameFilters({ QStringLiteral("KQ.CTL") });
    targets_->setNameFilterDisables(false);
    targets_->setRootPath(QDir::rootPath());
    targetTree_ = new QTreeView(page3);
    targetTree_->setObjectName(QStringLiteral("TargetTree"));
    targetTree_->setModel(targets_);
    layout3->addWidget(targetTree_);
    NameLabel = new QLabel(QStringLiteral("Enter the name of your backup file (Max 8 characters)"), page3);
    BackupName = new QLineEdit(page3);
    BackupName->installEventFilter(this);
    layout3->addWidget(NameLabel);
    layout3->addWidget(BackupName);
    RestoreTargetLabel = new QLabel(
        QStringLiteral("Select the KQ.Ctl file in the Data Folder that you wish to restore the data to "), page3);
    layout3->addWidget(RestoreTargetLabel);
    PromptOverwrite = new QCheckBox(QStringLiteral("Prompt For File Overwrite"), page3);
    layout3->addWidget(PromptOverwrite);
    ActionBtn = new QPushButton(page3);
    Gauge = new QProgressBar(page3);
    Gauge->setRange(0, 100);
    Gauge->setValue(0);
    layout3->addWidget(ActionBtn);
    layout3->addWidget(Gauge);
    pages_->addWidget(page3);

    auto* buttons = new QHBoxLayout;
    auto* backButton = new QPushButton(QStringLiteral("< &Back"), this);
    auto* nextButton = new QPushButton(QStringLiteral("&Next >"), this);
    auto* finishButton = new QPushButton(QStringLiteral("&Finish"), this);
    auto* cancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    auto* helpButton = new QPushButton(QStringLiteral("&Help"), this);
    for (QPushButton* button : { backButton, nextButton, finishButton, cancelButton, helpButton })
        buttons->addWidget(button);
    layout->addLayout(buttons);

    connect(backButton, &QPushButton::clicked, this, &TBackup::BackClick);
    connect(nextButton, &QPushButton::clicked, this, &TBackup::NextClick);
    connect(finishButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, [] { ShowHelpContext(kBackupHelpContext); });
    connect(ActionBtn, &QPushButton::clicked, this, &TBackup::ActionClick);
    connect(TaskList, &QListWidget::currentRowChanged, this, &TBackup::SelectTask);
    connect(pages_, &QStackedWidget::currentChanged, this,
        [this](int page) { scrollToHighlighted(*pages_->widget(page)); });
    // What is highlighted is what is chosen, whether by a click, the arrow
    // keys or typing a name: the tree's current entry.
    connect(sourceTree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& index) { SourceHighlighted(folders_->filePath(index)); });
    connect(fileList_, &QListView::clicked, this,
        [this](const QModelIndex& index) { SelectSourceFile(files_->filePath(index)); });
    connect(targetTree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& index) { target_ = targets_->filePath(index); });
    connect(BackupName, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString kept = BackupNameCharacters(text);
        if (kept != text)
            BackupName->setText(kept);
    });

    TaskList->setCurrentRow(0);
    SelectTask(0);
    const QString target = Paths::NativePath(CompanyFolder);
    highlight(*targetTree_, *targets_, target);
    // Folder and file names are what the steps ask for.
    for (QTreeView* tree : { sourceTree_, targetTree_ })
        for (int column = 1; column < tree->model()->columnCount(); ++column)
            tree->hideColumn(column);
    pages_->setCurrentIndex(0);
}

void TBackup::SelectTask(int task)
{
    backup_ = task != 1;
    Description->setText(backup_ ? kBackupDescription : kRestoreDescription);
    // The data folder is known by its stores: the backup lists and names those.
    files_->setNameFilters({ backup_ ? QStringLiteral("*.qzdb") : QStringLiteral("*.Zip") });
    ActionBtn->setText(backup_ ? QStringLiteral("BackUp Files") : QStringLiteral("Restore Files"));
    NameLabel->setVisible(backup_);
    BackupName->setVisible(backup_);
    PromptOverwrite->setVisible(!backup_);
    HintLabel->setText(backup_ ? QStringLiteral("Select *.qzdb") : QStringLiteral("Select *.Zip"));
    RestoreHint->setVisible(!backup_);
    RestoreTargetLabel->setVisible(!backup_);
    SelectSourceFolder(backup_
            ? Paths::FindCaseInsensitive(DataFolderOf(CompanyFolder))
            : Paths::NativePath(CompanyFolder));
    sourceFile_.clear();
}

void TBackup::SelectSourceFolder(const QString& folder)
{
    highlight(*sourceTree_, *folders_, folder);
    SourceHighlighted(folder);
}

void TBackup::SourceHighlighted(const QString& folder)
{
    sourceFolder_ = folder;
    fileList_->setRootIndex(files_->setRootPath(folder));
}

void TBackup::SelectSourceFile(const QString& file) { sourceFile_ = file; }

void TBackup::SelectTarget(const QString& path)
{
    highlight(*targetTree_, *targets_, path);
    target_ = path;
}

void TBackup::NextClick() { pages_->setCurrentIndex(qMin(pages_->currentIndex() + 1, pages_->count() - 1)); }

void TBackup::BackClick() { pages_->setCurrentIndex(qMax(pages_->currentIndex() - 1, 0)); }

int TBackup::CurrentPage() const { return pages_->currentIndex(); }

bool TBackup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == BackupName && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Backspace) {
            BackupName->clear();
            return true;
        }
        const QString text = key->text();
        if (!text.isEmpty() && text.at(0).isPrint() && BackupNameCharacters(text).isEmpty())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TBackup::ActionClick()
{
    if (backup_)
        DoBackup();
    else
        DoRestore();
}

void TBackup::DoBackup()
{
    if (sourceFolder_.isEmpty() || !QFileInfo(sourceFolder_).isDir()) {
        dialogs().showMessage(QStringLiteral("You must select a source directory"));
        return;
    }
    if (target_.isEmpty() || !QFileInfo(target_).isDir()) {
        dialogs().showMessage(QStringLiteral("You must select a target directory"));
        return;
    }
    if (BackupName->text().isEmpty()) {
        dialogs().showMessage(QStringLiteral("You must enter a name for your backup file"));
        return;
    }
    const QString archive = QDir(target_).filePath(BackupFileName(BackupName->text()));
    if (QFileInfo::exists(archive)
        && !dialogs().confirmYesNo(QStringLiteral("This file already exists. Do you wish to overwrite it.")))
        return;
    if (!ReleaseData())
        return;
    BackupResult result;
    try {
        result = BackUpFolder(sourceFolder_, archive, [this](int percent) { Gauge->setValue(percent); });
    } catch (const Exception& error) {
        // The data modules are gone: the program cannot go on without them.
        dialogs().error(error.message());
        endProgram_(false);
        return;
    }
    if (!result.links.isEmpty())
        dialogs().warning(LinksLeftOutMessage(result.links));
    Finish();
}

void TBackup::DoRestore()
{
    if (target_.isEmpty()) {
        dialogs().showMessage(QStringLiteral("You must select a target datafolder"));
        return;
    }
    if (QFileInfo(target_).fileName().toLower() != QLatin1String("kq.ctl")) {
        dialogs().showMessage(QStringLiteral("You must select the \"KQ.CTL\" file"));
        return;
    }
    if (sourceFile_.isEmpty() || !QFileInfo(sourceFile_).isFile()) {
        dialogs().showMessage(QStringLiteral("You must select a source directory"));
        return;
    }
    if (!ReleaseData())
        return;
    RestoreOptions options;
    options.promptForOverwrite = PromptOverwrite->isChecked();
    options.confirmOverwrite = [](const QString& path) {
        return dialogs().confirmYesNo(QStringLiteral("Overwrite ") + path + QStringLiteral(" ?"));
    };
    options.progress = [this](int percent) { Gauge->setValue(percent); };
    RestoreResult result;
    try {
        result = RestoreBackup(sourceFile_, target_, options);
    } catch (const Exception& error) {
        dialogs().error(
            QStringLiteral("The data were not restored; the data folder is as it was.\r") + error.message());
        endProgram_(false);
        return;
    }
    if (!result.links.isEmpty())
        dialogs().warning(LinksLeftOutMessage(result.links));
    Finish();
}

bool TBackup::ReleaseData()
{
    try {
        if (releaseData_)
            releaseData_();
    } catch (const Exception&) {
        dialogs().error(
            QStringLiteral("Failed to release the database connection. There may be tables still open in "
                           "your database\nPlease close the application first and try again."));
        return false;
    }
    return true;
}

void TBackup::Finish()
{
    dialogs().showMessage(kProcessComplete);
    endProgram_(true);
    accept();
}
