#include "data/host/HostCodeFormat.h"

#include <gtest/gtest.h>

namespace {

CodeSegmentFormat format(QList<int> lengths, QStringList separators)
{
    return CodeSegmentFormat{std::move(lengths), std::move(separators)};
}

HostCodeFormats sampleFormats()
{
    HostCodeFormats f;
    f.job = format({3, 3, 4}, {QStringLiteral("-"), QStringLiteral(".")});
    f.costCode = format({3, 3, 3, 3}, {QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")});
    f.equipment = format({10, 0, 0}, {QString(), QString()});
    f.eqCostCode = format({12, 0, 0, 0}, {QString(), QString(), QString()});
    f.glAccount = format({2, 2, 0, 4, 2}, {QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")});
    return f;
}

TEST(HostCodeFormat, JobOfThreeThreeFourGivesMaskMinLengthRangesAndWidth)
{
    const HostCodeMasks m = BuildCodeMasks(sampleFormats());
    EXPECT_EQ(m.JobEditMask, QStringLiteral("AAA\\-AAA\\.AAAA;0;_"));
    EXPECT_EQ(m.JobCodeMinLength, 8);
    EXPECT_EQ(m.JobSegmentRanges,
        QStringList({QStringLiteral("[1 to 3]"), QStringLiteral("[4 to 6]"), QStringLiteral("[7 to 10]")}));
    EXPECT_EQ(m.CodeDisplayWidth.job, 14);
    EXPECT_EQ(m.JobCodeLength, 10);
}

TEST(HostCodeFormat, FormatsWithoutFurtherSegmentsFillTheirWidth)
{
    HostCodeFormats f = sampleFormats();
    f.job = format({0, 0, 0}, {QString(), QString()});
    f.costCode = format({0, 0, 0, 0}, {QString(), QString(), QString()});
    normaliseFirstSegment(f.job, 10);
    normaliseFirstSegment(f.costCode, 12);
    const HostCodeMasks m = BuildCodeMasks(f);
    EXPECT_EQ(m.JobEditMask, QStringLiteral("AAAAAAAAAA;0;_"));
    EXPECT_EQ(m.CostCodeEditMask, QStringLiteral("AAAAAAAAAAAAAAA;0;_"));
    EXPECT_EQ(m.EquipEditMask, QStringLiteral("AAAAAAAAAA;0;_"));
    EXPECT_EQ(m.EqCostCodeEditMask, QStringLiteral("AAAAAAAAAAAA;0;_"));
    // A first length of 0 counts as the full width everywhere.
    EXPECT_EQ(m.JobCodeLength, 10);
    EXPECT_EQ(m.CodeDisplayWidth.job, 14);
    EXPECT_EQ(m.JobSegmentRanges,
        QStringList({QStringLiteral("[1 to 10]"), QStringLiteral("[11 to 10]"), QStringLiteral("[11 to 10]")}));
    EXPECT_EQ(m.JobCodeMinLength, 1);
}

TEST(HostCodeFormat, CostCodeOfFourSegments)
{
    const HostCodeMasks m = BuildCodeMasks(sampleFormats());
    EXPECT_EQ(m.CostCodeEditMask, QStringLiteral("AAA\\-AAA\\-AAA\\-AAA;0;_"));
    EXPECT_EQ(m.CostCodeMinLength, 10);
    EXPECT_EQ(m.CostCodeLength, 12);
    EXPECT_EQ(m.CodeDisplayWidth.costCode, 15);
    EXPECT_EQ(m.CostCodeSegmentRanges.last(), QStringLiteral("[10 to 12]"));
}

TEST(HostCodeFormat, GLMasksFollowThePrefixLevelsInUse)
{
    struct Case {
        QList<int> lengths;
        QString account, base, prefix;
    };
    const QStringList seps{QStringLiteral("-"), QStringLiteral("/"), QStringLiteral(":")};
    const Case cases[] = {
        {{2, 2, 0, 4, 2}, QStringLiteral("AAAAAAAAAAAAAAAAA\\-AA\\/AAAA\\.AA;0;_"),
            QStringLiteral("AAAAAAAA\\.AA;0;_"), QStringLiteral("AAAAAAAAAAAAAAAAAA\\-AA;0;_")},
        {{2, 2, 3, 4, 0}, QStringLiteral("AAAAAAAAAAAAAAAA\\-AA\\/AAA\\:AAAA;0;_"),
            QStringLiteral("AAAAAAAAAA;0;_"), QStringLiteral("AAAAAAAAAAAAAAAAA\\-AA\\/AAA;0;_")},
        {{2, 0, 0, 4, 0}, QStringLiteral("AAAAAAAAAAAAAAAAAAAAA\\-AAAA;0;_"), QStringLiteral("AAAAAAAAAA;0;_"),
            QString()},
        {{0, 0, 0, 6, 2}, QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAA\\.AA;0;_"),
            QStringLiteral("AAAAAAAA\\.AA;0;_"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.lengths));
        const CodeSegmentFormat gl = format(c.lengths, seps);
        EXPECT_EQ(GLAccountEditMask(gl), c.account);
        EXPECT_EQ(GLBaseEditMask(gl), c.base);
        EXPECT_EQ(GLPrefixEditMask(gl), c.prefix);
    }
    const HostCodeMasks m = BuildCodeMasks(sampleFormats());
    EXPECT_EQ(m.GLAccountLength, 10);
    EXPECT_EQ(m.GLBaseLength, 6);
    EXPECT_EQ(m.CodeDisplayWidth.glAccount, 14);
    EXPECT_EQ(m.GLSegmentRanges.first(), QStringLiteral("[16 to 17]"));
    EXPECT_EQ(m.GLSegmentRanges.last(), QStringLiteral("[24 to 25]"));
}

TEST(HostCodeFormat, TermsTakeOneCapital)
{
    EXPECT_EQ(HostTerm(QStringLiteral("COST CODE"), QStringLiteral("Cost Code")), QStringLiteral("Cost code"));
    EXPECT_EQ(HostTerm(QString(), QStringLiteral("Cost Code")), QStringLiteral("Cost code"));
    EXPECT_EQ(HostTerm(QStringLiteral("phase"), QStringLiteral("Cost Code")), QStringLiteral("Phase"));
    EXPECT_EQ(HostTerm(QString(), QString()), QString());
}

} // namespace
