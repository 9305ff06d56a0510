/*
 * Checks that a database error carries its status both in its message and as a number, and that
 * EAbort passes by handlers for Exception.
 */
#include "platform/core/Errors.h"

#include <gtest/gtest.h>

TEST(Errors, DatabaseErrorCarriesStatusInTextAndValue)
{
    try {
        throw EDatabaseError("Record in use", BtrieveStatus::RecordInUse);
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Record in use (status 84)"));
        // A reference cast throws std::bad_cast if the caught object is another type.
        EXPECT_EQ(dynamic_cast<const EDatabaseError&>(e).status(), 84);
    }
}

TEST(Errors, AbortIsNotAnApplicationError)
{
    EXPECT_THROW(
        {
            try {
                throw EAbort();
            } catch (const Exception&) {
                FAIL() << "EAbort must not be caught as Exception";
            }
        },
        EAbort);
}
