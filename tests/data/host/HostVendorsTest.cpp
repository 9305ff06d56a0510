// The vendor rule of every document's header on the sample company's
// ledgers: a vendor the host holds passes; one it lacks is refused, or, for
// a user who may add vendors, taken to the host's vendor entry, and taken
// once it was added there.

#include "data/host/HostVendors.h"

#include <optional>

#include <gtest/gtest.h>

#include "data/host/KQGlobals.h"
#include "host/HostPrograms.h"
#include "host/HostTasks.h"
#include "host/tasks/VendorEntryTask.h"
#include "platform/core/Errors.h"
#include "tests/data/host/SampleBridge.h"

namespace {

// The person at the host's vendor entry: enters details, or cancels.
class VendorEntryAnswer final : public HostTaskUi {
public:
    std::optional<HostVendorDetails> details;
    std::optional<HostVendorDetails> enterNewVendor(const QString&) override { return details; }
};

TEST_F(HostBridgeOnSample, TheHeaderVendorRuleTakesAVendorAddedInTheHost)
{
    const SampleInstallation sample = install();
    auto kq = demoBridge(sample);
    ASSERT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
    const bool mayAdd = MayAddVendors;
    VendorEntryAnswer answer;
    QStringList offered;
    // The host's vendor entry, run here and come back, as a vendor entry
    // that waited for the user would.
    const auto enterInHost = [&](const QString& vendor) {
        offered << vendor;
        runHostTask(HostPrograms::program(HostModule::AccountsPayable),
            { QStringLiteral("mti"), QStringLiteral("3160"), QStringLiteral("DEMO"), DemoCredential, vendor },
            sample.companyFolder, &answer);
    };
    const struct {
        const char* code;
        bool mayAdd;
        bool entered; // the user enters the vendor at the host's vendor entry
        bool offered;
        QString refusal;
    } cases[] = {
        { "ACME", true, false, false, {} },
        { "", false, false, false, {} },
        { "NOSUCH", false, true, false, QStringLiteral("Vendor NOSUCH not set up.") },
        { "460", true, true, true, {} },
        { "461", true, false, true, QStringLiteral("Vendor 461 not set up.") },
    };
    for (const auto& c : cases) {
        const QString code = QLatin1String(c.code);
        SCOPED_TRACE(c.code);
        MayAddVendors = c.mayAdd;
        answer.details.reset();
        if (c.entered)
            answer.details = HostVendorDetails { QStringLiteral("Willamette Rebar Co"),
                QStringLiteral("5 Steel Way"), QString(), QStringLiteral("Albany"), QStringLiteral("OR"),
                QStringLiteral("97321"), QStringLiteral("(541) 555-0199"), 1 };
        offered.clear();
        QString refusal;
        try {
            CheckHeaderVendor(code, enterInHost);
        } catch (const Exception& e) {
            refusal = e.message();
        }
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(offered, c.offered ? QStringList { code } : QStringList());
    }
    // The host's vendor entry as the program starts it ends the change.
    MayAddVendors = true;
    EXPECT_THROW(CheckHeaderVendor(QStringLiteral("462"), [](const QString&) { throw EAbort(); }), EAbort);
    MayAddVendors = mayAdd;
}

}
