// The host tasks that write the ledgers: the commitment and invoice imports
// (" mti 7045 ") and the vendor entry (" mti 3160 ").

#include "host/HostTasks.h"

#include <QFile>

#include <gtest/gtest.h>

#include "host/HostCompanyFile.h"
#include "host/sample/SampleLedgers.h"
#include "host/tasks/VendorEntryTask.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "tables/TableDefinitions.h"
#include "tables/TableMap.h"
#include "tests/host/ImportTestFiles.h"
#include "tests/host/SampleHost.h"

namespace {

using importtest::blanks;
using importtest::quoted;
using importtest::record;

// Runs the host's ledger-writing tasks against a fresh sample installation and checks the exit
// code, the message and the tables left behind. make() has to come first, because exportFile()
// writes into its company folder and run() hands that folder to the task. An import test then goes
// through exportFile(), run() and keys(), the last of which opens the table itself and so does not
// rely on what the task reported. The free functions between the tests build single import lines,
// and ScriptedUi stands in for the person at the vendor entry screen.
class LedgerTasksTest : public ::testing::Test {
protected:
    void SetUp() override { InstallTableDefinitions(); }

    // Keeps just the ledgers named here; samplehost::options() lists the others as missing. A test
    // of invoices or vendors therefore has to ask for APM, and one of commitments for JCM.
    void make(const QStringList& ledgers) { host = samplehost::create(samplehost::options(ledgers)); }

    void exportFile(const QString& name, const QStringList& lines)
    {
        // Opening for writing empties an existing file, so a second export replaces the first. The
        // file is closed when this function returns, which puts its contents on disk before run()
        // starts the task.
        QFile file(host.companyFolder + QStringLiteral("/Export/") + name);
        // In a helper a failed ASSERT leaves only the helper; the calling test goes on and fails
        // again at its own checks.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QString& line : lines)
            file.write(line.toUtf8() + "\r\n");
    }

    HostTaskResult run(HostModule module, const QString& task, const QStringList& extra = {},
        HostTaskUi* ui = nullptr, const QString& user = QStringLiteral("DEMO"),
        const QString& credential = samplehost::DemoCredential)
    {
        // The task sees a command line: "mti", the task number, user and credential, then the
        // task's own arguments, such as a vendor code. A null ui stands for a host without a
        // display.
        return runHostTask(HostPrograms::program(module),
            QStringList { QStringLiteral("mti"), task, user, credential } + extra, host.companyFolder, ui);
    }

    // The keys of a host file in key order, each as "field|field".
    QStringList keys(const QString& definition, const QStringList& fields)
    {
        TtbDatabase database;
        database.SetDirectory(host.companyFolder);
        TtbTable table(&database);
        table.SetTableName(tables::hostTableName(host.companyFolder + u'/', definition));
        // Opened without an owner name, which is enough for reading. The database is declared
        // first, so it outlives the table that uses it.
        table.Open();
        QStringList rows;
        for (table.First(); !table.Eof(); table.Next()) {
            QStringList values;
            for (const QString& field : fields)
                values << table.FieldByName(field).AsString();
            rows << values.join(u'|');
        }
        // Values keep their leading blanks, so the expected rows must be padded just as the keys
        // are stored.
        return rows;
    }

    // Its folders are empty until make() has run.
    SampleInstallation host;
};

// --- JCCommit.TXT ----------------------------------------------------------

QString commitmentLine(const QString& order, const QString& committed = QStringLiteral("1"))
{
    // The eighth field, committed, comes back as SCMMTED. Varying it lets a test tell a replaced
    // commitment from an untouched one.
    QStringList fields { QStringLiteral("C"), order, QStringLiteral("2"),
        quoted(QStringLiteral("Framing lumber")), QStringLiteral("ACME"), QStringLiteral("04/02/2024"),
        QStringLiteral("0.00"), committed, QStringLiteral("0"), QStringLiteral("1") };
    // Fills the record up to 26 fields: the 10 above, 15 quoted blanks and one bare empty field at
    // the end.
    fields << QStringList(15, quoted(QString())) << QString();
    return record(fields);
}

QString itemLine(const QString& order, int line)
{
    // The order number is quoted here but bare in commitmentLine(). Both must lead to the same
    // commitment, or the item would be refused for want of one.
    return record(
        { QStringLiteral("CI"), quoted(order), QString::number(line), quoted(QStringLiteral("2x6x12 SPF")),
            QString(), QString(), quoted(QString()), quoted(SampleLedgers::job(QStringLiteral("24-1002"))),
            quoted(QString()), quoted(SampleLedgers::costCode(QStringLiteral("06-10-100"))),
            quoted(QStringLiteral("MAT")), quoted(QStringLiteral("ORT")), QStringLiteral("0"),
            QStringLiteral("120"), QString(), quoted(QStringLiteral("EA")), QStringLiteral("1140.00") });
}

QString changeOrderLine(const QString& order, const QString& number)
{
    // The 5 in the ninth field comes back as USTATUS when the change orders are read.
    return record({ QStringLiteral("CCO"), quoted(order), number, quoted(QStringLiteral("Extra pump time")),
        QStringLiteral("0"), QStringLiteral("04/03/2024"), QString(), QString(), QStringLiteral("5"),
        quoted(QStringLiteral("D. Whitfield")) });
}

QString changeOrderItemLine(const QString& order, const QString& number, int line)
{
    // Order and number together name the change order this line belongs to; the 380 at the end
    // comes back as UIAMT.
    return record({ QStringLiteral("CCOI"), quoted(order), number, QString::number(line), QString(),
        QStringLiteral("2"), QStringLiteral("380") });
}

// Padded on the left as the ledger stores it, because keys() is compared with it blank for blank.
// Messages name the same order without the blanks.
const QString NewOrder = QStringLiteral("        2001");
const QString SentOrder = QStringLiteral("        1000"); // in the sample's job cost already

TEST_F(LedgerTasksTest, CommitmentsChangeOrdersAndTheirItemsLandInJobCost)
{
    make({ QStringLiteral("JCM") });
    // The first item has no commitment line in this file: order 1000 is in job cost already, and
    // that is enough. The item lines are one for order 1000 and two for order 2001, which gives
    // the 3 in the message.
    const QStringList lines { itemLine(SentOrder, 3), commitmentLine(NewOrder), itemLine(NewOrder, 1),
        itemLine(NewOrder, 2), changeOrderLine(SentOrder, QStringLiteral("2")),
        changeOrderItemLine(SentOrder, QStringLiteral("2"), 1) };
    exportFile(QStringLiteral("JCCommit.TXT"), lines);
    const HostTaskResult result = run(HostModule::JobCost, QStringLiteral("7045"));
    ASSERT_EQ(result.exitCode, HostTaskExit::Done) << result.message.toStdString();
    EXPECT_TRUE(result.message.startsWith(QStringLiteral(
        "Imported 1 commitments, 3 commitment items, 1 change orders and 1 change-order items")));

    // The keys the system's re-check of the previous send looks up.
    EXPECT_EQ(keys(QStringLiteral("MASTER_JCM_R12"), { QStringLiteral("SUB"), QStringLiteral("SCMMTED") }),
        (QStringList { SentOrder + QStringLiteral("|1"), NewOrder + QStringLiteral("|1") }));
    // The sample brings items 1 and 2 of order 1000. Item 3 joins them and the new order adds two,
    // five rows in all.
    EXPECT_EQ(keys(QStringLiteral("MASTER_JCM_R13"), { QStringLiteral("ISUB"), QStringLiteral("ITEM") }),
        (QStringList { SentOrder + QStringLiteral("|1"), SentOrder + QStringLiteral("|2"),
            SentOrder + QStringLiteral("|3"), NewOrder + QStringLiteral("|1"),
            NewOrder + QStringLiteral("|2") }));
    // Change order 1 is the sample's own. The 2 from the file is stored right-justified, so it
    // sorts after it.
    EXPECT_EQ(keys(QStringLiteral("MASTER_JCM_R14"),
                  { QStringLiteral("USUB"), QStringLiteral("USCO"), QStringLiteral("USTATUS") }),
        (QStringList { SentOrder + QStringLiteral("|    1|5"), SentOrder + QStringLiteral("|    2|5") }));
    // The amount 1125 is the sample's and must survive; only the row with 380 comes from the file.
    EXPECT_EQ(keys(QStringLiteral("MASTER_JCM_R15"),
                  { QStringLiteral("UISUB"), QStringLiteral("UISCO"), QStringLiteral("UITEM"),
                      QStringLiteral("UIAMT") }),
        (QStringList {
            SentOrder + QStringLiteral("|    1|1|1125"), SentOrder + QStringLiteral("|    2|1|380") }));

    // The same file again replaces what it brought, adding nothing.
    exportFile(QStringLiteral("JCCommit.TXT"),
        QStringList { commitmentLine(NewOrder, QStringLiteral("0")) } + lines.mid(2));
    // mid(2) drops the first item and the old commitment line, and a commitment with 0 takes their
    // place. The import has to overwrite order 2001, and it sees no mention of item 3 of order
    // 1000.
    ASSERT_EQ(run(HostModule::JobCost, QStringLiteral("7045")).exitCode, HostTaskExit::Done);
    EXPECT_EQ(keys(QStringLiteral("MASTER_JCM_R12"), { QStringLiteral("SUB"), QStringLiteral("SCMMTED") }),
        (QStringList { SentOrder + QStringLiteral("|1"), NewOrder + QStringLiteral("|0") }));
    // Still five: the repeated items replaced themselves, and item 3 of order 1000 stayed although
    // the second file leaves it out. An import does not delete what it is not given.
    EXPECT_EQ(keys(QStringLiteral("MASTER_JCM_R13"), { QStringLiteral("ISUB") }).size(), 5);
}

TEST_F(LedgerTasksTest, RefusedCommitmentFileWritesNothing)
{
    make({ QStringLiteral("JCM") });
    // Taken once for all the cases. Since each must leave the ledger as it was, the loop can go on
    // with the same installation.
    const QStringList before = keys(QStringLiteral("MASTER_JCM_R12"), { QStringLiteral("SUB") });
    // The first two cases point at a commitment and a change order found neither in the file nor
    // in the ledger. In the third the closing comma ends the second field and does not begin a
    // third, hence the 2 in the message.
    const struct {
        QString lastLine;
        const char* complaint;
    } cases[] = {
        { itemLine(QStringLiteral("        3001"), 1),
            "line 4: commitment 3001 is neither in the file nor in job cost" },
        { changeOrderItemLine(SentOrder, QStringLiteral("9"), 1),
            "line 4: change order 9 of commitment 1000 is neither" },
        { QStringLiteral("CI,broken,"), "line 4: the CI record has 2 fields" },
    };
    for (const auto& c : cases) {
        exportFile(QStringLiteral("JCCommit.TXT"),
            { commitmentLine(NewOrder), itemLine(NewOrder, 1), itemLine(SentOrder, 3), c.lastLine });
        const HostTaskResult result = run(HostModule::JobCost, QStringLiteral("7045"));
        EXPECT_EQ(result.exitCode, HostTaskExit::Refused);
        EXPECT_TRUE(result.message.contains(QString::fromLatin1(c.complaint)))
            << result.message.toStdString();
        EXPECT_TRUE(result.message.endsWith(QStringLiteral("Nothing was imported.")))
            << result.message.toStdString();
        EXPECT_EQ(keys(QStringLiteral("MASTER_JCM_R12"), { QStringLiteral("SUB") }), before);
        // The two items are the sample's own; neither good item line has been added to them.
        EXPECT_EQ(keys(QStringLiteral("MASTER_JCM_R13"), { QStringLiteral("ISUB") }).size(), 2);
    }
}

// --- APInv.txt -------------------------------------------------------------

QString invoiceLine(const QString& vendor, const QString& number)
{
    // The vendor is passed through as given, unquoted, so callers can try it both padded and
    // plain.
    return record(
        { QStringLiteral("APIF"), vendor, quoted(number), quoted(QStringLiteral("April deliveries")),
            QStringLiteral("1225.50"), QStringLiteral("85.50"), QStringLiteral("0.00"),
            QStringLiteral("0.00"), QStringLiteral("04/05/2024"), QStringLiteral("04/05/2024"), QString(),
            QStringLiteral("05/05/2024"), QStringLiteral("04/30/2024"), QString(), QString() });
}

QString distributionLine()
{
    // The amounts 1225.50 and 85.50 repeat those of invoiceLine(), so one distribution covers its
    // invoice in full. The line names neither vendor nor invoice: it belongs to the invoice line
    // it follows.
    QStringList fields { QStringLiteral("APDF"), NewOrder, QStringLiteral("1"), QString(), QString(),
        SampleLedgers::job(QStringLiteral("24-1002")), QString(),
        SampleLedgers::costCode(QStringLiteral("06-10-100")), QStringLiteral("MAT"), QString(), QString(),
        QStringLiteral("01-10-51000.00"), QString(), QStringLiteral("0.00"), QStringLiteral("ORT"),
        QStringLiteral("120"), QString(), QStringLiteral("1225.50"), QStringLiteral("85.50"),
        QStringLiteral("0.00"), QString(), QStringLiteral("0.00"), QStringLiteral("0.00"),
        QStringLiteral("F") };
    fields << blanks(7) << quoted(QStringLiteral("2x6x12 SPF")) << quoted(QStringLiteral("BOB"));
    return record(fields);
}

TEST_F(LedgerTasksTest, InvoicesLandInTheNewInvoiceFile)
{
    make({ QStringLiteral("APM") });
    // Covers both kinds of vendor code and invoice number, those made of digits and those with
    // letters, because they are stored differently: 5531 is padded on the left and A-21007 is kept
    // as written.
    exportFile(QStringLiteral("APInv.txt"),
        { invoiceLine(QStringLiteral("       200"), QStringLiteral("5531")), distributionLine(),
            invoiceLine(QStringLiteral("ACME"), QStringLiteral("A-21007")), distributionLine() });
    const HostTaskResult result = run(HostModule::AccountsPayable, QStringLiteral("7045"));
    ASSERT_EQ(result.exitCode, HostTaskExit::Done) << result.message.toStdString();
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("Imported 2 invoices with 2 distribution lines")));
    // The keys the system's re-check looks up: vendor as stored, invoice right-justified when a number.
    EXPECT_EQ(keys(QStringLiteral("NEW_API_R1"), { QStringLiteral("OIVND"), QStringLiteral("OIINV") }),
        (QStringList { QStringLiteral("       200|           5531"), QStringLiteral("ACME|A-21007") }));
}

TEST_F(LedgerTasksTest, RefusedInvoiceFileWritesNothing)
{
    make({ QStringLiteral("APM") });
    const struct {
        QString refused;
        const char* complaint;
    } cases[] = {
        { invoiceLine(QStringLiteral("NOSUCH"), QStringLiteral("77")),
            "line 3: vendor NOSUCH does not exist" },
        { invoiceLine(QStringLiteral("200"), QStringLiteral("4471")),
            "line 3: invoice 4471 of vendor 200 is already in" },
        { invoiceLine(QStringLiteral("ACME"), QStringLiteral("A-21007")),
            "line 3: invoice A-21007 of vendor ACME is given twice" },
    };
    for (const auto& c : cases) {
        exportFile(QStringLiteral("APInv.txt"),
            { invoiceLine(QStringLiteral("ACME"), QStringLiteral("A-21007")), distributionLine(),
                c.refused });
        const HostTaskResult result = run(HostModule::AccountsPayable, QStringLiteral("7045"));
        EXPECT_EQ(result.exitCode, HostTaskExit::Refused);
        EXPECT_TRUE(result.message.contains(QString::fromLatin1(c.complaint)))
            << result.message.toStdString();
        EXPECT_TRUE(keys(QStringLiteral("NEW_API_R1"), { QStringLiteral("OIVND") }).isEmpty());
    }
}

// --- vendor entry ----------------------------------------------------------

class ScriptedUi final : public HostTaskUi {
public:
    // No value stands for a person who cancels the entry. The answer is not used up, so it serves
    // each call until the test changes it.
    std::optional<HostVendorDetails> answer;
    // Records each code as the task passes it, which shows whether and in what form the screen was
    // asked for.
    QStringList asked;
    std::optional<HostVendorDetails> enterNewVendor(const QString& vendor) override
    {
        asked << vendor;
        return answer;
    }
};

TEST_F(LedgerTasksTest, VendorEntryShowsOrAddsAVendor)
{
    make({ QStringLiteral("APM") });
    // An existing vendor is shown without a ui: the screen is needed only to add one.
    const HostTaskResult shown
        = run(HostModule::AccountsPayable, QStringLiteral("3160"), { QStringLiteral("200") });
    EXPECT_EQ(shown.exitCode, HostTaskExit::Done);
    EXPECT_EQ(shown.message,
        QStringLiteral(
            "Vendor 200: Cascade Ready-Mix Concrete, 1200 Gravel Pit Rd, Eugene OR 97402, 541-555-0110"));

    ScriptedUi ui;
    ui.answer = HostVendorDetails { QStringLiteral("Willamette Rebar Co"), QStringLiteral("5 Steel Way"),
        QString(), QStringLiteral("Albany"), QStringLiteral("OR"), QStringLiteral("97321"),
        QStringLiteral("(541) 555-0199"), 1 };
    const HostTaskResult added
        = run(HostModule::AccountsPayable, QStringLiteral("3160"), { QStringLiteral("450") }, &ui);
    EXPECT_EQ(added.exitCode, HostTaskExit::Done) << added.message.toStdString();
    EXPECT_EQ(added.message, QStringLiteral("Vendor 450 added: Willamette Rebar Co."));
    // The screen gets the code padded as it will be stored, and it was asked once; the message to
    // the user shows plain 450.
    EXPECT_EQ(ui.asked, QStringList { QStringLiteral("       450") });
    EXPECT_TRUE(keys(QStringLiteral("MASTER_APM_R9"), { QStringLiteral("VENDOR") })
                    .contains(QStringLiteral("       450")));
    // A second run without a ui finds the vendor, so the details were written to the ledger and
    // not just echoed. The blank second address line leaves no gap in the text.
    EXPECT_TRUE(run(HostModule::AccountsPayable, QStringLiteral("3160"), { QStringLiteral("450") })
                    .message.startsWith(
                        QStringLiteral("Vendor 450: Willamette Rebar Co, 5 Steel Way, Albany OR 97321")));

    // Cancelling the entry is reported in words, and no vendor is added.
    ui.answer.reset();
    EXPECT_EQ(
        run(HostModule::AccountsPayable, QStringLiteral("3160"), { QStringLiteral("NEWCO") }, &ui).message,
        QStringLiteral("Vendor NEWCO was not added."));
}

TEST_F(LedgerTasksTest, VendorEntryRefusals)
{
    make({ QStringLiteral("APM") });
    HostCompanyFile company = HostCompanyFile::load(host.companyFolder);
    HostUser& clerk = company.addUser(QStringLiteral("CLERK"));
    // Sharing DEMO's hash lets the clerk log in with the credential that run() passes by default.
    clerk.credentialHash = company.findUser(QStringLiteral("DEMO"))->credentialHash;
    // The clerk may start the vendor entry and nothing else, which separates the right to look
    // vendors up from the right to add them.
    clerk.options[QStringLiteral("AP")] = { 3160 };
    // The task is given only the folder and loads the company from there, so the new user must be
    // on disk first.
    company.save(host.companyFolder);

    ScriptedUi ui;
    // A name of 33 characters against the limit of 30. The clerk's case uses the same answer and
    // is still refused for want of rights, so the rights count before the details do.
    ui.answer = HostVendorDetails { QString(33, u'x'), QString(), QString(), QString(), QString(), QString(),
        QString(), 1 };
    const struct {
        QString user;
        QString vendor;
        bool withUi;
        int exitCode;
        const char* complaint;
    } cases[] = {
        { QStringLiteral("CLERK"), QStringLiteral("NEWCO"), true, HostTaskExit::Denied,
            "may not add vendors" },
        { QStringLiteral("DEMO"), QStringLiteral("NEWCO"), false, HostTaskExit::Refused, "needs a display" },
        { QStringLiteral("DEMO"), QStringLiteral("NEWCO"), true, HostTaskExit::Refused,
            "name is longer than 30" },
        { QStringLiteral("DEMO"), QString(), true, HostTaskExit::Refused, "needs a vendor code" },
        { QStringLiteral("DEMO"), QStringLiteral("VERYLONGCODE1"), true, HostTaskExit::Refused,
            "longer than 10" },
    };
    for (const auto& c : cases) {
        // A null code means that no argument is passed at all. The ui is left out where the host
        // is to have no display.
        const HostTaskResult result = run(HostModule::AccountsPayable, QStringLiteral("3160"),
            c.vendor.isNull() ? QStringList() : QStringList { c.vendor }, c.withUi ? &ui : nullptr, c.user);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(QString::fromLatin1(c.complaint)))
            << result.message.toStdString();
    }
    // The clerk may still look vendors up.
    EXPECT_EQ(run(HostModule::AccountsPayable, QStringLiteral("3160"), { QStringLiteral("ACME") }, nullptr,
                  QStringLiteral("CLERK"))
                  .exitCode,
        HostTaskExit::Done);
    // NEWCO was tried for lack of rights, for lack of a display and with a bad name, and none of
    // the three may have left a record.
    EXPECT_FALSE(keys(QStringLiteral("MASTER_APM_R9"), { QStringLiteral("VENDOR") })
                     .contains(QStringLiteral("NEWCO")));
}

}
