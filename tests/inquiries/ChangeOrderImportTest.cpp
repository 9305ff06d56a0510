/*
 * Imports change orders from small workbooks into a test company and checks the returned log, the
 * stored records and the commit. The fixture first stores one committed order, CO1, through the
 * CSV order import, so that the sheets have an order to change. A test then builds a workbook in a
 * temporary folder, opens it with TImportCOsDM, runs ImportChangeOrders and reads the tables back
 * through fresh table objects. The source must be opened, and Committed set, before the import
 * runs. The short date format is shared by the whole process, so the fixture saves it and puts it
 * back.
 */
#include "inquiries/ChangeOrderImport.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include <QFile>
#include <QTemporaryDir>

#include "data/ControlSettings.h"
#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "inquiries/CsvOrderImport.h"
#include "inquiries/ImportedOrderCommit.h"
#include "platform/core/Errors.h"
#include "platform/core/ScopedFlag.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Table.h"
#include "platform/sheet/Workbook.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/platform/sheet/HostileWorkbooks.h"
#include "tests/support/TestSupport.h"

namespace {

using fieldaccess::fieldOf;

// The header texts sheet() writes into row 1. Their order must match the column numbers sheet()
// uses for its cells, so a column added here needs its cell there as well.
const QStringList kColumns { "OrderNum", "CO", "CommitItem Number", "ItemDesc", "OrderQty", "OrderPrice", "OrderAmt" };

// One data row for sheet(). The amount is also split into a quantity and a price, so a row of 20
// is written as 2 at 10.
struct SheetRow {
    QString order;
    QString changeOrder;
    int line;
    double amount;
};

class ChangeOrderImportTest : public ::testing::Test {
protected:
    // Builds the starting order by the same path a user takes: check the file, write the orders,
    // commit them. The revised value starts at 10 x 2.5 + 4 x 3 = 37.
    void SetUp() override
    {
        // The format must be set before the order file is checked, because its header date
        // 02/03/2026 is in month-first form.
        savedFormat = FormatSettings::ShortDateFormat();
        FormatSettings::SetShortDateFormat(QStringLiteral("MM/dd/yyyy"));
        // A committed order CO1 of two lines (10 x 2.5 and 4 x 3), numbered 1 and 2.
        const QString path = folder.filePath(QStringLiteral("orders.txt"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("C,CO1,0,Change me,ACME,02/03/2026\r\nCI,CO1,,First,,,text,,,,,,,10,2.5,EA,0\r\n"
                   "CI,CO1,,Second,,,text,,,,,,,4,3,EA,0\r\n");
        file.close();
        // With FileNumbers the order keeps the number CO1 from the file. Otherwise the import
        // draws a number of its own and the tests could not find the order by name.
        CsvOrderImport import(*QZDM);
        import.FileNumbers = true;
        import.Check(path);
        // Both limits are set before the commit, since an order worth more than the user's limit
        // would stay pending. The second one serves the change orders that the tests import as
        // committed.
        company.setUser({ { QStringLiteral("poapplmt"), 100000.0 }, { QStringLiteral("povarapplmt"), 100000.0 } });
        CommitImportedOrders(*QZDM, import.Write(), QStringLiteral("Import CSV Orders"));
    }
    // Puts the process-wide format back, so that tests running later in the same process read
    // dates as they expect.
    void TearDown() override { FormatSettings::SetShortDateFormat(savedFormat); }

    // Writes the rows beneath the header and returns the path. Calls share the name changes.xls,
    // so a new sheet takes the place of the previous one. Passing another sheet name gives a
    // workbook the import refuses.
    QString sheet(const std::vector<SheetRow>& rows, const QString& sheetName = QStringLiteral("Sheet1"))
    {
        sheet::Workbook workbook;
        sheet::Worksheet& sheet = workbook.addSheet(sheetName);
        for (int c = 0; c < kColumns.size(); ++c)
            sheet.setText(1, c + 1, kColumns[c]);
        for (int r = 0; r < int(rows.size()); ++r) {
            // Sheet rows and columns count from 1 and row 1 is the header, so the vector's row 0
            // lands in sheet row 2.
            sheet.setText(r + 2, 1, rows[r].order);
            sheet.setText(r + 2, 2, rows[r].changeOrder);
            // Line and amount go in as number cells, while order, change order, quantity and price
            // are text. The import thus has to read numbers in both forms.
            sheet.setNumber(r + 2, 3, rows[r].line);
            sheet.setText(r + 2, 4, QStringLiteral("Added %1").arg(rows[r].line));
            sheet.setText(r + 2, 5, QStringLiteral("2"));
            // Quantity 2 times a price of half the amount gives the amount again, so the three
            // cells agree: 30 becomes 2, 15 and 30.
            sheet.setText(r + 2, 6, QString::number(rows[r].amount / 2));
            sheet.setNumber(r + 2, 7, rows[r].amount);
        }
        const QString path = folder.filePath(QStringLiteral("changes.xls"));
        workbook.saveAs(path);
        return path;
    }

    // A sheet of these columns and rows: a string is a text cell, a double
    // a number cell, an invalid value no cell.
    QString cells(const QStringList& columns, const std::vector<QVariantList>& rows)
    {
        // Unlike sheet(), this leaves the columns to the caller, so a test can leave cells out or
        // give a column a value of the wrong kind.
        sheet::Workbook workbook;
        sheet::Worksheet& sheet = workbook.addSheet(QStringLiteral("Sheet1"));
        for (int c = 0; c < columns.size(); ++c)
            sheet.setText(1, c + 1, columns[c]);
        for (int r = 0; r < int(rows.size()); ++r)
            for (int c = 0; c < int(rows[r].size()); ++c) {
                const QVariant& cell = rows[r][c];
                // Only a QVariant holding a double becomes a number cell. An int would be written
                // as text, which is why the tests spell line numbers as 5.0 or double(line).
                if (cell.typeId() == QMetaType::Double)
                    sheet.setNumber(r + 2, c + 1, cell.toDouble());
                else if (cell.isValid())
                    sheet.setText(r + 2, c + 1, cell.toString());
            }
        const QString path = folder.filePath(QStringLiteral("cells.xls"));
        workbook.saveAs(path);
        return path;
    }

    // Counts the records of the whole table, whichever order they belong to. A test compares the
    // count before and after an import to see that nothing else was added.
    int rows(const char* table)
    {
        TtbTable rows(&QZDM->KQDATA);
        rows.SetTableName(QLatin1String(table));
        rows.Open();
        return rows.RecordCount();
    }

    // Runs one import with a fresh data module, so no state carries over from an earlier run. A
    // refusal to open the file or to start the import leaves here as an exception; rejected rows
    // are told in the returned log.
    QStringList run(const QString& path, bool committed)
    {
        TImportCOsDM data(*QZDM);
        data.Committed = committed;
        data.OpenSourceFile(path);
        return data.ImportChangeOrders();
    }

    // Reads one field of the record whose keyFields, separated by semicolons, equal the key values
    // in the same order. Without such a record the result is an invalid QVariant, which converts
    // to 0 or false, so a test that must tell a missing record from a zero asks isValid().
    QVariant value(const char* table, const char* field, const QVariantList& key, const char* keyFields)
    {
        TtbTable rows(&QZDM->KQDATA);
        rows.SetTableName(QLatin1String(table));
        rows.Open();
        return rows.Locate(QLatin1String(keyFields), key, {}) ? fieldOf(rows, field).Value() : QVariant();
    }

    // Counts the records of order CO1 alone, in contrast to rows(). The number is trimmed before
    // it is compared, so blanks around the stored value make no difference.
    int count(const char* table)
    {
        TtbTable rows(&QZDM->KQDATA);
        rows.SetTableName(QLatin1String(table));
        rows.Open();
        int n = 0;
        // The comparison yields a bool, which adds 1 for a record of CO1 and 0 for another.
        for (rows.First(); !rows.Eof(); rows.Next())
            n += fieldOf(rows, "ponumber").AsString().trimmed() == QLatin1String("CO1");
        return n;
    }

    OrderEntryCompany company;
    // Holds the workbooks and also the import's log, which is written beside the source file. The
    // folder is removed with the fixture.
    QTemporaryDir folder;
    QString savedFormat;
};

TEST_F(ChangeOrderImportTest, RowsOfOneChangeOrderFormOneAndEveryRowIsLogged)
{
    const QString path = sheet({ { "CO1", "1", 5, 20 }, { "CO1", "1", 6, 30 }, { "CO1", "1", 1, 40 },
        { "NONE", "1", 7, 1 }, { "CO1", "0", 8, 1 }, { "CO1", "X", 9, 1 } });
    const QStringList log = run(path, true);
    EXPECT_EQ(log,
        QStringList({ "Line 1 ADDED.", "Line 2 ADDED.", "Line 3 rejected.  Order line already exists.",
            "Line 4 rejected.  Order does not exist.", "Line 5 rejected.  Change Order ID = 0.",
            "Line 6 rejected.  CO X is not a whole number." }));
    QFile file(folder.filePath(QStringLiteral("ImportCOLog.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The log file holds the returned lines as UTF-8, with a CR LF after each one including the
    // last.
    EXPECT_EQ(file.readAll(), log.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    // The two accepted rows share change order 1, so they make one povar record with two povardet
    // records. The order's lines grow from 2 to 2 + 2 = 4, and the four rejected rows leave
    // nothing.
    EXPECT_EQ(count("povar"), 1);
    EXPECT_EQ(count("povardet"), 2);
    EXPECT_EQ(count("podetail"), 4);
    // An added line has its short description, as every other line.
    EXPECT_EQ(value("podetail", "shortdescription", { "CO1", 5 }, "ponumber;poline").toString(), QStringLiteral("Added 5"));
    // The amount is the sum of the accepted rows, 20 + 30. Change order numbers are stored
    // right-aligned in five characters, so the key is four blanks and a 1.
    EXPECT_DOUBLE_EQ(value("povar", "povaramount", { "CO1", "    1" }, "ponumber;povarno").toDouble(), 50);
    EXPECT_EQ(value("povar", "postatus", { "CO1", "    1" }, "ponumber;povarno").toInt(), 2);
    EXPECT_EQ(value("poheader", "lastvarno", { "CO1" }, "ponumber").toInt(), 1);
}

// The progress moves on with every row, the rejected last one too, and the
// end message counts what the log holds.
TEST_F(ChangeOrderImportTest, TheProgressReachesTheLastRowAndTheEndIsTold)
{
    const QString path = sheet({ { "CO1", "1", 5, 20 }, { "CO1", "1", 6, 30 }, { "NONE", "1", 7, 1 } });
    TImportCOsDM data(*QZDM);
    data.OpenSourceFile(path);
    std::vector<int> steps;
    // The callback gets the rows done so far and the total. Counting must include rejected rows,
    // otherwise the progress would stop at 2 of 3 here.
    const QStringList log = data.ImportChangeOrders([&steps](int done, int total) {
        EXPECT_EQ(total, 3);
        steps.push_back(done);
    });
    EXPECT_EQ(steps, (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ(data.LogFile(), folder.filePath(QStringLiteral("ImportCOLog.txt")));
    // The summary is worked out from the log lines alone, and the path is quoted as given. It need
    // not be the path of the import just run.
    EXPECT_EQ(ChangeOrderImportSummary(log, QStringLiteral("/data/ImportCOLog.txt")),
        QStringLiteral("The import is complete: 2 of 3 lines added, 1 rejected.\rEach line's outcome is in "
                       "/data/ImportCOLog.txt."));
}

TEST_F(ChangeOrderImportTest, OnlyACommittedImportRaisesTheRevisedValue)
{
    const struct {
        bool committed;
        double revised;
    } cases[] = { { false, 37 }, { true, 37 + 20 } };
    // The second pass works on the order the first one left behind, so it needs an unused line: 5
    // goes in pending, then 6 as committed.
    int line = 5;
    for (const auto& c : cases) {
        // The value is read before and after each import and the difference compared, so the check
        // does not depend on what the earlier pass did to the order.
        const double before = value("poheader", "porevisedamt", { "CO1" }, "ponumber").toDouble();
        run(sheet({ { "CO1", QString::number(line), line, 20 } }), c.committed);
        const double after = value("poheader", "porevisedamt", { "CO1" }, "ponumber").toDouble();
        EXPECT_DOUBLE_EQ(after - before, c.committed ? 20 : 0) << c.committed;
        // The line itself is stored either way, but its revised value stays 0 while its change
        // order is pending.
        EXPECT_DOUBLE_EQ(value("podetail", "revextendedvalue", { "CO1", line }, "ponumber;poline").toDouble(),
            c.committed ? 20 : 0);
        ++line;
    }
}

TEST_F(ChangeOrderImportTest, OpeningRefusals)
{
    const QString refusal
        = QStringLiteral("Your source file could not be opened.  Please make sure it is an excel "
                         "file and that the first sheet is named \"Sheet1\"");
    // Writes raw bytes under a name of its own, for files that the workbook writer would not
    // produce.
    const auto file = [this](const char* name, const QByteArray& content) {
        const QString path = folder.filePath(QLatin1String(name));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return path;
    };
    // A sound workbook that the cases below damage: one is cut to half its bytes, another gets a
    // false stated size for its sheet.
    const QByteArray workbook = hostileworkbooks::smallWorkbook(sheet::FileFormat::Xlsx);
    // Each case is a file that must be refused on opening. The NUL is appended as a QByteArray of
    // length 1, because a NUL inside the string literal would end the text there. The last case
    // states 500u << 20 = 524288000 bytes for a small sheet, which must be refused as too large.
    const struct {
        const char* label;
        QString path;
        QString message; // the whole message, or with cause the part after the workbook's prefix
        bool cause = false;
    } cases[] = {
        { "no name", "", "The source file name cannot be blank" },
        { "no file", folder.filePath("none.xls"), "Source File does not Exist!" },
        { "no sheet Sheet1", sheet({}, QStringLiteral("Other")), refusal },
        { "not a workbook", file("notes.xls", "OrderNum,CO\r\nCO1,1\r\n"), refusal },
        { "an empty file", file("empty.xls", {}), "it is empty.", true },
        { "a workbook cut short", file("cut.xlsx", workbook.left(workbook.size() / 2)), "zip archive", true },
        { "a NUL in a cell",
            file("nul.xlsx",
                hostileworkbooks::xlsxWithPart(hostileworkbooks::sheetPart,
                    "<worksheet "
                    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                    "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>CO"
                        + QByteArray(1, '\0') + "1</t></is></c></row></sheetData></worksheet>")),
            "xl/worksheets/sheet1.xml", true },
        { "a zip bomb",
            file("bomb.xlsx",
                hostileworkbooks::withStatedSize(workbook, hostileworkbooks::sheetPart, 500u << 20)),
            "is larger than", true },
    };
    for (const auto& c : cases) {
        TImportCOsDM data(*QZDM);
        try {
            data.OpenSourceFile(c.path);
            // Reached only when opening did not throw, so a file accepted by mistake fails the
            // test under its label.
            ADD_FAILURE() << c.label;
        } catch (const Exception& error) {
            if (c.cause) {
                // A damaged workbook is refused with its path and a cause. Only the prefix is
                // compared exactly; the cause merely has to contain the expected words.
                const QString prefix = QStringLiteral("The workbook \"%1\" cannot be read: ").arg(c.path);
                EXPECT_TRUE(error.message().startsWith(prefix) && error.message().contains(c.message))
                    << c.label << ": " << error.message().toStdString();
            } else {
                EXPECT_EQ(error.message(), c.message) << c.label;
            }
        }
    }
}

// Rows a careless or hostile sheet holds: each is rejected with its column
// and cause before anything is looked up or written, and the rows around it
// go in.
TEST_F(ChangeOrderImportTest, HostileRowsAreRejectedWithTheirCause)
{
    // An order whose number begins the over-long one below.
    company.appendOrder({ { QStringLiteral("ponumber"), QStringLiteral("CUTORDER0012") },
        { QStringLiteral("supplier"), QStringLiteral("ACME") }, { QStringLiteral("postatus"), 2 },
        { QStringLiteral("committed"), true } });
    const QStringList columns { "OrderNum", "CO", "CommitItem Number", "ItemDesc", "Job", "OrderQty", "OrderAmt", "Tax" };
    // A row that goes in as it stands. The column number of a case is an index into this list, so
    // the list must stay in step with the columns above. The invalid values leave Job and Tax
    // without a cell.
    const QVariantList good { "CO1", "1", 5.0, "Added", QVariant(), "2", 20.0, QVariant() };
    const double inf = std::numeric_limits<double>::infinity();
    // Each case replaces one cell of the good row and gives the cause without its full stop. The
    // job is measured without its dashes: 24-1002-ABCDE becomes 241002ABCDE, 11 characters where
    // 10 fit.
    const struct {
        const char* name;
        int column;
        QVariant value;
        QString outcome;
    } cases[] = {
        { "AnInfiniteAmount", 6, inf, "OrderAmt inf is not a number" },
        { "AnAmountThatIsNoNumber", 6, std::numeric_limits<double>::quiet_NaN(), "OrderAmt nan is not a number" },
        { "AnAmountBeyondADouble", 6, 1e308, "OrderAmt 1e+308 is not a number" },
        { "AnAmountBeyondItsField", 6, 1e13, "OrderAmt 1e+13 does not fit its field" },
        { "ATaxThatIsNoNumber", 7, std::numeric_limits<double>::quiet_NaN(), "Tax nan is not a number" },
        { "AQuantityOfTwentyDigits", 5, "12345678901234567890",
            "OrderQty 12345678901234567890 is not a number" },
        { "AQuantityAsInfText", 5, "inf", "OrderQty inf is not a number" },
        { "AFractionalLineNumber", 2, 5.5, "CommitItem Number 5.5 is not a whole number" },
        { "ALineNumberBeyondItsField", 2, 70000.0, "CommitItem Number 70000 does not fit its field" },
        { "AnOrderLongerThanItsField", 0, "CUTORDER0012XYZ",
            "OrderNum CUTORDER0012XYZ is longer than its 12 characters" },
        { "AJobLongerThanItsField", 4, "24-1002-ABCDE", "Job 241002ABCDE is longer than its 10 characters" },
        { "ANulInADescription", 3, QString(QStringLiteral("Ad") + QChar(0) + QStringLiteral("ded")),
            "ItemDesc holds a NUL character" },
    };
    int line = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantList bad = good;
        bad[c.column] = c.value;
        QVariantList after = good;
        after[2] = double(++line);
        const int changeOrders = rows("povar"), orderLines = rows("podetail"), changeLines = rows("povardet");
        EXPECT_EQ(run(cells(columns, { bad, after }), false),
            QStringList({ "Line 1 rejected.  " + c.outcome + ".", "Line 2 ADDED." }));
        // One change order and one line more in each pass: the good row went in, and the bad row
        // before it left no record in these tables. The sheet says change order 1 in every pass,
        // yet each import forms a new one.
        EXPECT_EQ(rows("povar"), changeOrders + 1);
        EXPECT_EQ(rows("podetail"), orderLines + 1);
        EXPECT_EQ(rows("povardet"), changeLines + 1);
    }
    // CUTORDER0012XYZ cut to its 12 characters would be this order. Its last change order number
    // is still 0, so the over-long number did not reach it.
    EXPECT_EQ(value("poheader", "lastvarno", { "CUTORDER0012" }, "ponumber").toInt(), 0);
}

// A change order whose write fails is undone whole, its rows named with the
// cause; the next change order goes in and takes the number left free.
TEST_F(ChangeOrderImportTest, AChangeOrderThatCannotBeWrittenIsUndoneAlone)
{
    TImportCOsDM data(*QZDM);
    data.OpenSourceFile(sheet({ { "CO1", "1", 5, 20 }, { "CO1", "1", 6, 30 }, { "CO1", "2", 7, 40 } }));
    // The failure comes at the second row, when the first row of the same change order has already
    // been handled. Both must therefore be undone together.
    data.BeforeRowWritten = [](int row) {
        if (row == 2)
            throw Exception(QStringLiteral("The disk is full."));
    };
    EXPECT_EQ(data.ImportChangeOrders(),
        QStringList({ "Line 1 rejected due to some processing error.  The disk is full.",
            "Line 2 rejected due to some processing error.  The disk is full.", "Line 3 ADDED." }));
    // Only the third row is stored: one change order, and 2 + 1 = 3 order lines. The sheet calls
    // it change order 2, but it gets number 1, which the undone one left free.
    EXPECT_EQ(count("povar"), 1);
    EXPECT_EQ(count("podetail"), 3);
    EXPECT_DOUBLE_EQ(value("povar", "povaramount", { "CO1", "    1" }, "ponumber;povarno").toDouble(), 40);
    EXPECT_EQ(value("podetail", "poline", { "CO1", 7 }, "ponumber;poline").toInt(), 7);
    EXPECT_FALSE(value("podetail", "poline", { "CO1", 5 }, "ponumber;poline").isValid());
    EXPECT_EQ(value("poheader", "lastvarno", { "CO1" }, "ponumber").toInt(), 1);
}

// A record another workstation holds is waited for, as postings wait.
TEST_F(ChangeOrderImportTest, ARowMeetingAHeldRecordWaitsAndGoesIn)
{
    // Makes a write meet a record in use. The import has to try again instead of rejecting the row
    // with a processing error.
    FaultInjection::CallAtWrite(1, [] {
        throw EDatabaseError(QStringLiteral("The record is in use"), BtrieveStatus::RecordInUse);
    });
    EXPECT_EQ(run(sheet({ { "CO1", "1", 5, 20 } }), false), QStringList { "Line 1 ADDED." });
    // The injection belongs to the process and not to this import, so it is cleared before
    // anything else is done.
    FaultInjection::Clear();
    // Exactly one record in each table shows that the repeated attempt did not store the change
    // order twice.
    EXPECT_EQ(count("povar"), 1);
    EXPECT_EQ(count("povardet"), 1);
}

// A committed import holds the user's limit as the change-order window's
// commit does: a change order worth more stays imported and pending, and is
// named; while another workstation sends orders it is refused whole.
TEST_F(ChangeOrderImportTest, CommittingHoldsTheLimitAndWaitsForNoSend)
{
    // The limit lies between the two change orders, 20 and 40, so one commits and the other does
    // not. CO1 itself was committed in SetUp under the higher limit.
    company.setUser({ { QStringLiteral("povarapplmt"), 30.0 } });
    const double revised = value("poheader", "porevisedamt", { "CO1" }, "ponumber").toDouble();
    TImportCOsDM data(*QZDM);
    data.Committed = true;
    data.OpenSourceFile(sheet({ { "CO1", "1", 5, 20 }, { "CO1", "2", 6, 40 } }));
    EXPECT_EQ(data.ImportChangeOrders(), QStringList({ "Line 1 ADDED.", "Line 2 ADDED." }));
    // Both rows are logged as added, and the outcome of the commit shows in the status: 2 for the
    // committed change order, 1 for the pending one.
    EXPECT_EQ(value("povar", "postatus", { "CO1", "    1" }, "ponumber;povarno").toInt(), 2);
    EXPECT_EQ(value("povar", "postatus", { "CO1", "    2" }, "ponumber;povarno").toInt(), 1);
    EXPECT_FALSE(value("povar", "committed", { "CO1", "    2" }, "ponumber;povarno").toBool());
    EXPECT_DOUBLE_EQ(value("povar", "povaramount", { "CO1", "    2" }, "ponumber;povarno").toDouble(), 40);
    EXPECT_DOUBLE_EQ(value("poheader", "porevisedamt", { "CO1" }, "ponumber").toDouble(), revised + 20);
    EXPECT_DOUBLE_EQ(value("podetail", "revextendedvalue", { "CO1", 6 }, "ponumber;poline").toDouble(), 0);
    EXPECT_EQ(data.NotCommitted(), QStringList { "CO1 change order 2" });
    EXPECT_EQ(ImportedChangeOrdersNotCommittedMessage(data.NotCommitted()),
        QStringLiteral("These imported change orders exceed your approval limit and were not committed: CO1 "
                       "change order 2"));

    // Claiming the flag here takes the place of another workstation's send. From now on a
    // committed import has to be refused.
    ASSERT_TRUE(ClaimPostingFlag(*GFDM, PostingFlag::SendOrders));
    const int changeOrders = count("povar");
    data.OpenSourceFile(sheet({ { "CO1", "1", 7, 10 } }));
    // The refusal is an exception for the whole import, not a log line for a row, and the count
    // after it shows that nothing was stored.
    EXPECT_EQ(testsupport::refusalOf([&] { data.ImportChangeOrders(); }),
        PostingInProgressMessage().toStdString());
    EXPECT_EQ(count("povar"), changeOrders);
    // Imported pending, the change orders wait for no send.
    data.Committed = false;
    EXPECT_EQ(data.ImportChangeOrders(), QStringList { "Line 1 ADDED." });
    ReleasePostingFlag(*GFDM, PostingFlag::SendOrders);
}

// Under advanced approval a pending change order commits only once approved
// "Ready to Commit": imported as committed, even one within the limit stays
// pending, named, and adds nothing to the order's revised value.
TEST_F(ChangeOrderImportTest, UnderAdvancedApprovalNothingImportedIsCommitted)
{
    // The limit is far above the 20 imported, so the missing approval is the one reason left for
    // the change order to stay pending.
    company.setUser({ { QStringLiteral("povarapplmt"), 100000.0 } });
    const ScopedFlag advanced(UseAdvancedApproval);
    const double revised = value("poheader", "porevisedamt", { "CO1" }, "ponumber").toDouble();
    TImportCOsDM data(*QZDM);
    data.Committed = true;
    data.OpenSourceFile(sheet({ { "CO1", "1", 5, 20 } }));
    EXPECT_EQ(data.ImportChangeOrders(), QStringList { "Line 1 ADDED." });
    EXPECT_EQ(value("povar", "postatus", { "CO1", "    1" }, "ponumber;povarno").toInt(), 1);
    EXPECT_FALSE(value("povar", "committed", { "CO1", "    1" }, "ponumber;povarno").toBool());
    EXPECT_DOUBLE_EQ(value("poheader", "porevisedamt", { "CO1" }, "ponumber").toDouble(), revised);
    // The message differs from the one for the limit, since here the user needs an approval and
    // not a higher limit.
    EXPECT_EQ(ImportedChangeOrdersNotCommittedMessage(data.NotCommitted()),
        QStringLiteral("These imported change orders are not \"Ready to Commit\" and were not committed: CO1 "
                       "change order 1"));
}


// Dates typed in the program's form are read as in ISO form, a text that is
// no date refuses its row naming the field, and a change order the sheet
// gives no date takes the day's. The order is found trimmed and whatever its
// letter case, as every import finds an order.
TEST_F(ChangeOrderImportTest, DatesAndOrderNumbersAreReadAsEveryImportReadsThem)
{
    const QStringList columns { "OrderNum", "CO", "CommitItem Number", "ItemDesc", "OrderAmt", "CO Date", "DelvDate" };
    // A case without a storedDate is one whose row must be refused. In the others an invalid
    // storedDelivery means that no delivery date is stored. Under the month-first format
    // 02/03/2026 is the 3rd of February.
    const struct {
        const char* name;
        QString order;
        QVariant changeDate, delivery;
        QString outcome;
        QDate storedDate, storedDelivery;
    } cases[] = {
        { "the program's date form", "CO1", "02/03/2026", "02/09/2026", "ADDED.", QDate(2026, 2, 3), QDate(2026, 2, 9) },
        { "ISO dates", "CO1", "2026-02-05", QVariant(), "ADDED.", QDate(2026, 2, 5), QDate() },
        { "the other separator", "CO1", "02-04-2026", QVariant(), "ADDED.", QDate(2026, 2, 4), QDate() },
        { "no date: the day's", "CO1", QVariant(), QVariant(), "ADDED.", QDate::currentDate(), QDate() },
        { "an impossible date", "CO1", "2026-02-30", QVariant(), "rejected.  CO Date 2026-02-30 is not a date.", {}, {} },
        { "no date at all", "CO1", "02/03/2026", "soon", "rejected.  DelvDate soon is not a date.", {}, {} },
        { "a trailing blank", "CO1 ", QVariant(), QVariant(), "ADDED.", QDate::currentDate(), QDate() },
        { "lower case", "co1", QVariant(), QVariant(), "ADDED.", QDate::currentDate(), QDate() },
    };
    int line = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Accepted cases leave their line on CO1, so each case takes the next number, beginning
        // with 21.
        ++line;
        EXPECT_EQ(run(cells(columns, { { c.order, "1", double(line), "Added", 10.0, c.changeDate, c.delivery } }), false),
            QStringList { "Line 1 " + c.outcome });
        // The change order's number is looked up through its line, because it depends on how many
        // earlier cases went in. Looking under CO1 also proves that "co1" and "CO1 " found that
        // order.
        const QVariant changeOrder = value("povardet", "povarno", { "CO1", line }, "ponumber;poline");
        // A refused row must leave no change order line behind, and there are then no dates to
        // compare.
        if (!c.storedDate.isValid()) {
            EXPECT_FALSE(changeOrder.isValid());
            continue;
        }
        ASSERT_TRUE(changeOrder.isValid());
        EXPECT_EQ(value("povar", "povardate", { "CO1", changeOrder }, "ponumber;povarno").toDate(), c.storedDate);
        EXPECT_EQ(value("povar", "deliverydate", { "CO1", changeOrder }, "ponumber;povarno").toDate(), c.storedDelivery);
        // The line carries the order's own number, not the spelling in the sheet: a row for "co1"
        // is stored under CO1.
        EXPECT_EQ(value("podetail", "ponumber", { "CO1", line }, "ponumber;poline").toString().trimmed(),
            QStringLiteral("CO1"));
    }
}

}
