#include "platform/report/Code128.h"

#include <gtest/gtest.h>

#include <numeric>
#include <set>

#include "platform/report/FormulaFunctions.h"

using namespace report;

TEST(Code128, PatternTableKeepsTheSymbologyRules)
{
    std::set<std::vector<int>> seen;
    for (int value = 0; value < 106; ++value) {
        const std::vector<int>& pattern = code128Pattern(value);
        ASSERT_EQ(pattern.size(), 6u) << value;
        EXPECT_EQ(std::accumulate(pattern.begin(), pattern.end(), 0), 11) << value;
        // Bars take an even number of modules, spaces an odd one.
        EXPECT_EQ((pattern[0] + pattern[2] + pattern[4]) % 2, 0) << value;
        EXPECT_TRUE(seen.insert(pattern).second) << value;
    }
    const std::vector<int>& stop = code128Pattern(106);
    EXPECT_EQ(stop, std::vector<int>({ 2, 3, 3, 1, 1, 1, 2 }));
}

TEST(Code128, FramedTextBecomesStartDataCheckAndStop)
{
    const QString framed = code128AText("po-7");
    const std::vector<int> modules = code128Modules(framed);
    // start + 4 characters + check, 6 elements each, then the stop's 7.
    ASSERT_EQ(modules.size(), 6u * 6u + 7u);
    const std::vector<int> start(modules.begin(), modules.begin() + 6);
    EXPECT_EQ(start, code128Pattern(103));
    // "P" is value 48.
    EXPECT_EQ(std::vector<int>(modules.begin() + 6, modules.begin() + 12), code128Pattern(48));
    // check = (103 + 48 + 47*2 + 13*3 + 23*4) mod 103 = 376 mod 103 = 67
    EXPECT_EQ(std::vector<int>(modules.begin() + 30, modules.begin() + 36), code128Pattern(67));
    EXPECT_EQ(code128Content(framed), "PO-7");

    // What no code-set-A symbol can carry, or a text not framed, draws nothing.
    EXPECT_TRUE(code128Modules("PO-7").empty());
    EXPECT_TRUE(code128Modules(code128AText("\u00e9")).empty());
    QString damaged = framed;
    damaged[damaged.size() - 2] = QChar('A');
    EXPECT_TRUE(code128Modules(damaged).empty());
}
