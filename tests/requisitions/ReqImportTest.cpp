// Importing a take-off workbook into requisition lines: the conversions, the
// rows that fail and stay in the workbook, the refusals that change nothing,
// the rollback at every write, the line-number block and the header options.

#include "tests/requisitions/RequisitionFixture.h"

#include <csignal>
#include <optional>

#include <sys/wait.h>
#include <unistd.h>

#include <limits>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "data/FolderSettings.h"
#include "data/Money.h"
#include "platform/db/FaultInjection.h"
#include "platform/os/OpenedImportFile.h"
#include "platform/sheet/Workbook.h"
#include "requisitions/ReqImport.h"
#include "tests/support/TestSupport.h"

namespace {

struct TakeoffRow {
    QString description;
    QVariant quantity; // a double is stored as a number under "#,##0", text as text
    QVariant amount; // a double under "#,##0.00"
    QString note;
};

class RequisitionImportTest : public RequisitionTest {
protected:
    void TearDown() override
    {
        FaultInjection::Clear();
        RequisitionTest::TearDown();
    }
    // A take-off with mixed-case headers and one row per entry.
    QString writeTakeoff(
        const std::vector<TakeoffRow>& rows, const QString& name = QStringLiteral("takeoff.xls"))
    {
        sheet::Workbook book;
        sheet::Worksheet& sheet = book.addSheet(QStringLiteral("Takeoff"));
        const QStringList headers { "item_desc", "Takeoff_Quantity", "amount", "Item_Note", "Remarks" };
        for (int c = 0; c < headers.size(); ++c)
            sheet.setText(1, c + 1, headers[c]);
        int r = 2;
        const auto put = [&](int column, const QVariant& value, const char* format) {
            if (value.typeId() == QMetaType::Double) {
                sheet.setNumber(r, column, value.toDouble());
                sheet.setNumberFormat(r, column, QLatin1String(format));
            } else if (!value.toString().isEmpty()) {
                sheet.setText(r, column, value.toString());
            }
        };
        for (const TakeoffRow& row : rows) {
            sheet.setText(r, 1, row.description);
            put(2, row.quantity, "#,##0");
            put(3, row.amount, "#,##0.00");
            put(4, row.note, "");
            sheet.setText(r, 5, QStringLiteral("kept"));
            ++r;
        }
        const QString path = folder.filePath(name);
        book.saveAs(path);
        return path;
    }
    ReqImportResult import(const QString& path, const ReqImportOptions& options = existing())
    {
        RequisitionWorkbook book = ReadRequisitionWorkbook(path);
        return ImportRequisitionWorkbook(*dm, book, options);
    }
    static ReqImportOptions existing()
    {
        ReqImportOptions options;
        options.newRequisition = false;
        return options;
    }
    int lineCount()
    {
        int n = 0;
        for (dm->ReqDetail.First(); !dm->ReqDetail.Eof(); dm->ReqDetail.Next())
            ++n;
        return n;
    }
    // The column-A texts of the workbook's active sheet, row 1 first.
    static QStringList columnA(const QString& path)
    {
        const sheet::Workbook book = sheet::Workbook::open(path);
        const sheet::Worksheet& sheet = book.sheet(book.activeSheetIndex());
        QStringList texts;
        for (int r = 1; r <= sheet.lastRow(); ++r)
            texts << sheet.text(r, 1) + QLatin1Char('|') + sheet.text(r, 5);
        return texts;
    }
    static QByteArray bytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString noteOf(int lineNo)
    {
        TtbTable notes(&QZDM->KQDATA);
        notes.SetTableName(QStringLiteral("REQDETNOTE"));
        notes.Open();
        return notes.Locate(QStringLiteral("polineno"), lineNo, {})
            ? notes.FieldByName(QStringLiteral("polinenote")).AsString()
            : QString();
    }
    int noteCount()
    {
        TtbTable notes(&QZDM->KQDATA);
        notes.SetTableName(QStringLiteral("REQDETNOTE"));
        notes.Open();
        return notes.RecordCount();
    }

    QTemporaryDir folder;
};

TEST_F(RequisitionImportTest, CellsAreConvertedAsShownInBothFormats)
{
    for (const QString& name : { QStringLiteral("takeoff.xls"), QStringLiteral("takeoff.xlsx") }) {
        SCOPED_TRACE(name.toStdString());
        const QString path = writeTakeoff(
            { { "Pipe, 2 inch, black", 1200.0, 3000.0, "Handle with care" }, { "Valve", 3.0, 10.0, "" } },
            name);
        ReqImportOptions newRequisition;
        newRequisition.newRequisition = true;
        const ReqImportResult result = import(path, newRequisition);
        EXPECT_EQ(result.imported, 2);
        EXPECT_TRUE(result.failed.empty());
        ASSERT_EQ(lineCount(), 2);

        const struct {
            const char* description;
            double quantity, value, rate, estimate;
        } expected[] = {
            { "Pipe 2 inch black", 1200, 3000, 2.5, 3000 },
            { "Valve", 3, 10, 3.333, 10 },
        };
        for (const auto& e : expected) {
            ASSERT_TRUE(dm->ReqDetail.Locate(QStringLiteral("description"), QLatin1String(e.description), {}))
                << e.description;
            EXPECT_EQ(line("origqtyordered").AsFloat(), e.quantity);
            EXPECT_EQ(line("origextendedvalue").AsFloat(), e.value);
            EXPECT_DOUBLE_EQ(line("unitrate").AsFloat(), e.rate);
            EXPECT_EQ(line("Estimate").AsFloat(), e.estimate);
            EXPECT_EQ(line("requisitionno").AsString(), header("requisitionno").AsString());
        }
        ASSERT_TRUE(
            dm->ReqDetail.Locate(QStringLiteral("description"), QStringLiteral("Pipe 2 inch black"), {}));
        EXPECT_EQ(noteOf(line("Reqlineno").AsInteger()), QStringLiteral("Handle with care"));
        // Every row was imported: the workbook keeps its header row alone,
        // and the original stays beside it.
        EXPECT_EQ(columnA(path), QStringList { "item_desc|Remarks" });
        EXPECT_EQ(columnA(result.backupPath).size(), 3);
        EXPECT_TRUE(result.Message().contains(QDir::toNativeSeparators(result.backupPath)));
    }
}

// An imported line gets at its one store what the re-check that follows
// every import would give it (its account, tax group, tax, line error): the
// re-check stores none of them again and changes nothing. Lines alike but
// for their amounts take what the rules gave the line before them.
TEST_F(RequisitionImportTest, TheReCheckAfterAnImportStoresNoLineAgain)
{
    import(writeTakeoff({ { "Pipe", 2.0, 10.0, "" }, { "Tee", 4.0, 8.0, "" }, { "Elbow", 3.0, 1234.56, "" },
        { "Cap", "", 7.5, "" }, { "Union", 1.0, "", "" } }));
    const auto fields = [&] {
        QStringList values;
        for (dm->ReqDetail.First(); !dm->ReqDetail.Eof(); dm->ReqDetail.Next())
            for (int i = 0; i < dm->ReqDetail.FieldCount(); ++i)
                if (dm->ReqDetail.Fields(i).IsStored())
                    values << dm->ReqDetail.Fields(i).FieldName() + u'=' + dm->ReqDetail.Fields(i).AsString();
        return values;
    };
    const QStringList imported = fields();
    EXPECT_EQ(line("LineError").AsInteger(), 1);
    ASSERT_TRUE(dm->ReqDetail.Locate(QStringLiteral("description"), QStringLiteral("Elbow"), {}));
    EXPECT_FALSE(line("taxgroup").AsString().trimmed().isEmpty());
    EXPECT_EQ(line("taxamount").AsFloat(),
        RoundCurrency(line("origextendedvalue").AsFloat() * line("taxrate").AsFloat() / 100));

    int stored = 0;
    const auto afterPost = dm->ReqDetail.AfterPost;
    dm->ReqDetail.AfterPost = [&](TDataSet& set) {
        ++stored;
        afterPost(set);
    };
    dm->ValidateAllLines();
    dm->ReqDetail.AfterPost = afterPost;
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(fields(), imported);
}

// Given the lines an import checked, the re-check passes over them and
// still re-checks the requisition's other open lines.
TEST_F(RequisitionImportTest, TheReCheckGivenTheImportedLinesChecksTheOthers)
{
    import(writeTakeoff({ { "Pipe", 2.0, 10.0, "" } }, QStringLiteral("first.xls")));
    ASSERT_TRUE(dm->ReqDetail.Locate(QStringLiteral("description"), QStringLiteral("Pipe"), {}));
    const QString account = line("glaccount").AsString();
    ASSERT_FALSE(account.trimmed().isEmpty());
    {
        // The line as an older program left it: without its account.
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("REQDETAIL"));
        lines.Open();
        ASSERT_TRUE(lines.Locate(QStringLiteral("description"), QStringLiteral("Pipe"), {}));
        lines.Edit();
        lines.FieldByName(QStringLiteral("glaccount")).SetAsString(QString());
        lines.Post();
    }
    const ReqImportResult second
        = import(writeTakeoff({ { "Tee", 4.0, 8.0, "" }, { "Elbow", 1.0, 3.0, "" } }, QStringLiteral("second.xls")));
    ASSERT_EQ(second.checkedLines.size(), 2u);

    int stored = 0;
    const auto afterPost = dm->ReqDetail.AfterPost;
    dm->ReqDetail.AfterPost = [&](TDataSet& set) {
        ++stored;
        afterPost(set);
    };
    dm->ValidateAllLines(second.checkedLines);
    dm->ReqDetail.AfterPost = afterPost;
    EXPECT_EQ(stored, 1);
    ASSERT_TRUE(dm->ReqDetail.Locate(QStringLiteral("description"), QStringLiteral("Pipe"), {}));
    EXPECT_EQ(line("glaccount").AsString(), account);
    EXPECT_EQ(header("poorigamount").AsFloat(), 21.0);
}

// Given every open line as checked by the import, the re-check stores
// nothing: neither a line nor the header, whose totals the import stored.
TEST_F(RequisitionImportTest, TheReCheckOfANewImportStoresNothing)
{
    const ReqImportResult result = import(writeTakeoff({ { "Pipe", 2.0, 10.0, "" }, { "Tee", 4.0, 8.0, "" } }));
    ASSERT_EQ(result.checkedLines.size(), 2u);
    EXPECT_EQ(header("poorigamount").AsFloat(), 18.0);

    int stored = 0;
    const auto counted = [&stored](TDataSet& set) {
        const auto previous = set.AfterPost;
        set.AfterPost = [&stored, previous](TDataSet& posted) {
            ++stored;
            if (previous)
                previous(posted);
        };
        return previous;
    };
    const auto lineHook = counted(dm->ReqDetail);
    const auto headerHook = counted(dm->ReqHeader);
    dm->ValidateAllLines(result.checkedLines);
    dm->ReqDetail.AfterPost = lineHook;
    dm->ReqHeader.AfterPost = headerHook;
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(header("poorigamount").AsFloat(), 18.0);
}

TEST_F(RequisitionImportTest, ARowWithTextAsANumberStaysInTheWorkbookWithItsReason)
{
    const QString path = writeTakeoff(
        { { "Pipe", 2.0, 10.0, "" }, { "Elbow", QStringLiteral("ten"), 5.0, "" }, { "Tee", 4.0, 8.0, "" } });
    const ReqImportResult result = import(path);

    EXPECT_EQ(result.imported, 2);
    EXPECT_EQ(lineCount(), 2);
    ASSERT_EQ(result.failed.size(), 1u);
    EXPECT_EQ(result.failed[0].sheetRow, 3);
    EXPECT_EQ(result.failed[0].column, QStringLiteral("Takeoff_Quantity"));
    const QString message = result.Message();
    EXPECT_TRUE(message.startsWith(QStringLiteral("There were 2 lines imported\n1 lines were not imported\n"
                                                  "Row 3, column Takeoff_Quantity: \"ten\" is not a number")))
        << message.toStdString();
    // Whole rows go: the cell beyond the mapped columns stays with its row.
    EXPECT_EQ(columnA(path), (QStringList { "item_desc|Remarks", "Elbow|kept" }));
}

// Cells a careless or hostile take-off holds: the row fails alone, named
// with its column and cause, and stays in the workbook; the row beside it
// goes in.
TEST_F(RequisitionImportTest, RowsWhoseCellsCannotBeStoredFailAlone)
{
    const QStringList headers { "item_desc", "Takeoff_Quantity", "amount", "Vendor_Number", "Item_Number" };
    const struct {
        const char* name;
        int column; // 0-based
        QVariant value; // text, or a number cell
        QString failure; // "column: reason"
    } cases[] = {
        { "AQuantityCellHoldingNaN", 1, std::numeric_limits<double>::quiet_NaN(),
            "Takeoff_Quantity: \"#NUM!\" is not a number" },
        { "AnAmountCellHoldingInfinity", 2, std::numeric_limits<double>::infinity(),
            "amount: \"#NUM!\" is not a number" },
        { "AVendorLongerThanItsField", 3, "ACMEACMEACME",
            "Vendor_Number: The code ACMEACMEACME is longer than its 10 characters" },
        { "AnItemNumberLongerThanItsField", 4, "12345",
            "Item_Number: The code 12345 is longer than its 4 characters" },
        { "ANulInADescription", 0, QString(QStringLiteral("Pi") + QChar(0) + QStringLiteral("pe")),
            "item_desc: the cell holds a NUL character" },
        // A quantity typed as text is a plain number: read without its
        // commas it would be ten or a thousand times off.
        { "ACommaDecimalTyped", 1, "12,5", "Takeoff_Quantity: \"12,5\" is not a number" },
        { "ThousandsAndACommaDecimalTyped", 1, "1.234,50", "Takeoff_Quantity: \"1.234,50\" is not a number" },
        { "SeveralCommasTyped", 2, "1,2,3", "amount: \"1,2,3\" is not a number" },
        { "AGroupedThousandTyped", 2, "1,000", "amount: \"1,000\" is not a number" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sheet::Workbook book;
        sheet::Worksheet& sheet = book.addSheet(QStringLiteral("Takeoff"));
        for (int column = 0; column < headers.size(); ++column)
            sheet.setText(1, column + 1, headers[column]);
        for (int row : { 2, 3 }) {
            sheet.setText(row, 1, QStringLiteral("Pipe"));
            sheet.setNumber(row, 2, 2);
            sheet.setNumber(row, 3, 10);
        }
        if (c.value.typeId() == QMetaType::Double)
            sheet.setNumber(2, c.column + 1, c.value.toDouble());
        else
            sheet.setText(2, c.column + 1, c.value.toString());
        const QString path = folder.filePath(QStringLiteral("hostile.xls"));
        book.saveAs(path);
        const int lines = lineCount();
        const ReqImportResult result = import(path);
        EXPECT_EQ(result.imported, 1);
        EXPECT_EQ(lineCount(), lines + 1);
        ASSERT_EQ(result.failed.size(), 1u);
        EXPECT_EQ(result.failed[0].sheetRow, 2);
        EXPECT_EQ(result.failed[0].column + QStringLiteral(": ") + result.failed[0].reason, c.failure);
    }
}

TEST_F(RequisitionImportTest, RefusedWorkbooksChangeNothing)
{
    dm->ReqHeader.Edit();
    header("podesc").SetAsString(QStringLiteral("Keep me"));
    dm->ReqHeader.Post();
    const auto wrongHeaders = [this] {
        sheet::Workbook book;
        sheet::Worksheet& sheet = book.addSheet(QStringLiteral("Sheet1"));
        sheet.setText(1, 1, QStringLiteral("Part"));
        sheet.setText(2, 1, QStringLiteral("Pipe"));
        const QString path = folder.filePath(QStringLiteral("wrong.xls"));
        book.saveAs(path);
        return path;
    };
    const auto damaged = [this] {
        const QString path = folder.filePath(QStringLiteral("damaged.xls"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 not a workbook", 24));
        return path;
    };
    const auto readOnly = [this] {
        const QString path = writeTakeoff({ { "Pipe", 2.0, 10.0, "" } }, QStringLiteral("readonly.xls"));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser);
        return path;
    };
    // A full disk, or a read-only folder as the superuser would meet it.
    const auto refusedByTheFolder = [this] {
        OpenedImportFile::ChangeRefusalFault = [](const QString&) { return QStringLiteral("No space left on device"); };
        return writeTakeoff({ { "Pipe", 2.0, 10.0, "" } }, QStringLiteral("full.xls"));
    };
    const struct {
        const char* name;
        std::function<QString()> make;
        const char* messagePart;
        bool byPermissions;
    } cases[] = {
        { "wrong headers", wrongHeaders, "names none of the columns the import reads: PHASE_CODE", false },
        { "damaged", damaged, "damaged.xls", false },
        { "read-only", readOnly, "cannot be written", true },
        { "a folder that takes no file", refusedByTheFolder, "cannot be written", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // File permissions do not bind the superuser.
        if (c.byPermissions && ::geteuid() == 0)
            continue;
        const QString path = c.make();
        const QByteArray before = bytes(path);
        QString message;
        try {
            import(path);
        } catch (const Exception& error) {
            message = error.message();
        }
        OpenedImportFile::ChangeRefusalFault = {};
        EXPECT_TRUE(message.contains(QLatin1String(c.messagePart))) << message.toStdString();
        EXPECT_EQ(lineCount(), 0);
        EXPECT_EQ(header("podesc").AsString(), QStringLiteral("Keep me"));
        EXPECT_EQ(bytes(path), before);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).filter(QStringLiteral("backup")), QStringList());
    }
}

TEST_F(RequisitionImportTest, AFailureAtAnyWriteLeavesRequisitionAndWorkbookAsTheyWere)
{
    const QString path = writeTakeoff({ { "Pipe", 2.0, 10.0, "Note one" }, { "Tee", 4.0, 8.0, "" } });
    const QByteArray before = bytes(path);
    for (int failAt = 1;; ++failAt) {
        SCOPED_TRACE(failAt);
        FaultInjection::FailAtWrite(failAt);
        bool failed = false;
        try {
            import(path);
        } catch (const Exception& error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("Injected write failure")))
                << error.message().toStdString();
            failed = true;
        }
        FaultInjection::Clear();
        if (!failed) {
            EXPECT_EQ(lineCount(), 2);
            EXPECT_EQ(columnA(path), QStringList { "item_desc|Remarks" });
            break;
        }
        EXPECT_EQ(lineCount(), 0);
        EXPECT_EQ(noteCount(), 0);
        EXPECT_EQ(bytes(path), before);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList { "takeoff.xls" });
        ASSERT_LT(failAt, 200);
    }
}

// A new workbook put at the name after the take-off was read: the rows read
// go in, the new workbook stays at the name (never kept as the backup of
// rows it did not give), the reduced one is beside it, and the message says
// so.
TEST_F(RequisitionImportTest, AWorkbookReplacedMeanwhileIsLeftAtItsName)
{
    const QString path = writeTakeoff({ { "Pipe", 2.0, 10.0, "" } });
    RequisitionWorkbook book = ReadRequisitionWorkbook(path);
    const QString newer = writeTakeoff({ { "Valve", 3.0, 10.0, "" } }, QStringLiteral("newer.xls"));
    const QByteArray newBytes = bytes(newer);
    ASSERT_EQ(::rename(QFile::encodeName(newer).constData(), QFile::encodeName(path).constData()), 0);
    const ReqImportResult result = ImportRequisitionWorkbook(*dm, book, existing());
    EXPECT_EQ(lineCount(), 1);
    EXPECT_EQ(bytes(path), newBytes);
    EXPECT_TRUE(result.backupPath.isEmpty());
    EXPECT_TRUE(result.Message().contains(QStringLiteral("was changed or replaced"))) << result.Message().toStdString();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).filter(QStringLiteral("backup")), QStringList());
    const QStringList reduced = QDir(folder.path()).entryList(QDir::Files).filter(QStringLiteral("importing"));
    ASSERT_EQ(reduced.size(), 1);
    EXPECT_EQ(columnA(folder.filePath(reduced.first())), QStringList { "item_desc|Remarks" });
}

// The workbook's folder no longer at its path after the read (a share
// unmounted): the rows go in, and the clerk is told that no backup copy could
// be made, never that one is kept where nobody can find it.
TEST_F(RequisitionImportTest, AFolderGoneFromItsPathKeepsNoBackup)
{
    const QString path = writeTakeoff({ { "Pipe", 2.0, 10.0, "" } });
    RequisitionWorkbook book = ReadRequisitionWorkbook(path);
    const QString moved = folder.path() + QStringLiteral("-gone");
    ASSERT_EQ(::rename(QFile::encodeName(folder.path()).constData(), QFile::encodeName(moved).constData()), 0);
    const std::string refusal = testsupport::refusalOf([&] { ImportRequisitionWorkbook(*dm, book, existing()); });
    ASSERT_EQ(::rename(QFile::encodeName(moved).constData(), QFile::encodeName(folder.path()).constData()), 0);
    EXPECT_EQ(lineCount(), 1);
    EXPECT_NE(refusal.find("the backup copy of the workbook"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("could not be made: its folder could not be reached"), std::string::npos) << refusal;
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).filter(QStringLiteral("backup")), QStringList());
}

// A workbook whose name takes up to the most bytes a folder allows: the
// reduced workbook and the backup copy made beside it have names cut to fit,
// and the import goes through.
TEST_F(RequisitionImportTest, AWorkbookOfALongNameIsImported)
{
    for (const int length : { 233, 255 }) {
        SCOPED_TRACE(length);
        const QString name = QString(length - 4, u'n') + QStringLiteral(".xls");
        const QString path = writeTakeoff({ { "Pipe", 2.0, 10.0, "" } }, name);
        const QByteArray before = bytes(path);
        const int lines = lineCount();
        const ReqImportResult result = import(path);
        EXPECT_EQ(lineCount(), lines + 1);
        EXPECT_EQ(columnA(path), QStringList { "item_desc|Remarks" });
        ASSERT_FALSE(result.backupPath.isEmpty());
        EXPECT_LE(QFile::encodeName(QFileInfo(result.backupPath).fileName()).size(), 255);
        EXPECT_EQ(bytes(result.backupPath), before);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).filter(QStringLiteral("importing")), QStringList());
    }
}

// An import killed after its commit, between making the workbook its backup
// copy and putting the reduced workbook in its place: the next import of the
// name finds both by the record of the workbook taken, gives the reduced one
// the name, imports nothing again and says where the backup copy is; the one
// after that is an import like any other.
TEST_F(RequisitionImportTest, AnImportKilledBetweenItsRenamesIsFinishedByTheNext)
{
    const QString path = writeTakeoff({ { "Pipe", 2.0, 10.0, "" }, { "Tee", QStringLiteral("many"), 8.0, "" } });
    const QByteArray before = bytes(path);
    const int status = testsupport::statusOfKilledChild([&] {
        OpenedImportFile::Renamed = [] { raise(SIGKILL); };
        import(path);
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    dm->ReqDetail.Refresh();
    EXPECT_EQ(lineCount(), 1);
    ASSERT_FALSE(QFile::exists(path));

    const std::optional<ReqImportResult> finished = FinishRequisitionImportLeftUnnamed(*dm, path);
    ASSERT_TRUE(finished.has_value());
    EXPECT_EQ(finished->imported, 0);
    EXPECT_TRUE(finished->note.contains(QStringLiteral("were imported before"))) << finished->note.toStdString();
    EXPECT_EQ(bytes(finished->backupPath), before);
    EXPECT_EQ(columnA(path), (QStringList { "item_desc|Remarks", "Tee|kept" }));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).filter(QStringLiteral("importing")), QStringList());
    EXPECT_FALSE(FinishRequisitionImportLeftUnnamed(*dm, path).has_value());
    import(path);
    EXPECT_EQ(lineCount(), 1);
}

TEST_F(RequisitionImportTest, LinesTakeABlockAfterTheHighestLineNumberOnFile)
{
    dm->Control.Open();
    if (dm->Control.IsEmpty())
        dm->Control.Append();
    else
        dm->Control.Edit();
    dm->Control.FieldByName(QStringLiteral("NextLineNo")).SetAsInteger(100);
    dm->Control.Post();
    TtbTable lines(&QZDM->KQDATA);
    lines.SetTableName(QStringLiteral("REQDETAIL"));
    lines.Open();
    addRow(lines, { { "requisitionno", "R9" }, { "Reqlineno", 250 }, { "description", "Old" } });

    const QString path = writeTakeoff(
        { { "A", 1.0, 1.0, "" }, { "B", 1.0, 1.0, "" }, { "C", 1.0, 1.0, "" }, { "D", 1.0, 1.0, "" } });
    import(path);

    QList<int> numbers;
    for (dm->ReqDetail.First(); !dm->ReqDetail.Eof(); dm->ReqDetail.Next())
        numbers << line("Reqlineno").AsInteger();
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (QList<int> { 251, 252, 253, 254 }));
    dm->Control.Refresh();
    dm->Control.First();
    EXPECT_EQ(dm->Control.FieldByName(QStringLiteral("NextLineNo")).AsInteger(), 256);
}

TEST_F(RequisitionImportTest, HeaderOptionsApplyOnlyWhenGiven)
{
    dm->ReqHeader.Edit();
    header("podesc").SetAsString(QStringLiteral("Level 1"));
    header("job").SetAsString(QStringLiteral("OLDJOB"));
    dm->ReqHeader.Post();

    import(writeTakeoff({ { "Pipe", 1.0, 1.0, "" } }));
    EXPECT_EQ(header("podesc").AsString(), QStringLiteral("Level 1"));
    EXPECT_EQ(header("job").AsString().trimmed(), QStringLiteral("OLDJOB"));
    EXPECT_EQ(header("requestedby").AsString().trimmed(), UserID.trimmed());

    ReqImportOptions fresh;
    fresh.newRequisition = true;
    fresh.description = QStringLiteral("Level 2");
    import(writeTakeoff({ { "Tee", 1.0, 1.0, "" } }, QStringLiteral("second.xls")), fresh);
    EXPECT_NE(header("requisitionno").AsString().trimmed(), QStringLiteral("R1"));
    EXPECT_EQ(header("podesc").AsString(), QStringLiteral("Level 2"));
    EXPECT_EQ(lineCount(), 1);
    EXPECT_EQ(header("postatus").AsInteger(), 1);
}

// A new requisition's totals are summed as its lines are stored: reading
// every line back gives the same header.
TEST_F(RequisitionImportTest, ANewRequisitionsTotalsAreThoseOfItsStoredLines)
{
    ReqImportOptions fresh;
    fresh.newRequisition = true;
    // The second row fails: its amount is no number.
    import(writeTakeoff({ { "Pipe", 2.0, 10.55, "" }, { "Elbow", 1.0, QStringLiteral("ten"), "" },
               { "Tee", 3.0, 8.25, "" } }),
        fresh);
    ASSERT_EQ(lineCount(), 2);
    const char* const totals[] = { "poorigamount", "poreceivedamount", "porevisedamt", "taxtotal", "postatus" };
    std::vector<QVariant> summed;
    for (const char* field : totals)
        summed.push_back(header(field).Value());
    EXPECT_DOUBLE_EQ(summed[0].toDouble(), 18.8);
    dm->UpdateHeaderStatusAndTotals();
    for (std::size_t i = 0; i < std::size(totals); ++i)
        EXPECT_EQ(header(totals[i]).Value(), summed[i]) << totals[i];
}

TEST(ImportColumnToField, HeadersMapInAnyCase)
{
    EXPECT_EQ(ImportColumnToField(QStringLiteral("item_desc")), QStringLiteral("description"));
    EXPECT_EQ(ImportColumnToField(QStringLiteral(" Takeoff_Quantity ")), QStringLiteral("origqtyordered"));
    EXPECT_EQ(ImportColumnToField(QStringLiteral("wbs_12")), QStringLiteral("WBS12"));
    EXPECT_EQ(ImportColumnToField(QStringLiteral("Remarks")), VoidColumn);
    EXPECT_EQ(ImportColumnToField(QString()), VoidColumn);
}

}
