/*
 * Archives a folder with zip::archiveFolder, extracts the result with zip::extractAll and compares
 * names and contents with the source. makeDataFolder supplies seven files and a sub-folder, and
 * the expected counts rest on that number. The tests cover the choice of files by mask, the
 * progress reports, an archive placed in the folder it is made from, and a source folder that does
 * not exist.
 */
#include "platform/zip/Zip.h"

#include <algorithm>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "tests/support/TestSupport.h"

namespace {

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // A failure here ends the helper but not the test that called it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList namesIn(const QString& folder)
{
    // Names are sorted with upper case first, so "B.DAT" comes before "a.dat", and the expected
    // lists must follow that order. Hidden files are listed too, so that leftovers starting with a
    // dot are counted.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A data folder as the backups see it, with a sub-folder that must be left out.
QString makeDataFolder()
{
    const QString folder = testsupport::freshDir(QStringLiteral("data"));
    // The content includes the name, so two files mixed up in the archive would be noticed.
    for (const auto* name : { "a.dat", "B.DAT", "c.ddf", "x.log", "p.ini", "other.txt", "noext" })
        writeFile(folder + "/" + name, QByteArray("content of ") + name);
    // inner.dat matches "*.dat" and "*.*", so walking into the sub-folder would raise the counts.
    QDir(folder).mkdir(QStringLiteral("QZBackup"));
    writeFile(folder + "/QZBackup/inner.dat", "inner");
    return folder;
}

TEST(ZipFolder, ArchivesMatchingFilesWithoutSubfolders)
{
    struct Case {
        QStringList masks;
        QStringList expected;
    };
    // Masks ignore letter case, as "*.dat" takes B.DAT and "*.DDF" takes c.ddf. "*.*" also takes
    // "noext", which has no dot. A mask that matches nothing still gives an archive that can be
    // extracted, and its progress still ends at 100.
    const Case cases[] = {
        { { "*.dat", "*.ddf", "*.log", "*.ini" }, { "B.DAT", "a.dat", "c.ddf", "p.ini", "x.log" } },
        { { "*.*" }, { "B.DAT", "a.dat", "c.ddf", "noext", "other.txt", "p.ini", "x.log" } },
        { { "*.DDF" }, { "c.ddf" } },
        { { "*.none" }, {} },
    };
    const auto source = makeDataFolder();
    for (const auto& c : cases) {
        const QString archive = testsupport::freshDir(QStringLiteral("zip")) + "/backup.zip";
        QList<int> percents;
        const int count = zip::archiveFolder(archive, source, c.masks, [&](int percent) { percents.append(percent); });
        EXPECT_EQ(count, c.expected.size()) << c.masks.join(',').toStdString();
        // last() must not be called on an empty list, so the test stops here if no progress was
        // reported.
        ASSERT_FALSE(percents.isEmpty());
        EXPECT_EQ(percents.last(), 100);
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));

        const QString target = testsupport::freshDir(QStringLiteral("out"));
        zip::extractAll(archive, target);
        EXPECT_EQ(namesIn(target), c.expected) << c.masks.join(',').toStdString();
        // Two missing files would compare as equal through the "<missing>" marker, so this relies
        // on the check of the names just above.
        for (const auto& name : c.expected)
            EXPECT_EQ(readFile(target + "/" + name), readFile(source + "/" + name));
        EXPECT_FALSE(QDir(target).exists(QStringLiteral("QZBackup")));
    }
}

TEST(ZipFolder, ReplacesAnExistingArchiveAndNeverArchivesItself)
{
    const auto source = makeDataFolder();
    const QString archive = source + "/self.zip";
    // The old file matches "*.*" as well, and its content shows that it is replaced rather than
    // opened and extended.
    writeFile(archive, "an old archive that is not even a zip");
    EXPECT_EQ(zip::archiveFolder(archive, source, { QStringLiteral("*.*") }), 7);
    // The second run finds a real archive in the place of the text file and must still count the
    // same seven.
    EXPECT_EQ(zip::archiveFolder(archive, source, { QStringLiteral("*.*") }), 7);

    const QString target = testsupport::freshDir(QStringLiteral("out"));
    EXPECT_EQ(zip::extractAll(archive, target), 7);
    EXPECT_FALSE(namesIn(target).contains(QStringLiteral("self.zip")));
    // Nothing but the archive itself is left behind in the folder.
    EXPECT_EQ(namesIn(source).size(), 8);
}

TEST(ZipFolder, MissingFolderIsAnError)
{
    const QString archive = testsupport::freshDir() + "/x.zip";
    try {
        // The missing folder's name is built from the archive path, which gives the message an
        // ending the check can look for.
        zip::archiveFolder(archive, archive + "-nowhere", { QStringLiteral("*.*") });
        // FAIL returns from the test, so the check after the catch block runs just when the
        // exception came.
        FAIL() << "archived a missing folder";
    } catch (const Exception& error) {
        EXPECT_TRUE(error.message().contains(QLatin1String("-nowhere"))) << error.message().toStdString();
    }
    // A failed run must not leave an empty or half-written archive behind.
    EXPECT_FALSE(QFile::exists(archive));
}

}
