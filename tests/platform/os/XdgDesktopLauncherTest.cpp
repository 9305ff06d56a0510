#include "platform/os/XdgDesktopLauncher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "tests/support/TestSupport.h"

namespace {

bool appearsWithin(const QString& path, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(path)) {
        if (timer.elapsed() > milliseconds)
            return false;
        QThread::msleep(20);
    }
    return true;
}

}

// Shell characters in an argument reach the program as part of that one
// argument: nothing is interpreted by a shell.
TEST(XdgDesktopLauncher, ArgumentsReachTheProgramUnchanged)
{
    const QString folder = testsupport::freshDir(QStringLiteral("launch"));
    const QString awkward = QStringLiteral("a b; touch injected 'q' $(x) `y` &.txt");
    XdgDesktopLauncher launcher;
    launcher.startProgram(QStringLiteral("touch"), { awkward }, folder);

    ASSERT_TRUE(appearsWithin(QDir(folder).filePath(awkward), 5000));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList { awkward });
}

TEST(XdgDesktopLauncher, FailuresToStartAreErrors)
{
    XdgDesktopLauncher launcher;
    EXPECT_THROW(launcher.startProgram(QStringLiteral("/nonexistent/kqmacro"), {}, {}), Exception);
    try {
        launcher.openDocument(QStringLiteral("/nonexistent/Rejects.txt"));
        FAIL() << "a missing file must not be handed to the opener";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("The file /nonexistent/Rejects.txt does not exist."));
    }
}
