/*
 * Checks how typed codes become the fixed-width keys of the host: which characters are dropped,
 * when blanks are put in front, and when letters turn to capitals. The formatters take just the
 * text as an argument and read their rules from the global HostCodeFormat at the moment of the
 * call. The fixture therefore swaps in empty formats before a test and puts the earlier ones back
 * afterwards, and a test sets the flags or lengths it needs before it calls a formatter. Tables of
 * FormatterCase run through check; the tests that change the global between calls compare
 * directly.
 */
#include "data/host/HostKeyFormat.h"

#include <gtest/gtest.h>

#include <functional>

#include "data/host/KQGlobals.h"

namespace {

QString blanks(int n) { return QString(n, QLatin1Char(' ')); }

struct FormatterCase {
    const char* name;
    // Holds the function itself, so formatters for different kinds of code can share one table.
    std::function<QString(const QString&)> formatter;
    QString input;
    QString expected;
};

class HostKeyFormat : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The formats are global to the test program. Without the copy, the flags set by one test
        // would change the results of tests that run later.
        saved_ = HostCodeFormat;
        HostCodeFormat = HostCodeFormats{};
    }
    void TearDown() override { HostCodeFormat = saved_; }

    void check(const std::vector<FormatterCase>& cases)
    {
        // A failed case does not stop the loop. The input is printed in quotes because leading and
        // trailing blanks decide many of these results.
        for (const FormatterCase& c : cases)
            EXPECT_EQ(c.formatter(c.input), c.expected) << c.name << " of '" << c.input.toStdString() << "'";
    }

private:
    HostCodeFormats saved_;
};

// These keys lose blanks and separators and are then right-justified whatever they contain: "
// 12-34 " becomes 1234 behind 6 blanks, 10 characters in all. Text that is too long keeps its
// right end, so a 13-digit cost code loses its first digit. Blank input gives an empty string,
// except that FormatGLBase returns 10 blanks for an empty one.
TEST_F(HostKeyFormat, AlwaysJustifiedCodes)
{
    // Just the job flag is set, which is why ab.c comes out as ABC while the cost code ab-1 keeps
    // its small letters.
    HostCodeFormat.jobUpper = true;
    const QString thirty = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
    check({
        {"FormatJob", FormatJob, QStringLiteral(" 12-34 "), blanks(6) + QStringLiteral("1234")},
        {"FormatJob", FormatJob, QStringLiteral("   "), QString()},
        {"FormatJob", FormatJob, QString(), QString()},
        {"FormatJob", FormatJob, QStringLiteral("ab.c"), blanks(7) + QStringLiteral("ABC")},
        {"FormatCostCode", FormatCostCode, QStringLiteral("ab-1"), blanks(9) + QStringLiteral("ab1")},
        {"FormatCostCode", FormatCostCode, QStringLiteral("1234567890123"), QStringLiteral("234567890123")},
        {"FormatEquipment", FormatEquipment, QStringLiteral("E 1"), blanks(8) + QStringLiteral("E1")},
        {"FormatEquipCostCode", FormatEquipCostCode, QStringLiteral("10"), blanks(10) + QStringLiteral("10")},
        {"FormatGLAccount", FormatGLAccount, thirty, thirty.right(25)},
        {"FormatGLAccount", FormatGLAccount, QStringLiteral("01-4000.10"), blanks(17) + QStringLiteral("01400010")},
        {"FormatGLAccount", FormatGLAccount, QStringLiteral(" "), QString()},
        {"FormatGLBase", FormatGLBase, QString(), blanks(10)},
        {"FormatGLBase", FormatGLBase, QStringLiteral("4000.1"), blanks(5) + QStringLiteral("40001")},
    });
}

// Here blanks go in front of pure digits alone. A dot, dash or letter is enough to leave the code
// unpadded, as with 1.5 or PO-1. The widths seen are 10 for vendor and extra, 3 for category and 6
// for tax group. Blank input differs by kind: vendor and extra return an empty string, category
// and tax group return the blanks as they came.
TEST_F(HostKeyFormat, DigitCodesJustifiedOthersKept)
{
    HostCodeFormat.categoryUpper = true;
    check({
        {"FormatVendor", FormatVendor, QStringLiteral(" ACME "), QStringLiteral("ACME")},
        {"FormatVendor", FormatVendor, QStringLiteral("42"), blanks(8) + QStringLiteral("42")},
        {"FormatVendor", FormatVendor, QStringLiteral(" "), QString()},
        {"FormatCategory", FormatCategory, QStringLiteral("5"), blanks(2) + QStringLiteral("5")},
        {"FormatCategory", FormatCategory, QStringLiteral("1.5"), QStringLiteral("1.5")},
        {"FormatCategory", FormatCategory, QStringLiteral("ab"), QStringLiteral("AB")},
        {"FormatCategory", FormatCategory, QStringLiteral("  "), QStringLiteral("  ")},
        {"FormatExtra", FormatExtra, QStringLiteral("7"), blanks(9) + QStringLiteral("7")},
        {"FormatExtra", FormatExtra, QStringLiteral("x1"), QStringLiteral("x1")},
        {"FormatExtra", FormatExtra, QStringLiteral(" "), QString()},
        {"FormatTaxGroup", FormatTaxGroup, QStringLiteral("12"), blanks(4) + QStringLiteral("12")},
        {"FormatTaxGroup", FormatTaxGroup, QStringLiteral("GST"), QStringLiteral("GST")},
        {"FormatTaxGroup", FormatTaxGroup, QStringLiteral(" "), QStringLiteral(" ")},
        {"RightJustifyCode12", RightJustifyCode12, QStringLiteral("PO-1"), QStringLiteral("PO-1")},
        {"RightJustifyCode12", RightJustifyCode12, QStringLiteral("123"), blanks(9) + QStringLiteral("123")},
        {"RightJustifyCode12", RightJustifyCode12, QStringLiteral("12.5"), QStringLiteral("12.5")},
        {"RightJustifyCode5", RightJustifyCode5, QStringLiteral("3"), blanks(4) + QStringLiteral("3")},
        {"RightJustifyCode15", RightJustifyCode15, QStringLiteral("123"), blanks(12) + QStringLiteral("123")},
        {"RightJustifyCode15", RightJustifyCode15, QString(), QString()},
    });
}

TEST_F(HostKeyFormat, UpperCaseFollowsTheHostFlags)
{
    // SetUp has cleared the flags, so letters stay as typed until a flag is set below. Padding
    // does not depend on the flag.
    EXPECT_EQ(FormatJob(QStringLiteral("ab")), blanks(8) + QStringLiteral("ab"));
    EXPECT_EQ(FormatCategory(QStringLiteral("ab")), QStringLiteral("ab"));
    HostCodeFormat.costCodeUpper = true;
    HostCodeFormat.extraUpper = true;
    EXPECT_EQ(FormatCostCode(QStringLiteral("ab")), blanks(10) + QStringLiteral("AB"));
    EXPECT_EQ(FormatExtra(QStringLiteral("x1")), QStringLiteral("X1"));
}

// The width grows with the deepest prefix level that has a length: 10 characters for one level, 20
// for two and 22 for three. Unlike a job, the prefix keeps its separator, so 01-02 counts as 5
// characters and gets 15 blanks.
TEST_F(HostKeyFormat, GLPrefixWidthFromTheDeepestLevel)
{
    // With no lengths set there is no prefix level, and the typed text gives an empty result.
    EXPECT_EQ(FormatGLPrefix(QStringLiteral("01")), QString());
    HostCodeFormat.glAccount.lengths = {2, 0, 0, 4, 0};
    EXPECT_EQ(FormatGLPrefix(QStringLiteral("01")), blanks(8) + QStringLiteral("01"));
    HostCodeFormat.glAccount.lengths = {2, 2, 0, 4, 0};
    EXPECT_EQ(FormatGLPrefix(QStringLiteral("01-02")), blanks(15) + QStringLiteral("01-02"));
    HostCodeFormat.glAccount.lengths = {2, 2, 2, 4, 0};
    EXPECT_EQ(FormatGLPrefix(QStringLiteral(" 1")).size(), 22);
}

} // namespace
