// "Send Inventory Costs to Job Cost" on the sample company, offscreen: the
// window claims the inventory costs' posting flag, refuses to post before
// the journal was printed, sends the issues, starts the host's Job Cost and
// then its Equipment import and closes; a send whose import program is
// missing reaches the host with the next; while the host's programs a send
// started still import, the next send waits for them, and asks when a backup
// of the export folder was put back meanwhile; a missing company stock account
// disables posting; Re-send lists the sequences the transactions carry.
#include <csignal>
#include <cstdio>
#include <map>

#include <sys/wait.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQEQDM.h"
#include "data/host/UKQJCDM.h"
#include "host/HostInstallation.h"
#include "host/HostPrograms.h"
#include "host/HostTasks.h"
#include "hostexchange/CostSend.h"
#include "hostexchange/ImportFiles.h"
#include "hostexchange/forms/UPostIC.h"
#include "platform/core/Errors.h"
#include "platform/db/FormatSettings.h"
#include "platform/os/RecordingDesktopLauncher.h"
#include "platform/os/XdgDesktopLauncher.h"
#include "platform/ui/Help.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/data/GfdmPeer.h"
#include "tests/hostexchange/CostSendWalk.h"
#include "tests/hostexchange/SendFixture.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

// The host's Job Cost and Equipment programs started for real by the sends
// (the stand-in's program linked in the host's folder), their imports held
// half way while holdImports() is in force, until release().
class HostProgramsForReal final {
public:
    HostProgramsForReal()
    {
        for (const QString& program : { QStringLiteral("kqjc"), QStringLiteral("kqeq") })
            EXPECT_TRUE(QFile::link(QStringLiteral(KQHOST_PATH), HostSystemFolder + program));
        UserCredential = sendfixture::kCredential;
    }
    ~HostProgramsForReal() { release(); }
    HostProgramsForReal(const HostProgramsForReal&) = delete;
    HostProgramsForReal& operator=(const HostProgramsForReal&) = delete;

    // The imports started from now on wait half way.
    void holdImports() const { qputenv("QZ_HOST_HOLD_IMPORT", holds.toLocal8Bit()); }
    // Those started from now on are not held.
    static void holdNoMore() { qunsetenv("QZ_HOST_HOLD_IMPORT"); }
    bool bothHeld() const
    {
        return QFile::exists(holds + QStringLiteral("/kqjc.held"))
            && QFile::exists(holds + QStringLiteral("/kqeq.held"));
    }
    // The held imports go on, and the next ones are not held.
    void release() const
    {
        holdNoMore();
        for (const QString& held : QDir(holds).entryList({ QStringLiteral("*.held") }))
            QFile::remove(holds + QLatin1Char('/') + held);
    }

    const QString holds = testsupport::freshDir(QStringLiteral("holds"));

private:
    XdgDesktopLauncher launcher_;
    const DesktopLauncherInstallation starting_ { launcher_ };
};

class UPostICTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        costsendwalk::UseHostDateFormat(company.sample.companyFolder);
        for (const QString& name : { CostSend::JobCostFile, CostSend::EquipmentFile })
            QFile::remove(ImportFiles::Path(ExportFileFolder, name));
    }
    void TearDown() override
    {
        delete window.data();
        EXPECT_EQ(script.failures(), QStringList());
    }
    void open()
    {
        window = costsendwalk::OpenCostSend();
        ASSERT_NE(window, nullptr);
    }
    void appendIssue(int type, const QVariantMap& values)
    {
        QVariantMap row { { "transactiontype", type }, { "kqupdate", "F" }, { "date", QDate::currentDate() },
            { "accountingdate", QDate::currentDate() } };
        row.insert(values);
        sendfixture::append("ictrans", row);
    }

    // The walk's issues: 5 anchors to job 24-1002, 2 cartridges of grease to
    // excavator EXC-002.
    void appendIssues()
    {
        appendIssue(2, { { "itemcode", "ANCHOR-1/2" }, { "location", "MAIN" }, { "job", "24-1002" },
            { "quantity", -5.0 }, { "cost", -9.25 }, { "issuevalue", -9.25 } });
        appendIssue(11, { { "itemcode", "GREASE-EP2" }, { "location", "SHOP" }, { "equipment", "EXC-002" },
            { "quantity", -2.0 }, { "cost", -12.8 }, { "issuevalue", -12.8 } });
    }
    // One more adjustment, and a send through the window that the user
    // cancels at its question: a question, then the refusal, and the window
    // stays open.
    void sendCancelledAtTheQuestion()
    {
        appendIssue(3, { { "itemcode", "ANCHOR-1/2" }, { "location", "MAIN" }, { "cost", 1.85 } });
        script.answer(DialogButton::Cancel);
        open();
        QTest::mouseClick(window->Printjnl, Qt::LeftButton);
        QTest::mouseClick(window->Post, Qt::LeftButton);
    }
    // A send of one more adjustment that did not start the host's imports
    // (its session gone, its flag freed): its refusal.
    static QString refusalOfAnotherSend()
    {
        sendfixture::append("ictrans",
            { { "transactiontype", 3 }, { "kqupdate", "F" }, { "itemcode", "ANCHOR-1/2" }, { "location", "MAIN" },
                { "cost", 1.85 }, { "date", QDate::currentDate() }, { "accountingdate", QDate::currentDate() } });
        CostSendOptions options;
        options.destination = ExportFileFolder;
        options.journals = CostSend::HostJournals(KQJCDM, KQEQDM);
        return QString::fromStdString(testsupport::refusalOf(
            [&options] { CostSend(QZDM->KQDATA, CostSend::HostRules(KQJCDM)).Run(options); }));
    }

    static QStringList linesOf(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        lines.removeAll(QString());
        return lines;
    }
    static QStringList fileLines(const QString& name) { return linesOf(ImportFiles::Path(ExportFileFolder, name)); }
    // The records the host's journal holds, without its run headers.
    QStringList hostRecords(const QString& journal) const
    {
        QStringList records = linesOf(company.sample.companyFolder + QStringLiteral("/PVData/") + journal);
        records.removeIf([](const QString& line) { return line.startsWith(QLatin1Char('#')); });
        return records;
    }

    QStringList sortedRecords(const QString& journal) const
    {
        QStringList records = hostRecords(journal);
        records.sort();
        return records;
    }
    // The host's job-cost and equipment imports run by hand, to their end.
    void runBothImportsByHand()
    {
        for (const HostModule module : { HostModule::JobCost, HostModule::Equipment })
            ASSERT_EQ(runHostTask(HostPrograms::program(module),
                          { QStringLiteral("mti"), QStringLiteral("7040"), QStringLiteral("DEMO"),
                              sendfixture::kCredential },
                          company.sample.companyFolder)
                          .exitCode,
                HostTaskExit::Done);
    }
    // The host's journals hold every record sent so far, each once.
    void expectHostHoldsEverySequenceOnce() const
    {
        EXPECT_EQ(sortedRecords(QStringLiteral("master_JCM/ImportedDirectCosts.txt")), everySequence(CostSend::JobCostFile))
            << "each record once";
        EXPECT_EQ(sortedRecords(QStringLiteral("master_EQM/ImportedEquipmentCosts.txt")),
            everySequence(CostSend::EquipmentFile));
    }
    // The records of fileName of every sequence sent, as a re-send writes
    // them, sorted: what the host's journal must hold, each once.
    static QStringList everySequence(const QString& fileName)
    {
        QStringList records;
        const int last = sendfixture::value("control", "kqpostseq", QVariant(), "kqpostseq").toInt();
        for (int sequence = 1; sequence <= last; ++sequence) {
            CostSendOptions options;
            options.destination = ExportFileFolder;
            options.resendSequence = sequence;
            options.dateFormat = FormatSettings::ShortDateFormat();
            const CostSendResult again = CostSend(QZDM->KQDATA, CostSend::HostRules(KQJCDM)).Run(options);
            records << (fileName == CostSend::EquipmentFile ? again.equipment.lines : again.jobCost.lines);
        }
        records.sort();
        return records;
    }

    OrderEntryCompany company;
    ScriptedDialogService script;
    RecordingDesktopLauncher launcher;
    QPointer<TPostIC> window;
};

TEST_F(UPostICTest, PostsAfterTheJournalAndStartsJobCostThenEquipment)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Send Inventory Costs to Job Cost"));
    EXPECT_TRUE(PostingFlagSet(*GFDM, PostingFlag::SendInventoryCosts));
    EXPECT_THROW(CreatePostIC(nullptr), EAbort);
    EXPECT_TRUE(window->Post->isEnabled()) << "the sample company has its eight stock accounts";
    EXPECT_EQ(window->SendItems->isEnabled(), BillingPresent);
    EXPECT_EQ(window->SendItems->property("helpContext").toInt(), 2507);

    appendIssues();
    costsendwalk::PrintAndPost(window, script);

    EXPECT_FALSE(PostingFlagSet(*GFDM, PostingFlag::SendInventoryCosts));
    EXPECT_TRUE(QFile::exists(ImportFiles::Path(ExportFileFolder, CostSend::JobCostFile)));
    EXPECT_TRUE(QFile::exists(ImportFiles::Path(ExportFileFolder, CostSend::EquipmentFile)));
    ASSERT_EQ(launcher.requests().size(), 2u);
    EXPECT_TRUE(launcher.requests()[0].target.endsWith(QStringLiteral("/kqjc")));
    EXPECT_TRUE(launcher.requests()[1].target.endsWith(QStringLiteral("/kqeq")));
    EXPECT_TRUE(launcher.requests()[1].arguments.contains(QStringLiteral("7040")));
}

// The host's Job Cost program cannot be started: the window warns and the
// delivered files wait. The next send delivers them again, the host imports
// them, and a third finds nothing: every record reached the host once.
TEST_F(UPostICTest, AnImportThatCouldNotStartReachesTheHostWithTheNextSend)
{
    appendIssues();
    const QString missing = QStringLiteral("The program kqjc cannot be started.");
    launcher.failNext(missing);
    open();
    costsendwalk::PrintAndPost(window, script);
    EXPECT_TRUE(script.messages().contains(missing));
    const QStringList jobCost = fileLines(CostSend::JobCostFile);
    const QStringList equipment = fileLines(CostSend::EquipmentFile);
    ASSERT_FALSE(jobCost.isEmpty());
    ASSERT_EQ(equipment.size(), 1);

    // The files wait in the host's folder: an import run there by hand might
    // be taking them, so the window asks, and the user says none runs.
    script.answerEvery(QStringLiteral("Has the host's "), DialogButton::No);
    open();
    costsendwalk::PrintAndPost(window, script);
    EXPECT_TRUE(script.messages().filter(QStringLiteral("may be taking them now")).size() >= 1);
    EXPECT_EQ(fileLines(CostSend::JobCostFile), jobCost) << "the same records again, no more";
    EXPECT_EQ(fileLines(CostSend::EquipmentFile), equipment);
    ASSERT_NO_FATAL_FAILURE(runBothImportsByHand());

    open();
    costsendwalk::PrintAndPost(window, script);
    EXPECT_EQ(script.messages().last(), QStringLiteral("There were no inventory transactions to send to Job Cost."));
    EXPECT_EQ(hostRecords(QStringLiteral("master_JCM/ImportedDirectCosts.txt")), jobCost);
    EXPECT_EQ(hostRecords(QStringLiteral("master_EQM/ImportedEquipmentCosts.txt")), equipment);
}

// A company's first send killed for real between its commit and its
// delivery: its files record that they never reached the host's folder, so
// the window's next send, the host's programs started for real, asks
// nothing and every record reaches the host once.
TEST_F(UPostICTest, ASendKilledBeforeItsDeliveryGoesWithTheNextWithoutAQuestion)
{
    const HostProgramsForReal programs;
    appendIssues();
    const int status = testsupport::statusOfKilledChild([] {
        CostSendOptions options;
        options.destination = ExportFileFolder;
        options.dateFormat = FormatSettings::ShortDateFormat();
        options.journals = CostSend::HostJournals(KQJCDM, KQEQDM);
        CostSend(QZDM->KQDATA, CostSend::HostRules(KQJCDM)).Run(options);
        std::raise(SIGKILL);
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    EXPECT_EQ(sendfixture::value("control", "kqpostseq", QVariant(), "kqpostseq").toInt(), 1) << "committed";

    appendIssue(3, { { "itemcode", "ANCHOR-1/2" }, { "location", "MAIN" }, { "cost", 1.85 } });
    open();
    costsendwalk::PrintAndPost(window, script);
    QTRY_VERIFY_WITH_TIMEOUT(!PostingFlagSet(*GFDM, PostingFlag::SendInventoryCosts), 30000);
    EXPECT_TRUE(script.messages().filter(QStringLiteral("Has the host's ")).isEmpty());
    expectHostHoldsEverySequenceOnce();
}

// Auto import on, the host's programs started for real and held half way
// through their imports: until both have ended the session keeps the flag,
// the window is refused here and another workstation may not claim it, and
// a send that did not start them (its session gone, its flag freed) is
// refused naming the import, changing nothing. Once they end the flag is
// free, and the next send finds every record taken.
TEST_F(UPostICTest, ASendWhileTheImportOfTheLastStillRunsIsRefused)
{
    const HostProgramsForReal programs;
    programs.holdImports();
    appendIssues();
    open();
    costsendwalk::PrintAndPost(window, script);
    const QStringList jobCost = fileLines(CostSend::JobCostFile);
    const QStringList equipment = fileLines(CostSend::EquipmentFile);
    QTRY_VERIFY_WITH_TIMEOUT(programs.bothHeld(), 30000);

    EXPECT_TRUE(PostingFlagSet(*GFDM, PostingFlag::SendInventoryCosts)) << "kept past the window";
    const QString running = QStringLiteral("The host's import of the inventory costs sent by DEMO at ");
    EXPECT_THROW(CreatePostIC(nullptr), EAbort);
    EXPECT_TRUE(script.messages().last().startsWith(running)) << script.messages().last().toStdString();
    EXPECT_TRUE(script.messages().last().endsWith(
        QStringLiteral("(sequence 1) has not ended yet. Send again once it has ended.")));
    gfdmtest::Peer other(company.dataFolder);
    ASSERT_EQ(other.ask(QStringLiteral("register ANN")), QStringLiteral("ANN"));
    EXPECT_EQ(other.ask(QStringLiteral("flag-claim %1").arg(PostingFlag::SendInventoryCosts)), QStringLiteral("SET"));
    EXPECT_TRUE(refusalOfAnotherSend().startsWith(running));
    EXPECT_EQ(sendfixture::value("control", "kqpostseq", QVariant(), "kqpostseq").toInt(), 1);
    EXPECT_EQ(fileLines(CostSend::JobCostFile), jobCost);

    programs.release();
    QTRY_VERIFY_WITH_TIMEOUT(!PostingFlagSet(*GFDM, PostingFlag::SendInventoryCosts), 30000);
    EXPECT_EQ(hostRecords(QStringLiteral("master_JCM/ImportedDirectCosts.txt")), jobCost);
    EXPECT_EQ(hostRecords(QStringLiteral("master_EQM/ImportedEquipmentCosts.txt")), equipment);
    open();
    costsendwalk::PrintAndPost(window, script);
    EXPECT_EQ(fileLines(CostSend::EquipmentFile), QStringList()) << "the host took it";
    QTRY_VERIFY_WITH_TIMEOUT(!PostingFlagSet(*GFDM, PostingFlag::SendInventoryCosts), 30000);
    EXPECT_EQ(hostRecords(QStringLiteral("master_JCM/ImportedDirectCosts.txt")),
        jobCost + fileLines(CostSend::JobCostFile))
        << "each record once";
    EXPECT_EQ(hostRecords(QStringLiteral("master_EQM/ImportedEquipmentCosts.txt")), equipment);
}

// The host's programs a send started, held half way through their imports;
// while they import, someone with rights in the export folder removes the
// import's lock file, or removes it and makes it again. The pending files
// the programs hold keep the session's flag and refuse any send until they
// end; then every record has reached the host once.
TEST_F(UPostICTest, ALockFileRemovedOrReplacedWhileTheImportRunsStillHoldsTheSends)
{
    const HostProgramsForReal programs;
    const QString lockFile = ImportFiles::Path(ExportFileFolder, CostSend::ImportLockFile);
    struct Removal {
        const char* name;
        bool madeAgain;
    };
    for (const Removal removal : { Removal { "removed", false }, Removal { "removed and made again", true } }) {
        SCOPED_TRACE(removal.name);
        programs.holdImports();
        appendIssues();
        open();
        costsendwalk::PrintAndPost(window, script);
        QTRY_VERIFY_WITH_TIMEOUT(programs.bothHeld(), 30000);
        HostProgramsForReal::holdNoMore();

        ASSERT_TRUE(QFile::remove(lockFile));
        if (removal.madeAgain)
            ImportFiles::Save(ExportFileFolder, CostSend::ImportLockFile, { QStringLiteral("1") });
        QTest::qWait(400);
        EXPECT_TRUE(PostingFlagSet(*GFDM, PostingFlag::SendInventoryCosts)) << "kept while the programs import";
        EXPECT_TRUE(CostSend::ImportRunning(ExportFileFolder).has_value());
        const int sequence = sendfixture::value("control", "kqpostseq", QVariant(), "kqpostseq").toInt();
        EXPECT_TRUE(refusalOfAnotherSend().contains(QStringLiteral("has not ended yet")));
        EXPECT_EQ(sendfixture::value("control", "kqpostseq", QVariant(), "kqpostseq").toInt(), sequence);

        programs.release();
        QTRY_VERIFY_WITH_TIMEOUT(!PostingFlagSet(*GFDM, PostingFlag::SendInventoryCosts), 30000);
    }
    // The last send's programs are not held.
    open();
    costsendwalk::PrintAndPost(window, script);
    QTRY_VERIFY_WITH_TIMEOUT(!PostingFlagSet(*GFDM, PostingFlag::SendInventoryCosts), 30000);
    expectHostHoldsEverySequenceOnce();
}

// The user runs the host's imports by hand, which hold no lock, while the
// files of a send whose own import could not start wait in the folder. A
// send while they are half way asks whether an import runs; cancelled, it
// sends nothing and says what to check. Once they have ended the host's
// journals show the records taken, the next send asks nothing and sends
// only what is new: every record reaches the host once.
TEST_F(UPostICTest, AnImportRunByHandHalfWayHoldsTheSendUntilItHasEnded)
{
    appendIssues();
    launcher.failNext(QStringLiteral("The program kqjc cannot be started."));
    open();
    costsendwalk::PrintAndPost(window, script);
    const QStringList jobCost = fileLines(CostSend::JobCostFile);

    for (const QString& program : { QStringLiteral("kqjc"), QStringLiteral("kqeq") })
        ASSERT_TRUE(QFile::link(QStringLiteral(KQHOST_PATH), HostSystemFolder + program));
    const QString holds = testsupport::freshDir(QStringLiteral("holds"));
    qputenv("QZ_HOST_HOLD_IMPORT", holds.toLocal8Bit());
    const auto releaseAtTheEnd = qScopeGuard([&holds] {
        qunsetenv("QZ_HOST_HOLD_IMPORT");
        for (const QString& held : QDir(holds).entryList({ QStringLiteral("*.held") }))
            QFile::remove(holds + QLatin1Char('/') + held);
    });
    std::vector<std::unique_ptr<QProcess>> byHand;
    for (const QString& program : { QStringLiteral("kqjc"), QStringLiteral("kqeq") }) {
        byHand.push_back(std::make_unique<QProcess>());
        byHand.back()->setWorkingDirectory(company.sample.companyFolder);
        byHand.back()->start(HostSystemFolder + program,
            { QStringLiteral("mti"), QStringLiteral("7040"), QStringLiteral("DEMO"), sendfixture::kCredential });
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(holds + QLatin1Char('/') + program + QStringLiteral(".held")), 30000);
    }
    qunsetenv("QZ_HOST_HOLD_IMPORT");

    sendCancelledAtTheQuestion();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(script.messages().filter(QStringLiteral("may be taking them now")).size() >= 2);
    EXPECT_TRUE(script.messages().last().startsWith(QStringLiteral("Nothing was sent.")))
        << script.messages().last().toStdString();
    EXPECT_EQ(sendfixture::value("control", "kqpostseq", QVariant(), "kqpostseq").toInt(), 1);
    EXPECT_EQ(fileLines(CostSend::JobCostFile), jobCost);
    delete window.data();

    for (const QString& held : QDir(holds).entryList({ QStringLiteral("*.held") }))
        QFile::remove(holds + QLatin1Char('/') + held);
    for (const std::unique_ptr<QProcess>& process : byHand)
        ASSERT_TRUE(process->waitForFinished(30000));
    const qsizetype asked = script.messages().size();
    open();
    costsendwalk::PrintAndPost(window, script);
    EXPECT_TRUE(script.messages().mid(asked).filter(QStringLiteral("Has the host's ")).isEmpty());
    ASSERT_NO_FATAL_FAILURE(runBothImportsByHand());
    expectHostHoldsEverySequenceOnce();
}

// A backup of the export folder put back by rename while the host's
// programs a send started are half way through their imports: the import
// files and the import's lock file as they stood before the send with the
// send's pending files from after it, or a consistent copy of them all
// taken after it. The locks the imports hold are on files no longer there,
// so nothing shows them running; but the import files are not the ones the
// send delivered, and the next send asks rather than sending the records
// again. Cancelled, it sends nothing; once the imports have ended every
// record has reached the host once.
TEST_F(UPostICTest, AnExportFolderPutBackWhileTheHostImportsIsAskedAbout)
{
    const HostProgramsForReal programs;
    // Every file of the export folder with its bytes.
    const auto folderFiles = [] {
        std::map<QString, QString> files;
        for (const QString& name : QDir(ExportFileFolder).entryList(QDir::Files | QDir::Hidden)) {
            QFile file(ImportFiles::Path(ExportFileFolder, name));
            files[name] = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        }
        return files;
    };
    const QString jobCostJournal = QStringLiteral("master_JCM/ImportedDirectCosts.txt");
    const QString equipmentJournal = QStringLiteral("master_EQM/ImportedEquipmentCosts.txt");
    for (const bool consistent : { false, true }) {
        SCOPED_TRACE(consistent ? "a consistent copy from after the send" : "import files from before the send");
        appendIssues();
        open();
        costsendwalk::PrintAndPost(window, script);
        QTRY_VERIFY_WITH_TIMEOUT(!PostingFlagSet(*GFDM, PostingFlag::SendInventoryCosts), 30000);
        const std::map<QString, QString> before = folderFiles();

        appendIssues();
        programs.holdImports();
        open();
        costsendwalk::PrintAndPost(window, script);
        QTRY_VERIFY_WITH_TIMEOUT(programs.bothHeld(), 30000);
        HostProgramsForReal::holdNoMore();
        const QStringList jobCost = fileLines(CostSend::JobCostFile);
        const QStringList equipment = fileLines(CostSend::EquipmentFile);
        std::map<QString, QString> copy = folderFiles();
        if (!consistent)
            for (const auto& [name, text] : before)
                if (!name.endsWith(QStringLiteral(".pending")))
                    copy[name] = text;
        for (const auto& [name, text] : copy) {
            const QString restored = ImportFiles::Path(ExportFileFolder, QStringLiteral(".restoring"));
            QFile file(restored);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text.toUtf8());
            file.close();
            ASSERT_EQ(std::rename(QFile::encodeName(restored).constData(),
                          QFile::encodeName(ImportFiles::Path(ExportFileFolder, name)).constData()),
                0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!PostingFlagSet(*GFDM, PostingFlag::SendInventoryCosts), 30000);
        EXPECT_FALSE(CostSend::ImportRunning(ExportFileFolder).has_value()) << "the locks are on files no longer there";

        const int sequence = sendfixture::value("control", "kqpostseq", QVariant(), "kqpostseq").toInt();
        const std::map<QString, QString> putBack = folderFiles();
        sendCancelledAtTheQuestion();
        ASSERT_FALSE(window.isNull());
        EXPECT_FALSE(
            script.messages().filter(QStringLiteral("icexport.Txt is no longer that file")).isEmpty());
        EXPECT_TRUE(script.messages().last().startsWith(QStringLiteral("Nothing was sent.")))
            << script.messages().last().toStdString();
        EXPECT_EQ(sendfixture::value("control", "kqpostseq", QVariant(), "kqpostseq").toInt(), sequence);
        EXPECT_EQ(folderFiles(), putBack) << "nothing written";
        delete window.data();

        programs.release();
        QTRY_VERIFY_WITH_TIMEOUT(hostRecords(jobCostJournal).mid(hostRecords(jobCostJournal).size() - jobCost.size())
                    == jobCost
                && hostRecords(equipmentJournal).mid(hostRecords(equipmentJournal).size() - equipment.size())
                    == equipment,
            30000);
        open();
        costsendwalk::PrintAndPost(window, script);
        QTRY_VERIFY_WITH_TIMEOUT(!PostingFlagSet(*GFDM, PostingFlag::SendInventoryCosts), 30000);
        expectHostHoldsEverySequenceOnce();
    }
}

TEST_F(UPostICTest, F1NamesTheBoxTopicElseTheWindows)
{
    open();
    QList<int> topics;
    const HelpViewerInstallation viewer([&topics](int topic) { topics << topic; });
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    for (const auto& [control, topic] : std::vector<std::pair<QWidget*, int>> {
             { window->RepostChk, 2506 }, { window->PrttoFile, 2509 }, { window->ExpDestination, 920 } }) {
        topics.clear();
        control->setEnabled(true);
        control->setFocus();
        QTest::keyClick(control, Qt::Key_F1);
        EXPECT_EQ(topics, QList<int> { topic }) << control->metaObject()->className();
    }
}

TEST_F(UPostICTest, MissingStockAccountDisablesPosting)
{
    sendfixture::setControl("glstockac", QString());
    sendfixture::setControl("jobrevenue", QString());
    open();
    EXPECT_FALSE(window->Post->isEnabled());
    EXPECT_TRUE(script.messages().contains(
        QStringLiteral("The following accounts are not setup in data folder settings:-\n\n GL Stock Account \n"
                       " Default Revenue Account \n\nPlease correct this before attempting to post.")));
}

TEST_F(UPostICTest, ResendListsTheSequencesAndNeedsOne)
{
    appendIssue(3, { { "itemcode", "ANCHOR-1/2" }, { "location", "MAIN" }, { "cost", 1.85 } });
    appendIssue(3, { { "itemcode", "ANCHOR-1/2" }, { "location", "MAIN" }, { "cost", 1.85 }, { "kqupdate", "T" },
        { "kqpostseq", 12 } });
    open();
    ASSERT_TRUE(window->RepostChk->isEnabled()) << "user DEMO is an administrator";
    QTest::mouseClick(window->RepostChk, Qt::LeftButton);
    EXPECT_TRUE(window->Seq->isEnabled());
    ASSERT_EQ(window->Seq->count(), 2);
    EXPECT_EQ(window->Seq->itemText(0), QStringLiteral("         0"));
    EXPECT_EQ(window->Seq->itemText(1), QStringLiteral("        12"));
    window->Seq->setEditText(QString());
    QTest::mouseClick(window->Printjnl, Qt::LeftButton);
    QTest::mouseClick(window->Post, Qt::LeftButton);
    EXPECT_TRUE(script.messages().contains(QStringLiteral("Select a sequence to repost")));
    EXPECT_FALSE(window.isNull());
}

}
