#include "platform/sheet/CompoundFile.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

QByteArray pattern(qsizetype size, char seed)
{
    QByteArray data(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char(seed + i * 7 + i / 4096);
    return data;
}

TEST(CompoundFile, WritesAndReadsStreamsOfEverySize)
{
    // 15 MB needs more allocation-table sectors than the header lists, so
    // the table's extension sectors are written and read as well.
    const auto big = pattern(15 << 20, 'b');
    const auto medium = pattern(5000, 'm');
    const auto small = pattern(100, 's');
    const auto file = sheet::writeCompoundFile(
        { { QStringLiteral("Workbook"), big }, { QStringLiteral("Medium"), medium }, { QStringLiteral("Tiny"), small } });

    const sheet::CompoundFileReader reader(file);
    EXPECT_EQ(reader.stream(QStringLiteral("workbook")), big);
    EXPECT_EQ(reader.stream(QStringLiteral("Medium")), medium);
    // Short streams are padded to the mini-stream cutoff.
    const auto tiny = reader.stream(QStringLiteral("Tiny"));
    ASSERT_TRUE(tiny.has_value());
    EXPECT_EQ(tiny->size(), 4096);
    EXPECT_EQ(tiny->left(100), small);
    EXPECT_FALSE(reader.stream(QStringLiteral("Book")).has_value());
}

}
