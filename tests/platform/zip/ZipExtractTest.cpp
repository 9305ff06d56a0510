/*
 * Builds small ZIP archives on disk, runs zip::extractAll on them and checks both the refusal text
 * and what is left in the target folder. makeArchive writes the entries through QuaZip, and
 * patchedArchive then changes bytes that the writer would not produce itself. extractError turns a
 * thrown Exception into its message and success into an empty string, so a test that expects a
 * refusal fails on an archive that was accepted. The refusal tests put the target inside a parent
 * folder of its own, so that files landing beside the target are seen as well.
 */
#include "platform/zip/Zip.h"

#include <QDir>
#include <QFile>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "tests/support/TestSupport.h"

namespace {

struct TestEntry {
    QString name;
    QByteArray content;
    quint32 unixMode = 0; // 0: an ordinary entry
    bool stored = false; // kept uncompressed, so its bytes can be found in the archive
};

// Builds an archive with exactly these entry names, as a hostile tool could.
QString makeArchive(const QList<TestEntry>& entries)
{
    // Several archives of one test exist side by side under the same file name, so this relies on
    // freshDir giving a different folder on each call.
    const QString path = testsupport::freshDir(QStringLiteral("zip")) + "/test.zip";
    QuaZip archive(path);
    EXPECT_TRUE(archive.open(QuaZip::mdCreate));
    for (const auto& entry : entries) {
        QuaZipNewInfo info(entry.name);
        // ZIP keeps the Unix mode in the upper 16 bits of the external attributes: 0120777 is
        // 0xA1FF, which is stored as 0xA1FF0000.
        if (entry.unixMode != 0)
            info.externalAttr = entry.unixMode << 16;
        QuaZipFile file(&archive);
        // Method 0 stores the bytes as they are, which lets patchedArchive find the content in the
        // file.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly, info, nullptr, 0, entry.stored ? 0 : Z_DEFLATED));
        file.write(entry.content);
        file.close();
    }
    // Closing writes the central directory, without which the file could not be read back as an
    // archive.
    archive.close();
    return path;
}

QByteArray readExtracted(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that could not be opened apart from one that is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeExisting(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // ASSERT leaves this helper alone, so the calling test goes on after a failure here.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

QString extractError(const QString& archive, const QString& target)
{
    // An exception of another type is not caught and fails the test.
    try {
        zip::extractAll(archive, target);
        return {};
    } catch (const Exception& error) {
        return error.message();
    }
}

TEST(ZipExtract, RefusesEntriesLandingOutsideTheTargetAndWritesNothing)
{
    // The names climb by "..", start at a root, use backslashes or a drive letter, or resolve to
    // the target itself: "sub/.." goes down one folder and up again.
    const char* hostileNames[] = {
        "../evil.txt",
        "/tmp/evil.txt",
        "sub/../../evil.txt",
        "..\\evil.txt",
        "C:\\evil.txt",
        "sub/..",
    };
    for (const auto* hostile : hostileNames) {
        // The good entry comes first, so an extractor that checked names while writing would leave
        // good.txt behind before it met the hostile one.
        const auto archive = makeArchive({ { QStringLiteral("good.txt"), "good" }, { hostile, "evil" } });
        const QString parent = testsupport::freshDir(QStringLiteral("parent"));
        // "../evil.txt" taken from here would land in parent, where the last check of the loop
        // looks for it.
        const QString target = parent + "/target";
        const auto message = extractError(archive, target);
        EXPECT_TRUE(message.contains(QStringLiteral("\"%1\"").arg(hostile)))
            << hostile << ": " << message.toStdString();
        EXPECT_FALSE(QFile::exists(target + "/good.txt")) << hostile;
        EXPECT_FALSE(QFile::exists(parent + "/evil.txt")) << hostile;
    }
}

TEST(ZipExtract, RefusesSymbolicLinksInTheArchiveAndInTheTarget)
{
    // A symbolic link is stored as an entry whose content is the path it points to, and the file
    // type bits in 0120777 mark it as one.
    const auto linkArchive = makeArchive({ { QStringLiteral("link"), "/etc/passwd", 0120777 } });
    const QString target = testsupport::freshDir(QStringLiteral("target"));
    EXPECT_TRUE(extractError(linkArchive, target).contains(QLatin1String("\"link\" is a symbolic link")));
    EXPECT_FALSE(QFileInfo::exists(target + "/link"));

    // A folder inside the target that is a link to elsewhere.
    const QString outside = testsupport::freshDir(QStringLiteral("outside"));
    // The entry name "escape/evil.txt" has nothing suspicious in it, so the refusal must come from
    // looking at what the folder is on disk.
    ASSERT_TRUE(QFile::link(outside, target + "/escape"));
    const auto archive = makeArchive({ { QStringLiteral("escape/evil.txt"), "evil" } });
    EXPECT_TRUE(extractError(archive, target)
                    .contains(QLatin1String("\"escape/evil.txt\" would be written outside")));
    EXPECT_FALSE(QFile::exists(outside + "/evil.txt"));
}

TEST(ZipExtract, ReplacesReadOnlyFilesOrAsksPerFile)
{
    const auto archive = makeArchive({ { QStringLiteral("a.dat"), "new a" },
        { QStringLiteral("b.dat"), "new b" }, { QStringLiteral("sub/c.dat"), "new c" } });

    const QString replaced = testsupport::freshDir(QStringLiteral("replace"));
    writeExisting(replaced + "/a.dat", "old a");
    // Without write permission the old file can't simply be opened and overwritten, so replacing
    // it takes more than that.
    ASSERT_TRUE(QFile::setPermissions(replaced + "/a.dat", QFileDevice::ReadOwner));
    // The default options replace without asking, and the result is the number of files written.
    EXPECT_EQ(zip::extractAll(archive, replaced), 3);
    EXPECT_EQ(readExtracted(replaced + "/a.dat"), QByteArray("new a"));
    EXPECT_TRUE(QFileInfo(replaced + "/a.dat").isWritable()) << "the read-only attribute was carried over";
    EXPECT_EQ(readExtracted(replaced + "/sub/c.dat"), QByteArray("new c"));

    const QString asked = testsupport::freshDir(QStringLiteral("ask"));
    writeExisting(asked + "/a.dat", "old a");
    writeExisting(asked + "/b.dat", "old b");
    QStringList questions;
    zip::ExtractOptions options;
    // a.dat is declined, b.dat is accepted and sub/c.dat does not exist yet, so two questions are
    // asked and two files are written.
    options.overwrite = zip::Overwrite::AskPerFile;
    options.confirmOverwrite = [&](const QString& path) {
        questions.append(QFileInfo(path).fileName());
        return path.endsWith(QLatin1String("b.dat"));
    };
    EXPECT_EQ(zip::extractAll(archive, asked, options), 2);
    EXPECT_EQ(questions, QStringList({ "a.dat", "b.dat" }));
    EXPECT_EQ(readExtracted(asked + "/a.dat"), QByteArray("old a"));
    EXPECT_EQ(readExtracted(asked + "/b.dat"), QByteArray("new b"));
}

TEST(ZipExtract, CreatesTheTargetWithItsParents)
{
    const auto archive = makeArchive({ { QStringLiteral("file.ddf"), "dictionary" } });
    // Neither pvdata nor qzdata exists beforehand, so two levels of folders have to be made.
    const QString target = testsupport::freshDir(QStringLiteral("company")) + "/pvdata/qzdata";
    EXPECT_EQ(zip::extractAll(archive, target), 1);
    EXPECT_EQ(readExtracted(target + "/file.ddf"), QByteArray("dictionary"));
}

TEST(ZipExtract, DamagedOrMissingArchiveIsAnError)
{
    const auto archive = makeArchive({ { QStringLiteral("a.dat"), QByteArray(5000, 'x') } });
    QByteArray bytes = readExtracted(archive);
    // Corrupt the compressed data of the only entry: the checksum must catch it.
    const auto u16 = [&](int at) { return int(uchar(bytes[at])) | int(uchar(bytes[at + 1])) << 8; };
    // The local header has 30 fixed bytes, with the length of the name at 26 and of the extra
    // field at 28. For "a.dat" without an extra field the data starts at 30 + 5 + 0 = 35.
    const int dataStart = 30 + u16(26) + u16(28);
    // XOR with a value other than zero is certain to change the byte, whatever the compressor
    // wrote there.
    bytes[dataStart + 2] = char(bytes[dataStart + 2] ^ 0x55);
    bytes[dataStart + 3] = char(bytes[dataStart + 3] ^ 0x55);
    const QString damaged = testsupport::freshDir(QStringLiteral("zip")) + "/damaged.zip";
    writeExisting(damaged, bytes);
    EXPECT_THROW(zip::extractAll(damaged, testsupport::freshDir()), Exception);

    const QString notZip = testsupport::freshDir(QStringLiteral("zip")) + "/text.zip";
    writeExisting(notZip, "just text");
    EXPECT_THROW(zip::extractAll(notZip, testsupport::freshDir()), Exception);
    EXPECT_THROW(zip::extractAll(notZip + ".missing", testsupport::freshDir()), Exception);
}

// The archive at path with every `from` replaced by `to` (of the same length),
// as a hostile tool could write it.
QString patchedArchive(const QString& path, const QByteArray& from, const QByteArray& to)
{
    QByteArray bytes = readExtracted(path);
    // Without this check a pattern that matched nothing would leave a valid archive, and the
    // caller would fail for a misleading reason.
    EXPECT_TRUE(bytes.contains(from));
    // An entry name stands in the local header and again in the central directory, so both copies
    // must change. The equal length keeps the offsets stored in the archive right.
    bytes.replace(from, to);
    const QString patched = testsupport::freshDir(QStringLiteral("zip")) + "/patched.zip";
    writeExisting(patched, bytes);
    return patched;
}

TEST(ZipExtract, HostileArchivesAreRefusedBeforeAnythingIsWritten)
{
    QList<TestEntry> manyEntries;
    // The loop includes the limit itself, which makes one entry more than is allowed: 1001 for a
    // limit of 1000.
    for (int i = 0; i <= zip::kMaxArchiveEntries; ++i)
        manyEntries.append({ QStringLiteral("f%1.txt").arg(i), "x" });
    const TestEntry good { QStringLiteral("good.txt"), "good" };
    struct Case {
        const char* label;
        QString archive;
        const char* expected;
        qint64 maxExpandedSize = zip::kMaxExpandedSize;
    };
    // The NUL name is given with its length of 8, since a plain C string would end at the NUL. In
    // the size case 4 + 5000 bytes exceed the 4096 allowed. The damaged case changes one stored
    // byte and leaves the recorded checksum alone, so the damage shows when the data is read,
    // after good.txt has been found valid.
    const Case cases[] = {
        { "same name in another case",
            makeArchive({ good, { QStringLiteral("DATA.DAT"), "a" }, { QStringLiteral("sub/data.dat"), "b" },
                { QStringLiteral("Sub/Data.dat"), "c" } }),
            "entry \"Sub/Data.dat\" has the name of another entry (letter case aside)" },
        { "same name twice", makeArchive({ good, { QStringLiteral("good.txt"), "again" } }),
            "entry \"good.txt\" has the name of another entry" },
        { "NUL in a name",
            patchedArchive(makeArchive({ good, { QStringLiteral("evil#txt.dat"), "evil" } }), "evil#txt",
                QByteArray("evil\0txt", 8)),
            "entry \"evil\\x00txt.dat\" has a control character in its name" },
        { "control character in a name", makeArchive({ good, { QStringLiteral("tab\tname.dat"), "x" } }),
            "entry \"tab\\x09name.dat\" has a control character in its name" },
        { "a file where a folder is",
            makeArchive({ good, { QStringLiteral("sub"), "x" }, { QStringLiteral("SUB/a"), "y" } }),
            "entry \"SUB/a\" lies in a folder named as a file of the archive" },
        { "too many entries", makeArchive(manyEntries), "it holds more than 1000 entries." },
        { "too large expanded", makeArchive({ good, { QStringLiteral("big.dat"), QByteArray(5000, 'x') } }),
            "it expands to more than 4096 bytes.", 4096 },
        { "damaged entry after a valid one",
            patchedArchive(
                makeArchive({ good, { QStringLiteral("second.dat"), "SECOND-ENTRY-DATA", 0, true } }),
                "SECOND-ENTRY-DATA", "SECOND-ENTRY-DAT4"),
            "entry \"second.dat\" of the archive" },
        // Written by Python's zipfile: a deflated entry, then an LZMA one.
        { "LZMA entry", QStringLiteral(QZ_ZIP_FIXTURES "/lzma-entry.zip"),
            "entry \"prices.csv\" is compressed with LZMA, a compression method that is not supported" },
    };
    for (const Case& c : cases) {
        const QString parent = testsupport::freshDir(QStringLiteral("parent"));
        const QString target = parent + "/target";
        zip::ExtractOptions options;
        options.maxExpandedSize = c.maxExpandedSize;
        // It stays empty when nothing is thrown, and then the search for the expected text fails.
        QString message;
        try {
            zip::extractAll(c.archive, target, options);
        } catch (const Exception& error) {
            message = error.message();
        }
        EXPECT_TRUE(message.contains(QLatin1String(c.expected))) << c.label << ": " << message.toStdString();
        // Not even the target folder may have been made, and Hidden also brings up temporary files
        // whose names begin with a dot.
        EXPECT_EQ(
            QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList())
            << c.label;
    }
}
}
