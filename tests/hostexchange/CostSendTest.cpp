// The inventory-cost send on the sample company, with the host stand-in's
// job cost and equipment importing the files: an issue of ANCHOR-1/2 to job
// 24-1002 and one of GREASE-EP2 to EXC-002 go out and are marked, a second
// send finds nothing, a re-send writes the same lines and changes nothing;
// rows without records are still marked; a send that died after its commit
// or before it, and files the host never imported, are completed by the
// next send, each cost reaching the host once, also when an import run by
// hand took a dead send's files; an equipment file the host took is emptied.
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/FolderSettings.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQEQDM.h"
#include "data/host/UKQJCDM.h"
#include "host/HostInstallation.h"
#include "host/HostPrograms.h"
#include "host/HostTasks.h"
#include "host/import/CostImportFiles.h"
#include "hostexchange/CostSend.h"
#include "hostexchange/ImportFiles.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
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
    CostSendResult send(std::optional<int> resend = std::nullopt, bool deliver = true)
    {
        CostSendOptions options;
        options.destination = destination;
        options.resendSequence = resend;
        options.dateFormat = sendfixture::dateFormatOfStyle(dateStyle);
        options.journals = CostSend::HostJournals(KQJCDM, KQEQDM);
        CostSendResult result = CostSend(QZDM->KQDATA, CostSend::HostRules(KQJCDM)).Run(options);
        if (deliver)
            CostSend::Deliver(result, destination);
        return result;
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
    // The lines the host has recorded, without the run headers.
    QStringList hostDirectCosts() const { return hostJournal(QStringLiteral("master_JCM/ImportedDirectCosts.txt")); }
    QStringList hostEquipmentCosts() const
    {
        return hostJournal(QStringLiteral("master_EQM/ImportedEquipmentCosts.txt"));
    }
    QStringList hostJournal(const QString& path) const
    {
        QFile journal(company.sample.companyFolder + QStringLiteral("/PVData/") + path);
        if (!journal.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QString& line : QString::fromUtf8(journal.readAll()).split(QStringLiteral("\r\n")))
            if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
                lines << line;
        return lines;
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
    EXPECT_EQ(send().rows, 0) << "every row was marked";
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

TEST_F(CostSendTest, SendKilledAfterCommitReachesTheHostOnceWithTheNext)
{
    appendIssues();
    const CostSendResult died = send(std::nullopt, false); // committed, the files never delivered
    EXPECT_EQ(pendingFiles().size(), 2);
    EXPECT_FALSE(QFile::exists(path(CostSend::JobCostFile)));

    appendAdjustment();
    const CostSendResult next = send();
    EXPECT_EQ(next.rows, 1);
    EXPECT_EQ(next.jobCost.lines.mid(0, died.jobCost.lines.size()), died.jobCost.lines);
    EXPECT_GT(next.jobCost.lines.size(), died.jobCost.lines.size());
    EXPECT_EQ(next.equipment.lines, died.equipment.lines) << "the equipment file is owed too";
    EXPECT_EQ(pendingFiles(), (QStringList { "Eqexport.Txt.1-2.pending", "icexport.Txt.1-2.pending" }));
    ASSERT_EQ(import(HostModule::JobCost).exitCode, HostTaskExit::Done);
    ASSERT_EQ(import(HostModule::Equipment).exitCode, HostTaskExit::Done);

    send();
    ASSERT_EQ(import(HostModule::JobCost).exitCode, HostTaskExit::Done);
    EXPECT_EQ(hostDirectCosts(), next.jobCost.lines) << "each cost once in the host";
    EXPECT_EQ(hostEquipmentCosts(), died.equipment.lines);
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
    const CostSendResult next = send();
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
        const int status = testsupport::statusOfKilledChild([this, point] {
            if (point.write > 0)
                FaultInjection::CallAtWrite(point.write, [] { raise(SIGKILL); });
            send(std::nullopt, false);
            if (point.write == 0)
                raise(SIGKILL);
        });
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
        ASSERT_EQ(import(HostModule::JobCost).exitCode, HostTaskExit::Done);
        ASSERT_EQ(import(HostModule::Equipment).exitCode, HostTaskExit::Done);

        send();
        ASSERT_EQ(import(HostModule::JobCost).exitCode, HostTaskExit::Done);
        ASSERT_EQ(import(HostModule::Equipment).exitCode, HostTaskExit::Done);
        const auto [jobCost, equipment] = everySequenceOnce();
        EXPECT_EQ(sorted(hostDirectCosts()), jobCost);
        EXPECT_EQ(sorted(hostEquipmentCosts()), equipment);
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
    const CostSendResult taken = send();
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
    const CostSendResult next = send();
    EXPECT_EQ(next.sequence, 2);
    EXPECT_EQ(next.jobCost.lines, died.jobCost.lines);
    EXPECT_EQ(pendingFiles(), (QStringList { "Eqexport.Txt.1-2.pending", "icexport.Txt.1-2.pending" }));
}

// Anyone who can write the destination could replace the pending file of a
// committed sequence by a link to a file of the user sending.
TEST_F(CostSendTest, ALinkPlantedUnderAPendingNameIsNotSent)
{
    plantSecretAtPendingName(false);
    const CostSendResult next = send();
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
