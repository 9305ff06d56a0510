// Every file and folder the program makes in a shared folder has what the
// folder gives, whatever the user's umask: read and write for the user, for
// the folder's group (and of that group) where the group may write the
// folder, for all where all may, for no one else where the sticky bit lets
// others add only entries of their own.

#include "platform/os/SharedFileModes.h"

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "platform/os/InheritedLock.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/os/SharedFolder.h"
#include "platform/os/UnnamedFile.h"
#include "tests/support/TestSupport.h"

namespace {

// A group this process is not of, which root may give files to.
constexpr gid_t kOtherGroup = 65534;

TEST(SharedFileModes, WhatTheProgramMakesHasWhatItsFolderGives)
{
    struct Maker {
        const char* what;
        // Makes name in folder, the path of a shared folder.
        std::function<void(const QString& folder, const QString& name)> make;
    };
    const auto file = [](const QString& folder, const QString& name) { return QDir(folder).filePath(name); };
    const std::vector<Maker> makers = {
        { "a file opened to be kept (a lock file)",
            [](const QString& folder, const QString& name) {
                const int opened = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
                QString failure;
                const int made = OpenPlainFileAt(opened, QFile::encodeName(name), O_RDWR | O_CREAT, failure);
                EXPECT_GE(made, 0) << failure.toStdString();
                ::close(made);
                ::close(opened);
            } },
        { "a file appended to (a log)",
            [&](const QString& folder, const QString& name) {
                EXPECT_EQ(AppendToFile(file(folder, name), "line\n"), QString());
            } },
        { "a file saved whole",
            [&](const QString& folder, const QString& name) {
                EXPECT_EQ(SaveFileWhole(file(folder, name), "whole\n"), QString());
            } },
        { "a file written unnamed, then named",
            [&](const QString& folder, const QString& name) {
                const auto write = [](QFileDevice& device) { device.write("lines\n"); };
                EXPECT_TRUE(WriteUnnamedThenName(
                    file(folder, name), write, [](const QFileDevice&) { return QString(); }));
            } },
        { "a lock handed on to started programs",
            [](const QString& folder, const QString& name) {
                EXPECT_NE(InheritedLock::Take(folder, name, "record"), nullptr);
            } },
        { "a folder",
            [&](const QString& folder, const QString& name) {
                const SharedFolder made(file(folder, name), SharedFolder::IfMissing::Create);
            } },
    };
    const struct {
        mode_t folder;
        mode_t file;
        bool givesGroup;
    } modes[] = { { 0755, 0600, false }, { 02775, 0660, true }, { 0775, 0660, true }, { 0777, 0666, false },
        { 01777, 0600, false } };
    for (const mode_t mask : { mode_t(022), mode_t(002), mode_t(077) }) {
        const mode_t previous = ::umask(mask);
        for (const auto& mode : modes) {
            const QString folder = testsupport::freshDir(QStringLiteral("modes"));
            const QByteArray encoded = QFile::encodeName(folder);
            if (::geteuid() == 0) {
                ASSERT_EQ(::chown(encoded.constData(), uid_t(-1), kOtherGroup), 0);
            }
            ASSERT_EQ(::chmod(encoded.constData(), mode.folder), 0);
            struct stat status { };
            ASSERT_EQ(::stat(encoded.constData(), &status), 0);
            int number = 0;
            for (const Maker& maker : makers) {
                SCOPED_TRACE(std::string(maker.what) + ", umask " + std::to_string(mask)
                    + ", a folder of mode " + std::to_string(mode.folder));
                const QString name = QStringLiteral("made%1").arg(++number);
                maker.make(folder, name);
                struct stat made { };
                ASSERT_EQ(::lstat(QFile::encodeName(file(folder, name)).constData(), &made), 0);
                const mode_t expected = S_ISDIR(made.st_mode)
                    ? mode.file | ((mode.file & 0444) >> 2) | (mode.folder & S_ISGID)
                    : mode.file;
                EXPECT_EQ(made.st_mode & 07777, expected);
                if (mode.givesGroup) {
                    EXPECT_EQ(made.st_gid, status.st_gid);
                }
            }
        }
        ::umask(previous);
    }
}

// A file that stood already keeps what it has: the program gives only what
// it makes.
TEST(SharedFileModes, AFileThatStoodKeepsItsPermissions)
{
    const QString folder = testsupport::freshDir(QStringLiteral("stood"));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02775), 0);
    const QByteArray log = QFile::encodeName(QDir(folder).filePath(QStringLiteral("ErrLog.txt")));
    const int stood = ::open(log.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(stood, 0);
    ASSERT_EQ(::fchmod(stood, 0640), 0);
    ::close(stood);
    EXPECT_EQ(AppendToFile(QFile::decodeName(log), "line\n"), QString());
    struct stat status { };
    ASSERT_EQ(::stat(log.constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode_t(0640));
}

}
