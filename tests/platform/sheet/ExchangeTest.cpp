// Files that travel between this system and other spreadsheet programs: the
// details those programs are strict about.
#include "platform/sheet/Workbook.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include "platform/sheet/BiffRecords.h"
#include "platform/sheet/CompoundFile.h"

namespace {

using sheet::CellType;
using sheet::FileFormat;
using sheet::Workbook;

// The data of every record of type `type` in the workbook stream of `xls`,
// each as its record and CONTINUE segments.
std::vector<std::vector<QByteArray>> records(const QByteArray& xls, quint16 type)
{
    const auto stream = sheet::CompoundFileReader(xls).stream(QStringLiteral("Workbook")).value();
    sheet::biff::RecordReader reader(stream, 0);
    std::vector<std::vector<QByteArray>> found;
    sheet::biff::Record record;
    while (reader.next(record)) {
        if (record.type != type)
            continue;
        std::vector<QByteArray> segments;
        for (const auto& segment : record.segments)
            segments.push_back(segment.toByteArray());
        found.push_back(segments);
    }
    return found;
}

TEST(Exchange, XlsNeverSplitsASurrogatePairBetweenRecords)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x94\xA7");
    // The first record of the string table has room for 4106 two-byte
    // characters of the first string: these put the pair on, before and after
    // that boundary.
    for (int before = 4100; before <= 4110; ++before) {
        SCOPED_TRACE(before);
        const QString text = QString(before, u'a') + emoji + QString(10, u'b');
        Workbook book;
        book.addSheet(QStringLiteral("Tools")).setText(1, 1, text);
        const auto xls = book.toBytes(FileFormat::Xls);

        const auto tables = records(xls, sheet::biff::Sst);
        ASSERT_EQ(tables.size(), 1u);
        ASSERT_GE(tables[0].size(), 2u);
        for (size_t s = 0; s + 1 < tables[0].size(); ++s) {
            const auto& segment = tables[0][s];
            const auto last = qFromLittleEndian<quint16>(segment.constData() + segment.size() - 2);
            EXPECT_FALSE(QChar::isHighSurrogate(last)) << "segment " << s;
            const auto& next = tables[0][s + 1];
            const auto first = qFromLittleEndian<quint16>(next.constData() + 1);
            EXPECT_FALSE(QChar::isLowSurrogate(first)) << "segment " << s + 1;
        }
        EXPECT_EQ(Workbook::read(xls, QStringLiteral("tools.xls")).sheet(0).text(1, 1), text);
    }
}

}
