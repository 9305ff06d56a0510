// The private folder of work in progress, made in the temporary folder:
// reached and removed through its descriptor, so that its name swapped for
// a link to the user's home redirects nothing and empties nothing.

#include "platform/os/PrivateFolder.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

TEST(PrivateFolder, IsReachedAndRemovedThroughItsDescriptor)
{
    const QByteArray temporary = qgetenv("TMPDIR");
    const QString place = testsupport::freshDir(QStringLiteral("tmp"));
    const QString home = testsupport::freshDir(QStringLiteral("home"));
    {
        QFile profile(home + QStringLiteral("/.profile"));
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        profile.write("the user's own\n");
    }
    qputenv("TMPDIR", QFile::encodeName(place));
    QString made;
    {
        const PrivateFolder folder;
        const QStringList entries = QDir(place).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_EQ(entries.size(), 1);
        made = place + QLatin1Char('/') + entries.first();
        struct stat status { };
        ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode_t(0700));
        ASSERT_TRUE(QDir().rename(made, made + QStringLiteral(".moved")));
        ASSERT_TRUE(QFile::link(home, made));
        QFile written(folder.Path() + QStringLiteral("/new.txt"));
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.write("work\n");
        written.close();
        EXPECT_TRUE(QFile::exists(made + QStringLiteral(".moved/new.txt")));
        EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("new.txt") });
    }
    qputenv("TMPDIR", temporary);
    EXPECT_EQ(QDir(home).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral(".profile") });
    EXPECT_TRUE(QDir(made + QStringLiteral(".moved")).isEmpty());
    // The link planted under its name is not the folder made: it stays.
    EXPECT_TRUE(QFileInfo(made).isSymLink());
}

}
