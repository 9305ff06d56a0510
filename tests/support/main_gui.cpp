/*
 * Runs the window tests without a display; the offscreen platform must be chosen before
 * QApplication is constructed.
 */
#include <QApplication>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

int main(int argc, char** argv)
{
    testsupport::pinEnvironment();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::forgetSettingsAfterEachTest();
    testsupport::failOnItemViewWarnings();
    return RUN_ALL_TESTS();
}
