// The lock that started programs keep: one holder at a time, its record read
// by anyone while it is held; a program started while it is handed on holds
// it after this program has let go, until that program ends, and one started
// otherwise does not; a link planted at its name is refused.

#include "platform/os/InheritedLock.h"

#include <functional>
#include <optional>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/os/XdgDesktopLauncher.h"
#include "tests/support/TestSupport.h"

namespace {

const QString lockName = QStringLiteral("import-lock");

bool within(int milliseconds, const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// A program that runs until the file go is there, then removes it and ends.
void startWaitingFor(const QString& go)
{
    XdgDesktopLauncher().startProgram(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"), QStringLiteral("while [ ! -e \"$0\" ]; do sleep 0.05; done; rm \"$0\""), go },
        QFileInfo(go).path());
}

TEST(InheritedLock, AProgramStartedUnderItHoldsItUntilItEnds)
{
    const QDir folder(testsupport::freshDir(QStringLiteral("inherited")));
    const QString heir = folder.filePath(QStringLiteral("heir"));
    const QString other = folder.filePath(QStringLiteral("other"));
    EXPECT_EQ(InheritedLock::HeldRecord(folder.path(), lockName), std::nullopt) << "no file yet";
    {
        const std::unique_ptr<InheritedLock> lock = InheritedLock::Take(folder.path(), lockName, "7\nDEMO");
        ASSERT_TRUE(lock);
        EXPECT_FALSE(InheritedLock::Take(folder.path(), lockName, "8\nANN")) << "this process counts too";
        EXPECT_EQ(InheritedLock::HeldRecord(folder.path(), lockName), QByteArray("7\nDEMO"));
        startWaitingFor(other);
        const InheritedLock::HandedOn handedOn(*lock);
        startWaitingFor(heir);
    }
    EXPECT_EQ(InheritedLock::HeldRecord(folder.path(), lockName), QByteArray("7\nDEMO"))
        << "held by the heir";
    EXPECT_FALSE(InheritedLock::Take(folder.path(), lockName, "8\nANN"));

    QFile(heir).open(QIODevice::WriteOnly);
    EXPECT_TRUE(within(10000, [&folder] { return !InheritedLock::HeldRecord(folder.path(), lockName); }))
        << "the heir has ended, the other program runs on";
    EXPECT_TRUE(InheritedLock::Take(folder.path(), lockName, "8\nANN"));
    QFile(other).open(QIODevice::WriteOnly);
    EXPECT_TRUE(within(10000, [&other] { return !QFileInfo::exists(other); }));
}

// A link at the lock file's name, or at its folder's (a host ledger's folder
// outside the company folder, opened as a shared folder is): refused, and
// nothing is made where it points.
TEST(InheritedLock, ALinkAtItsNameOrItsFoldersIsRefused)
{
    const QString home = testsupport::freshDir(QStringLiteral("home"));
    const QString atName = testsupport::freshDir(QStringLiteral("inherited"));
    ASSERT_TRUE(QFile::link(QDir(home).filePath(QStringLiteral("own.txt")), QDir(atName).filePath(lockName)));
    const QString atFolder = testsupport::freshDir(QStringLiteral("ledger")) + QStringLiteral("/TXT");
    ASSERT_TRUE(QFile::link(home, atFolder));
    for (const QString& folder : { atName, atFolder }) {
        for (const auto& use :
            { std::function<void()>([&folder] { InheritedLock::Take(folder, lockName, "7"); }),
                std::function<void()>([&folder] { InheritedLock::HeldRecord(folder, lockName); }) }) {
            const QString refusal = QString::fromStdString(testsupport::refusalOf(use));
            EXPECT_TRUE(
                refusal.endsWith(LinkRefusal() + (folder == atFolder ? QStringLiteral(".") : QString())))
                << refusal.toStdString();
        }
    }
    EXPECT_TRUE(QDir(home).isEmpty());
}

}
