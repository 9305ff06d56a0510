/*
 * Builds a host bridge on a freshly installed sample company and records what it does. A test
 * first calls install(), then passes the result to bridge() or demoBridge(). The bridge's error
 * messages, its request to end and the data files it opens are collected in the fixture's fields,
 * where the test reads them. The bridge refers back to those fields, so it must be destroyed
 * before the fixture.
 */
#pragma once
// The host bridge on the host stand-in's sample company: the real core
// library loaded by path (KQXCORE_PATH) and the stand-in vendor session.

#include <gtest/gtest.h>

#include <memory>

#include <QStringList>

#include "data/host/KDDM.h"
#include "host/StandInVendorSession.h"
#include "host/sample/SampleInstallation.h"
#include "tables/TableDefinitions.h"
#include "tests/support/TestSupport.h"

// The stand-in session, noting each data file opened.
class RecordingSession final : public VendorSession {
public:
    // Keeps a reference, so the list must outlive the session.
    explicit RecordingSession(QStringList& opened)
        : opened_(opened)
    {
    }
    bool BeginSession(const QString& id) override { return inner_.BeginSession(id); }
    std::unique_ptr<VendorDataFile> openDataFile(const QString& path) override
    {
        // Noted before the call is passed on, so a file that fails to open is listed too.
        opened_ << path;
        return inner_.openDataFile(path);
    }

private:
    StandInVendorSession inner_;
    QStringList& opened_;
};

class HostBridgeOnSample : public ::testing::Test {
protected:
    static inline const QString DemoCredential = QStringLiteral("Tr0wel&Level");

    SampleInstallation install(bool security = true, const QStringList& missing = {})
    {
        // Done before the installation is created.
        InstallTableDefinitions();
        SampleInstallationOptions o;
        o.root = testsupport::freshDir(QStringLiteral("host"));
        o.company.demoCredential = DemoCredential;
        o.company.credentialIterations = testsupport::kQuickCredentialIterations;
        o.company.viewerCredential = QStringLiteral("viewer-pass");
        o.company.security = security;
        o.company.missingLedgers = missing;
        o.emptyDataTemplate = false;
        return SampleInstallation::create(o);
    }

    std::unique_ptr<TKQ> bridge(
        const SampleInstallation& sample, const QString& user, const QString& credential)
    {
        HostBridgeSetup setup;
        setup.hostLibraryPath = QStringLiteral(KQXCORE_PATH);
        setup.vendorApplicationId = sample.vendorApplicationId;
        setup.dataRoot = sample.companyFolder;
        // companyFolder ends with a slash, dataRoot does not.
        setup.companyFolder = sample.companyFolder + QLatin1Char('/');
        setup.hostUserId = user;
        setup.userCredential = credential;
        setup.userId = user;
        // Captures the fixture. A bridge held in a local of the test body is gone before the
        // fixture is.
        setup.showError = [this](const QString& m) { shown << m; };
        setup.requestEnd = [this] { endRequested = true; };
        return std::make_unique<TKQ>(setup, std::make_unique<RecordingSession>(openedDataFiles));
    }

    std::unique_ptr<TKQ> demoBridge(const SampleInstallation& sample)
    {
        return bridge(sample, QStringLiteral("DEMO"), DemoCredential);
    }

    QStringList shown;
    bool endRequested = false;
    QStringList openedDataFiles;
};
