/*
 * Checks that a filled job or equipment code outranks the item code, that an item alone makes a
 * stock line, and that codes of blanks count as empty.
 */
#include "orders/LineKind.h"

#include <gtest/gtest.h>

using orders::LineKind;

TEST(LineKind, FollowsTheFilledCodes)
{
    struct Case { const char *job, *equipment, *item; LineKind kind; };
    const Case cases[] = {
        {"  101", "", "PIPE", LineKind::Job},
        {"", "EX-01", "PIPE", LineKind::Equipment},
        {"  ", " ", "PIPE", LineKind::Stock},
        {"", "", "   ", LineKind::Account},
    };
    for (const Case &c : cases)
        EXPECT_EQ(orders::lineKindOf(c.job, c.equipment, c.item), c.kind) << c.job << "|" << c.equipment << "|" << c.item;
}
