/*
 * Checks that a scoped flag sets a bool while it lives and puts the earlier value back when its
 * scope ends, normally or by an exception.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/core/ScopedFlag.h"

namespace {

TEST(ScopedFlag, PutsBackWhatItFoundOnEveryWayOut)
{
    bool flag = false;
    {
        const ScopedFlag outer(flag);
        EXPECT_TRUE(flag);
        {
            // A nested scope of the same flag leaves the outer one's setting.
            const ScopedFlag inner(flag);
        }
        EXPECT_TRUE(flag);
        {
            const ScopedFlag off(flag, false);
            EXPECT_FALSE(flag);
        }
        EXPECT_TRUE(flag);
    }
    EXPECT_FALSE(flag);

    EXPECT_THROW(
        {
            const ScopedFlag during(flag);
            throw std::runtime_error("step failed");
        },
        std::runtime_error);
    // Unwinding destroyed during before the exception was caught, so the false it found is back.
    EXPECT_FALSE(flag);
}

}
