// The invoice send on the sample company, with the host stand-ins' job cost
// and payables importing the files: the README's order invoiced and posted
// is held back until the host has committed the order, then goes out as an
// APIF and one APDF per line, the host holds it and the next send finds
// nothing; the hold-back's look-ups; a one-time vendor; host invoice files
// that cannot be read; a failure inside the transaction; a send whose
// program died after the commit; the end of the two-byte sequence.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "data/FolderSettings.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQJCDM.h"
#include "host/HostInstallation.h"
#include "host/HostPrograms.h"
#include "host/HostTasks.h"
#include "host/import/InvoiceImportFile.h"
#include "hostexchange/ImportFiles.h"
#include "hostexchange/ImportRecord.h"
#include "hostexchange/InvoiceSend.h"
#include "hostexchange/OrderSend.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "tests/hostexchange/SendFixture.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

using sendfixture::append;
using sendfixture::value;

// Runs the send and the host's import against one sample company. The send works on the shared
// data modules, its lines are saved to the export folder, and the import is run on them from
// there, so the order of send, save and import within a test decides what the next send finds.
class InvoiceSendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The same style formats the dates the send writes and parses them when a test reads the
        // file back, so both must come from this one value.
        dateStyle = HostInstallation::fromRegistry()->dateStyle(company.sample.companyFolder);
        destination = ExportFileFolder;
        QDir().mkpath(destination);
        // Some tests check that no file was written, so one left by an earlier test must go first.
        QFile::remove(path());
        // A failure here keeps the test body from running, which matters because the helpers use
        // the job cost module without checking it.
        ASSERT_TRUE(JCPresent);
    }
    QString path() const { return ImportFiles::Path(destination, QStringLiteral("APInv.txt")); }

    // The README's order invoiced in full and posted: a line per order line.
    void appendInvoice(const QString& vendor, const QString& invoice, const QString& order, int firstLineNo)
    {
        append("apinhead", { { "supplier", vendor }, { "invoiceno", invoice }, { "posted", true },
            { "description", "Framing and site supplies" }, { "invdate", QDate::currentDate() },
            { "vendorname", "Jo's Hauling" }, { "vendoradd1", "4 Quarry Rd" } });
        // The four values add up to 1316.00, the gross amount the tests expect on the invoice's
        // APIF record.
        const double values[] = { 342.0, 822.0, 2.0, 150.0 };
        // Line numbers run from firstLineNo to firstLineNo + 3, so a test with several invoices
        // spaces its starts (1, 10, 20, 40) to keep them apart.
        for (int i = 0; i < 4; ++i)
            append("apintrans", { { "invoicelineno", firstLineNo + i }, { "invoiceno", invoice }, { "supplier", vendor },
                { "ponumber", order }, { "poline", i + 1 }, { "qtyreceived", 1.0 }, { "valuereceived", values[i] },
                { "glaccount", "01-10-55000.00" } });
    }
    // With save false the committed result never reaches a file, as when the program dies in
    // between. With jobCost false the sender gets no job cost module, and so holds nothing back.
    InvoiceSendResult send(bool save = true, bool jobCost = true)
    {
        InvoiceSend sender(QZDM->KQDATA, { *KQAPDM, jobCost ? KQJCDM : nullptr, nullptr },
            [this](const QString& message) { warnings << message; });
        InvoiceSendResult result = sender.Run(false, sendfixture::dateFormatOfStyle(dateStyle));
        // Reached only when Run did not throw, so a failed send leaves no file. An empty result is
        // saved too and leaves a file of 0 bytes.
        if (save)
            ImportFiles::Save(destination, QStringLiteral("APInv.txt"), result.lines);
        return result;
    }
    // Sends the order to job cost and has the host import it (committed).
    void commitInHost()
    {
        CommitmentFileSettings file;
        file.dateFormat = sendfixture::dateFormatOfStyle(dateStyle);
        file.now = QDateTime::currentDateTime();
        const OrderSendResult orders = OrderSend(QZDM->KQDATA, *KQJCDM).Run({}, file);
        ImportFiles::Save(destination, QStringLiteral("JCCommit.TXT"), orders.lines);
        ASSERT_EQ(sendfixture::importCommitments(company.sample.companyFolder).exitCode, HostTaskExit::Done);
    }
    HostTaskResult importInvoices()
    {
        return runHostTask(HostPrograms::program(HostModule::AccountsPayable),
            { QStringLiteral("mti"), QStringLiteral("7045"), QStringLiteral("DEMO"), sendfixture::kCredential },
            company.sample.companyFolder);
    }
    // Counts the matches instead of stopping at the first, so an expected 1 also rules out a
    // duplicate. The vendor must match with its leading blanks, while blanks around the invoice
    // number are ignored.
    int hostNewInvoices(const QString& vendor, const QString& invoice)
    {
        TtbTable& fresh = KQAPDM->New_API_R1;
        if (!fresh.Active())
            fresh.Open();
        // The host program writes these records itself, so a table that was already open has to be
        // refreshed to see them.
        fresh.Refresh();
        int count = 0;
        for (fresh.First(); !fresh.Eof(); fresh.Next())
            count += fieldaccess::text(fresh, "OIVND") == vendor && fieldaccess::text(fresh, "OIINV").trimmed() == invoice;
        return count;
    }

    OrderEntryCompany company;
    int dateStyle = 0;
    QString destination;
    // Gathers the messages of all sends in a test, not just of the last one.
    QStringList warnings;
};

TEST_F(InvoiceSendTest, HeldBackUntilCommittedThenSentOnceAndImported)
{
    sendfixture::appendReadmeOrder(QStringLiteral("1001"), 9001);
    appendInvoice(QStringLiteral("ACME"), QStringLiteral("INV-1001"), QStringLiteral("1001"), 1);
    const InvoiceSendResult first = send();
    // The sequence is raised even though nothing goes out, so the three sends of this test use 1,
    // 2 and 3.
    EXPECT_EQ(first.sequence, 1);
    EXPECT_TRUE(first.lines.isEmpty());
    EXPECT_EQ(first.heldBack, QStringList { "Vendor ACME Invoice INV-1001" });
    EXPECT_TRUE(warnings.isEmpty()) << "the first send makes no re-check";

    commitInHost();
    const InvoiceSendResult second = send();
    EXPECT_TRUE(second.heldBack.isEmpty());
    // One APIF record and four APDF records, one for each order line.
    ASSERT_EQ(second.lines.size(), 5) << second.lines.join(u'\n').toStdString();
    EXPECT_TRUE(second.lines[0].startsWith(QStringLiteral("APIF,ACME,\"INV-1001\",\"Framing and site supplies\",1316.00,0.00,")));
    EXPECT_TRUE(second.lines[0].endsWith(QStringLiteral(",,,"))) << "ACME is not a one-time vendor";
    EXPECT_TRUE(value("apinhead", "invoiceno", "INV-1001", "postedtokq").toBool());
    EXPECT_EQ(value("apinhead", "invoiceno", "INV-1001", "postingsequence").toInt(), 2);

    const InvoiceImportFile written = InvoiceImportFile::read(path(), dateStyle);
    ASSERT_EQ(written.invoices.size(), 1u);
    EXPECT_EQ(written.invoices[0].lines.size(), 4u);
    EXPECT_DOUBLE_EQ(written.invoices[0].gross, 1316.0);
    EXPECT_EQ(written.invoices[0].lines[1].order, QStringLiteral("1001"));
    // The import has to come before the third send: the re-check looks for the invoice in the
    // host's files and would send it again if it were missing there.
    ASSERT_EQ(importInvoices().exitCode, HostTaskExit::Done);
    EXPECT_EQ(hostNewInvoices(QStringLiteral("ACME"), QStringLiteral("INV-1001")), 1);

    const InvoiceSendResult third = send();
    EXPECT_TRUE(third.lines.isEmpty()) << "the host holds the invoice: not sent again";
    EXPECT_EQ(QFile(path()).size(), 0);
    EXPECT_EQ(value("control", "kqappostseq", QVariant(), "kqappostseq").toInt(), 3);
}

TEST_F(InvoiceSendTest, HoldBackLooksUpOnlyOrdersOfJobCost)
{
    sendfixture::appendReadmeOrder(QStringLiteral("1001"), 9001);
    commitInHost();
    // One committed and one unknown order: listed once. A return authority
    // and a line without an order are not looked up.
    appendInvoice(QStringLiteral("ACME"), QStringLiteral("MIXED"), QStringLiteral("1001"), 1);
    // One unknown order is enough to hold back the whole invoice, though its other four lines are
    // on the committed order 1001. Two lines name 7777, yet the invoice is reported once.
    append("apintrans", { { "invoicelineno", 5 }, { "invoiceno", "MIXED" }, { "supplier", "ACME" },
        { "ponumber", "7777" }, { "poline", 1 }, { "valuereceived", 1.0 } });
    append("apintrans", { { "invoicelineno", 6 }, { "invoiceno", "MIXED" }, { "supplier", "ACME" },
        { "ponumber", "7777" }, { "poline", 2 }, { "valuereceived", 1.0 } });
    appendInvoice(QStringLiteral("ACME"), QStringLiteral("RETURN"), QStringLiteral("RA-1"), 10);
    appendInvoice(QStringLiteral("ACME"), QStringLiteral("NOORDER"), QString(), 20);
    // Lines adding up to 0: never sent, never reported.
    append("apinhead", { { "supplier", "ACME" }, { "invoiceno", "ZERO" }, { "posted", true } });
    append("apintrans", { { "invoicelineno", 30 }, { "invoiceno", "ZERO" }, { "supplier", "ACME" } });
    // A one-time vendor's invoice carries its name and address (the vendor
    // stored in the host's key form).
    appendInvoice(QStringLiteral("       900"), QStringLiteral("H-12"), QString(), 40);

    const InvoiceSendResult sent = send();
    EXPECT_EQ(sent.heldBack, QStringList { "Vendor ACME Invoice MIXED" });
    // RETURN, NOORDER and H-12. Once these are imported, the last send of this test has only MIXED
    // left to send.
    EXPECT_EQ(sent.sent, 3);
    EXPECT_FALSE(value("apinhead", "invoiceno", "ZERO", "postedtokq").toBool());
    const InvoiceImportFile written = InvoiceImportFile::read(path(), dateStyle);
    ASSERT_EQ(written.invoices.size(), 3u);
    bool oneTime = false;
    for (const InvoiceRecord& invoice : written.invoices)
        if (invoice.invoice.trimmed() == QLatin1String("H-12"))
            oneTime = invoice.oneTimeVendor && invoice.oneTimeVendor->name == QLatin1String("Jo's Hauling");
    EXPECT_TRUE(oneTime);
    ASSERT_EQ(importInvoices().exitCode, HostTaskExit::Done) << importInvoices().message.toStdString();
    EXPECT_EQ(hostNewInvoices(QStringLiteral("       900"), QStringLiteral("H-12")), 1);

    // Without the host's job cost nothing is held back.
    EXPECT_EQ(send(true, false).sent, 1);
}

TEST_F(InvoiceSendTest, FailureInsideTheTransactionChangesNothing)
{
    appendInvoice(QStringLiteral("ACME"), QStringLiteral("INV-1"), QString(), 1);
    // Set after the invoice is appended, so that the failure falls within the send and not in the
    // test's own preparation.
    FaultInjection::FailAtWrite(2);
    EXPECT_THROW(send(), Exception);
    // Cleared before anything else is done, so that no later write is made to fail.
    FaultInjection::Clear();
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_FALSE(value("apinhead", "invoiceno", "INV-1", "postedtokq").toBool());
    // The raised sequence is undone together with the invoice's mark, as both belong to the same
    // transaction.
    EXPECT_EQ(value("control", "kqappostseq", QVariant(), "kqappostseq").toInt(), 0);
}

TEST_F(InvoiceSendTest, SendKilledAfterCommitIsFinishedOnceByTheNext)
{
    appendInvoice(QStringLiteral("ACME"), QStringLiteral("INV-1"), QString(), 1);
    EXPECT_EQ(send(false).sent, 1); // committed, the program dies before the file
    EXPECT_FALSE(QFile::exists(path()));
    // The invoice is already marked as sent, so only the re-check can bring it back. It would do
    // so again on each send until the host has imported it, which is why the import comes before
    // the last one.
    const InvoiceSendResult next = send();
    ASSERT_EQ(next.sent, 1) << "the re-check finds it in neither host file";
    ASSERT_EQ(importInvoices().exitCode, HostTaskExit::Done);
    EXPECT_EQ(send().sent, 0) << "each invoice goes once";
    EXPECT_EQ(hostNewInvoices(QStringLiteral("ACME"), QStringLiteral("INV-1")), 1);
}

TEST_F(InvoiceSendTest, UnreadableHostFilesSkipTheRecheckWithItsMessage)
{
    appendInvoice(QStringLiteral("ACME"), QStringLiteral("INV-1"), QString(), 1);
    EXPECT_EQ(send().sent, 1); // never imported: a re-check would send it again
    TtbTable& posted = KQAPDM->APINVOICES;
    const QString name = posted.TableName();
    // Closed before the name is changed, so that the re-check has to open the table anew and fails
    // on the missing name.
    posted.Close();
    posted.SetTableName(QStringLiteral("MISSING_APM_R1"));
    const InvoiceSendResult next = send();
    // Put back before the checks, so that the shared module does not keep the missing name.
    posted.SetTableName(name);
    EXPECT_EQ(warnings, QStringList { InvoiceSend::CannotRecheckMessage });
    EXPECT_EQ(next.sequence, 2);
    // Without the re-check the invoice keeps its mark from the first send and is passed over,
    // while the sequence still moves on to 2.
    EXPECT_EQ(next.sent, 0) << "the send goes on without the re-check";
}

TEST_F(InvoiceSendTest, SequenceBeyondTheInvoiceFieldIsRefused)
{
    appendInvoice(QStringLiteral("ACME"), QStringLiteral("INV-1"), QString(), 1);
    // The last number is already used, so the next send would need one beyond it. The refusal must
    // come before any change: the checks below find the invoice unmarked, the sequence as it was
    // and no file.
    sendfixture::setControl("kqappostseq", InvoiceSend::LastSequence);
    EXPECT_THROW(send(), ESendRefused);
    EXPECT_FALSE(value("apinhead", "invoiceno", "INV-1", "postedtokq").toBool());
    EXPECT_EQ(value("control", "kqappostseq", QVariant(), "kqappostseq").toInt(), InvoiceSend::LastSequence);
    EXPECT_FALSE(QFile::exists(path()));
}

}
