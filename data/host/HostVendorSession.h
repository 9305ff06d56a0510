#pragma once
// What the ledger modules ask of the host's vendor session: open a host data
// file ("<ledger base folder>Master.JCM") and get the owner name under which
// one record type of it may be written. The host stand-in's session has this
// shape; the bridge is handed one at creation (tests hand in their own).

#include <QString>

#include <memory>

class HostVendorDataFile {
public:
    virtual ~HostVendorDataFile() = default;
    // The owner name of record type recordType ("r", n). Throws Exception when
    // the host refuses. The name is a secret: never shown or logged.
    virtual QString AcquireOwnerName(const QString& kind, int recordType) = 0;
    virtual void ReleaseOwnerName() = 0;
    virtual void close() = 0;
};

class HostVendorSession {
public:
    virtual ~HostVendorSession() = default;
    // Called once with the vendor application identifier.
    virtual bool BeginSession(const QString& vendorApplicationId) = 0;
    // Throws Exception when path names no host data file.
    virtual std::unique_ptr<HostVendorDataFile> openDataFile(const QString& path) = 0;
};
