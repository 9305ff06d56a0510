/*
 * Runs host tasks from the argument list to the exit code and checks the traces they leave: the
 * journal in the ledger's folder and a line in the installation's log. Most tests call runHostTask
 * directly on a sample host, while the last one starts the installed program as a process of its
 * own. A run checks its arguments, the user and the user's rights, and then reads an import file
 * from the export or import folder. Files are refused whole, so a refused or denied run must leave
 * no journal behind.
 */
#include "host/HostTasks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include "host/HostInstallation.h"
#include "tests/host/ImportTestFiles.h"
#include "tests/host/SampleHost.h"
#include "tests/support/TestSupport.h"

namespace {

// The journal is searched for this exact text, so the blanks that right-justify the keys are part
// of the test data.
const QString DirectCosts = QStringLiteral("DC,     24001,,     0330100,MAT,5,03/20/2024,03/20/2024,\"Rebar "
                                           "15M\",5.00,10.0000,50.00,0110510000,0110140000,");
const QString LedgerEntry
    = QStringLiteral("GL,03/20/2024,03/20/2024,\"COGS Rebar\",12.5,0110510000,0110140000,");
// The figures agree with each other, 2.0000 times 45.5000 being 91.0000; keep them so when
// changing one.
const QString EquipmentCost
    = QStringLiteral("C,   TRK-001,       0110,2.0000,45.5000,91.0000,03/21/2024,\"Hydraulic "
                     "oil\",OIL-20,Seq 12,,,03/21/2024,,0110140000,,,,,,,,,,,,,,");

// A file that cannot be opened gives an empty text and no failure here, so the caller's search for
// the expected text is what fails.
QString readAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// Ends each line with CR LF, the line end the journal check below also expects.
void write(const QString& path, const QStringList& lines)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (const QString& line : lines)
        file.write(line.toUtf8() + "\r\n");
}

// GoogleTest builds a new fixture object for each test, so each one gets a sample host of its own
// and journals and logs do not carry over.
class HostTasksTest : public ::testing::Test {
protected:
    // Runs the task inside the test process and passes the company folder explicitly; a started
    // program has to take it from its working directory.
    HostTaskResult run(HostModule module, const QStringList& arguments)
    {
        return runHostTask(HostPrograms::program(module), arguments, host.companyFolder);
    }

    // Gives the four separate arguments in the order the programs expect. Task 7040 is the default
    // because most tests here run it.
    QStringList as(
        const QString& user, const QString& credential, const QString& task = QStringLiteral("7040"))
    {
        return { QStringLiteral("mti"), task, user, credential };
    }

    QString exportFile(const QString& name) const
    {
        return host.companyFolder + QStringLiteral("/Export/") + name;
    }
    // The ledger is the name of a folder, so master_JCM leads to PVData/master_JCM below the
    // company folder.
    QString journal(const QString& ledger, const QString& name) const
    {
        return host.companyFolder + QStringLiteral("/PVData/") + ledger + u'/' + name;
    }
    // Reads the file again at each call, so it shows what the latest run has added.
    QString log() const { return readAll(HostInstallation(host.systemFolder).logFilePath()); }

    SampleInstallation host = samplehost::create();
};

TEST_F(HostTasksTest, JobCostRecordsTheDirectCostsOfIcexport)
{
    // Written in capitals here and as icexport.Txt in other tests; the import must find it under
    // both spellings.
    write(exportFile(QStringLiteral("ICEXPORT.TXT")), { DirectCosts, LedgerEntry });
    // The first argument holds both the word mti and the task number, with blanks around them.
    // This form with three arguments must work as well as the one with four that the helper
    // builds.
    const HostTaskResult result = run(HostModule::JobCost,
        { QStringLiteral(" mti 7040 "), QStringLiteral("DEMO"), samplehost::DemoCredential });
    EXPECT_EQ(result.exitCode, HostTaskExit::Done) << result.message.toStdString();
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("Imported 1 direct costs and 1 ledger entries")));

    const QString recorded
        = readAll(journal(QStringLiteral("master_JCM"), QStringLiteral("ImportedDirectCosts.txt")));
    EXPECT_TRUE(recorded.contains(QStringLiteral(" DEMO ")));
    // The heading counts both kinds of record, one direct cost and one ledger entry making 2. The
    // lines follow unchanged and in the order of the file.
    EXPECT_TRUE(recorded.contains(
        QStringLiteral(": 2 records\r\n") + DirectCosts + QStringLiteral("\r\n") + LedgerEntry));
    // The log names the program, the task, the user and the company before the outcome.
    EXPECT_TRUE(log().contains(QStringLiteral("kqjc mti 7040 user DEMO company ") + host.companyFolder
        + QStringLiteral(": Imported 1")));
}

TEST_F(HostTasksTest, EquipmentTakesEqexportFromItsOwnImportFolder)
{
    const QString inbox = testsupport::freshDir(QStringLiteral("inbox"));
    HostInstallation(host.systemFolder).setImportFolder(QStringLiteral("Equipment"), inbox);
    // The file is put only in the program's own import folder and not in Export, so the run can
    // succeed only if the setting is followed.
    write(inbox + QStringLiteral("/Eqexport.Txt"), { EquipmentCost });
    // The user is given in small letters, which must find the same user as DEMO.
    const HostTaskResult result
        = run(HostModule::Equipment, as(QStringLiteral("demo"), samplehost::DemoCredential));
    EXPECT_EQ(result.exitCode, HostTaskExit::Done) << result.message.toStdString();
    EXPECT_TRUE(readAll(journal(QStringLiteral("master_EQM"), QStringLiteral("ImportedEquipmentCosts.txt")))
                    .contains(EquipmentCost));
}

TEST_F(HostTasksTest, MalformedFileIsRefusedWholeWithItsLine)
{
    write(exportFile(QStringLiteral("icexport.Txt")),
        { DirectCosts, LedgerEntry, QStringLiteral("DC,,broken,") });
    const HostTaskResult result
        = run(HostModule::JobCost, as(QStringLiteral("DEMO"), samplehost::DemoCredential));
    EXPECT_EQ(result.exitCode, HostTaskExit::Refused);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("icexport.Txt line 3: ")))
        << result.message.toStdString();
    EXPECT_TRUE(result.message.endsWith(QStringLiteral("Nothing was imported.")));
    // The message alone is not enough: the journal must not even have been created.
    EXPECT_FALSE(
        QFileInfo::exists(journal(QStringLiteral("master_JCM"), QStringLiteral("ImportedDirectCosts.txt"))));
    EXPECT_TRUE(log().contains(QStringLiteral("refused: icexport.Txt line 3")));

    // No equipment file was written, and a missing file is a refusal, not an import of zero
    // records.
    const HostTaskResult missing
        = run(HostModule::Equipment, as(QStringLiteral("DEMO"), samplehost::DemoCredential));
    EXPECT_EQ(missing.exitCode, HostTaskExit::Refused);
    EXPECT_TRUE(missing.message.contains(QStringLiteral("Eqexport.Txt does not exist")))
        << missing.message.toStdString();
}

TEST_F(HostTasksTest, UsersAndRights)
{
    // A good file is in place, so the cases below can fail only because of their arguments, user
    // or rights.
    write(exportFile(QStringLiteral("icexport.Txt")), { DirectCosts });
    // Denied stands for a user, credential or right that does not fit, and Usage for arguments or
    // a task number the program does not know. The pair 1 and 1 is denied here because the sample
    // company has security on. Three arguments are too few when the first is mti alone, without
    // the task number.
    const struct {
        QStringList arguments;
        int exitCode;
        const char* complaint;
    } cases[] = {
        { as(QStringLiteral("DEMO"), QStringLiteral("Xq7-secret")), HostTaskExit::Denied,
            "is not known or the credential is wrong" },
        { as(QStringLiteral("NOBODY"), samplehost::DemoCredential), HostTaskExit::Denied, "is not known" },
        { as(QStringLiteral("VIEWER"), samplehost::ViewerCredential), HostTaskExit::Denied,
            "may not run task 7040 of Job Cost" },
        { as(QStringLiteral("1"), QStringLiteral("1")), HostTaskExit::Denied, "is not known" },
        { as(QStringLiteral("DEMO"), samplehost::DemoCredential, QStringLiteral("9999")), HostTaskExit::Usage,
            "9999 is not a task of Job Cost" },
        { { QStringLiteral("mti"), QStringLiteral("7040"), QStringLiteral("DEMO") }, HostTaskExit::Usage,
            "Usage:" },
        { { QStringLiteral("run"), QStringLiteral("7040"), QStringLiteral("DEMO"), QStringLiteral("x") },
            HostTaskExit::Usage, "Usage:" },
    };
    for (const auto& c : cases) {
        const HostTaskResult result = run(HostModule::JobCost, c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.join(u' ').toStdString();
        EXPECT_TRUE(result.message.contains(QString::fromLatin1(c.complaint)))
            << result.message.toStdString();
    }
    // Checked once after the loop, since a journal left by any of the cases would still be there.
    EXPECT_FALSE(
        QFileInfo::exists(journal(QStringLiteral("master_JCM"), QStringLiteral("ImportedDirectCosts.txt"))));
    // Covers the rejected credential as well as the two correct ones: none may be logged, whatever
    // the outcome of the run.
    EXPECT_FALSE(log().contains(QStringLiteral("Xq7-secret")));
    EXPECT_FALSE(log().contains(samplehost::DemoCredential));
    EXPECT_FALSE(log().contains(samplehost::ViewerCredential));
}

TEST(HostTasksSetupTest, WithoutSecurityAnyUserRunsTasks)
{
    SampleInstallationOptions options = samplehost::options();
    // The one change from the usual sample. The pair 1 and 1, denied in the test above, must now
    // be enough to run the task.
    options.company.security = false;
    const SampleInstallation host = samplehost::create(options);
    write(host.companyFolder + QStringLiteral("/Export/icexport.Txt"), { DirectCosts });
    const HostTaskResult result = runHostTask(HostPrograms::program(HostModule::JobCost),
        { QStringLiteral("mti"), QStringLiteral("7040"), QStringLiteral("1"), QStringLiteral("1") },
        host.companyFolder);
    EXPECT_EQ(result.exitCode, HostTaskExit::Done) << result.message.toStdString();
}

TEST(HostTasksSetupTest, MissingLedgerIsRefusedAndNothingIsRecorded)
{
    // Only the JCM ledger is asked for, so the equipment program has a good import file but no
    // ledger to go with it.
    const SampleInstallation host = samplehost::create(samplehost::options({ QStringLiteral("JCM") }));
    write(host.companyFolder + QStringLiteral("/Export/Eqexport.Txt"), { EquipmentCost });
    const HostTaskResult result = runHostTask(HostPrograms::program(HostModule::Equipment),
        { QStringLiteral("mti"), QStringLiteral("7040"), QStringLiteral("DEMO"), samplehost::DemoCredential },
        host.companyFolder);
    // Refused and not NotInstalled, because the company itself was found.
    EXPECT_EQ(result.exitCode, HostTaskExit::Refused);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("The equipment ledger ")))
        << result.message.toStdString();
}

TEST(HostTasksSetupTest, NoInstallationOrNoCompany)
{
    const SampleInstallation host = samplehost::create(samplehost::options({}));
    // The installation exists, but the folder passed holds no control file and so is no company.
    const HostTaskResult noCompany = runHostTask(HostPrograms::program(HostModule::JobCost),
        { QStringLiteral("mti"), QStringLiteral("7040"), QStringLiteral("DEMO"), samplehost::DemoCredential },
        testsupport::freshDir());
    EXPECT_EQ(noCompany.exitCode, HostTaskExit::NotInstalled);
    EXPECT_TRUE(noCompany.message.contains(QStringLiteral("KQ.Ctl does not exist")));
}

// The program as the system starts it: an argument vector, no shell. A
// credential full of shell characters arrives whole and never reaches the log.
TEST(HostProgramTest, StartedByItsInstalledName)
{
    // A shell would split this at the blank and run the part in brackets, which would create a
    // file named pwned.
    const QString credential = QStringLiteral("a b;$(touch pwned)'\"");
    SampleInstallationOptions options = samplehost::options({ QStringLiteral("JCM") });
    options.company.demoCredential = credential;
    // The work of PBKDF2 grows with the iteration count, and each start below has to check a
    // credential.
    options.company.credentialIterations = testsupport::kQuickCredentialIterations;
    // The macro must expand to a string literal, since QStringLiteral accepts nothing else.
    options.hostProgram = QStringLiteral(KQHOST_PATH);
    const SampleInstallation installed = samplehost::create(options);
    write(installed.companyFolder + QStringLiteral("/Export/icexport.Txt"), { DirectCosts });

    QProcess process;
    // The company is not among the arguments, so the working directory tells the program which one
    // to use. It is also where a shell would leave the file looked for below.
    process.setWorkingDirectory(installed.companyFolder);
    process.start(installed.systemFolder + QStringLiteral("/kqjc"),
        { QStringLiteral(" mti 7040 "), QStringLiteral("DEMO"), credential });
    // The exit code is valid only after the process has ended, and the same object is started
    // again further down.
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), HostTaskExit::Done) << process.readAllStandardError().toStdString();
    EXPECT_FALSE(QFileInfo::exists(installed.companyFolder + QStringLiteral("/pwned")));

    // The credential is cut off after its first characters. It must be denied, which shows that
    // the comparison covers the whole text.
    process.start(installed.systemFolder + QStringLiteral("/kqjc"),
        { QStringLiteral("mti"), QStringLiteral("7040"), QStringLiteral("DEMO"), QStringLiteral("a b") });
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), HostTaskExit::Denied);

    // A task that writes a ledger: the program opens the host files itself.
    write(installed.companyFolder + QStringLiteral("/Export/JCCommit.TXT"),
        { QStringLiteral(
            "CI,\"        1000\",3,\"Pump hose\",,,\"\",\"\",\"\",\"\",\"\",\"\",,,,\"EA\",85,") });
    // The import file was written just before, so task 7045 finds it; the correct credential is
    // used again.
    process.start(installed.systemFolder + QStringLiteral("/kqjc"),
        { QStringLiteral("mti"), QStringLiteral("7045"), QStringLiteral("DEMO"), credential });
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), HostTaskExit::Done) << process.readAllStandardError().toStdString();

    const QString logText = readAll(HostInstallation(installed.systemFolder).logFilePath());
    // One line for each of the three starts: done, denied and done. A denied run is logged too.
    EXPECT_EQ(logText.count(u'\n'), 3);
    // Looks for fragments, so a credential that was logged only in part would be noticed as well.
    EXPECT_FALSE(logText.contains(QStringLiteral("touch")));
    EXPECT_FALSE(logText.contains(QStringLiteral("a b")));
}

}
