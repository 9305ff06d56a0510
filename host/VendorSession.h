#pragma once
// The host vendor session: the host's gatekeeper for writes into its ledger
// files. A vendor application begins a session with its registered
// identifier, opens a host data file ("<ledger folder>/Master.JCM") and asks
// for the owner name of one record type of it; the record manager refuses
// writes to a host file that is not opened under that owner name.
//
// The system creates the session once through createVendorSession(); tests may
// install a factory of their own.

#include <QString>

#include <functional>
#include <memory>

class VendorDataFile {
public:
    virtual ~VendorDataFile() = default;

    // The owner name under which record type recordType of the data file may be
    // written. kind is "r". Throws Exception when the session was not begun
    // with a registered identifier, the kind or record type is unknown, the
    // ledger does not exist, or the file was closed. The name is a secret:
    // callers never show or log it.
    virtual QString AcquireOwnerName(const QString& kind, int recordType) = 0;
    // Ends the right to write. Harmless when no owner name is held.
    virtual void ReleaseOwnerName() = 0;
    // Ends the use of the data file. Harmless when called again.
    virtual void close() = 0;
};

class VendorSession {
public:
    virtual ~VendorSession() = default;

    // Called once, before anything else, with the vendor application's
    // identifier (a GUID in text form). True when the host knows the vendor.
    virtual bool BeginSession(const QString& vendorApplicationId) = 0;
    // A host data file by its full path. Throws Exception when the path does
    // not name a host data file ("<stem>.<ledger extension>").
    virtual std::unique_ptr<VendorDataFile> openDataFile(const QString& path) = 0;
};

using VendorSessionFactory = std::function<std::unique_ptr<VendorSession>()>;

// A new session from the installed factory; by default the stand-in session of
// the host installation named in the machine-wide registry.
std::unique_ptr<VendorSession> createVendorSession();

// Installs factory for the lifetime of this object and puts the previous one
// back when it ends.
class VendorSessionFactoryInstallation final {
public:
    explicit VendorSessionFactoryInstallation(VendorSessionFactory factory);
    ~VendorSessionFactoryInstallation();
    VendorSessionFactoryInstallation(const VendorSessionFactoryInstallation&) = delete;
    VendorSessionFactoryInstallation& operator=(const VendorSessionFactoryInstallation&) = delete;

private:
    VendorSessionFactory previous_;
};
