#pragma once
// The vendor session of the stand-in host: owner names are handed out only to a
// vendor application registered with the installation (HostInstallation::
// registerVendor), and only for the record files of ledgers that exist.

#include <optional>

#include "host/HostInstallation.h"
#include "host/VendorSession.h"

class StandInVendorSession final : public VendorSession {
public:
    // installation: the host installation; nullopt takes the one the machine
    // registry names when the session begins.
    explicit StandInVendorSession(std::optional<HostInstallation> installation = std::nullopt);

    bool BeginSession(const QString& vendorApplicationId) override;
    std::unique_ptr<VendorDataFile> openDataFile(const QString& path) override;

private:
    std::optional<HostInstallation> installation_;
    bool registered_ = false;
};
