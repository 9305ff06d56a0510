/*
 * Imports orders from comma-separated text files and checks the accepted and rejected orders, the
 * stored records and the automatic commit. Check reads a file and sorts its orders into accepted
 * ones and reject lines, Write stores the accepted ones and returns their numbers, and
 * CommitImportedOrders takes those numbers and commits what the user may commit. The calls must
 * come in that order, and FileNumbers has to be set before Check when the file's own numbers are
 * to be kept. The tests also cover held records, undone writes, a second process drawing numbers,
 * and files damaged in many ways.
 */
#include "inquiries/CsvOrderImport.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>

#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "inquiries/ImportedOrderCommit.h"
#include "data/PostingFlags.h"
#include "data/ControlSettings.h"
#include "platform/core/ScopedFlag.h"
#include "platform/core/Errors.h"
#include "platform/core/TextLines.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Table.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/support/TestSupport.h"
#include "tests/inquiries/ImportedOrderRows.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

using fieldaccess::fieldOf;

// Field positions: 1 type, 2 order, 3 commitment type, 4 description,
// 5 vendor, 6 date; lines: 4 description, 8 job, 9 extra, 10 cost code,
// 11 category, 14 quantity, 15 rate, 17 amount, 19 received, 21 item.
const QString kHeader = QStringLiteral("C,IMP1,0,Imported order,ACME,02/03/2026");
// Builds a commitment line of 21 fields from the ones a test varies; the rest are fixed or blank.
// An order of 2 at 5 with amount 0 gives "CI,IMP1,,Line,,,text,,,,,,,2,5,EA,0,,,,". Values are not
// quoted, so a comma in one would move all fields after it.
QString line(const QString& order, const QString& job, const QString& costCode, const QString& category,
    const QString& quantity, const QString& rate, const QString& amount, const QString& received = {},
    const QString& item = {})
{
    // All nine values are put in by a single arg call. In a chain of calls, a value containing
    // something like %2 would itself be replaced by the next one.
    return QStringLiteral("CI,%1,,Line,,,text,%2,,%3,%4,,,%5,%6,EA,%7,,%8,,%9")
        .arg(order, job, costCode, category, quantity, rate, amount, received, item);
}

// Each test gets its own company and folder, so the numbers IMP1 to IMP3 are free at the start and
// can be used again from test to test.
class CsvOrderImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The format must be month-first before a check reads the 02/03/2026 of the usual header;
        // the old one is kept for TearDown because it is shared by the process.
        savedFormat = FormatSettings::ShortDateFormat();
        FormatSettings::SetShortDateFormat(QStringLiteral("MM/dd/yyyy"));
        // The automatic commit holds the user's limit.
        company.setUser({ { QStringLiteral("poapplmt"), 100000.0 } });
    }
    void TearDown() override { FormatSettings::SetShortDateFormat(savedFormat); }

    // Writes the lines as UTF-8, each ended by CR LF, and returns the path. The same orders.txt is
    // cut to nothing and filled again on each call, so a test can check several files one after
    // another.
    QString write(const QStringList& lines)
    {
        const QString path = folder.filePath(QStringLiteral("orders.txt"));
        QFile file(path);
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value, which this
        // function cannot do.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QString& text : lines)
            file.write(text.toUtf8() + "\r\n");
        return path;
    }



    OrderEntryCompany company;
    QTemporaryDir folder;
    QString savedFormat;
};

TEST_F(CsvOrderImportTest, RejectedLinesCarryTheirReasons)
{
    // Each case is one line under the usual header, with the reasons that must be appended to it.
    // An empty text means the order is accepted. The unknown job appears without its dash and
    // right-aligned to ten characters: four blanks and 999999. A line with several errors gets
    // them all.
    const struct {
        const char* label;
        QString line;
        QString reasons;
    } cases[] = {
        { "a good stock line", line("IMP1", "", "", "", "2", "5", "0"), "" },
        { "an unknown job", line("IMP1", "99-9999", "01-50-100", "MAT", "1", "1", ""),
            ", - Job     999999 not valid" },
        { "another order number", line("IMP2", "", "", "", "1", "1", ""), ", - PO number not same as in Header" },
        { "numbers that are not", line("IMP1", "", "", "", "x", "y", "z"),
            ", - Amount not a valid number, - Units/Qty not a valid number, - Rate not a valid number" },
        { "a cost code without a job", line("IMP1", "", "01-50-100", "", "1", "1", ""),
            ", - Cost code exists without a job" },
        { "an unknown item", line("IMP1", "", "", "", "1", "1", "", "", "NO-SUCH-ITEM"),
            ", - Invalid item code" },
    };
    for (const auto& c : cases) {
        CsvOrderImport import(*QZDM);
        import.Check(write({ kHeader, c.line }));
        const bool rejected = !c.reasons.isEmpty();
        // The count is of orders, not of lines or reasons: three bad numbers in one line still
        // make one rejected order.
        EXPECT_EQ(import.RejectedOrders(), rejected ? 1 : 0) << c.label;
        if (rejected) {
            // The reject lines hold the whole order, including its faultless header. Only the line
            // at fault has reasons added to its end.
            EXPECT_EQ(import.RejectLines(), QStringList({ kHeader, c.line + c.reasons })) << c.label;
        }
    }
}

// A record another workstation holds is waited for, as the change-order
// and issue imports wait, rather than failing the whole write.
TEST_F(CsvOrderImportTest, AWriteMeetingAHeldRecordWaitsAndGoesIn)
{
    ScriptedDialogService script;
    // The script is declared first and so outlives the installation that refers to it.
    DialogServiceInstallation installation { script };
    CsvOrderImport import(*QZDM);
    import.Check(write({ kHeader, line("IMP1", "", "", "", "2", "5", "0") }));
    // Lets a write meet a record in use. The write has to be tried again, as the injected error
    // alone would otherwise end the import.
    FaultInjection::CallAtWrite(1, [] {
        throw EDatabaseError(QStringLiteral("The record is in use"), BtrieveStatus::RecordInUse);
    });
    const QStringList written = import.Write();
    FaultInjection::Clear();
    // An ASSERT, because the next check reads the first element. The number has to be taken from
    // the result, since without FileNumbers the order is not stored as IMP1.
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(importtest::RowCount("podetail", written.first()), 1);
    // The script must have noted no failure either, as the wait is to pass without troubling the
    // user.
    EXPECT_EQ(script.failures(), QStringList());
}

TEST_F(CsvOrderImportTest, FileFormatErrorsStopTheCheck)
{
    // Errors in the form of the file end the whole check with an exception, unlike errors in an
    // order, which end up in the reject lines.
    const struct {
        QStringList lines;
        QString message;
    } cases[] = {
        { { line("IMP1", "", "", "", "1", "1", "") }, "First line is not a header" },
        { { kHeader, "X,1" }, "The selected file does not appear to be the correct format." },
    };
    for (const auto& c : cases) {
        CsvOrderImport import(*QZDM);
        try {
            import.Check(write(c.lines));
            ADD_FAILURE() << c.message.toStdString();
        } catch (const Exception& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
    // This function returns its refusal as text and throws nothing. A file without any header is
    // not in the correct format, while one whose header comes too late is told that its first line
    // is no header.
    EXPECT_EQ(CsvOrderFileRefusal(write({ "CI,1" })), QStringLiteral("File is not the correct format"));
    EXPECT_EQ(CsvOrderFileRefusal(write({ "CI,1", kHeader })), QStringLiteral("First line is not a header"));
    // Change orders come only in the host send, which is no order file.
    EXPECT_TRUE(CsvOrderFileRefusal(write({ "CCO,1", kHeader })).contains(QStringLiteral(" is a host send ")));
}

TEST_F(CsvOrderImportTest, WritesAcceptedOrdersCompletesAndCommitsThem)
{
    // The company id of the vendor names it; a day-first date under a
    // month-first format becomes today's; a trailing header is ignored.
    const QString header = QStringLiteral("C,IMP1,0,Imported order,CONTACTID:AB-ACME,31/12/2004");
    CsvOrderImport import(*QZDM);
    import.FileNumbers = true;
    import.Check(write({ header, line("IMP1", "", "", "", "10", "2.5", "0", "10", "CEMENT-94"),
        line("IMP1", "", "", "", "4", "3", "50", "4"), QStringLiteral("C,IMP9,0,Alone,ACME,") }));
    // On failure the reject lines are printed, since they carry the reason why the order was not
    // accepted.
    ASSERT_EQ(import.AcceptedOrders(), 1) << import.RejectLines().join(u'\n').toStdString();
    // Reading dates must not leave another format behind, even when the file's date did not fit
    // the current one.
    EXPECT_EQ(FormatSettings::ShortDateFormat(), QStringLiteral("MM/dd/yyyy"));
    const QStringList written = import.Write();
    ASSERT_EQ(written, QStringList { QStringLiteral("IMP1") });
    EXPECT_EQ(importtest::RowCount("podetail", "IMP1"), 2);
    EXPECT_EQ(importtest::HeaderValue("IMP1", "supplier").toString().trimmed(), QStringLiteral("ACME"));
    EXPECT_EQ(importtest::HeaderValue("IMP1", "podate").toDate(), QDate::currentDate());
    // The first line gives amount 0, so quantity times rate counts: 10 x 2.5 = 25. The second
    // gives 50, which is kept although 4 x 3 would be 12.
    EXPECT_DOUBLE_EQ(importtest::HeaderValue("IMP1", "poorigamount").toDouble(), 25 + 50);
    // Every line received in full: the order is stored complete with them.
    EXPECT_EQ(importtest::HeaderValue("IMP1", "postatus").toInt(), 5);
    import.MarkCompletedOrders(written);
    // Marking completed orders after the write finds this one complete already and leaves its
    // status at 5.
    EXPECT_EQ(importtest::HeaderValue("IMP1", "postatus").toInt(), 5);
    CommitImportedOrders(*QZDM, written, QStringLiteral("Import CSV Orders"));
    // Committing takes the order from complete to committed, status 2, so the status alone no
    // longer shows that all of it was received.
    EXPECT_EQ(importtest::HeaderValue("IMP1", "postatus").toInt(), 2);
    EXPECT_TRUE(importtest::HeaderValue("IMP1", "committed").toBool());
    // The number now stands: a second import of it is refused.
    CsvOrderImport again(*QZDM);
    // Only with FileNumbers does the file's IMP1 clash with the stored order; an import that draws
    // its own numbers would not use it.
    again.FileNumbers = true;
    again.Check(write({ kHeader, line("IMP1", "", "", "", "1", "1", "") }));
    EXPECT_EQ(again.RejectedOrders(), 1);
}

// The order-number claims of this session: an import leaves none behind.
int orderClaims()
{
    // The claims are kept in GFDM's database, while the orders are in QZDM's. A write that fails
    // therefore has to tidy up in both.
    TtbTable claims(&GFDM->GFDATA);
    claims.SetTableName(QStringLiteral("userlocks"));
    claims.Open();
    int n = 0;
    // Only records of document type 1 are counted, so other kinds of lock in the same table do not
    // disturb the result.
    for (claims.First(); !claims.Eof(); claims.Next())
        n += fieldOf(claims, "doctype").AsInteger() == 1;
    return n;
}

// A write stores all accepted orders or none, and in both cases leaves neither a number claim nor
// an open transaction behind.
TEST_F(CsvOrderImportTest, AFailedWriteLeavesNoOrder)
{
    // The company may hold orders already, so the checks compare with this count and not with
    // zero.
    const int before = importtest::RowCount("poheader");
    CsvOrderImport import(*QZDM);
    import.Check(write({ kHeader, line("IMP1", "", "", "", "1", "1", ""),
        QStringLiteral("C,IMP2,0,Second,ACME,"), line("IMP2", "", "", "", "1", "1", "") }));
    ASSERT_EQ(import.AcceptedOrders(), 2);
    import.BeforeLineWritten = [](int index) {
        // The error comes part of the way through the write, so there is work to undo. Afterwards
        // not even the first order may remain.
        if (index == 3)
            throw Exception(QStringLiteral("injected"));
    };
    EXPECT_THROW(import.Write(), Exception);
    EXPECT_EQ(importtest::RowCount("poheader"), before);
    EXPECT_EQ(orderClaims(), 0);
    // A transaction left open on this database would stay in the way of later work, so its end is
    // checked besides the claims.
    EXPECT_FALSE(GFDM->GFDATA.InTransaction());
    // The same orders written: two new numbers, no claim left either.
    import.BeforeLineWritten = {};
    // The failed write does not use up the result of Check. Once the hook is removed, the same
    // object writes the same two orders.
    const QStringList written = import.Write();
    ASSERT_EQ(written.size(), 2);
    // The two orders must not share a number, although both were drawn within one write.
    EXPECT_NE(written.first(), written.last());
    EXPECT_EQ(importtest::RowCount("poheader"), before + 2);
    EXPECT_EQ(orderClaims(), 0);
    EXPECT_FALSE(GFDM->GFDATA.InTransaction());
}

// Another workstation drawing a number while an import is writing never
// receives one of the import's numbers: the import's claims keep it waiting
// until the orders stand.
TEST_F(CsvOrderImportTest, AnotherWorkstationDrawingMeanwhileGetsANumberOfItsOwn)
{
    // FileNumbers is not set, so IMP1 and IMP2 serve only to tie lines to headers. The stored
    // numbers are drawn from the same supply the peer draws from.
    CsvOrderImport import(*QZDM);
    import.Check(write({ kHeader, line("IMP1", "", "", "", "1", "1", ""), QStringLiteral("C,IMP2,0,Second,ACME,"),
        line("IMP2", "", "", "", "1", "1", "") }));
    ASSERT_EQ(import.AcceptedOrders(), 2);
    // Declared outside the hook, because the process has to live on after the hook returns and
    // until Write is done.
    QProcess peer;
    import.BeforeLineWritten = [&](int index) {
        // The hook runs for several lines, but the peer may be started only once.
        if (index != 1)
            return;
        // The peer is a separate program, so it meets the claims through the company's data
        // folder, as another workstation would, and not through memory shared with this test. It
        // signs in as WS9.
        peer.start(QStringLiteral(ORDER_NUMBERING_PEER), { company.dataFolder, QStringLiteral("WS9"),
                                                           QStringLiteral("1"), QStringLiteral("1") });
        ASSERT_TRUE(peer.waitForStarted());
        // Long enough for the peer to reach its claim.
        QThread::msleep(1500);
    };
    const QStringList written = import.Write();
    // The peer is awaited only after Write has returned. Waiting for it inside the hook would hold
    // up the very write whose claims the peer is waiting for. The limit is 120000 ms, two minutes.
    ASSERT_TRUE(peer.waitForFinished(120000));
    const QString output = QString::fromUtf8(peer.readAllStandardOutput()).trimmed();
    EXPECT_EQ(peer.exitCode(), 0) << output.toStdString();
    ASSERT_EQ(written.size(), 2);
    // An empty output would make the next check pass without proving anything, so it is ruled out
    // first.
    EXPECT_FALSE(output.isEmpty());
    EXPECT_FALSE(written.contains(output)) << output.toStdString();
}

TEST_F(CsvOrderImportTest, CommittingImportedOrders)
{
    // Reads the item's quantity on order afresh on each call. A missing item gives -1, and the
    // comparison with before + 10 would then fail.
    const auto onOrder = [] {
        TtbTable items(&QZDM->KQDATA);
        items.SetTableName(QStringLiteral("itmmastr"));
        items.Open();
        return items.Locate(QStringLiteral("itemcode"), QStringLiteral("CEMENT-94"), {})
            ? fieldOf(items, "quantityonorder").AsFloat()
            : -1.0;
    };
    // IMP1: a stock line of 10 and a job line of the same item; IMP2 a plain line.
    CsvOrderImport import(*QZDM);
    import.FileNumbers = true;
    import.Check(write({ kHeader, line("IMP1", "", "", "", "10", "2", "", "", "CEMENT-94"),
        line("IMP1", "24-1002", "06-10-100", "MAT", "3", "2", "", "", "CEMENT-94"),
        QStringLiteral("C,IMP2,0,Second,ACME,"), line("IMP2", "", "", "", "1", "1", "") }));
    ASSERT_EQ(import.AcceptedOrders(), 2) << import.RejectLines().join(u'\n').toStdString();
    const QStringList written = import.Write();
    // Taken after the write and before the commit, so the difference found later is the commit's
    // work alone.
    const double before = onOrder();

    // While orders are sent to the host, nothing is committed.
    ScriptedDialogService script;
    // Holding the flag here stands for a send in progress. The commit must then tell the user and
    // leave the orders as they are.
    ASSERT_TRUE(ClaimPostingFlag(*GFDM, PostingFlag::SendOrders));
    CommitImportedOrders(*QZDM, written, QStringLiteral("Import CSV Orders"));
    ReleasePostingFlag(*GFDM, PostingFlag::SendOrders);
    EXPECT_EQ(script.messages(), QStringList { ImportCommitRefusal(QStringLiteral("Import CSV Orders")) });
    // The order is still pending, status 1. The refusal costs nothing: the same list of numbers is
    // committed once the flag is released.
    EXPECT_EQ(importtest::HeaderValue("IMP1", "postatus").toInt(), 1);

    CommitImportedOrders(*QZDM, written, QStringLiteral("Import CSV Orders"));
    for (const QString& order : written) {
        EXPECT_EQ(importtest::HeaderValue(order, "postatus").toInt(), 2) << order.toStdString();
        EXPECT_TRUE(importtest::HeaderValue(order, "committed").toBool()) << order.toStdString();
    }
    // Only the stock line counts as on order; the header takes its first line's job.
    EXPECT_DOUBLE_EQ(onOrder(), before + 10);
    TtbTable lines(&QZDM->KQDATA);
    lines.SetTableName(QStringLiteral("podetail"));
    lines.Open();
    ASSERT_TRUE(lines.Locate(QStringLiteral("ponumber;poline"), QVariantList { "IMP1", 2 }, {}));
    // Makes sure that the next check does not merely compare two blank jobs.
    EXPECT_FALSE(fieldOf(lines, "job").AsString().trimmed().isEmpty());
    EXPECT_EQ(importtest::HeaderValue("IMP1", "job").toString(), fieldOf(lines, "job").AsString());
}

}

namespace {

// Files as a careless or hostile source writes them: the check's refusal or
// the orders it accepts and the reject lines with their reasons; then the
// write, which stores the accepted orders and draws an order line id for
// each line written and for nothing else.
TEST_F(CsvOrderImportTest, HostileFiles)
{
    const QString good = line("IMP1", "", "", "", "2", "5", "");
    const QString second = QStringLiteral("C,IMP2,0,Second,ACME,");
    // Built from a QChar, because a NUL written inside a string literal would end the text
    // wherever the literal is read as a C string.
    const QString nul(1, QChar(0));
    // Ends after the seventh field, before the job, so quantity, rate and amount are all missing.
    const QString cutLine = QStringLiteral("CI,IMP1,,Line,,,text");
    // The usual header has six fields, so the retainage added here is the seventh.
    const QString bigRetainage = kHeader + QStringLiteral(",1000000");
    const QString goodSecond = line("IMP2", "", "", "", "1", "1", "");
    const QString nulVendor = QStringLiteral("C,IMP1,0,Imported order,AC") + nul + QStringLiteral("ME,02/03/2026");
    // The code has 23 characters. Its first 20, CUTITEM-ABCDEFGHIJKL, would fit the field, so a
    // cut code could pass for another item.
    const QString longItem = line("IMP1", "", "", "", "1", "1", "", "", "CUTITEM-ABCDEFGHIJKLXYZ");
    const QString longJob = line("IMP1", "24-1002-ABCDE", "03-30-100", "MAT", "1", "1", "");
    // The unit has 11 characters, one more than fits. The commas in the pattern make sure that
    // only the whole unit field is replaced.
    const QString longUnit = QString(line("IMP1", "", "", "", "1", "1", "")).replace(",EA,", ",EACHEACHEAC,");
    const QString longVendor = QStringLiteral("C,IMP1,0,Imported order,ACMEACMEACME,02/03/2026");
    const QString longNumber = QStringLiteral("C,CUTORDER0012XYZ,0,Imported order,ACME,02/03/2026");
    const QString longNumberLine = line("CUTORDER0012XYZ", "", "", "", "1", "1", "");
    // One line of 9000000000000 is accepted on its own. Two of them make 18000000000000, which is
    // too large for the order's total, so the reason goes to the header and not to either line.
    const QString bigLine = line("IMP1", "", "", "", "1", "9000000000000", "");
    // A case has either a refusal, when Check throws, or a number of accepted orders with the
    // reject lines of the others. Reject lines include the good lines of a rejected order, because
    // an order goes in whole or not at all. FileNumbers is on where the file's number itself is at
    // issue, such as a repeated one. Quantity times rate is tested too: 100000000 x 100000000 is
    // more than an amount may be.
    const struct {
        const char* name;
        QString text;
        bool fileNumbers;
        int accepted;
        QStringList rejects;
        QString refusal;
        TextEncoding encoding = TextEncoding::Utf8;
    } cases[] = {
        { "LinesEndedByCrAlone",
            kHeader + "\r" + good + "\r" + second + "\r" + line("IMP2", "", "", "", "1", "1", "") + "\r",
            false, 2, {}, {} },
        { "LinesEndedByLf", kHeader + "\n" + good + "\n", false, 1, {}, {} },
        { "ALineCutShort", kHeader + "\r\n" + good + "\r\n" + cutLine + "\r\n", false, 0,
            { kHeader, good, cutLine + ", - Invalid number of fields" }, {} },
        { "AHeaderCutShort", "C,IMP1,0,Imp\r\n" + good + "\r\n", false, 0,
            { "C,IMP1,0,Imp, - Invalid number of fields, - Vendor not valid", good }, {} },
        { "InfiniteQuantity", kHeader + "\r\n" + line("IMP1", "", "", "", "inf", "5", "") + "\r\n", false, 0,
            { kHeader, line("IMP1", "", "", "", "inf", "5", "") + ", - Units/Qty not a valid number" }, {} },
        { "RateNotANumber", kHeader + "\r\n" + line("IMP1", "", "", "", "1", "nan", "") + "\r\n", false, 0,
            { kHeader, line("IMP1", "", "", "", "1", "nan", "") + ", - Rate not a valid number" }, {} },
        { "AmountBeyondADouble", kHeader + "\r\n" + line("IMP1", "", "", "", "1", "1", "1e308") + "\r\n",
            false, 0,
            { kHeader, line("IMP1", "", "", "", "1", "1", "1e308") + ", - Amount not a valid number" }, {} },
        { "TwentyDigitsReceived",
            kHeader + "\r\n" + line("IMP1", "", "", "", "1", "1", "", "12345678901234567890") + "\r\n", false,
            0,
            { kHeader,
                line("IMP1", "", "", "", "1", "1", "", "12345678901234567890")
                    + ", - Already Received not a valid number" },
            {} },
        { "QuantityTimesRateBeyondAnAmount",
            kHeader + "\r\n" + line("IMP1", "", "", "", "100000000", "100000000", "") + "\r\n", false, 0,
            { kHeader,
                line("IMP1", "", "", "", "100000000", "100000000", "") + ", - Amount not a valid number" },
            {} },
        { "ANulInADescription", kHeader + "\r\n" + QString(good).replace("Line", "Li" + nul + "ne") + "\r\n",
            false, 0,
            { kHeader,
                QString(good).replace("Line", "Li" + nul + "ne") + ", - A field holds a NUL character" },
            {} },
        { "RetainageBeyondItsField", bigRetainage + "\r\n" + good + "\r\n", false, 0,
            { bigRetainage + ", - Retainage not a valid number", good }, {} },
        { "AnOrderNumberGivenTwice", kHeader + "\r\n" + good + "\r\n" + kHeader + "\r\n" + good + "\r\n",
            true, 1, { kHeader + ", - PO Number repeated in the import file", good }, {} },
        { "AnEmptyFile", "", false, 0, {}, "First line is not a header" },
        { "OnlyLineEnds", "\r\r\n\n", false, 0, {}, "First line is not a header" },
        { "ANulInTheVendor", nulVendor + "\r\n" + good + "\r\n" + second + "\r\n" + goodSecond + "\r\n", false,
            1, { nulVendor + ", - A field holds a NUL character", good }, {} },
        // Codes longer than their fields are refused before any look-up:
        // cut, they would land on the item, job, vendor or order of that start.
        { "AnItemLongerThanItsField", kHeader + "\r\n" + longItem + "\r\n", false, 0,
            { kHeader, longItem + ", - Item code CUTITEM-ABCDEFGHIJKLXYZ is longer than its 20 characters" }, {} },
        { "AJobLongerThanItsField", kHeader + "\r\n" + longJob + "\r\n", false, 0,
            { kHeader, longJob + ", - Job 241002ABCDE is longer than its 10 characters" }, {} },
        { "AUnitLongerThanItsField", kHeader + "\r\n" + longUnit + "\r\n", false, 0,
            { kHeader, longUnit + ", - Unit EACHEACHEAC is longer than its 10 characters" }, {} },
        { "AVendorLongerThanItsField", longVendor + "\r\n" + good + "\r\n", false, 0,
            { longVendor + ", - Vendor ACMEACMEACME is longer than its 10 characters", good }, {} },
        { "AFileNumberLongerThanItsField", longNumber + "\r\n" + longNumberLine + "\r\n", true, 0,
            { longNumber + ", - PO Number CUTORDER0012XYZ is longer than its 12 characters", longNumberLine },
            {} },
        // Lines that each fit but add up past the order's total, beside an
        // order that goes in.
        { "LinesPastTheOrdersTotal",
            kHeader + "\r\n" + bigLine + "\r\n" + bigLine + "\r\n" + second + "\r\n" + goodSecond + "\r\n", false,
            1, { kHeader + ", - Order total too large", bigLine, bigLine }, {} },
        { "AUtf16FileWithItsMark", kHeader + "\r\n" + good + "\r\n", false, 1, {}, {},
            TextEncoding::Utf16LittleEndian },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QStringLiteral("hostile.txt"));
        {
            // The inner block closes the file, which writes out what is still buffered, before
            // Check opens it.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(EncodeTextFile(c.text, c.encoding));
        }
        // The company lasts through all the cases and the accepted orders pile up in it, so each
        // case measures from where the last one ended.
        const int orders = importtest::RowCount("poheader");
        const int lines = importtest::RowCount("podetail");
        const qint64 counter = importtest::NextOrderLineCounter();
        CsvOrderImport import(*QZDM);
        import.FileNumbers = c.fileNumbers;
        // When Check throws nothing the refusal comes back empty, which is what the cases without
        // a refusal expect. One comparison thus covers both kinds.
        EXPECT_EQ(QString::fromStdString(testsupport::refusalOf([&] { import.Check(path); })), c.refusal);
        // After a refusal there is no checked file to write, so the remaining checks do not apply.
        if (!c.refusal.isEmpty())
            continue;
        EXPECT_EQ(import.AcceptedOrders(), c.accepted);
        EXPECT_EQ(import.RejectLines(), c.rejects);
        // Also run when no order was accepted; it must then return an empty list and store
        // nothing.
        const QStringList written = import.Write();
        EXPECT_EQ(written.size(), c.accepted);
        const int writtenLines = importtest::RowCount("podetail") - lines;
        EXPECT_EQ(importtest::RowCount("poheader"), orders + c.accepted);
        // The counter must move by exactly the lines stored. LinesEndedByCrAlone stores two lines
        // and moves it by 2, while a file whose orders are all rejected leaves it where it was.
        EXPECT_EQ(importtest::NextOrderLineCounter(), counter + writtenLines);
    }
}

// Under advanced approval the automatic commit takes only an order an
// approver made "Ready to Commit", keeping the approver's stamps; the others
// stay imported and pending, unstamped, and the message names them.
TEST_F(CsvOrderImportTest, UnderAdvancedApprovalOnlyAnOrderReadyToCommitIsCommitted)
{
    // The limit is far above these orders, so an order left pending here lacks its approval and is
    // not over the limit.
    company.setUser({ { QStringLiteral("pocommitlmt"), 100000.0 } });
    const ScopedFlag advanced(UseAdvancedApproval);
    CsvOrderImport import(*QZDM);
    import.FileNumbers = true;
    import.Check(write({ kHeader, line("IMP1", "", "", "", "10", "2", ""), QStringLiteral("C,IMP2,0,Second,ACME,"),
        line("IMP2", "", "", "", "1", "2", ""), QStringLiteral("C,IMP3,0,Third,ACME,"),
        line("IMP3", "", "", "", "1", "3", "") }));
    const QStringList written = import.Write();
    ASSERT_EQ(written.size(), 3);
    {
        // The approval states are set straight in the table, in place of an approver's work. IMP2
        // gets state 3, which the commit accepts, IMP3 gets state 1, and IMP1 keeps 0.
        TtbTable orders(&QZDM->KQDATA);
        orders.SetTableName(QStringLiteral("poheader"));
        orders.Open();
        ASSERT_TRUE(orders.Locate(QStringLiteral("ponumber"), QStringLiteral("IMP2"), {}));
        // The fields may be set only between Edit and Post, and Post stores them. Moving on to
        // IMP3 has to wait for that.
        orders.Edit();
        fieldOf(orders, "approvalstate").SetAsInteger(3);
        fieldOf(orders, "approvedby").SetAsString(QStringLiteral("MARIA"));
        orders.Post();
        ASSERT_TRUE(orders.Locate(QStringLiteral("ponumber"), QStringLiteral("IMP3"), {}));
        orders.Edit();
        fieldOf(orders, "approvalstate").SetAsInteger(1);
        orders.Post();
    }
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    CommitImportedOrders(*QZDM, written, QStringLiteral("Import CSV Orders"));
    EXPECT_EQ(importtest::HeaderValue("IMP2", "postatus").toInt(), 2);
    // The commit must leave state 3 and the name MARIA alone and not put the current user in their
    // place.
    EXPECT_EQ(importtest::HeaderValue("IMP2", "approvalstate").toInt(), 3);
    EXPECT_EQ(importtest::HeaderValue("IMP2", "approvedby").toString().trimmed(), QStringLiteral("MARIA"));
    // The two orders that are not ready, with the approval state each had before the commit and
    // has to keep.
    const struct {
        const char* order;
        int approvalState;
    } pending[] = { { "IMP1", 0 }, { "IMP3", 1 } };
    for (const auto& p : pending) {
        SCOPED_TRACE(p.order);
        EXPECT_EQ(importtest::HeaderValue(QLatin1String(p.order), "postatus").toInt(), 1);
        EXPECT_FALSE(importtest::HeaderValue(QLatin1String(p.order), "committed").toBool());
        EXPECT_EQ(importtest::HeaderValue(QLatin1String(p.order), "approvalstate").toInt(), p.approvalState);
        EXPECT_TRUE(importtest::HeaderValue(QLatin1String(p.order), "approvedby").toString().trimmed().isEmpty());
    }
    // One message names both orders, in the order they were written, instead of one message for
    // each.
    EXPECT_EQ(script.messages(),
        QStringList { QStringLiteral(
            "These imported orders are not \"Ready to Commit\" and were not committed: IMP1, IMP3") });
}

// The automatic commit holds the user's limit: an order worth more stays
// imported and pending, and the message names it.
TEST_F(CsvOrderImportTest, TheAutomaticCommitHoldsTheUsersLimit)
{
    // The limit lies between the two orders: IMP1 is worth 10 x 2 = 20 and IMP2 10 x 20 = 200.
    company.setUser({ { QStringLiteral("poapplmt"), 50.0 } });
    CsvOrderImport import(*QZDM);
    import.FileNumbers = true;
    import.Check(write({ kHeader, line("IMP1", "", "", "", "10", "2", ""),
        QStringLiteral("C,IMP2,0,Second,ACME,"), line("IMP2", "", "", "", "10", "20", "") }));
    ASSERT_EQ(import.AcceptedOrders(), 2);
    const QStringList written = import.Write();
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    CommitImportedOrders(*QZDM, written, QStringLiteral("Import CSV Orders"));
    // An order over the limit does not hold back the others of the same import: IMP1 is committed
    // while IMP2 stays pending.
    EXPECT_EQ(importtest::HeaderValue("IMP1", "postatus").toInt(), 2);
    EXPECT_EQ(importtest::HeaderValue("IMP2", "postatus").toInt(), 1);
    EXPECT_FALSE(importtest::HeaderValue("IMP2", "committed").toBool());
    EXPECT_EQ(script.messages(), QStringList { ImportedOrdersOverLimitMessage({ QStringLiteral("IMP2") }) });
    // The wording is checked apart from the dialog, so the comparison above cannot pass just
    // because both sides use the same function.
    EXPECT_EQ(ImportedOrdersOverLimitMessage({ QStringLiteral("IMP2") }),
        QStringLiteral("These imported orders exceed your approval limit and were not committed: IMP2"));

    // Without a current user nothing is committed.
    const QString user = UserID;
    UserID.clear();
    // IMP2 is still pending from the commit above, so there is an order that could be committed if
    // the missing user were overlooked.
    CommitImportedOrders(*QZDM, { QStringLiteral("IMP2") }, QStringLiteral("Import CSV Orders"));
    UserID = user;
    EXPECT_EQ(importtest::HeaderValue("IMP2", "postatus").toInt(), 1);
    // The script still holds the earlier message about the limit, so only the last one is
    // compared.
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("There is no current user, so the imported orders cannot be committed."));
}

}
