/*
 * Exercises the part of the zip module that works on byte arrays: zip::writeArchive makes an
 * archive from names and contents, and zip::ZipReader finds, reads and streams its parts. The
 * caller states an upper bound for each part it reads, and a reader can have a further bound for
 * its parts taken together. The display name given to the reader serves its error messages. One
 * test opens the written bytes with QuaZip directly, to see attributes that the reader tests do
 * not look at.
 */
#include "platform/zip/Zip.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <quazip.h>
#include <quazipfileinfo.h>

#include "platform/core/Errors.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(ZipMemory, WritesAndReadsPartsByNameIgnoringCase)
{
    const auto archive = zip::writeArchive({ { QStringLiteral("[Content_Types].xml"), "<Types/>" },
        { QStringLiteral("xl/workbook.xml"), QByteArray(100000, 'w') } });
    const zip::ZipReader reader(archive, QStringLiteral("book.xlsx"));
    // The names come back in the order and letter case they were written in, although lookups
    // ignore case.
    EXPECT_EQ(reader.entryNames(), QStringList({ "[Content_Types].xml", "xl/workbook.xml" }));
    EXPECT_TRUE(reader.contains(QStringLiteral("XL/Workbook.xml")));
    EXPECT_FALSE(reader.contains(QStringLiteral("xl/styles.xml")));
    EXPECT_EQ(reader.read(QStringLiteral("[content_types].xml"), 100), QByteArray("<Types/>"));
    // The bound is inclusive: a part of exactly 100000 bytes passes a bound of 100000.
    EXPECT_EQ(reader.read(QStringLiteral("xl/workbook.xml"), 100000).size(), 100000);
}

TEST(ZipMemory, BoundsAndErrors)
{
    const auto archive = zip::writeArchive({ { QStringLiteral("big.xml"), QByteArray(70000, 'b') } });
    const zip::ZipReader reader(archive, QStringLiteral("book.xlsx"));
    try {
        // The part has 70000 bytes, one more than is allowed here.
        reader.read(QStringLiteral("big.xml"), 69999);
        FAIL() << "an oversized part was read";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The part \"big.xml\" of \"book.xlsx\" is larger than 69999 bytes."));
    }
    EXPECT_THROW(reader.read(QStringLiteral("missing.xml"), 10), Exception);
    // The constructor itself refuses the bytes, before a part is asked for.
    EXPECT_THROW(zip::ZipReader("not a zip", QStringLiteral("x.xlsx")), Exception);
    // The central directory stands at the end of a ZIP file, so the first half of the bytes has
    // lost it.
    EXPECT_THROW(zip::ZipReader(archive.left(archive.size() / 2), QStringLiteral("cut.xlsx")), Exception);
}

// Written by Python's zipfile with one deflated and one LZMA entry.
TEST(ZipMemory, NamesAnUnsupportedCompressionMethod)
{
    QFile file(QStringLiteral(QZ_ZIP_FIXTURES "/lzma-entry.zip"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // An entry with an unsupported method does not spoil the archive: the reader opens, the other
    // entry can be read, and the refusal comes with the read of prices.csv.
    const zip::ZipReader reader(file.readAll(), QStringLiteral("prices.zip"));
    EXPECT_EQ(reader.read(QStringLiteral("plain.txt"), 100), QByteArray("stored text\n"));
    try {
        reader.read(QStringLiteral("prices.csv"), 1000);
        FAIL() << "an LZMA entry was read";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(),
            QStringLiteral("The part \"prices.csv\" of \"prices.zip\" is compressed with LZMA, a compression method "
                           "that is not supported."));
    }
}

// Entries stream as they inflate, one at a time; a size stated past the
// bound is refused before anything is inflated, and the entries opened
// together are bounded as well.
TEST(ZipMemory, StreamsEntriesWithinTheirBounds)
{
    const QByteArray first(200000, 'a');
    // Ten bytes repeated 30000 times make 300000, and the changing digits would reveal a piece
    // that was lost or put in the wrong place.
    const QByteArray second = QByteArray("0123456789").repeated(30000);
    const auto archive = zip::writeArchive({ { QStringLiteral("a.xml"), first }, { QStringLiteral("b.xml"), second } });
    const zip::ZipReader reader(archive, QStringLiteral("book.xlsx"));
    {
        const auto stream = reader.open(QStringLiteral("B.XML"), second.size());
        QByteArray read;
        char piece[7000];
        // The append runs after the body and before the condition, so the last round adds zero
        // bytes and then ends the loop. Starting at 1 lets the first round in.
        for (qint64 count = 1; count > 0; read.append(piece, count)) {
            count = stream->read(piece, sizeof piece);
            // Leaving here keeps a negative error result from reaching the append.
            ASSERT_GE(count, 0) << stream->errorString().toStdString();
        }
        EXPECT_EQ(read, second);
        // A second entry can't be opened while the first stream is alive. The block ends that
        // stream, and afterwards the same reader serves a.xml.
        EXPECT_THROW(reader.open(QStringLiteral("a.xml"), first.size()), Exception);
    }
    EXPECT_EQ(reader.read(QStringLiteral("a.xml"), first.size()), first);

    try {
        reader.open(QStringLiteral("a.xml"), first.size() - 1);
        // ADD_FAILURE, unlike FAIL, lets the test go on to the checks below.
        ADD_FAILURE() << "an entry stating more than its bound was opened";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(),
            QStringLiteral("The part \"a.xml\" of \"book.xlsx\" is larger than %1 bytes.").arg(first.size() - 1));
    }

    // The bound is 200000 + 300000 - 1 = 499999. Reading a.xml leaves 299999, one byte too few for
    // b.xml, although b.xml is within the bound given for itself.
    const zip::ZipReader bounded(archive, QStringLiteral("book.xlsx"), first.size() + second.size() - 1);
    EXPECT_EQ(bounded.read(QStringLiteral("a.xml"), first.size()), first);
    try {
        bounded.open(QStringLiteral("b.xml"), second.size());
        ADD_FAILURE() << "entries past the bound of the archive were opened";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(),
            QStringLiteral("The parts of \"book.xlsx\" read together are larger than %1 bytes.")
                .arg(first.size() + second.size() - 1));
    }
}

// Unzip tools extract what the program writes (the .xlsx workbooks) as
// ordinary files their owner can read and write.
TEST(ZipMemory, WrittenEntriesHaveTheModeOfAnOrdinaryFile)
{
    auto archive = zip::writeArchive({ { QStringLiteral("xl/workbook.xml"), "<workbook/>" } });
    // The buffer works on the array itself and not on a copy, so the archive must outlive it.
    QBuffer buffer(&archive);
    QuaZip reader(&buffer);
    ASSERT_TRUE(reader.open(QuaZip::mdUnzip));
    ASSERT_TRUE(reader.goToFirstFile());
    QuaZipFileInfo64 info;
    ASSERT_TRUE(reader.getCurrentFileInfo(&info));
    EXPECT_EQ(info.versionCreated >> 8, 3); // made on Unix: the mode is read
    // The upper 16 bits hold the file type and the permissions, here 0100644 or 0x81A4.
    EXPECT_EQ(info.externalAttr >> 16, quint32(S_IFREG | 0644));
}
}
