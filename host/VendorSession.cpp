/*
 * Keeps the one factory from which vendor sessions are made and lets a scoped object swap it. The
 * swap is plain shared state without a lock, and nested installations must end in reverse order
 * for each to put back the right factory.
 */
#include "host/VendorSession.h"

#include "host/StandInVendorSession.h"

namespace {

// A static inside the function is built on first use, so the factory is ready even when another
// file's static object asks for it during start-up.
VendorSessionFactory& installedFactory()
{
    static VendorSessionFactory factory = [] { return std::make_unique<StandInVendorSession>(); };
    return factory;
}

}

std::unique_ptr<VendorSession> createVendorSession() { return installedFactory()(); }

VendorSessionFactoryInstallation::VendorSessionFactoryInstallation(VendorSessionFactory factory)
    : previous_(std::move(installedFactory()))
{
    installedFactory() = std::move(factory);
}

VendorSessionFactoryInstallation::~VendorSessionFactoryInstallation()
{
    installedFactory() = std::move(previous_);
}
