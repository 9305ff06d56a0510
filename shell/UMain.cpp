#include "shell/UMain.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>

#include "data/UGFDM.h"
#include "platform/ui/DialogService.h"
#include "shell/ErrorLog.h"
#include "shell/ProgramSettings.h"

namespace {

// The window's size before a stored placement exists.
constexpr int defaultWidth = 687;
constexpr int defaultHeight = 525;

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

void TMainForm::FormCreate()
{
    // First of all, so that every later failure of start-up reaches the user.
    exceptionHandler_.emplace([this](const QString& message) { AppException(message); });

    setWindowTitle(arguments_.applicationTitle());
    LoadFolderAndUserSettings(arguments_, QDir::currentPath());
    resize(defaultWidth, defaultHeight);
    OpenWithoutData();
}

void TMainForm::CreateMenus()
{
    File1 = menuBar()->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    Exit1 = File1->addAction(QStringLiteral("E&xit"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    connect(Exit1, &QAction::triggered, this, &QWidget::close);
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
    const QString failure = AppendErrorLine(DataFolder,
        ErrorLogLine(QDateTime::currentDateTime(), SessionUserName, LastErrorMessage, UserCredential));
    // The log is a record of failures, not one itself: a log that cannot be
    // written must not hide the message the user is about to see.
    if (!failure.isEmpty())
        qWarning("ErrLog.txt could not be written: %s", qUtf8Printable(failure));
    dialogs().message({ MessageKind::Error, message, QGuiApplication::applicationDisplayName(),
        DialogButton::Ok, DialogButton::None });
}

void TMainForm::OpenWithoutData()
{
    statusPanel2_->setText(QStringLiteral("Data Folder = ") + CompanyFolder);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (!mdiArea_->subWindowList().isEmpty()) {
        dialogs().showMessage(
            QStringLiteral("You still have active windows open.  Please close them before exiting."));
        event->ignore();
        return;
    }
    event->accept();
}
