/*
 * Imports change orders from a spreadsheet file through a TImportCOsDM object, which the dialog
 * owns and reuses for each start. StartClick checks the right to commit, passes the choice on,
 * opens the file, and only then runs the import while holding the order-import posting flag. That
 * is the flag the order import dialogs hold while open, but here it is held just for the run. The
 * import reports its progress through a callback and returns a log, which is summed up for the
 * user at the end.
 */
#include "inquiries/forms/UImportCOs.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/FolderSettings.h"
#include "data/ImportRunFlag.h"
#include "inquiries/ChangeOrderImport.h"
#include "platform/ui/DialogService.h"
#include "platform/core/Errors.h"
#include "platform/ui/GuardedStep.h"
#include "shell/UserRights.h"

namespace {

// The change-order window's command: its right is the right to commit a
// change order.
const QString kCommitRight = QStringLiteral("po2");

}

TImportCOs::TImportCOs(TQZDM& module, QWidget* parent)
    : QDialog(parent)
    , data_(std::make_unique<TImportCOsDM>(module))
{
    setObjectName(QStringLiteral("ImportCOs"));
    setWindowTitle(QStringLiteral("Import Change Orders"));
    setMinimumWidth(480);
    auto* layout = new QVBoxLayout(this);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Import File Name"), this));
    FileEdit = new QLineEdit(this);
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    fileRow->addWidget(FileEdit, 1);
    BrowseBtn = new QPushButton(QStringLiteral("..."), this);
    fileRow->addWidget(BrowseBtn);
    layout->addLayout(fileRow);
    AsCommitted = new QCheckBox(QStringLiteral("Import CO's as Committed"), this);
    // Committing imported change orders takes the right committing one
    // in the change-order window takes.
    AsCommitted->setEnabled(UserHasRight(kCommitRight));
    layout->addWidget(AsCommitted);
    Progress = new QProgressBar(this);
    layout->addWidget(Progress);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    StartBtn = new QPushButton(QStringLiteral("Start"), this);
    StartBtn->setDefault(true);
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(StartBtn);
    buttons->addWidget(CloseBtn);
    layout->addLayout(buttons);
    connect(BrowseBtn, &QPushButton::clicked, this, [this] { guarded([this] { BrowseClick(); }); });
    connect(StartBtn, &QPushButton::clicked, this, [this] { guarded([this] { StartClick(); }); });
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here, where TImportCOsDM is a complete type, as the unique_ptr needs in order to delete
// it.
TImportCOs::~TImportCOs() = default;

void TImportCOs::BrowseClick()
{
    FileRequest request;
    request.caption = windowTitle();
    request.startFolder = DataFolder;
    // The workbook of newer spreadsheet programs reads as well.
    request.filter = QStringLiteral("Excel files (*.xls)|*.xls|Excel workbooks (*.xlsx)|*.xlsx");
    if (const std::optional<QString> chosen = dialogs().chooseOpenFile(request))
        FileEdit->setText(*chosen);
}

// The click is wrapped in guarded, so an exception from any step ends the start there and the
// later steps don't run.
void TImportCOs::StartClick()
{
    // The right may have been taken away since the window opened.
    if (AsCommitted->isChecked() && !UserHasRight(kCommitRight))
        throw Exception(QStringLiteral("You do not have permission to commit change orders."));
    // Set on each start, since data_ outlives a run and would otherwise keep the choice of the
    // last one.
    data_->Committed = AsCommitted->isChecked();
    // The file has to be open before RowCount is asked for the range of the progress bar.
    data_->OpenSourceFile(FileEdit->text().trimmed());
    // A range of 0 to 0 would put the bar in its busy state, so a file without rows gets a range
    // of 0 to 1.
    Progress->setRange(0, std::max(1, data_->RowCount()));
    Progress->setValue(0);
    // Change orders are orders imported: no two workstations at once.
    const QStringList log = RunHoldingPostingFlag(PostingFlag::ImportOrders,
        [this] { return data_->ImportChangeOrders([this](int done, int) { Progress->setValue(done); }); });
    dialogs().information(ChangeOrderImportSummary(log, QDir::toNativeSeparators(data_->LogFile())));
    // Change orders that were imported but not committed are named in a second message, after the
    // summary; with none, it is left out.
    if (!data_->NotCommitted().isEmpty())
        dialogs().showMessage(ImportedChangeOrdersNotCommittedMessage(data_->NotCommitted()));
}
