// The inventory-cost send on the sample company, with the host stand-in's
// job cost and equipment importing the files: an issue of ANCHOR-1/2 to job
// 24-1002 and one of GREASE-EP2 to EXC-002 go out and are marked, a second
// send finds nothing, a re-send writes the same lines and changes nothing;
// rows without records are still marked; a send that died after its commit
// or before it, and files the host never imported, are completed by the
// next send, each cost reaching the host once, also when an import run by
// hand took a dead send's files; an equipment file the host took is emptied;
// a journal that cannot show what the host took, also one that held nothing
// at a company's first send, makes the send ask before it changes anything;
// a transfer to another company's location leaves both companies in balance,
// and transfers at cost and marked up, across companies and within one, keep
// each company's stock account with its locations' value on hand.
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/FolderSettings.h"
#include "data/UQZDM.h"
#include "data/host/HostAccountRules.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQEQDM.h"
#include "data/host/UKQJCDM.h"
#include "host/HostInstallation.h"
#include "host/HostPrograms.h"
#include "host/HostTasks.h"
#include "host/import/CostImportFiles.h"
#include "hostexchange/CostSend.h"
#include "hostexchange/ImportFiles.h"
#include "hostexchange/ImportRecord.h"
#include "inventory/CostLayers.h"
#include "inventory/StockIssueLines.h"
#include "inventory/TransferLines.h"
#include "inventory/TransferPosting.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/hostexchange/SendFixture.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

using sendfixture::append;
using sendfixture::value;

class CostSendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dateStyle = HostInstallation::fromRegistry()->dateStyle(company.sample.companyFolder);
        destination = ExportFileFolder;
        QDir().mkpath(destination);
        for (const QString& name : { CostSend::JobCostFile, CostSend::EquipmentFile })
            QFile::remove(path(name));
    }
    QString path(const QString& name) const { return ImportFiles::Path(destination, name); }

    // A stock transaction as its posting leaves it, not yet sent.
    void appendRow(int type, const QVariantMap& values)
    {
        QVariantMap row { { "transactiontype", type }, { "kqupdate", "F" }, { "date", QDate::currentDate() },
            { "accountingdate", QDate::currentDate() }, { "batch", 1 } };
        row.insert(values);
        append("ictrans", row);
    }
    // The guide's issues (docs/guide/inventory.md): 5 anchors from MAIN to job 24-1002, 2 cartridges
    // of grease from SHOP to excavator EXC-002.
    void appendIssues()
    {
        appendRow(2, { { "itemcode", "ANCHOR-1/2" }, { "location", "MAIN" }, { "job", "24-1002" },
            { "costcode", "06-10-100" }, { "category", "MAT" }, { "quantity", -5.0 }, { "cost", -9.25 },
            { "issuevalue", -9.25 } });
        appendRow(11, { { "itemcode", "GREASE-EP2" }, { "location", "SHOP" }, { "equipment", "EXC-002" },
            { "quantity", -2.0 }, { "cost", -12.8 }, { "issuevalue", -12.8 } });
    }
    // hostTook: the user's answers where the send cannot tell whether the
    // host took an earlier one.
    CostSendResult send(
        std::optional<int> resend = std::nullopt, bool deliver = true, const std::map<QString, bool>& hostTook = {})
    {
        CostSendOptions options;
        options.destination = destination;
        options.resendSequence = resend;
        options.dateFormat = sendfixture::dateFormatOfStyle(dateStyle);
        options.journals = CostSend::HostJournals(KQJCDM, KQEQDM);
        options.hostTook = hostTook;
        CostSendResult result = CostSend(QZDM->KQDATA, CostSend::HostRules(KQJCDM)).Run(options);
        if (deliver)
            CostSend::Deliver(result, destination);
        return result;
    }
    // A send killed for real before its write-th write, or after its commit
    // (0) before it delivered; whether it died so.
    ::testing::AssertionResult sendKilledAt(int write, const std::map<QString, bool>& hostTook = {})
    {
        const int status = testsupport::statusOfKilledChild([this, write, &hostTook] {
            if (write > 0)
                FaultInjection::CallAtWrite(write, [] { raise(SIGKILL); });
            send(std::nullopt, false, hostTook);
            if (write == 0)
                raise(SIGKILL);
        });
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "child status " << status;
    }
    // The user's answer, asked about every pending file there is, that the
    // host holds none of them and no import of them runs (its import never
    // ran).
    std::map<QString, bool> noneTaken() const
    {
        std::map<QString, bool> answers;
        for (const QString& name : pendingFiles())
            answers[name] = false;
        return answers;
    }
    // The doubt a send refuses with.
    CostSendDoubt doubtOfSend(const std::map<QString, bool>& hostTook = {})
    {
        try {
            send(std::nullopt, true, hostTook);
        } catch (const CostSendDoubtful& doubtful) {
            return doubtful.Doubt();
        }
        ADD_FAILURE() << "the send went on";
        return {};
    }
    // After a send, the pending file of its sequence replaced by a link (or
    // a hard link) to a private file of the user sending, and one more issue
    // to send; returns the pending file's path.
    QString plantSecretAtPendingName(bool hardLink)
    {
        appendIssues();
        send();
        const QString secret = testsupport::freshDir(QStringLiteral("home")) + QStringLiteral("/secret.txt");
        ImportFiles::Save(QFileInfo(secret).path(), QFileInfo(secret).fileName(), { QStringLiteral("GL,secret") });
        const QString pending = path(CostSend::PendingName(CostSend::JobCostFile, 1, 1));
        EXPECT_TRUE(QFile::remove(pending));
        if (hardLink)
            EXPECT_EQ(::link(QFile::encodeName(secret).constData(), QFile::encodeName(pending).constData()), 0);
        else
            EXPECT_TRUE(QFile::link(secret, pending));
        appendAdjustment();
        return pending;
    }
    HostTaskResult import(HostModule module)
    {
        return runHostTask(HostPrograms::program(module),
            { QStringLiteral("mti"), QStringLiteral("7040"), QStringLiteral("DEMO"), sendfixture::kCredential },
            company.sample.companyFolder);
    }
    // The host's job cost and then its equipment import, run by hand.
    ::testing::AssertionResult importBoth()
    {
        for (const HostModule module : { HostModule::JobCost, HostModule::Equipment })
            if (const HostTaskResult result = import(module); result.exitCode != HostTaskExit::Done)
                return ::testing::AssertionFailure() << "import exit " << int(result.exitCode);
        return ::testing::AssertionSuccess();
    }
    // The lines the host has recorded, without the run headers.
    QStringList hostDirectCosts() const { return hostJournal(QStringLiteral("master_JCM/ImportedDirectCosts.txt")); }
    QStringList hostEquipmentCosts() const
    {
        return hostJournal(QStringLiteral("master_EQM/ImportedEquipmentCosts.txt"));
    }
    QStringList hostJournal(const QString& path) const
    {
        return recordsOf(bytesOf(company.sample.companyFolder + QStringLiteral("/PVData/") + path));
    }
    // A file's bytes; none when it cannot be read.
    static QByteArray bytesOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void overwrite(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // The records of a journal's bytes, without the run headers.
    static QStringList recordsOf(const QByteArray& bytes)
    {
        QStringList records;
        for (const QString& line : QString::fromUtf8(bytes).split(QStringLiteral("\r\n")))
            if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
                records << line;
        return records;
    }
    // A journal of headers only, longer than atLeast bytes: no record.
    static QByteArray headersLongerThan(qsizetype atLeast)
    {
        QByteArray bytes;
        while (bytes.size() <= atLeast)
            bytes += "# carried forward from the last year\r\n";
        return bytes;
    }
    // The records of every sequence sent so far, as a re-send writes them,
    // sorted: what the host's journals must hold, each once.
    std::pair<QStringList, QStringList> everySequenceOnce()
    {
        QStringList jobCost;
        QStringList equipment;
        const int last = value("control", "kqpostseq", QVariant(), "kqpostseq").toInt();
        for (int sequence = 1; sequence <= last; ++sequence) {
            const CostSendResult again = send(sequence, false);
            jobCost << again.jobCost.lines;
            equipment << again.equipment.lines;
        }
        return { sorted(jobCost), sorted(equipment) };
    }
    // The host holds every record sent so far, each once: in its journals
    // or in what was moved out of them.
    void expectHostHoldsEverySequenceOnce()
    {
        const auto [jobCost, equipment] = everySequenceOnce();
        const CostImportJournals journals = CostSend::HostJournals(KQJCDM, KQEQDM);
        EXPECT_EQ(sorted(movedOut[journals.jobCost] + hostDirectCosts()), jobCost) << "each record once";
        EXPECT_EQ(sorted(movedOut[journals.equipment] + hostEquipmentCosts()), equipment);
    }
    // The host's journal moved aside, as a year-end or a log rotation does.
    void moveAside(const QString& journal)
    {
        movedOut[journal] << recordsOf(bytesOf(journal));
        QFile::remove(journal);
    }
    // A company sending for the first time: the host's journals empty,
    // nothing pending, no import file.
    void startAsAFirstSend()
    {
        const CostImportJournals journals = CostSend::HostJournals(KQJCDM, KQEQDM);
        for (const QString& journal : { journals.jobCost, journals.equipment })
            moveAside(journal);
        for (const QString& name :
            pendingFiles() + QStringList { CostSend::JobCostFile, CostSend::EquipmentFile })
            QFile::remove(path(name));
    }
    // One more adjustment sent, its questions answered as the truth is
    // (hostTook): the doubts it asked about.
    std::vector<CostSendDoubt> adjustmentSentAnswering(bool hostTook)
    {
        appendAdjustment();
        std::vector<CostSendDoubt> asked;
        std::map<QString, bool> answers;
        for (;;) {
            try {
                send(std::nullopt, true, answers);
                return asked;
            } catch (const CostSendDoubtful& doubtful) {
                if (answers.count(doubtful.Doubt().pendingName) != 0)
                    throw; // asked again what was answered
                asked.push_back(doubtful.Doubt());
                answers[doubtful.Doubt().pendingName] = hostTook;
            }
        }
    }
    static QStringList sorted(QStringList lines)
    {
        lines.sort();
        return lines;
    }
    void appendAdjustment()
    {
        appendRow(4, { { "itemcode", "ANCHOR-1/2" }, { "location", "MAIN" }, { "quantity", -1.0 },
            { "cost", -1.85 }, { "issuevalue", -1.85 }, { "debitac", "01-10-55000.00" } });
    }
    QStringList pendingFiles() const
    {
        return QDir(destination).entryList({ QStringLiteral("*.pending") }, QDir::Files | QDir::Hidden);
    }

    OrderEntryCompany company;
    int dateStyle = 0;
    QString destination;
    std::map<QString, QStringList> movedOut; // by journal: the records moved out of it
};

TEST_F(CostSendTest, IssuesSentMarkedImportedThenNothingThenResentAlike)
{
    appendIssues();
    const CostSendResult first = send();
    EXPECT_EQ(first.sequence, 1);
    EXPECT_EQ(first.rows, 2);
    EXPECT_EQ(value("control", "kqpostseq", QVariant(), "kqpostseq").toInt(), 1);
    EXPECT_EQ(value("ictrans", "itemcode", "ANCHOR-1/2", "kqupdate").toString(), QStringLiteral("T"));
    EXPECT_EQ(value("ictrans", "itemcode", "GREASE-EP2", "kqpostseq").toInt(), 1);
    EXPECT_EQ(pendingFiles(), (QStringList { "Eqexport.Txt.1-1.pending", "icexport.Txt.1-1.pending" }))
        << "kept until the host takes them";

    const DirectCostImportFile costs = DirectCostImportFile::read(path(CostSend::JobCostFile), dateStyle);
    ASSERT_EQ(costs.directCosts.size(), 1u);
    EXPECT_EQ(costs.directCosts[0].job.trimmed(), QStringLiteral("24-1002"));
    EXPECT_DOUBLE_EQ(costs.directCosts[0].amount, 9.25);
    EXPECT_EQ(costs.lines, first.jobCost.lines);
    const EquipmentCostImportFile equipment = EquipmentCostImportFile::read(path(CostSend::EquipmentFile), dateStyle);
    ASSERT_EQ(equipment.costs.size(), 1u);
    EXPECT_EQ(equipment.costs[0].reference, QStringLiteral("Seq 1"));
    EXPECT_DOUBLE_EQ(equipment.costs[0].amount, 12.8);
    ASSERT_EQ(import(HostModule::JobCost).exitCode, HostTaskExit::Done);
    ASSERT_EQ(import(HostModule::Equipment).exitCode, HostTaskExit::Done);
    EXPECT_EQ(hostDirectCosts(), first.jobCost.lines);

    const CostSendResult second = send();
    EXPECT_EQ(second.sequence, 2);
    EXPECT_TRUE(second.jobCost.lines.isEmpty());
    EXPECT_FALSE(second.equipment.written);
    EXPECT_EQ(QFileInfo(path(CostSend::JobCostFile)).size(), 0);
    EXPECT_EQ(pendingFiles(), QStringList { "icexport.Txt.2-2.pending" }) << "the taken ones are gone";

    const CostSendResult again = send(1);
    EXPECT_EQ(again.jobCost.lines, first.jobCost.lines);
    EXPECT_EQ(again.equipment.lines, first.equipment.lines);
    EXPECT_EQ(value("control", "kqpostseq", QVariant(), "kqpostseq").toInt(), 2) << "a re-send changes nothing";
    EXPECT_EQ(value("ictrans", "itemcode", "ANCHOR-1/2", "kqpostseq").toInt(), 1);
    EXPECT_TRUE(send(9).jobCost.lines.isEmpty()) << "a sequence no row has";
}

TEST_F(CostSendTest, RowsWithoutRecordsAreMarkedToo)
{
    for (const int type : { 5, 7, 9, 10 })
        appendRow(type, { { "itemcode", "ANCHOR-1/2" }, { "location", "MAIN" }, { "quantity", 1.0 }, { "cost", 1.85 } });
    appendRow(2, { { "itemcode", "ANCHOR-1/2" }, { "location", "MAIN" }, { "job", "24-1002" } });
    appendRow(3, { { "itemcode", "NO-SUCH-ITEM" }, { "location", "NOWHERE" }, { "cost", 4.0 } });
    const CostSendResult sent = send();
    EXPECT_EQ(sent.rows, 6);
    ASSERT_EQ(sent.jobCost.lines.size(), 1) << "only the adjustment of an unknown item, on the company accounts";
    EXPECT_TRUE(sent.jobCost.lines[0].contains(QStringLiteral(",4,")));
    EXPECT_EQ(send(std::nullopt, true, noneTaken()).rows, 0) << "every row was marked";
}

TEST_F(CostSendTest, FailureInsideTheTransactionLeavesNothing)
{
    appendIssues();
    FaultInjection::FailAtWrite(2);
    EXPECT_THROW(send(), Exception);
    FaultInjection::Clear();
    EXPECT_EQ(value("control", "kqpostseq", QVariant(), "kqpostseq").toInt(), 0);
    EXPECT_EQ(value("ictrans", "itemcode", "ANCHOR-1/2", "kqupdate").toString(), QStringLiteral("F"));
    EXPECT_TRUE(pendingFiles().isEmpty());
    EXPECT_FALSE(QFile::exists(path(CostSend::JobCostFile)));
}

// A send that never delivered: killed for real between its commit and its
// delivery, at a company's first send (the host's journals empty, as they
// then show nothing) or after one the host took; or stopped at its delivery
// by a full export folder, the import file not written. Its pending files
// record that they were never delivered, so the next send owes them in full
// and asks nothing, and the host gets every record once.
TEST_F(CostSendTest, ASendThatNeverDeliveredIsOwedInFullWithoutAQuestion)
{
    struct Stop {
        const char* name;
        bool afterATakenSend;
        bool killed; // else the export folder is full at its delivery
    };
    for (const Stop stop : { Stop { "killed after its commit, the company's first send", false, true },
             Stop { "killed after its commit, after a send the host took", true, true },
             Stop { "the export folder full at its delivery, the company's first send", false, false },
             Stop { "the export folder full at its delivery, after a send the host took", true, false } }) {
        SCOPED_TRACE(stop.name);
        startAsAFirstSend();
        if (stop.afterATakenSend) {
            appendIssues();
            send();
            ASSERT_TRUE(importBoth());
        }
        appendIssues();
        if (stop.killed) {
            ASSERT_TRUE(sendKilledAt(0));
        } else {
            const CostSendResult sent = send(std::nullopt, false);
            FileSavedWhole::DiskFullAt = 0;
            const std::string refusal = testsupport::refusalOf([&] { CostSend::Deliver(sent, destination); });
            FileSavedWhole::DiskFullAt = -1;
            EXPECT_NE(
                refusal.find("icexport.Txt cannot be written: No space left on device"), std::string::npos)
                << refusal;
        }

        appendAdjustment();
        const CostSendResult next = send(); // a question would throw
        EXPECT_EQ(next.rows, 1);
        ASSERT_TRUE(importBoth());
        expectHostHoldsEverySequenceOnce();
    }
}

// A full export folder let the import files through but not the record of
// their delivery: they hold the send's records, so they were delivered. The
// next send asks only where the host's journals cannot show whether the
// host took them (the host's import never ran, or it ran and the journals
// were moved aside since), and the true answer sends every record once.
TEST_F(CostSendTest, ADeliveryWhoseRecordDidNotFitIsAskedAboutOnlyWhereTheJournalCannotShowIt)
{
    struct Host {
        const char* name;
        bool took;
        bool journalsMovedAside;
    };
    for (const Host host : { Host { "the host's import never ran", false, false },
             Host { "an import by hand took them", true, false },
             Host { "an import by hand took them, the journals then moved aside", true, true } }) {
        SCOPED_TRACE(host.name);
        startAsAFirstSend();
        appendIssues();
        const CostSendResult sent = send(std::nullopt, false);
        qint64 importSize = 0;
        for (const QString& line : sent.jobCost.lines)
            importSize += line.toUtf8().size() + 2;
        FileSavedWhole::DiskFullAt = importSize;
        const std::string refusal = testsupport::refusalOf([&] { CostSend::Deliver(sent, destination); });
        FileSavedWhole::DiskFullAt = -1;
        const QString pending = CostSend::PendingName(CostSend::JobCostFile, sent.sequence, sent.sequence);
        EXPECT_NE(refusal.find(QString(pending + QStringLiteral(" cannot be written")).toStdString()),
            std::string::npos)
            << refusal;
        EXPECT_EQ(
            DirectCostImportFile::read(path(CostSend::JobCostFile), dateStyle).lines, sent.jobCost.lines);
        if (host.took) {
            ASSERT_EQ(import(HostModule::JobCost).exitCode, HostTaskExit::Done);
        }
        if (host.journalsMovedAside)
            moveAside(CostSend::HostJournals(KQJCDM, KQEQDM).jobCost);

        const std::vector<CostSendDoubt> asked = adjustmentSentAnswering(host.took);
        ASSERT_EQ(asked.size(), host.took && !host.journalsMovedAside ? 0u : 1u)
            << "the equipment file, never delivered, is not asked about";
        for (const CostSendDoubt& doubt : asked) {
            EXPECT_EQ(doubt.pendingName, pending);
            EXPECT_FALSE(doubt.delivered.isValid()) << "when, it was not recorded";
        }
        ASSERT_TRUE(importBoth());
        expectHostHoldsEverySequenceOnce();
    }
}

// Pending files written before sends recorded their deliveries are judged
// as they were: one that records nothing of its delivery, left by a
// company's first send, may have been delivered, and the empty journal
// cannot tell; one that records which import file it became but not when,
// after a send the host took, is that file, still holding records the
// journal does not show taken. The host's import never ran: the next send
// asks about them, and No sends every record once.
TEST_F(CostSendTest, PendingFilesFromBeforeDeliveriesWereRecordedAreAskedAboutAsBefore)
{
    struct OldFile {
        const char* name;
        bool delivered;
        std::function<QByteArray(const QByteArray& line)> deliveryLine; // the old file's, from today's
        CostSendDoubt::Reason reason;
    };
    const OldFile oldFiles[] = {
        { "never delivered, nothing recorded", false, [](const QByteArray&) { return QByteArray(); },
            CostSendDoubt::Reason::JournalWasEmpty },
        { "delivered, the file recorded without when", true,
            [](const QByteArray& line) -> QByteArray { return line.left(line.lastIndexOf(' ')) + "\r\n"; },
            CostSendDoubt::Reason::ImportMayRun },
    };
    for (const OldFile& old : oldFiles) {
        SCOPED_TRACE(old.name);
        startAsAFirstSend();
        if (old.reason != CostSendDoubt::Reason::JournalWasEmpty) {
            appendIssues();
            send();
            ASSERT_TRUE(importBoth());
        }
        appendIssues();
        const CostSendResult first = send(std::nullopt, old.delivered);
        for (const CostSendFile* file : { &first.jobCost, &first.equipment }) {
            const QByteArray today = bytesOf(file->pending);
            const qsizetype second = today.indexOf("\r\n") + 2;
            const qsizetype third = today.indexOf("\r\n", second) + 2;
            ASSERT_TRUE(today.mid(second).startsWith("#delivered as "));
            overwrite(file->pending,
                today.left(second) + old.deliveryLine(today.mid(second, third - second - 2))
                    + today.mid(third));
        }

        const std::vector<CostSendDoubt> asked = adjustmentSentAnswering(false);
        ASSERT_EQ(asked.size(), 2u);
        for (const CostSendDoubt& doubt : asked) {
            EXPECT_EQ(doubt.reason, old.reason);
            EXPECT_FALSE(doubt.delivered.isValid());
            EXPECT_TRUE(doubt.Question().contains(QStringLiteral("sequence %1 sent on ").arg(first.sequence)))
                << doubt.Question().toStdString();
        }
        ASSERT_TRUE(importBoth());
        expectHostHoldsEverySequenceOnce();
    }
}

// The first send's import could not start, its records waiting in the host's
// folder; the next send, told the host had not taken them, carried them with
// its own and was killed before delivering. The clerk then ran the host's
// import by hand, which took the first send's files, or nobody did, or the
// import by hand took them and the journals were then moved aside. The send
// after it owes the carrying files, never delivered, less what the host took
// of the delivered ones: it asks only where the journals cannot show that,
// only about a delivered file, saying when it went, what the journal shows
// and what was never delivered; the true answer sends every record once.
// A carrying send without records of its own holds the same lines as the
// delivered file, and is still never asked about.
TEST_F(CostSendTest, ACarryingSendKilledBeforeItsDeliveryOwesWhatTheHostLacksOfTheDeliveredFile)
{
    struct Host {
        const char* name;
        bool took;
        bool journalsMovedAside;
        bool carriedRecordsOfItsOwn = true;
    };
    const CostImportJournals journals = CostSend::HostJournals(KQJCDM, KQEQDM);
    for (const Host host : { Host { "an import by hand took the first send", true, false },
             Host { "nobody ran the import", false, false },
             Host { "an import by hand took it, the journals then moved aside", true, true },
             Host { "nobody ran the import, the carrying send without records of its own", false, false,
                 false } }) {
        SCOPED_TRACE(host.name);
        startAsAFirstSend();
        appendIssues();
        const CostSendResult first = send(); // delivered; its import could not start
        if (host.carriedRecordsOfItsOwn)
            appendIssues();
        else // a transfer's receipt: no record
            appendRow(7,
                { { "itemcode", "ANCHOR-1/2" }, { "location", "MAIN" }, { "quantity", 1.0 },
                    { "cost", 1.85 } });
        ASSERT_TRUE(sendKilledAt(0, noneTaken()));
        const CostSendResult second = send(first.sequence + 1, false);
        if (host.took) {
            ASSERT_TRUE(importBoth());
        }
        if (host.journalsMovedAside)
            for (const QString& journal : { journals.jobCost, journals.equipment })
                moveAside(journal);

        const std::vector<CostSendDoubt> asked = adjustmentSentAnswering(host.took);
        ASSERT_EQ(asked.size(), host.took && !host.journalsMovedAside ? 0u : 2u);
        for (const CostSendDoubt& doubt : asked) {
            SCOPED_TRACE(doubt.fileName.toStdString());
            const bool jobCost = doubt.fileName == CostSend::JobCostFile;
            EXPECT_EQ(
                doubt.pendingName, CostSend::PendingName(doubt.fileName, first.sequence, first.sequence));
            EXPECT_EQ(doubt.reason, CostSendDoubt::Reason::JournalWasEmpty);
            EXPECT_EQ(doubt.records, (jobCost ? first.jobCost.lines : first.equipment.lines).size());
            EXPECT_TRUE(doubt.delivered.isValid());
            ASSERT_TRUE(doubt.neverDelivered.has_value());
            EXPECT_EQ(doubt.neverDelivered->first, first.sequence);
            EXPECT_EQ(doubt.neverDelivered->last, second.sequence);
            EXPECT_EQ(doubt.neverDelivered->records,
                doubt.records + (jobCost ? second.jobCost.lines : second.equipment.lines).size());
            EXPECT_TRUE(doubt.neverDelivered->leadsWithThese);
            const QString question = doubt.Question();
            EXPECT_TRUE(question.contains(QStringLiteral(" went to %1 on ").arg(doubt.fileName)))
                << question.toStdString();
            EXPECT_TRUE(question.contains(
                QStringLiteral("sequences %1 to %2 written on ").arg(first.sequence).arg(second.sequence)))
                << question.toStdString();
            EXPECT_TRUE(
                question.contains(QStringLiteral(" never went to %1: this send sends ").arg(doubt.fileName)))
                << question.toStdString();
            EXPECT_TRUE(question.contains(
                QStringLiteral(", less th%1 of sequence %2 if the host has taken th")
                    .arg(doubt.records == 1 ? QStringLiteral("e record")
                                            : QStringLiteral("e %1 records").arg(doubt.records))
                    .arg(first.sequence)))
                << question.toStdString();
        }
        ASSERT_TRUE(importBoth());
        expectHostHoldsEverySequenceOnce();
    }
}

// The host's import never ran (its program could not be started, or nobody
// ran it): the next send delivers what the host lacks with its own lines,
// once, and the host's earlier run of identical lines is not taken for it.
TEST_F(CostSendTest, FilesTheHostNeverTookGoWithTheNextSendOnce)
{
    appendIssues();
    const CostSendResult taken = send();
    ASSERT_EQ(import(HostModule::JobCost).exitCode, HostTaskExit::Done);
    ASSERT_EQ(import(HostModule::Equipment).exitCode, HostTaskExit::Done);

    appendIssues();
    const CostSendResult lost = send(); // delivered, never imported
    EXPECT_EQ(lost.rows, 2);
    appendAdjustment();
    // Its files still in the host's folder, an import run by hand might be
    // taking them: the send asks, and the user says none runs.
    const CostSendDoubt doubt = doubtOfSend();
    EXPECT_EQ(doubt.reason, CostSendDoubt::Reason::ImportMayRun);
    EXPECT_EQ(doubt.pendingName, CostSend::PendingName(CostSend::JobCostFile, 2, 2));
    EXPECT_EQ(doubt.records, lost.jobCost.lines.size());
    EXPECT_EQ(value("control", "kqpostseq", QVariant(), "kqpostseq").toInt(), 2) << "nothing was sent";
    EXPECT_EQ(DirectCostImportFile::read(path(CostSend::JobCostFile), dateStyle).lines, lost.jobCost.lines);
    const CostSendResult next = send(std::nullopt, true, noneTaken());
    EXPECT_EQ(next.rows, 1);
    EXPECT_EQ(next.jobCost.lines.mid(0, lost.jobCost.lines.size()), lost.jobCost.lines);
    EXPECT_EQ(next.equipment.lines, lost.equipment.lines);
    EXPECT_EQ(DirectCostImportFile::read(path(CostSend::JobCostFile), dateStyle).lines, next.jobCost.lines);
    ASSERT_EQ(import(HostModule::JobCost).exitCode, HostTaskExit::Done);
    ASSERT_EQ(import(HostModule::Equipment).exitCode, HostTaskExit::Done);

    const CostSendResult nothing = send();
    EXPECT_TRUE(nothing.jobCost.lines.isEmpty());
    EXPECT_FALSE(nothing.equipment.written);
    EXPECT_EQ(hostDirectCosts(), taken.jobCost.lines + next.jobCost.lines) << "every record once";
    EXPECT_EQ(hostEquipmentCosts(), taken.equipment.lines + next.equipment.lines);
}

// The host's import of a send never started; the next send was killed for
// real, before its commit or after it but before it delivered; an import run
// by hand then took the first send's files, still in the host's folder. The
// send after it delivers only what the host lacks: every record reaches the
// host once.
TEST_F(CostSendTest, AKilledSendThenAnImportByHandThenASendReachTheHostOnce)
{
    struct KillPoint {
        const char* name;
        int write; // the send's write before which it dies; 0: after its commit
    };
    for (const KillPoint point : { KillPoint { "before the commit", 2 }, KillPoint { "after the commit", 0 } }) {
        SCOPED_TRACE(point.name);
        appendIssues();
        send(); // delivered; its import could not start
        appendAdjustment();
        ASSERT_TRUE(sendKilledAt(point.write, noneTaken()));
        ASSERT_TRUE(importBoth());

        send();
        ASSERT_TRUE(importBoth());
        expectHostHoldsEverySequenceOnce();
    }
}

// The host's job-cost journal changes between two sends as a year-end or a
// log rotation changes it: moved aside, emptied, replaced by another file,
// cut at the front (also grown again past its old size). The next send
// cannot tell from it whether the host took the last send, so it sends
// nothing and asks, naming the sequence, its date and its records; the
// answer decides, and every record reaches the host once. A journal that
// lost what it held never makes records the host lacks look taken.
TEST_F(CostSendTest, AJournalMovedEmptiedReplacedOrCutNeverSendsATakenFileAgain)
{
    const QString journal = company.sample.companyFolder + QStringLiteral("/PVData/master_JCM/ImportedDirectCosts.txt");
    const auto readAll = [&journal] { return bytesOf(journal); };
    const auto write = [&journal](const QByteArray& bytes) { overwrite(journal, bytes); };
    QStringList keptElsewhere; // the records the host moved out of its journal
    struct Change {
        const char* name;
        std::function<void()> apply;
        bool hostTookTheLast;
    };
    const Change changes[] = {
        { "moved aside", [&] { keptElsewhere << recordsOf(readAll()); ASSERT_TRUE(QFile::rename(journal, journal + ".2026")); }, true },
        { "emptied", [&] { keptElsewhere << recordsOf(readAll()); write({}); }, true },
        { "replaced by a longer file", [&] { const QByteArray old = readAll(); keptElsewhere << recordsOf(old); write(headersLongerThan(old.size())); }, true },
        { "cut at the front", [&] {
              const QByteArray old = readAll();
              const qsizetype second = old.indexOf("\r\n#") + 2;
              keptElsewhere << recordsOf(old.left(second));
              write(old.mid(second));
          }, true },
        { "cut at the front and grown past its size", [&] {
              const QByteArray old = readAll();
              const qsizetype second = old.indexOf("\r\n#") + 2;
              keptElsewhere << recordsOf(old.left(second));
              write(old.mid(second) + headersLongerThan(second));
          }, true },
        { "emptied while the host lacked the last send", [&] { keptElsewhere << recordsOf(readAll()); write({}); }, false },
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        appendIssues();
        send();
        ASSERT_EQ(import(HostModule::JobCost).exitCode, HostTaskExit::Done);
        ASSERT_EQ(import(HostModule::Equipment).exitCode, HostTaskExit::Done);
        appendIssues();
        const CostSendResult last = send();
        if (change.hostTookTheLast) {
            ASSERT_EQ(import(HostModule::JobCost).exitCode, HostTaskExit::Done);
            ASSERT_EQ(import(HostModule::Equipment).exitCode, HostTaskExit::Done);
        }
        change.apply();
        appendAdjustment();

        const CostSendDoubt doubt = doubtOfSend();
        EXPECT_EQ(doubt.reason, CostSendDoubt::Reason::JournalChanged);
        EXPECT_EQ(doubt.pendingName, CostSend::PendingName(CostSend::JobCostFile, last.sequence, last.sequence));
        EXPECT_EQ(doubt.records, last.jobCost.lines.size());
        EXPECT_TRUE(doubt.delivered.isValid());
        const QString refusal = CostSendDoubtful(doubt).message();
        EXPECT_TRUE(
            refusal.contains(QStringLiteral("sequence %1 went to icexport.Txt on ").arg(last.sequence)))
            << refusal.toStdString();
        EXPECT_EQ(value("control", "kqpostseq", QVariant(), "kqpostseq").toInt(), last.sequence)
            << "nothing was sent";

        std::map<QString, bool> answers { { doubt.pendingName, change.hostTookTheLast } };
        if (!change.hostTookTheLast) // its equipment file waits in the host's folder, untaken
            answers[CostSend::PendingName(CostSend::EquipmentFile, last.sequence, last.sequence)] = false;
        send(std::nullopt, true, answers);
        ASSERT_EQ(import(HostModule::JobCost).exitCode, HostTaskExit::Done);
        ASSERT_EQ(import(HostModule::Equipment).exitCode, HostTaskExit::Done);
        const auto [jobCost, equipment] = everySequenceOnce();
        EXPECT_EQ(sorted(keptElsewhere + hostDirectCosts()), jobCost) << "each record once";
        EXPECT_EQ(sorted(hostEquipmentCosts()), equipment);
    }
}

// A company's first send finds the host's journals empty, or not there yet,
// so its pending files keep nothing to compare them with later. The host
// takes it (or never does); a year-end or log rotation then moves one
// journal aside, empties it or replaces it, and the host's import files
// are emptied as its import leaves them, or left. From that journal the
// next send cannot tell whether the host took the first: it asks, saying
// the journal held nothing, and empties and writes nothing before the
// answer, not even the other import file the host took; the true answer
// sends every record once.
TEST_F(CostSendTest, AFirstSendWithAnEmptyJournalIsAskedAboutAfterEveryRotation)
{
    const CostImportJournals journals = CostSend::HostJournals(KQJCDM, KQEQDM);
    struct Rotation {
        const char* name;
        QString fileName; // the import file whose journal turns
        std::function<void(const QString& journal)> apply;
        bool importFilesEmptied;
        bool hostTook = true;
    };
    const Rotation rotations[] = {
        { "job cost's journal moved aside, the import files emptied", CostSend::JobCostFile,
            [](const QString& journal) { ASSERT_TRUE(QFile::rename(journal, journal + ".2026")); }, true },
        { "job cost's journal emptied, the import files left", CostSend::JobCostFile,
            [](const QString& journal) { overwrite(journal, {}); }, false },
        { "job cost's journal replaced by a longer file", CostSend::JobCostFile,
            [](const QString& journal) { overwrite(journal, headersLongerThan(bytesOf(journal).size())); }, true },
        { "equipment's journal emptied, icexport.Txt taken and left", CostSend::EquipmentFile,
            [](const QString& journal) { overwrite(journal, {}); }, false },
        { "never taken, the journal still empty", CostSend::JobCostFile, [](const QString&) {}, false, false },
    };
    const auto folderFiles = [this] {
        std::map<QString, QString> files;
        for (const QString& name : QDir(destination).entryList(QDir::Files | QDir::Hidden))
            files[name] = QString::fromUtf8(bytesOf(path(name)));
        return files;
    };
    for (const Rotation& rotation : rotations) {
        SCOPED_TRACE(rotation.name);
        startAsAFirstSend();
        appendIssues();
        const CostSendResult first = send();
        if (rotation.hostTook) {
            ASSERT_TRUE(importBoth());
        }
        const QString journal
            = rotation.fileName == CostSend::JobCostFile ? journals.jobCost : journals.equipment;
        movedOut[journal] << recordsOf(bytesOf(journal));
        rotation.apply(journal);
        if (rotation.importFilesEmptied)
            for (const QString& name : { CostSend::JobCostFile, CostSend::EquipmentFile })
                ImportFiles::Save(destination, name, {});
        const std::map<QString, QString> before = folderFiles();
        appendAdjustment();

        const CostSendDoubt doubt = doubtOfSend();
        EXPECT_EQ(doubt.reason, CostSendDoubt::Reason::JournalWasEmpty);
        EXPECT_EQ(doubt.pendingName, CostSend::PendingName(rotation.fileName, first.sequence, first.sequence));
        EXPECT_TRUE(doubt.Question().contains(QStringLiteral("held nothing when they were sent")))
            << doubt.Question().toStdString();
        EXPECT_EQ(folderFiles(), before) << "nothing emptied or written before the answer";
        EXPECT_EQ(value("control", "kqpostseq", QVariant(), "kqpostseq").toInt(), first.sequence);

        std::map<QString, bool> answers;
        for (const QString& name : pendingFiles())
            answers[name] = rotation.hostTook;
        send(std::nullopt, true, answers);
        ASSERT_TRUE(importBoth());
        expectHostHoldsEverySequenceOnce();
    }
}

// The next send was killed at or before its commit after the host had taken
// the last; the user then ran the import by hand in the host. The host's
// import file was emptied before the killed send wrote anything, so the
// import by hand takes nothing again: every record reaches the host once.
TEST_F(CostSendTest, ASendKilledAfterAnImportWentThroughLeavesNothingToTakeTwice)
{
    struct KillPoint {
        const char* name;
        int write; // the send's write before which it dies; 0: after its commit
    };
    for (const KillPoint point : { KillPoint { "at its first write", 1 }, KillPoint { "before the commit", 2 },
             KillPoint { "after the commit", 0 } }) {
        SCOPED_TRACE(point.name);
        appendIssues();
        const CostSendResult taken = send();
        ASSERT_EQ(import(HostModule::JobCost).exitCode, HostTaskExit::Done);
        ASSERT_EQ(import(HostModule::Equipment).exitCode, HostTaskExit::Done);
        appendAdjustment();
        ASSERT_TRUE(sendKilledAt(point.write));
        EXPECT_EQ(QFileInfo(path(CostSend::JobCostFile)).size(), 0);
        EXPECT_EQ(QFileInfo(path(CostSend::EquipmentFile)).size(), 0);
        ASSERT_TRUE(importBoth());

        send();
        ASSERT_TRUE(importBoth());
        expectHostHoldsEverySequenceOnce();
    }
}

// Two ANCHOR-1/2 moved from MAIN to PROP, a location of company 02, entered
// and posted as the transfer window does. The send books the transfer,
// debiting company 02's stock account, whose stock rose, and crediting 01's,
// whose stock fell, and the intercompany entry the line's entry stored,
// which balances both companies: 01's receivable from 02 against 02's
// payable to 01, the company that gave the goods owed.
TEST_F(CostSendTest, ATransferToAnotherCompanyLeavesBothCompaniesInBalance)
{
    append("location", { { "location", "PROP" }, { "description", "Property yard" },
                           { "prefix", QStringLiteral("0210").rightJustified(20) } });
    const QDate today = QDate::currentDate();
    append("ictfrsbtch", { { "batchno", 1 }, { "status", 0 }, { "batchdate", today }, { "AccountingDate", today } });
    {
        ScriptedDialogService dialogs;
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("ictfrs"));
        lines.SetIndexFieldNames(QStringLiteral("batch"));
        const inventory::TransferLineRules rules(*QZDM, lines, 1, today);
        lines.Open();
        lines.Append();
        const QVariantMap line { { "batch", 1 }, { "transferrefno", "T-1" }, { "location", "MAIN" },
            { "reclocation", "PROP" }, { "itemcode", "ANCHOR-1/2" }, { "quantity", 2.0 } };
        for (auto field = line.begin(); field != line.end(); ++field)
            lines.FieldByName(field.key()).SetValue(field.value());
        lines.Post();
        EXPECT_EQ(dialogs.failures(), QStringList());
    }
    ASSERT_TRUE(inventory::PostTransferBatch(*QZDM, 1));

    // The sample's job cost takes both references: sequence/batch and the item.
    const QString day = ImportForms::date(today, sendfixture::dateFormatOfStyle(dateStyle));
    EXPECT_EQ(send().jobCost.lines,
        (QStringList {
            QStringLiteral("GL,%1,%1,\"Stk Tfr ANCHOR-1/2\",3.7,02001400000,01001400000,\"1/1\",\"ANCHOR-1/2\"")
                .arg(day),
            QStringLiteral(
                "GL,%1,%1,\"StkTfr Intercompany ANCHOR-1/2\",3.7,01001150000,02002150000,\"1/1\",\"ANCHOR-1/2\"")
                .arg(day) }));
}

// Transfers of two units entered in the transfer window and posted, each
// step sent, for an item of each of the five costing methods held at MAIN
// (company 01) at 3.70 a unit: sold to PROP (company 02) at 5.00 a unit and
// back at 5.00, sold to PROP at 5.50 and returned at cost, sold within
// company 01 to SHOP at 6.00 and returned at cost. After every send, what
// the records move on each company's stock account is what the program
// moved on its locations' value on hand; and the goods stand at the
// receiving location at the value the records debited: a later issue there
// takes them at it, from the average or from the layers.
TEST_F(CostSendTest, EachCompanysStockAccountMovesAsItsLocationsValueThroughAnyTransfers)
{
    append("location", { { "location", "PROP" }, { "description", "Property yard" },
                           { "prefix", QStringLiteral("0210").rightJustified(20) } });
    const QString companyOf[][2] = { { "MAIN", "01" }, { "SHOP", "01" }, { "PROP", "02" } };
    const auto company = [&companyOf](const QString& location) {
        for (const auto& [name, id] : companyOf)
            if (name == location)
                return id;
        return QString();
    };
    const auto itemOf = [](int method) { return QStringLiteral("WALK-%1").arg(method); };
    for (int method = 1; method <= 5; ++method) {
        append("itmmastr", { { "itemcode", itemOf(method) }, { "itemdescription", "Walked anchor" },
                               { "class", "FASTEN" }, { "stockinguom", "EA" }, { "costingmethod", method },
                               { "standardcost", 3.70 }, { "mostrecentcost", 3.70 }, { "quantityonhand", 2.0 },
                               { "valueonhand", 7.40 } });
        append("itemlocs",
            { { "itemcode", itemOf(method) }, { "location", "MAIN" }, { "qtyonhand", 2.0 }, { "valueonhand", 7.40 } });
        if (inventory::CostedByLayers(method))
            append("icvtrans", { { "itemcode", itemOf(method) }, { "location", "MAIN" }, { "trantype", 1 },
                                   { "id", 9000 + method }, { "trandate", QDate(2026, 3, 1) }, { "origqty", 2.0 },
                                   { "origvalue", 7.40 }, { "currqty", 2.0 }, { "currvalue", 7.40 } });
    }
    TtbTable stock(&QZDM->KQDATA);
    stock.SetTableName(QStringLiteral("itemlocs"));
    stock.SetIndexFieldNames(QStringLiteral("itemcode;location"));
    stock.Open();
    const auto onHand = [&stock](const QString& item, const QString& location, const char* field) {
        stock.Refresh();
        return stock.FindKey({ item, location }) ? stock.FieldByName(QLatin1String(field)).AsFloat() : 0.0;
    };
    const CostAccountRules rules = CostSend::HostRules(KQJCDM);

    struct Step {
        const char* from;
        const char* to;
        double rate; // 0: at cost
    };
    const Step steps[] = { { "MAIN", "PROP", 5.00 }, { "PROP", "MAIN", 5.00 }, { "MAIN", "PROP", 5.50 },
        { "PROP", "MAIN", 0 }, { "MAIN", "SHOP", 6.00 }, { "SHOP", "MAIN", 0 } };
    const QDate today = QDate::currentDate();
    int batch = 0;
    for (const Step& step : steps) {
        ++batch;
        const QString from = QLatin1String(step.from);
        const QString to = QLatin1String(step.to);
        SCOPED_TRACE(QStringLiteral("%1 to %2 at %3").arg(from, to).arg(step.rate).toStdString());
        std::map<std::pair<QString, QString>, double> valueBefore; // item, company
        std::map<QString, bool> receivingHeldNothing; // by item
        for (int method = 1; method <= 5; ++method) {
            for (const auto& [location, id] : companyOf)
                valueBefore[{ itemOf(method), id }] += onHand(itemOf(method), location, "valueonhand");
            receivingHeldNothing[itemOf(method)]
                = onHand(itemOf(method), to, "qtyonhand") == 0 && onHand(itemOf(method), to, "valueonhand") == 0;
        }
        append("ictfrsbtch",
            { { "batchno", batch }, { "status", 0 }, { "batchdate", today }, { "AccountingDate", today } });
        {
            ScriptedDialogService dialogs;
            TtbTable lines(&QZDM->KQDATA);
            lines.SetTableName(QStringLiteral("ictfrs"));
            lines.SetIndexFieldNames(QStringLiteral("batch"));
            const inventory::TransferLineRules entry(*QZDM, lines, batch, today);
            lines.Open();
            for (int method = 1; method <= 5; ++method) {
                lines.Append();
                const std::pair<const char*, QVariant> typed[] = { { "batch", batch }, { "transferrefno", "T-W" },
                    { "location", from }, { "reclocation", to }, { "itemcode", itemOf(method) },
                    { "quantity", 2.0 } };
                for (const auto& [field, value] : typed)
                    lines.FieldByName(QLatin1String(field)).SetValue(value);
                if (step.rate != 0)
                    lines.FieldByName(QStringLiteral("markuprate")).SetAsFloat(step.rate);
                lines.Post();
            }
            EXPECT_EQ(dialogs.failures(), QStringList());
        }
        ASSERT_TRUE(inventory::PostTransferBatch(*QZDM, batch));
        // The send's own records: an undelivered send's are carried by the next.
        const QStringList records = send(send(std::nullopt, false).sequence, false).jobCost.lines;

        for (int method = 1; method <= 5; ++method) {
            const QString item = itemOf(method);
            SCOPED_TRACE(item.toStdString());
            // The stock accounts the transfer's line stored, as the records write them.
            std::map<QString, QString> stockAccounts; // account, company
            for (const char* location : { "MAIN", "SHOP", "PROP" })
                stockAccounts[rules.prefixBalanceSheet(
                    PrefixBalanceSheetAccount(ItemStockAccount(item, QLatin1String(location))).trimmed())
                                  .trimmed()]
                    = company(QLatin1String(location));
            ASSERT_EQ(stockAccounts.size(), 2u) << "one stock account a company";
            std::map<QString, double> booked; // by company
            double debited = 0; // to stock, whichever company's
            for (const QString& record : records) {
                const QStringList fields = record.split(QLatin1Char(','));
                if (!fields[3].endsWith(QLatin1Char(' ') + item + QLatin1Char('"')))
                    continue;
                for (const auto& [side, sign] : { std::pair { 5, 1.0 }, std::pair { 6, -1.0 } })
                    if (const auto found = stockAccounts.find(fields[side].trimmed()); found != stockAccounts.end()) {
                        booked[found->second] += sign * fields[4].toDouble();
                        if (sign > 0)
                            debited += fields[4].toDouble();
                    }
            }
            for (const QString& id : { QStringLiteral("01"), QStringLiteral("02") }) {
                double value = -valueBefore[{ item, id }];
                for (const auto& [location, owner] : companyOf)
                    if (owner == id)
                        value += onHand(item, location, "valueonhand");
                EXPECT_NEAR(booked[id], value, 1e-9) << "company " << id.toStdString() << ": " << records.join('\n').toStdString();
            }
            // Every step moves all the stock, so the receiving location held
            // none of it before (but what standard and last cost leave of
            // their differences): its figures are what this transfer brought,
            // at the value the records debited, the mark-up's where there is one.
            const double unitValue = debited / 2;
            if (step.rate != 0) {
                EXPECT_NEAR(unitValue, step.rate, 1e-9);
            }
            if (method != 2 && method != 5) {
                EXPECT_TRUE(receivingHeldNothing[item]);
            }
            if (!receivingHeldNothing[item])
                continue;
            if (inventory::CostedByLayers(method)) {
                inventory::LayerPreview layers(QZDM->KQDATA);
                inventory::LayeredTransaction issue;
                issue.quantity = -2;
                const inventory::CostLayerStep taken = layers.Consume(
                    item, to, issue, inventory::LayerOrderOf(method), inventory::CostLayerOptions::IssuePosting());
                EXPECT_FALSE(taken.refused);
                EXPECT_NEAR(taken.drawn.valueDrawn, 2 * unitValue, 1e-9);
            } else {
                inventory::IssuePricingMemo pricing;
                EXPECT_NEAR(pricing.CostRateOf(item, to, inventory::AverageCostForm::BothNonZero), unitValue, 1e-9);
            }
        }
    }
}

// A send with equipment costs that the host took, then one without any: the
// equipment file is emptied, as the job-cost file is, so an import run by
// hand takes nothing twice. Where there is no equipment file, none is made.
TEST_F(CostSendTest, AnEquipmentFileTheHostTookIsEmptiedByTheNextSend)
{
    appendAdjustment();
    send();
    EXPECT_FALSE(QFile::exists(path(CostSend::EquipmentFile)));

    appendIssues();
    const CostSendResult taken = send(std::nullopt, true, noneTaken());
    ASSERT_EQ(import(HostModule::JobCost).exitCode, HostTaskExit::Done);
    ASSERT_EQ(import(HostModule::Equipment).exitCode, HostTaskExit::Done);
    appendAdjustment();
    const CostSendResult next = send();
    EXPECT_FALSE(next.equipment.written);
    EXPECT_EQ(QFileInfo(path(CostSend::EquipmentFile)).size(), 0);
    ASSERT_EQ(import(HostModule::Equipment).exitCode, HostTaskExit::Done);
    EXPECT_EQ(hostEquipmentCosts(), taken.equipment.lines);
    EXPECT_TRUE(pendingFiles().filter(CostSend::EquipmentFile).isEmpty());
}

TEST_F(CostSendTest, SendKilledBeforeCommitLeavesFilesTheNextRemoves)
{
    appendIssues();
    // What a send of sequence 1 that died before its commit leaves: its
    // files, while its sequence and marks were rolled back.
    ImportFiles::Save(destination, CostSend::PendingName(CostSend::JobCostFile, 1, 1), { QStringLiteral("GL,stale") });
    ImportFiles::Save(destination, CostSend::PendingName(CostSend::EquipmentFile, 1, 1), { QStringLiteral("C,stale") });
    const CostSendResult next = send();
    EXPECT_EQ(next.sequence, 1);
    EXPECT_EQ(next.rows, 2);
    EXPECT_FALSE(next.jobCost.lines.join(QString()).contains(QStringLiteral("stale")));
    EXPECT_FALSE(next.equipment.lines.join(QString()).contains(QStringLiteral("stale")));
    EXPECT_EQ(next.equipment.lines.size(), 1);
    EXPECT_EQ(DirectCostImportFile::read(path(CostSend::JobCostFile), dateStyle).lines, next.jobCost.lines);
}

TEST_F(CostSendTest, SendKilledBeforeCommitKeepsWhatAnEarlierOneOwes)
{
    appendIssues();
    const CostSendResult died = send(std::nullopt, false); // sequence 1 committed, never delivered
    // Sequence 2 carried it and died before its commit.
    ImportFiles::Save(destination, CostSend::PendingName(CostSend::JobCostFile, 1, 2),
        died.jobCost.lines + QStringList { QStringLiteral("GL,stale") });
    const CostSendResult next = send(std::nullopt, true, noneTaken());
    EXPECT_EQ(next.sequence, 2);
    EXPECT_EQ(next.jobCost.lines, died.jobCost.lines);
    EXPECT_EQ(pendingFiles(), (QStringList { "Eqexport.Txt.1-2.pending", "icexport.Txt.1-2.pending" }));
}

// Anyone who can write the destination could replace the pending file of a
// committed sequence by a link to a file of the user sending.
TEST_F(CostSendTest, ALinkPlantedUnderAPendingNameIsNotSent)
{
    plantSecretAtPendingName(false);
    const CostSendResult next = send(std::nullopt, true, noneTaken());
    EXPECT_FALSE(next.jobCost.lines.join(QString()).contains(QStringLiteral("secret")));
    QFile delivered(path(CostSend::JobCostFile));
    ASSERT_TRUE(delivered.open(QIODevice::ReadOnly));
    EXPECT_FALSE(delivered.readAll().contains("secret"));
}

// A hard link is a plain file at the name: it is refused when read, and the
// send with it, rather than its content sent.
TEST_F(CostSendTest, AHardLinkPlantedUnderAPendingNameRefusesTheSend)
{
    const QString pending = plantSecretAtPendingName(true);
    try {
        send();
        ADD_FAILURE() << "the send went on";
    } catch (const Exception& refused) {
        EXPECT_TRUE(refused.message().contains(QFileInfo(pending).fileName())) << refused.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(path(CostSend::JobCostFile)) && [&] {
        QFile delivered(path(CostSend::JobCostFile));
        return delivered.open(QIODevice::ReadOnly) && delivered.readAll().contains("secret");
    }());
}

// A pipe where the host's import journal goes: the send that reads it to
// learn what the host took of an earlier file is refused at once, naming
// the journal, instead of waiting for a writer.
TEST_F(CostSendTest, APipeAtTheHostsJournalIsRefusedWithoutWaiting)
{
    appendIssues();
    send(std::nullopt, false);
    const QString journal = CostSend::HostJournals(KQJCDM, KQEQDM).jobCost;
    ASSERT_FALSE(journal.isEmpty());
    QFile::remove(journal);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(journal).path()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0);
    appendAdjustment();
    testsupport::PipeWatch watch(journal);
    const std::string refusal = testsupport::refusalOf([&] { send(); });
    EXPECT_FALSE(watch.WaitedAt());
    EXPECT_NE(refusal.find(QDir::toNativeSeparators(journal).toStdString()), std::string::npos) << refusal;
}
}
