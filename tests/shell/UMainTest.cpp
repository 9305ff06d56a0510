#include "shell/UMain.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "data/UGFDM.h"
#include "platform/core/Errors.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/ScriptedDialogService.h"
#include "shell/ErrorLog.h"
#include "shell/ProgramEntry.h"
#include "shell/ProgramSettings.h"
#include "tests/support/TestSupport.h"

namespace {

StartupArguments argumentsFor(const char* mode)
{
    return StartupArguments::fromCommandLine(
        { QStringLiteral("qzcommon"), QString(), QString::fromUtf8(mode), QStringLiteral("Splash") });
}

QStringList captionsOf(const QList<QAction*>& actions)
{
    QStringList captions;
    for (const QAction* action : actions)
        captions << action->text();
    return captions;
}

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousFolder_ = QDir::currentPath();
        QDir::setCurrent(testsupport::freshDir(QStringLiteral("empty-company")));
    }
    void TearDown() override { QDir::setCurrent(previousFolder_); }

    ScriptedDialogService script;

private:
    QString previousFolder_;
};

}

TEST_F(MainFormTest, OpensTitledByTheMode)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        { "po", "Purchasing" },
        { "PO", "Purchasing" },
        { "iv", "Inventory" },
        { "IV", "Inventory" },
        { "bo", "Purchasing" },
        { "", "Purchasing" },
    };
    for (const auto& [mode, title] : cases) {
        TMainForm form(argumentsFor(mode));
        form.show();
        EXPECT_TRUE(form.isVisible()) << mode;
        EXPECT_EQ(form.windowTitle(), QString::fromUtf8(title)) << mode;
        EXPECT_NE(form.mdiArea(), nullptr);
    }
    EXPECT_EQ(script.shown().size(), 0u);
}

TEST_F(MainFormTest, EmptyFolderOpensTheRestrictedStart)
{
    TMainForm form(argumentsFor("po"));
    form.show();

    const QList<QAction*> menus = form.menuBar()->actions();
    EXPECT_EQ(captionsOf(menus), QStringList { QStringLiteral("&File") });
    EXPECT_EQ(captionsOf(menus.front()->menu()->actions()), QStringList { QStringLiteral("E&xit") });
    const auto* panel = form.findChild<QLabel*>(QStringLiteral("StatusPanel2"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->text(), QStringLiteral("Data Folder = ") + QDir::currentPath() + QStringLiteral("/"));
}

TEST_F(MainFormTest, ExitClosesUnlessAChildWindowIsOpen)
{
    TMainForm form(argumentsFor("iv"));
    form.show();
    auto* exit = form.findChild<QAction*>(QStringLiteral("Exit1"));
    ASSERT_NE(exit, nullptr);

    auto* child = form.mdiArea()->addSubWindow(new QLabel(QStringLiteral("order")));
    child->show();
    exit->trigger();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(script.messages(),
        QStringList {
            QStringLiteral("You still have active windows open.  Please close them before exiting.") });

    form.mdiArea()->removeSubWindow(child);
    delete child;
    exit->trigger();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(MainFormTest, IsTheApplicationExceptionHandlerWhileItExists)
{
    {
        TMainForm form(argumentsFor("po"));
        handleApplicationException(std::make_exception_ptr(Exception(QStringLiteral("Job does not exist!"))));
    }
    // Once the window is gone its handler is too: the default error box
    // (without the application's caption) shows the next one.
    handleApplicationException(std::make_exception_ptr(Exception(QStringLiteral("later"))));

    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(script.shown()[0].text, QStringLiteral("Job does not exist!"));
    EXPECT_EQ(script.shown()[0].caption, QGuiApplication::applicationDisplayName());
    EXPECT_EQ(script.shown()[1].caption, QString());
}

TEST_F(MainFormTest, AppExceptionLogsTheMessageWithoutTheCredential)
{
    FormatSettings::SetShortDateFormat(QStringLiteral("MM/dd/yyyy"));
    FormatSettings::SetLongTimeFormat(QStringLiteral("hh:mm:ss AP"));
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("PVData/Qzdata")));
    TMainForm form(StartupArguments::fromCommandLine({ QStringLiteral("qzcommon"), QString(), QStringLiteral("po"),
        QStringLiteral("Splash"), QStringLiteral("ann"), QStringLiteral("pw42") }));
    SessionUserName = QStringLiteral("ann1");
    handleApplicationException(std::make_exception_ptr(Exception(QStringLiteral("Host refused ann/pw42"))));

    EXPECT_EQ(LastErrorMessage, QStringLiteral("Host refused ann/pw42"));
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text, QStringLiteral("Host refused ann/pw42"));
    QFile log(DataFolder + QStringLiteral("ErrLog.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString line = QString::fromUtf8(log.readAll());
    const QRegularExpression format(QStringLiteral(
        "^\\d\\d/\\d\\d/\\d{4}  \\d\\d:\\d\\d:\\d\\d [AP]M   ann1   Host refused ann/\\*\\*\\*\\*\\*\\r$"));
    EXPECT_TRUE(format.match(line).hasMatch()) << line.toStdString();
    SessionUserName.clear();
}

TEST(ProgramEntry, StartupFailureMessage)
{
    EXPECT_EQ(StartupFailureMessage(QStringLiteral("Access denied")),
        QStringLiteral("Encountered error Access denied will attempt to gracefully shut down.  "
                       "Contact Korrindale's support if this problem persists."));
}
