/*
 * Shows the folders of the file system in a tree and hands the confirmed one back through the
 * global DestinationFolder. The constructor ends by selecting the home folder, so a caller's
 * SetFolder after it replaces that start. On OK, accept takes the tree's current row through
 * SelectedFolder and stores it before the dialog ends.
 */
#include "data/forms/UDestDlg.h"

#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "platform/settings/Paths.h"

QString DestinationFolder;

namespace {

// The OK button keeps its distance from the right edge when the dialog is
// resized: 85 pixels to its left edge.
constexpr int okButtonWidth = 75;
// 85 - 75 leaves 10 pixels, added as spacing after the button; the layout's own margin comes on
// top.
constexpr int okButtonRightMargin = 85 - okButtonWidth;

}

TDestDlg::TDestDlg(QWidget* parent)
    : QDialog(parent)
    , ST(new QTreeView(this))
    , OKBtn(new QPushButton(QStringLiteral("OK"), this))
    , folders_(new QFileSystemModel(this))
{
    setObjectName(QStringLiteral("DestDlg"));
    setWindowTitle(QStringLiteral("Destination"));
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders_->setRootPath(QDir::rootPath());
    ST->setObjectName(QStringLiteral("ST"));
    ST->setModel(folders_);
    // The parent of the root path's index is the invisible root of the model, so "/" itself, or
    // each drive, shows as a top node.
    ST->setRootIndex(folders_->index(QDir::rootPath()).parent());
    ST->setHeaderHidden(true);
    ST->setSortingEnabled(true);
    ST->sortByColumn(0, Qt::AscendingOrder);
    for (int column = 1; column < folders_->columnCount(); ++column)
        ST->hideColumn(column);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    OKBtn->setFixedWidth(okButtonWidth);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addSpacing(okButtonRightMargin);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ST);
    layout->addLayout(buttons);
    resize(320, 400);
    SetFolder(QDir::homePath());
}

void TDestDlg::SetFolder(const QString& folder)
{
    // A relative folder is resolved against the working directory. One that the model cannot find
    // gives an invalid index, and the selection stays as it was.
    const QModelIndex index = folders_->index(QDir(Paths::NativePath(folder)).absolutePath());
    if (!index.isValid())
        return;
    ST->setCurrentIndex(index);
    ST->scrollTo(index);
    ST->expand(index);
}

QString TDestDlg::SelectedFolder() const
{
    const QModelIndex index = ST->currentIndex();
    return index.isValid() ? folders_->filePath(index) : QString();
}

void TDestDlg::accept()
{
    const QString folder = SelectedFolder();
    if (!folder.isEmpty())
        DestinationFolder = Paths::WithTrailingSeparator(folder);
    QDialog::accept();
}
