#include "platform/core/TextLines.h"

#include <gtest/gtest.h>

namespace {

// Files from outside end their lines every way there is; each reads the same.
TEST(TextLines, CrLfLfAndCrAloneEachEndALine)
{
    const struct {
        const char* name;
        QString text;
        QStringList lines;
        QString lineEnd;
    } cases[] = {
        { "CrLf", "a\r\nb\r\n", { "a", "b" }, "\r\n" },
        { "Lf", "a\nb\n", { "a", "b" }, "\n" },
        { "CrAlone", "a\rb\r", { "a", "b" }, "\r" },
        { "NoEndAfterTheLastLine", "a\rb", { "a", "b" }, "\r" },
        { "MixedTakesTheMostUsed", "a\nb\nc\r\nd", { "a", "b", "c", "d" }, "\n" },
        { "EmptyLinesInsideAreKept", "a\r\n\r\nb", { "a", "", "b" }, "\r\n" },
        { "CrThenLfIsOneEnd", "a\r\n", { "a" }, "\r\n" },
        { "LfThenCrIsTwo", "a\n\rb", { "a", "", "b" }, "\n" },
        { "Nothing", "", {}, "\r\n" },
        { "OneLineWithoutEnd", "only", { "only" }, "\r\n" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitTextLines(c.text), c.lines) << c.name;
        EXPECT_EQ(DominantLineEnd(c.text), c.lineEnd) << c.name;
    }
}

}
