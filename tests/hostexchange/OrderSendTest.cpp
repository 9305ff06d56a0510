// The order send on the sample company, with the host stand-in's job cost
// importing each file: the README's order (ACME, four lines, 1316.00) goes
// out as one C and four CI records and the host holds it; a line the host
// lost goes again alone, then nothing; a change order adding a line; a
// subcontract order with its details; a change order the host committed
// (USTATUS 5); an order held back until mended; a failure inside the
// transaction; a send whose program died after the commit.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "data/FolderSettings.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "host/HostInstallation.h"
#include "host/HostLedgerFiles.h"
#include "host/HostPrograms.h"
#include "host/HostTasks.h"
#include "host/MacroRunner.h"
#include "host/import/CommitmentImportFile.h"
#include "hostexchange/ImportFiles.h"
#include "inquiries/ChangeOrderImport.h"
#include "orders/CloseOrders.h"
#include "orders/POVarData.h"
#include "hostexchange/OrderSend.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/hostexchange/SendFixture.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

using fieldaccess::fieldOf;

using sendfixture::append;
using sendfixture::kCredential;
using sendfixture::value;

class OrderSendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dateStyle = HostInstallation::fromRegistry()->dateStyle(company.sample.companyFolder);
        destination = ExportFileFolder;
        ASSERT_FALSE(destination.isEmpty());
        QDir().mkpath(destination);
        // The written format and readBack() must come from the same style: with style 3, for
        // example, the file gets yyyy-MM-dd and the reader is told 3.
        file.dateFormat = sendfixture::dateFormatOfStyle(dateStyle);
        file.now = QDateTime::currentDateTime();
    }

    // Takes four line numbers per call, so two orders in one test do not share a polineno: the
    // first gets 9001 to 9004, the second 9005 to 9008. value() finds a line by that number alone,
    // so a repeat could return the other order's line.
    void appendReadmeOrder(const QString& order)
    {
        sendfixture::appendReadmeOrder(order, nextLineNo);
        nextLineNo += 4;
    }

    // Sends and saves the file, as the window does after the commit.
    OrderSendResult send(bool save = true)
    {
        // A new sender for each call carries no state over from the last, so what goes out a
        // second time follows from the stored records. If Run throws, Save is not reached and the
        // file on disk stays as it was.
        OrderSend sender(QZDM->KQDATA, *KQJCDM);
        OrderSendResult result = sender.Run({}, file);
        if (save)
            ImportFiles::Save(destination, QStringLiteral("JCCommit.TXT"), result.lines);
        return result;
    }
    HostTaskResult import() { return sendfixture::importCommitments(company.sample.companyFolder); }
    CommitmentImportFile readBack()
    {
        return CommitmentImportFile::read(ImportFiles::Path(destination, QStringLiteral("JCCommit.TXT")), dateStyle);
    }
    // Deletes a host record as the host would (under the file's owner name).
    void deleteHostRecord(const char* definition, const QString& index, const QVariantList& key)
    {
        HostLedgerFiles::LedgerDatabase ledger(company.sample.companyFolder + QLatin1Char('/'),
            QStringLiteral("master_JCM"), HostInstallation::fromRegistry()->ownerNameKey());
        const std::unique_ptr<TtbTable> table = ledger.openForWriting(QString::fromLatin1(definition));
        table->SetIndexFieldNames(index);
        ASSERT_TRUE(table->FindKey(key));
        table->Delete();
    }
    // The import runs outside this table object, so the table is refreshed before the search. The
    // caller must already have chosen the index that key belongs to.
    bool host(TtbTable& table, const QVariantList& key)
    {
        table.Refresh();
        return table.FindKey(key);
    }

    OrderEntryCompany company;
    int dateStyle = 0;
    int nextLineNo = 9001;
    QString destination;
    CommitmentFileSettings file;
};

TEST_F(OrderSendTest, ReadmeOrderThenLostLineThenNothing)
{
    appendReadmeOrder(QStringLiteral("1001"));
    append("poheader", { { "ponumber", "1002" }, { "postatus", 1 }, { "supplier", "ACME" } }); // pending: never sent
    const OrderSendResult first = send();
    EXPECT_EQ(first.sequence, 1);
    const CommitmentImportFile written = readBack();
    ASSERT_EQ(written.commitments.size(), 1u);
    EXPECT_EQ(written.commitments[0].order.trimmed(), QStringLiteral("1001"));
    EXPECT_EQ(written.commitments[0].vendor, QStringLiteral("ACME"));
    EXPECT_EQ(written.commitments[0].description, QStringLiteral("Framing and site supplies"));
    EXPECT_TRUE(written.commitments[0].committed);
    ASSERT_EQ(written.items.size(), 4u);
    // A record without an amount counts as 0 here, so a missing one shows up in the total. The
    // four lines give 342 + 822 + 2 + 150 = 1316.
    double total = 0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(written.items[size_t(i)].item, i + 1);
        total += written.items[size_t(i)].amount.value_or(0);
    }
    EXPECT_DOUBLE_EQ(total, 1316.0);
    EXPECT_EQ(written.items[1].job, QStringLiteral("24-1002"));
    EXPECT_EQ(written.items[1].description, QStringLiteral("2x6x10 SPF framing lumber"));

    ASSERT_EQ(import().exitCode, HostTaskExit::Done);
    TKQJCDM& jc = *KQJCDM;
    jc.COMMITMENTS.SetIndexFieldNames(QStringLiteral("SUB"));
    // The host keeps the order number right-aligned in twelve characters, eight blanks and then
    // 1001, and the search uses that form; the order's own tables hold plain 1001.
    ASSERT_TRUE(host(jc.COMMITMENTS, { QStringLiteral("        1001") }));
    EXPECT_EQ(fieldOf(jc.COMMITMENTS, "SCMMTED").AsInteger(), 1);
    EXPECT_TRUE(value("poheader", "ponumber", "1001", "postedtokq").toBool());
    EXPECT_EQ(value("poheader", "ponumber", "1001", "popostsequence").toInt(), 1);
    EXPECT_EQ(value("podetail", "polineno", 9002, "postingseq").toInt(), 1);

    // The host loses item 2: the next send writes that one line again.
    deleteHostRecord("MASTER_JCM_R13", QStringLiteral("ISUB;ITEM"), { QStringLiteral("        1001"), 2 });
    const OrderSendResult second = send();
    ASSERT_EQ(second.lines.size(), 1);
    EXPECT_TRUE(second.lines[0].startsWith(QStringLiteral("CI,\"1001\",2,"))) << second.lines[0].toStdString();
    EXPECT_TRUE(second.lines[0].endsWith(QStringLiteral(",822,"))) << "a re-sent line's amount in number form";
    ASSERT_EQ(import().exitCode, HostTaskExit::Done);

    const OrderSendResult third = send();
    // An empty send still uses up a number: the first two sends took 1 and 2, this one 3.
    EXPECT_EQ(third.sequence, 3);
    EXPECT_TRUE(third.lines.isEmpty());
    QFile empty(ImportFiles::Path(destination, QStringLiteral("JCCommit.TXT")));
    EXPECT_EQ(empty.size(), 0);
}

TEST_F(OrderSendTest, ChangeOrderNewLineAndSubcontractDetails)
{
    appendReadmeOrder(QStringLiteral("1001"));
    send();
    ASSERT_EQ(import().exitCode, HostTaskExit::Done);
    // A committed change order adding line 5, and one changing line 1.
    append("podetail", { { "ponumber", "1001" }, { "polineno", 9100 }, { "poline", 5 }, { "povarid", 1 },
        { "job", "24-1002" }, { "origqtyordered", 3.0 }, { "origextendedvalue", 30.0 } });
    append("povar", { { "ponumber", "1001" }, { "povarno", "    1" }, { "vardesc", "More lumber" },
        { "povardate", QDate::currentDate() }, { "committed", true } });
    append("povardet", { { "ponumber", "1001" }, { "povarno", "    1" }, { "polineno", 9100 }, { "newpoline", true },
        { "qtyordered", 3.0 }, { "extendedvalue", 30.0 } });
    append("povardet", { { "ponumber", "1001" }, { "povarno", "    1" }, { "polineno", 4242 },
        { "qtyordered", 1.0 }, { "extendedvalue", 5.0 } }); // its order line is missing: line 1
    // A subcontract order with its details.
    append("poheader", { { "ponumber", "1003" }, { "potype", "4" }, { "supplier", "PACELEC" }, { "postatus", 2 },
        { "podesc", "Roofing" } });
    append("poheadsd", { { "ponumber", "1003" }, { "scope", "Tear-off and re-roof" }, { "sciss", true } });

    sendfixture::setControl("autocommitcos", true); // the host commits the change order (USTATUS 5)
    const OrderSendResult sent = send();
    QStringList kinds;
    for (const QString& line : sent.lines)
        kinds << line.section(u',', 0, 0);
    EXPECT_EQ(kinds, (QStringList { "C", "CI", "CCO", "CCOI", "CCOI" }));
    // The record ends in a comma, so split gives one empty part after the 91 fields. Counting by
    // commas works because no value in the record holds one.
    EXPECT_EQ(sent.lines[0].split(u',').size(), 92) << "a subcontract order with details has 91 fields";
    // polineno 4242 has no podetail record and goes out as item 1 with quantity 1 and amount 5. It
    // comes before item 5 although it was appended after it.
    EXPECT_EQ(sent.lines[3], QStringLiteral("CCOI,\"1001\",    1,1,,1,5,"));
    EXPECT_EQ(sent.lines[4], QStringLiteral("CCOI,\"1001\",    1,5,,3,30,"));
    ASSERT_EQ(import().exitCode, HostTaskExit::Done) << import().message.toStdString();
    EXPECT_TRUE(value("povar", "ponumber", "1001", "postedtokq").toBool());
    EXPECT_EQ(value("povardet", "polineno", 9100, "postingsequence").toInt(), 2);

    // The host committed the change order and lost an item of it: the item
    // is not sent again.
    deleteHostRecord("MASTER_JCM_R15", QStringLiteral("UISUB;UISCO;UITEM"),
        { QStringLiteral("        1001"), QStringLiteral("    1"), 5 });
    EXPECT_TRUE(send().lines.isEmpty());
}

// An order whose vendor code holds a comma is held back with its change
// order and named; the others go and the host takes the file. Once the code
// is mended, the next send takes it.
TEST_F(OrderSendTest, AnOrderThatCannotBeWrittenIsHeldBackAndGoesOnceMended)
{
    appendReadmeOrder(QStringLiteral("1001"));
    // Placed between two good orders, so that the test also shows the send carrying on past the
    // one it holds back. Its line number 9500 lies outside the run 9001 to 9008 that the two
    // README orders take.
    append("poheader", { { "ponumber", "1002" }, { "potype", "1" }, { "supplier", "AC,ME" }, { "postatus", 2 },
        { "podate", QDate::currentDate() }, { "committed", true } });
    append("podetail", { { "ponumber", "1002" }, { "polineno", 9500 }, { "poline", 1 }, { "job", "24-1002" },
        { "origqtyordered", 2.0 }, { "origextendedvalue", 20.0 } });
    append("povar", { { "ponumber", "1002" }, { "povarno", "    1" }, { "vardesc", "More" },
        { "povardate", QDate::currentDate() }, { "committed", true } });
    append("povardet", { { "ponumber", "1002" }, { "povarno", "    1" }, { "polineno", 9500 },
        { "qtyordered", 1.0 }, { "extendedvalue", 10.0 } });
    appendReadmeOrder(QStringLiteral("1003"));

    const OrderSendResult first = send();
    ASSERT_EQ(first.heldBack.size(), 1);
    EXPECT_EQ(first.heldBack[0],
        QStringLiteral("The C record of order 1002 cannot be sent: the value \"AC,ME\" holds a comma, a double "
                       "quote or a line break."));
    QStringList orders;
    for (const QString& line : first.lines) {
        // The second field holds the order number, which CI and CCOI records put in quotes, so the
        // quotes are stripped before comparing. Without that, a record of 1002 would slip past the
        // check.
        EXPECT_NE(line.section(u',', 1, 1).remove(u'"').trimmed(), QStringLiteral("1002")) << line.toStdString();
        if (line.startsWith(QStringLiteral("C,")))
            orders << line.section(u',', 1, 1).trimmed();
    }
    EXPECT_EQ(orders, (QStringList { "1001", "1003" }));
    ASSERT_EQ(import().exitCode, HostTaskExit::Done) << import().message.toStdString();
    EXPECT_FALSE(value("poheader", "ponumber", "1002", "postedtokq").toBool());
    EXPECT_FALSE(value("povar", "ponumber", "1002", "postedtokq").toBool());
    EXPECT_EQ(value("podetail", "polineno", 9500, "postingseq").toInt(), 0);

    TtbTable headers(&QZDM->KQDATA);
    headers.SetTableName(QStringLiteral("poheader"));
    headers.Open();
    ASSERT_TRUE(headers.Locate(QStringLiteral("ponumber"), QStringLiteral("1002")));
    headers.Edit();
    fieldOf(headers, "supplier").SetAsString(QStringLiteral("ACME"));
    headers.Post();
    const OrderSendResult mended = send();
    EXPECT_TRUE(mended.heldBack.isEmpty());
    QStringList kinds;
    for (const QString& line : mended.lines)
        kinds << line.section(u',', 0, 0);
    EXPECT_EQ(kinds, (QStringList { "C", "CI", "CCO", "CCOI" }));
    ASSERT_EQ(import().exitCode, HostTaskExit::Done) << import().message.toStdString();
    KQJCDM->COMMITMENTS.SetIndexFieldNames(QStringLiteral("SUB"));
    EXPECT_TRUE(host(KQJCDM->COMMITMENTS, { QStringLiteral("        1002") }));
    EXPECT_TRUE(send().lines.isEmpty());
}

TEST_F(OrderSendTest, MacroRunnerImportsTheFile)
{
    appendReadmeOrder(QStringLiteral("1001"));
    send();
    const QString macro = ImportFiles::Path(destination, QStringLiteral("jccommit.mac"));
    // This local file hides the fixture's settings of the same name, which send() has already used
    // above.
    QFile file(macro);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("; commitments\nJC 7045\n");
    file.close();
    const HostTaskResult result = MacroRunner::run({ macro, QStringLiteral("DEMO"), kCredential }, destination);
    ASSERT_EQ(result.exitCode, HostTaskExit::Done) << result.message.toStdString();
    KQJCDM->COMMITMENTS.SetIndexFieldNames(QStringLiteral("SUB"));
    EXPECT_TRUE(host(KQJCDM->COMMITMENTS, { QStringLiteral("        1001") }));
    EXPECT_EQ(MacroRunner::run({ macro, QStringLiteral("DEMO"), QStringLiteral("wrong") }, destination).exitCode,
        HostTaskExit::Denied);
}

TEST_F(OrderSendTest, FailureInsideTheTransactionChangesNothing)
{
    appendReadmeOrder(QStringLiteral("1001"));
    const QString path = ImportFiles::Path(destination, QStringLiteral("JCCommit.TXT"));
    QFile::remove(path);
    // The third write, the last: the sequence, the lines' marks, then the
    // order's fail.
    FaultInjection::FailAtWrite(3);
    // Run throws out of send() before Save is reached, which is why no file may appear afterwards.
    EXPECT_THROW(send(), Exception);
    // EXPECT_THROW does not end the test when nothing is thrown, so this line is reached either
    // way and the fault cannot strike a later write.
    FaultInjection::Clear();
    EXPECT_FALSE(value("poheader", "ponumber", "1001", "postedtokq").toBool());
    EXPECT_EQ(value("podetail", "polineno", 9001, "postingseq").toInt(), 0);
    // The null key makes value() read the first control record. The first write had already moved
    // the sequence on, so 0 shows that it was undone with the rest.
    EXPECT_EQ(value("control", "kqcmpostseq", QVariant(), "kqcmpostseq").toInt(), 0);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(OrderSendTest, SendKilledAfterCommitIsFinishedOnceByTheNext)
{
    appendReadmeOrder(QStringLiteral("1001"));
    send(false); // committed, the program dies before the file
    const OrderSendResult next = send();
    // The order and its lines were marked by the committed send, yet the host holds none of them,
    // so all five records, one C and four CI, are written again.
    ASSERT_EQ(next.lines.size(), 5) << next.lines.join(u'\n').toStdString();
    EXPECT_TRUE(next.lines[0].startsWith(QStringLiteral("C,")));
    ASSERT_EQ(import().exitCode, HostTaskExit::Done);
    EXPECT_TRUE(send().lines.isEmpty()) << "each record goes once";
    TKQJCDM& jc = *KQJCDM;
    jc.COMMITMENTS.SetIndexFieldNames(QStringLiteral("SUB"));
    // The range runs from one key to the same key, so the count is the number of commitments under
    // that order; 2 would mean the repeated send had left a duplicate at the host.
    jc.COMMITMENTS.SetRange({ QStringLiteral("        1001") }, { QStringLiteral("        1001") });
    EXPECT_EQ(jc.COMMITMENTS.RecordCount(), 1);
    jc.COMMITMENTS.CancelRange();
}

// The change orders of one order numbered by the change-order import,
// Close Orders and the change-order window, beside one an older import
// stored without its blanks: each takes the next number of its own, stored
// in one form, and the send that follows is taken by the host.
TEST_F(OrderSendTest, ChangeOrdersOfEveryPathGoUnderNumbersOfTheirOwn)
{
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    company.setUser({ { QStringLiteral("povarapplmt"), 100000.0 } });
    appendReadmeOrder(QStringLiteral("1001"));
    append("povar", { { "ponumber", "1001" }, { "povarno", "1" }, { "povardate", QDate::currentDate() },
                        { "postatus", 2 }, { "committed", true } });
    // The stored "1" has no blanks in front, while new numbers are five characters wide. The
    // counter is set to match it, so the next number due is 2.
    sendfixture::setField("poheader", "ponumber", "1001", "lastvarno", 1);
    // Writes a sheet with one data row and imports it. The CO column says 1 each time, a number
    // the order already has, and the import gives the next free one instead. The line passed in
    // must be one the order lacks, such as 5 after the four README lines, since the expected
    // result is an added line. The second call overwrites changes.xls.
    const auto importChangeOrder = [&](int line) {
        sheet::Workbook workbook;
        sheet::Worksheet& sheet = workbook.addSheet(QStringLiteral("Sheet1"));
        const QStringList columns { "OrderNum", "CO", "CommitItem Number", "ItemDesc", "Job", "OrderQty", "OrderAmt" };
        for (int c = 0; c < columns.size(); ++c)
            sheet.setText(1, c + 1, columns[c]);
        sheet.setText(2, 1, QStringLiteral("1001"));
        sheet.setText(2, 2, QStringLiteral("1"));
        sheet.setNumber(2, 3, line);
        sheet.setText(2, 4, QStringLiteral("More lumber"));
        sheet.setText(2, 5, QStringLiteral("24-1002"));
        sheet.setText(2, 6, QStringLiteral("3"));
        sheet.setNumber(2, 7, 30);
        const QString path = QDir(destination).filePath(QStringLiteral("changes.xls"));
        workbook.saveAs(path);
        TImportCOsDM import(*QZDM);
        import.Committed = true;
        import.OpenSourceFile(path);
        EXPECT_EQ(import.ImportChangeOrders(), QStringList { "Line 1 ADDED." });
    };
    const auto lastNumber = [] { return value("poheader", "ponumber", "1001", "lastvarno").toInt(); };

    importChangeOrder(5);
    EXPECT_EQ(lastNumber(), 2);
    std::vector<orders::CloseRow> close(1);
    close[0].order = QStringLiteral("1001");
    close[0].marks = { true, true };
    orders::RunCloseOrders(QZDM->KQDATA, close, 0, QDate::currentDate());
    ASSERT_EQ(close[0].processed, orders::CloseProcessed::Done) << close[0].failure.toStdString();
    EXPECT_EQ(lastNumber(), 3);
    {
        POVarView view;
        POVarData window(QZDM->KQDATA, view);
        window.Open();
        window.WindowActive = true;
        window.OrderBoxExit(QStringLiteral("1001"));
        ASSERT_TRUE(window.NewChangeOrder(QStringLiteral("1001")));
        EXPECT_EQ(window.ChangeOrderNumber(), QStringLiteral("    4"));
        window.CloseDown();
    }
    importChangeOrder(6);
    EXPECT_EQ(lastNumber(), 5);
    QStringList numbers;
    TtbTable changeOrders(&QZDM->KQDATA);
    changeOrders.SetTableName(QStringLiteral("povar"));
    changeOrders.Open();
    for (changeOrders.First(); !changeOrders.Eof(); changeOrders.Next())
        numbers << fieldOf(changeOrders, "povarno").AsString();
    numbers.sort();
    // Sorted as text, a blank comes before any digit, so the unpadded "1" is last. Five entries,
    // no two alike, show that no path reused a number.
    EXPECT_EQ(numbers, QStringList({ "    2", "    3", "    4", "    5", "1" }));

    send();
    const HostTaskResult taken = import();
    ASSERT_EQ(taken.exitCode, HostTaskExit::Done) << taken.message.toStdString();
    // Number 4 is left out: the test only opened it in the window and makes no claim on whether it
    // was sent. "1" is looked up in the form it was stored in, without blanks.
    for (const char* number : { "1", "    2", "    3", "    5" }) {
        ASSERT_TRUE(changeOrders.Locate(QStringLiteral("povarno"), QLatin1String(number), {}));
        EXPECT_TRUE(fieldOf(changeOrders, "postedtokq").AsBoolean()) << number;
    }
    EXPECT_EQ(script.failures(), QStringList());
}

}
