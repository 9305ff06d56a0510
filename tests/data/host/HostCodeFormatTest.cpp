/*
 * Checks how the segment lengths and separators of host codes become edit masks, lengths, display
 * widths and column ranges, and how host terms are capitalised. sampleFormats is the common start,
 * singleSegmentFormats replaces two of its formats, and both go through BuildCodeMasks, whose one
 * result holds the values for the different kinds of code. jobMasks and costCodeMasks cut one kind
 * out of that result, so a single table of cases can compare either. The general ledger masks are
 * also built directly from hand-made lengths, which covers several arrangements of prefix levels.
 */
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
    // Five lengths go with three separators: the first three lengths are prefix levels, then come
    // the base and the part behind it, which the masks set off with a dot of their own. A 0 marks
    // a level that is not in use.
    f.glAccount = format({2, 2, 0, 4, 2}, {QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")});
    return f;
}

// What the masks say of one kind of code: its edit mask, the fewest letters
// and digits a typed code needs, its length, its width on screen and the
// columns of each segment.
struct CodeMasksOf {
    QString mask;
    int minLength, length, width;
    QStringList ranges;
};

CodeMasksOf jobMasks(const HostCodeMasks& m)
{
    // The values reach the fields of CodeMasksOf by position. Minimum length, length and width are
    // all int, so two of them swapped here would still compile.
    return { m.JobEditMask, m.JobCodeMinLength, m.JobCodeLength, m.CodeDisplayWidth.job, m.JobSegmentRanges };
}

CodeMasksOf costCodeMasks(const HostCodeMasks& m)
{
    return { m.CostCodeEditMask, m.CostCodeMinLength, m.CostCodeLength, m.CodeDisplayWidth.costCode,
        m.CostCodeSegmentRanges };
}

// The formats of the sample's codes, but with the job and cost code of one
// segment that fills its width.
HostCodeFormats singleSegmentFormats()
{
    HostCodeFormats f = sampleFormats();
    f.job = format({0, 0, 0}, {QString(), QString()});
    f.costCode = format({0, 0, 0, 0}, {QString(), QString(), QString()});
    // The lengths set above are all 0, so the full width has to be passed in: 10 for a job, 12 for
    // a cost code.
    normaliseFirstSegment(f.job, 10);
    normaliseFirstSegment(f.costCode, 12);
    return f;
}

// In a mask an A takes one letter or digit, a backslash makes the next character a literal, and
// the tail ;0;_ keeps literals out of the stored text and shows _ for an open place. The column
// ranges therefore count without separators: 3, 3 and 4 give columns 1 to 3, 4 to 6 and 7 to 10.
TEST(HostCodeFormat, SegmentsGiveMaskMinLengthLengthWidthAndRanges)
{
    struct Case {
        const char* what;
        HostCodeFormats formats;
        // A function pointer, so that a case can name jobMasks or costCodeMasks and thereby choose
        // the fields it compares.
        CodeMasksOf (*of)(const HostCodeMasks&);
        CodeMasksOf expected;
    };
    const Case cases[] = {
        // The last segment may be typed short: the least is every earlier
        // segment whole and one character of the last.
        {"job 3-3.4", sampleFormats(), jobMasks,
            {QStringLiteral("AAA\\-AAA\\.AAAA;0;_"), 8, 10, 14,
                {QStringLiteral("[1 to 3]"), QStringLiteral("[4 to 6]"), QStringLiteral("[7 to 10]")}}},
        {"cost code 3-3-3-3", sampleFormats(), costCodeMasks,
            {QStringLiteral("AAA\\-AAA\\-AAA\\-AAA;0;_"), 10, 12, 15,
                {QStringLiteral("[1 to 3]"), QStringLiteral("[4 to 6]"), QStringLiteral("[7 to 9]"),
                    QStringLiteral("[10 to 12]")}}},
        // A first length of 0 counts as the full width everywhere; the
        // segments that do not exist start past its end.
        {"job of one segment", singleSegmentFormats(), jobMasks,
            {QStringLiteral("AAAAAAAAAA;0;_"), 1, 10, 14,
                {QStringLiteral("[1 to 10]"), QStringLiteral("[11 to 10]"), QStringLiteral("[11 to 10]")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CodeMasksOf got = c.of(BuildCodeMasks(c.formats));
        EXPECT_EQ(got.mask, c.expected.mask);
        EXPECT_EQ(got.minLength, c.expected.minLength);
        EXPECT_EQ(got.length, c.expected.length);
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.ranges, c.expected.ranges);
    }
}

TEST(HostCodeFormat, CodesOfOneSegmentFillTheirWidth)
{
    const HostCodeMasks m = BuildCodeMasks(singleSegmentFormats());
    EXPECT_EQ(m.CostCodeEditMask, QStringLiteral("AAAAAAAAAAAAAAA;0;_"));
    // Equipment {10, 0, 0} and equipment cost code {12, 0, 0, 0} state their full width in the
    // first length, so they need no normaliseFirstSegment. The zero lengths add neither places nor
    // separators.
    EXPECT_EQ(m.EquipEditMask, QStringLiteral("AAAAAAAAAA;0;_"));
    EXPECT_EQ(m.EqCostCodeEditMask, QStringLiteral("AAAAAAAAAAAA;0;_"));
}

// An account mask has 25 places and a base mask 10, and the first part takes what the rest leaves
// free. For {2, 2, 3, 4, 0} that is 25 - 2 - 3 - 4 = 16 places before the dash, not 2. A base
// followed by a 2-character part gets 10 - 2 = 8 places before the dot. The prefix mask stays
// empty unless a second level is in use.
TEST(HostCodeFormat, GLMasksFollowThePrefixLevelsInUse)
{
    struct Case {
        QList<int> lengths;
        QString account, base, prefix;
    };
    // Three different separators show which one lands where. A level is followed by its own
    // separator, so with {2, 2, 0, 4, 2} the slash behind the second level leads into the base and
    // the colon does not appear.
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
    // The account length is 2 + 2 + 0 + 4 + 2 = 10. The base length counts the part behind the dot
    // as well, 4 + 2 = 6.
    EXPECT_EQ(m.GLAccountLength, 10);
    EXPECT_EQ(m.GLBaseLength, 6);
    EXPECT_EQ(m.CodeDisplayWidth.glAccount, 14);
    // Ledger columns are counted in the 25-character key, where the account stands at the right.
    // Ten characters fill columns 16 to 25, so the first level begins at 25 - 10 + 1 = 16.
    EXPECT_EQ(m.GLSegmentRanges.first(), QStringLiteral("[16 to 17]"));
    EXPECT_EQ(m.GLSegmentRanges.last(), QStringLiteral("[24 to 25]"));
}

// The first argument is used when it has text, the second is the fallback. The result has a
// capital first letter and lower case after it, also for the second word. With both empty the
// result is empty too, so a first letter cannot be taken for granted.
TEST(HostCodeFormat, TermsTakeOneCapital)
{
    EXPECT_EQ(HostTerm(QStringLiteral("COST CODE"), QStringLiteral("Cost Code")), QStringLiteral("Cost code"));
    EXPECT_EQ(HostTerm(QString(), QStringLiteral("Cost Code")), QStringLiteral("Cost code"));
    EXPECT_EQ(HostTerm(QStringLiteral("phase"), QStringLiteral("Cost Code")), QStringLiteral("Phase"));
    EXPECT_EQ(HostTerm(QString(), QString()), QString());
}

} // namespace
