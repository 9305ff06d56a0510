/*
 * Checks the launcher by what it leaves behind: a file made by a program it started, or the
 * exception it throws. The first test runs the real touch and polls for its file, and the second
 * asks for a program and a document that do not exist. The last puts a folder of stub xdg tools at
 * the front of PATH, which the whole process shares, and restores the old value at the end.
 */
#include "platform/os/XdgDesktopLauncher.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "tests/support/TestSupport.h"

namespace {

// A started program works in its own time, so the path is looked for every 20 ms; the answer is
// false once more than the given time has passed without it.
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
    // A shell would end the first command at the semicolon and run a second touch, leaving files
    // such as a, b and injected, and the folder's listing below would not be this one name.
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

// The xdg tools end at once with a code other than 0 when no program can
// take the request (no browser, no mail program): that is said, naming the
// file or address; a tool that succeeds is no error.
TEST(XdgDesktopLauncher, NoProgramToOpenWithIsAnErrorNamingTheTarget)
{
    const QString tools = testsupport::freshDir(QStringLiteral("xdg-tools"));
    const QString document = QDir(tools).filePath(QStringLiteral("help.html"));
    // Opening it for writing creates it; a missing document would be refused with a different
    // message.
    QFile(document).open(QIODevice::WriteOnly);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", (tools + QLatin1Char(':')).toLocal8Bit() + path);
    const auto writeTool = [&tools](const char* name, int exitCode) {
        QFile tool(QDir(tools).filePath(QLatin1String(name)));
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly | QIODevice::Truncate));
        tool.write("#!/bin/sh\nexit " + QByteArray::number(exitCode) + "\n");
        // Closing writes out the script and lets it be run: Linux refuses to execute a file still
        // open for writing.
        tool.close();
        tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);
    };
    struct Case {
        int exitCode;
        std::function<void(XdgDesktopLauncher&)> request;
        const char* message; // empty: no error
    };
    const std::vector<Case> cases = {
        { 3, [&](XdgDesktopLauncher& l) { l.openDocument(document); },
            "No program was found to open %1." },
        { 3, [](XdgDesktopLauncher& l) { l.openDocument(QStringLiteral("https://example.com/help")); },
            "No program was found to open https://example.com/help." },
        { 3, [](XdgDesktopLauncher& l) { l.openMailTo(QStringLiteral("maria@example.com"), {}, {}); },
            "No mail program was found to write to maria@example.com." },
        { 3, [](XdgDesktopLauncher& l) { l.openMailTo({}, {}, {}); },
            "No mail program was found to write a new mail." },
        { 0, [&](XdgDesktopLauncher& l) { l.openDocument(document); }, "" },
        { 0, [](XdgDesktopLauncher& l) { l.openMailTo(QStringLiteral("maria@example.com"), {}, {}); }, "" },
    };
    XdgDesktopLauncher launcher;
    for (const Case& c : cases) {
        // Both tools end with the same code, so one table serves document and mail requests alike.
        writeTool("xdg-open", c.exitCode);
        writeTool("xdg-email", c.exitCode);
        const QString expected = QString::fromLatin1(c.message).replace(QStringLiteral("%1"), document);
        try {
            c.request(launcher);
            // Reached only when the request threw nothing, so it fails for a case that expects a
            // message.
            EXPECT_EQ(QString(), expected);
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), expected);
        }
    }
    qputenv("PATH", path);
}
