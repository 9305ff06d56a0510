/*
 * Pins the environment before the application object exists, then runs tests that need no windows.
 */
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

int main(int argc, char** argv)
{
    testsupport::pinEnvironment();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::forgetSettingsAfterEachTest();
    return RUN_ALL_TESTS();
}
