/*
 * Pins the test environment, starts Qt and then opens the sample company, in that order, before a
 * target sees its first input.
 */
#include "tests/fuzz/FuzzCompany.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QCoreApplication>

#include "platform/core/Errors.h"
#include "platform/db/FormatSettings.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    testsupport::pinEnvironment();
    static QCoreApplication application(*argc, *argv);
    FormatSettings::SetShortDateFormat(QStringLiteral("MM/dd/yyyy"));
    // Static, so the company stays open for the inputs that follow this call.
    static std::unique_ptr<OrderEntryCompany> company;
    try {
        company = std::make_unique<OrderEntryCompany>();
    } catch (const Exception& error) {
        std::fprintf(stderr, "The sample company cannot be made: %s\n", error.what());
        std::abort();
    }
    return 0;
}
