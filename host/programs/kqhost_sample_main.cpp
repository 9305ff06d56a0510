// kqhost-sample: creates a sample host installation and company in a folder.
//
//   kqhost-sample <folder> [--no-security] [--without-ledger <code>]...
//                 [--program <purchasing program>] [--designs <folder>]
//                 [--data-folder [--data-version <version>]] [--user <host user id>]
//
// The credential of the sample's host users is read from the environment
// variable QZ_HOST_CREDENTIAL (never from the command line, never written out
// in clear). The machine-wide registry it writes is the one QZ_MACHINE_REGISTRY
// names.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

#include "host/sample/SampleInstallation.h"
#include "platform/core/Errors.h"
#include "platform/settings/Paths.h"
#include "platform/settings/Registry.h"

// Turns the command line and the environment into SampleInstallationOptions, then lets
// SampleInstallation::create do the work. Exit code 0 means the sample was made, 1 that creation
// threw an Exception, 2 that the folder argument or the credential was not given properly.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Creates a sample host installation and company."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Folder of the installation."));
    const QCommandLineOption noSecurity(
        QStringLiteral("no-security"), QStringLiteral("Company security off."));
    const QCommandLineOption withoutLedger(QStringLiteral("without-ledger"),
        QStringLiteral("Leave out the ledger with this code (APM, JCM, ...)."), QStringLiteral("code"));
    const QCommandLineOption program(QStringLiteral("program"),
        QStringLiteral("The purchasing program, installed as QZcommon."), QStringLiteral("path"));
    const QCommandLineOption designs(QStringLiteral("designs"),
        QStringLiteral("Report designs to copy into the Report folder."), QStringLiteral("folder"));
    const QCommandLineOption user(QStringLiteral("user"),
        QStringLiteral("Id of the host user with every right."), QStringLiteral("id"),
        QStringLiteral("DEMO"));
    const QCommandLineOption dataFolder(QStringLiteral("data-folder"),
        QStringLiteral("Also make the company's data folder of the purchasing program."));
    // The default applies whenever the option is absent, so value() gives a version even if the
    // user named none.
    const QCommandLineOption dataVersion(QStringLiteral("data-version"),
        QStringLiteral("The data version written to the data folder's db.ver."), QStringLiteral("version"),
        QStringLiteral(QZ_PROGRAM_VERSION));
    parser.addOptions({ noSecurity, withoutLedger, program, designs, dataFolder, dataVersion, user });
    // Handles --help and unknown options itself by printing a message and ending the process, so
    // the code below sees only options declared above.
    parser.process(app);
    // Exactly one folder is required. showHelp does not return, which is why first() below can
    // rely on an entry being there.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    SampleInstallationOptions options;
    options.root = parser.positionalArguments().first();
    options.company.security = !parser.isSet(noSecurity);
    // values() collects each use of the option: "--without-ledger APM --without-ledger JCM" leaves
    // out both ledgers.
    options.company.missingLedgers = parser.values(withoutLedger);
    options.company.demoUser = parser.value(user);
    options.purchasingProgram = parser.value(program);
    options.designsFolder = parser.value(designs);
    // --data-folder alone decides whether a version is passed on; --data-version without it
    // changes nothing.
    if (parser.isSet(dataFolder))
        options.dataVersion = parser.value(dataVersion);
    // The host program and the core library are looked for beside this executable, whatever the
    // current folder is. applicationDirPath needs the application object made at the top of main.
    const QString here = QCoreApplication::applicationDirPath();
    options.hostProgram = Paths::JoinPath(here, QStringLiteral("kqhost"));
    options.coreLibrary = Paths::JoinPath(here, QStringLiteral("libkqxcore.so"));

    const QString credential = qEnvironmentVariable("QZ_HOST_CREDENTIAL");
    // An empty or unset variable stops the run before anything is created, but only with security
    // on; under --no-security the empty text is passed on.
    if (options.company.security && credential.isEmpty()) {
        std::fprintf(
            stderr, "Set QZ_HOST_CREDENTIAL to the credential the sample's host users are to have.\n");
        return 2;
    }
    // Both sample users, the one with every right and the one with none, get the same credential.
    options.company.demoCredential = credential;
    options.company.viewerCredential = credential;

    try {
        const SampleInstallation made = SampleInstallation::create(options);
        // Reached only when create returned without throwing. viewerUser is not set from the
        // command line, so the name printed is the one the options object holds by default. The
        // qPrintable pointers refer to temporaries that live until the end of this statement, so
        // they must not be stored for later use.
        std::printf(
            "System folder:    %s\nCompany folder:   %s\nHost users:       %s (every right), %s (no rights)\n"
            "Approvers:        MARIA, BOB (start the program as one with: bash scripts/run po MARIA)\n"
            "Machine registry: %s\n",
            qPrintable(made.systemFolder), qPrintable(made.companyFolder),
            qPrintable(options.company.demoUser), qPrintable(options.company.viewerUser),
            qPrintable(TRegistry::storePath(RegistryRoot::LocalMachine)));
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
