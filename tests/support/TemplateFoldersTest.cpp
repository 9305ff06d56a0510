#include "tests/support/TemplateFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The folders named `name` below root (the templates of that name kept there).
QStringList foldersNamed(const QString& root, const QString& name)
{
    QStringList found;
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (QFileInfo(it.next()).fileName() == name)
            found << it.filePath();
    return found;
}

}

// A build folder may be read-only or shared: the templates are kept in the
// folder the environment names, else in the build's own temporary folder,
// never beside the program; each is made once and copied for every test.
TEST(TemplateFolders, KeptInTheNamedCacheNeverBesideTheProgram)
{
    const QString named = testsupport::freshDir(QStringLiteral("named-cache"));
    struct Case {
        const char* what;
        QString environment;
    };
    for (const Case& c : { Case { "named by the environment", named }, Case { "the build's own", QString() } }) {
        SCOPED_TRACE(c.what);
        if (c.environment.isEmpty())
            qunsetenv(testsupport::kTemplateCacheVariable);
        else
            qputenv(testsupport::kTemplateCacheVariable, QFile::encodeName(c.environment));
        const QString cache = testsupport::templateCache();
        if (!c.environment.isEmpty()) {
            EXPECT_EQ(cache, c.environment);
        }
        const QString programFolder = QCoreApplication::applicationDirPath();
        EXPECT_FALSE(QDir::cleanPath(cache).startsWith(programFolder + QLatin1Char('/'))) << cache.toStdString();

        const QString name = QStringLiteral("template-folders-test");
        int made = 0;
        const auto make = [&](const QString& folder) {
            ++made;
            QFile file(QDir(folder).filePath(QStringLiteral("made.txt")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("made once");
        };
        const QString first = testsupport::copyOfTemplate(name, make);
        const QString second = testsupport::copyOfTemplate(name, make);
        EXPECT_NE(first, second);
        for (const QString& copy : { first, second })
            EXPECT_EQ(contentOf(QDir(copy).filePath(QStringLiteral("made.txt"))), QByteArray("made once"));
        // Another process of this build may have made the build's own first.
        EXPECT_LE(made, 1);
        if (!c.environment.isEmpty()) {
            EXPECT_EQ(made, 1);
        }
        EXPECT_EQ(foldersNamed(cache, name).size(), 1) << cache.toStdString();
        EXPECT_FALSE(QFileInfo::exists(QCoreApplication::applicationFilePath() + QStringLiteral(".templates")));
    }
    qunsetenv(testsupport::kTemplateCacheVariable);
}
