#pragma once
// A small host job-cost ledger for the ledger-module tests: the JC files with
// their owner names, and a vendor session that hands those names out and
// records what it was asked.

#include <QString>
#include <QStringList>

#include <memory>

#include "host/VendorSession.h"

class FixtureSession final : public VendorSession {
public:
    bool BeginSession(const QString&) override { return true; }
    std::unique_ptr<VendorDataFile> openDataFile(const QString& path) override;

    // Owner names handed out are "owner-r<n>"; refused record types throw.
    QList<int> refusedRecordTypes;
    int held = 0; // owner names acquired and not yet released
    QStringList openedFiles;
};

// Creates the JC ledger below a fresh company folder (returned with a trailing
// '/'), each record file guarded by the owner name FixtureSession hands out.
QString createJobCostLedger();
