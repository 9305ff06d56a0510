// The issue import on the sample company: the reasons a record is refused,
// in order, and a file made into batches with their count and value, its
// lines priced as the line rules price them, its side files, a write that
// fails keeping the import file, hostile files, and a second process
// importing the same file meanwhile.

#include "inventory/IssueImport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "inventory/StockBatches.h"
#include "inventory/StockIssueLines.h"
#include "inventory/forms/UImportIssues.h"
#include "platform/core/Errors.h"
#include "platform/core/TextLines.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Table.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"
#include "tests/support/TestSupport.h"

using receipttests::rowsWhere;

namespace {

// Members are built in declaration order before the constructor body runs, and destroyed in
// reverse after the destructor body. The company is therefore there before a test touches the
// database, and the script outlives the installation that refers to it.
class IssueImportTest : public ::testing::Test {
protected:
    // The records below write their dates month first, so the tests depend on this process-wide
    // format. It is set after the members are built, so it stands over any format set while the
    // company was being made.
    IssueImportTest() { FormatSettings::SetShortDateFormat(QStringLiteral("MM/dd/yyyy")); }
    // A test that ends early can leave a fault armed. Clearing it here, before the members are
    // destroyed, keeps it from striking their teardown or the next test.
    ~IssueImportTest() override { FaultInjection::Clear(); }

    // Writes one record per line and returns the full path. An existing file of that name is
    // replaced, which the tests use to plant old or altered side files.
    QString write(const QString& name, const QStringList& lines)
    {
        const QString path = QDir(folder).filePath(name);
        QFile file(path);
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
        // Declared after the file, so it is destroyed first and flushes its text while the file is
        // still open.
        QTextStream out(&file);
        for (const QString& line : lines)
            out << line << '\n';
        return path;
    }
    // Reads a side file back. A file that is absent gives "(missing)", so a test expecting an
    // empty string proves that the file exists and holds nothing.
    QString read(const QString& name) const
    {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return QStringLiteral("(missing)");
        return QString::fromUtf8(file.readAll());
    }

    OrderEntryCompany company;
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    // The side files are written beside the import file, so a folder fresh for the test lets it
    // list exactly what an import leaves behind.
    QString folder = testsupport::freshDir(QStringLiteral("import"));
};

// One record and the whole text of its refusal; an empty text means the record is accepted.
struct RejectCase {
    const char* line;
    // The reasons are joined in the order of the checks, each led by ", - ". Some end in a blank,
    // which is part of the text compared.
    const char* reasons;
};

TEST_F(IssueImportTest, EachRecordIsRefusedForItsReasonsInOrder)
{
    // A record has 15 fields: IL, location, item, quantity, unit, description, conversion factor,
    // equipment, equipment cost code, job, one left empty here, cost code, category, requisition
    // and date. The second case shows that the checks go on after a failure, giving four reasons
    // in field order. An unknown equipment with a blank cost code gets the first reason alone,
    // while the known TRK-001 is refused for the blank cost code.
    const RejectCase cases[] = {
        { "IL,MAIN,CEMENT-94,10,BAG,Cement,1,,,24-1002,,03-30-100,MAT,R1,12/03/2026", "" },
        { "IL,NOWHERE,NOTHING,ten,BAG,,x,,,,,,,,", ", - Location does not exist , - Item code does not exist , - "
                                                   "Quantity is not in numeric format , - Conversion Factor is not in numeric format " },
        { "IL,MAIN,CEMENT-94,,BAG,,,,,,,,,,", ", - Quantity is not in numeric format " },
        // A job without a category is refused where the host keeps standard categories.
        { "IL,MAIN,CEMENT-94,1,BAG,,,,,24-1002,,03-30-100,,,", ", - Category not valid" },
        { "IL,MAIN,CEMENT-94,1,BAG,,,,,99-9999,,03-30-100,MAT,,", ", - Job 999999 not valid" },
        { "IL,MAIN,CEMENT-94,1,BAG,,,NOTRUCK,,,,,,,", ", - Equipment Code does not exist " },
        // The date is read with "-" once "/" fails.
        { "IL,MAIN,CEMENT-94,1,BAG,,,,,,,,,,12-03-2026", "" },
        { "IL,MAIN,CEMENT-94,1,BAG,,,,,,,,,,31/31/2026", ", - Issue date is not a valid date" },
        // A quoted description keeps its comma.
        { "IL,MAIN,CEMENT-94,1,BAG,\"Bagged, dry\",,,,,,,,,", "" },
        // Codes the store would cut are refused.
        { "IL,MAIN,CEMENT-94,1,EACHEACHEAC,,,,,,,,,,", ", - Unit EACHEACHEAC is longer than its 10 characters " },
        { "IL,MAIN,CEMENT-94,1,BAG,,,,,,,,,REQ12345678,",
            ", - Requisition number REQ12345678 is longer than its 10 characters " },
        // What the entry window refuses on a line.
        { "IL,MAIN,CEMENT-94,1,BAG,,,,,23-0950,,03-30-100,MAT,,",
            ", - This job is closed and can not accept entries." },
        { "IL,MAIN,CEMENT-94,0,BAG,,,,,,,,,,", ", - Quantity should not be Zero" },
        { "IL,MAIN,CEMENT-94,1,BAG,,,TRK-001,,,,,,,", ", - Equipment CostCode cannot be blank." },
    };
    // Shared by all the cases, so a refused record must leave nothing in it that changes the
    // reasons of the next.
    inventory::IssueImportLookups lookups;
    for (const RejectCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Taken afresh for each record, so whatever the call does with its format argument, as for
        // the date written 12-03-2026, cannot reach the next record.
        QString format = FormatSettings::ShortDateFormat();
        EXPECT_EQ(inventory::IssueLineRejects(QLatin1String(c.line), format, lookups), QLatin1String(c.reasons));
    }
    QString format = FormatSettings::ShortDateFormat();
    // Month 13 and day 45 fail the batch date. The empty accounting date after it adds no reason,
    // so a header may leave it out.
    EXPECT_EQ(inventory::IssueHeaderRejects(QStringLiteral("I,Test,13/45/2026,"), format),
        QStringLiteral(", - Batch Date is not in a valid format or is not a valid date "));
    // An import file that itself bears the reject file's name, in whatever case, must not be
    // overwritten by its own rejects, so these go to a second name.
    EXPECT_EQ(inventory::IssueRejectFileName(QStringLiteral("/x/irejects.txt")), QStringLiteral("IREJECT1.TXT"));
    EXPECT_EQ(inventory::IssueRejectFileName(QStringLiteral("/x/issues.txt")), QStringLiteral("IREJECTS.TXT"));
}

TEST_F(IssueImportTest, AFileBecomesBatchesWithTheirCountAndValue)
{
    // Long enough to push the fields after it past the 255th character of the record.
    const QString longDescription = QString(300, QLatin1Char('x'));
    // Eight records: two good headers with three good lines, one of another kind, and a bad header
    // with a line under it. That line is sound in itself but has no batch to go to, so it is
    // refused with its header.
    const QString path = write(QStringLiteral("issues.txt"),
        { QStringLiteral("I,24-1002 materials,12/01/2026,12/02/2026"),
            QStringLiteral("IL,MAIN,CEMENT-94,10,BAG,Cement,1,,,24-1002,,03-30-100,MAT,R1,12/03/2026"),
            QStringLiteral("IL,MAIN,STUD-2X4,4,EA,Studs,,TRK-001,02-10,,,,,,"),
            QStringLiteral("X,a line of another kind"),
            QStringLiteral("I,Bad header,99/99/2026,"),
            QStringLiteral("IL,MAIN,CEMENT-94,1,BAG,,,,,,,,,,"),
            QStringLiteral("I,Second batch,,"),
            // A line longer than 255 characters is read whole.
            QStringLiteral("IL,MAIN,STUD-2X4,2,EA,") + longDescription + QStringLiteral(",,TRK-001,02-10,,,,,R-LONG,") });
    inventory::IssueImport import(*QZDM);
    const inventory::IssueImportCheck checked = import.Check(path);
    // Headers count as records too: 2 headers and 3 lines are accepted, the bad header and its
    // line are rejected, and the X record is skipped, 8 in all.
    EXPECT_EQ(checked.accepted, 5);
    EXPECT_EQ(checked.rejected, 2);
    EXPECT_EQ(checked.skipped, 1);
    EXPECT_EQ(read(QStringLiteral("SKIPISSU.TXT")), QStringLiteral("X,a line of another kind Record is not of Issue type\n"));
    // The run's rejects under its heading.
    const QString rejects = read(QStringLiteral("IREJECTS.TXT"));
    // The heading is the first line of the file, so the rejected records are looked for from the
    // second line on.
    EXPECT_TRUE(rejects.startsWith(QStringLiteral("Rejects of "))) << rejects.toStdString();
    // The two commas are the record's own last one, before its empty field, and the one that leads
    // the reason.
    EXPECT_TRUE(rejects.section(u'\n', 1).startsWith(QStringLiteral("I,Bad header,99/99/2026,, - Batch Date")));

    // The progress ends full once the lines are in, never a step short.
    std::pair<int, int> progress;
    import.Progress = [&progress](int done, int total) { progress = { done, total }; };
    // Gives the new batch numbers in the order of their headers in the file, which the checks
    // below rely on to tell the two batches apart.
    const QList<int> batches = import.Write(path, checked);
    EXPECT_EQ(progress, std::make_pair(int(checked.keepers.size()), int(checked.keepers.size())));
    ASSERT_EQ(batches.size(), 2);
    // Once the batches are written the import file is removed, so the same issues cannot be
    // imported from it again; the keepers file goes with it.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("IKEEPERS.TXT"))));
    const QVariantMap first = rowsWhere("icissuesbtch", "batchno", batches.at(0)).at(0);
    EXPECT_EQ(first.value(QStringLiteral("description")).toString(), QStringLiteral("24-1002 materials"));
    // The header's second date, 12/02, is the accounting date; the first, 12/01, is the batch
    // date.
    EXPECT_EQ(first.value(QStringLiteral("accountingdate")).toDate(), QDate(2026, 12, 2));
    EXPECT_EQ(first.value(QStringLiteral("noofentries")).toInt(), 2);
    EXPECT_EQ(first.value(QStringLiteral("status")).toInt(), inventory::BatchOpen);
    const auto lines = rowsWhere("icissue", "batch", batches.at(0));
    ASSERT_EQ(lines.size(), 2u);
    // The total is summed from the stored lines, so the batch's value is checked against what was
    // really written and not against a price fixed in the test.
    double value = 0;
    for (const QVariantMap& line : lines) {
        value += line.value(QStringLiteral("issuevalue")).toDouble();
        // The record names no accounts, so both must have been found by the import itself.
        EXPECT_FALSE(line.value(QStringLiteral("debitac")).toString().trimmed().isEmpty());
        EXPECT_FALSE(line.value(QStringLiteral("creditac")).toString().trimmed().isEmpty());
    }
    EXPECT_NEAR(first.value(QStringLiteral("batchvalue")).toDouble(), value, 1e-4);
    // Each field as the record gives it.
    const auto text = [](const QVariantMap& line, const char* field) {
        // Trimmed, so that blanks padding a stored code do not count as a difference.
        return line.value(QLatin1String(field)).toString().trimmed();
    };
    // The order in which the rows come back is not relied on: the cement line is found by its item
    // and the other row is taken as the studs.
    const QVariantMap& cement = text(lines.at(0), "itemcode") == QLatin1String("CEMENT-94") ? lines.at(0) : lines.at(1);
    const QVariantMap& studs = &cement == &lines.at(0) ? lines.at(1) : lines.at(0);
    // Codes are stored in the host's key format, so the expected value goes through the same
    // formatting as the record's.
    EXPECT_EQ(text(cement, "job"), FormatJob(QStringLiteral("24-1002")).trimmed());
    EXPECT_EQ(text(cement, "costcode"), FormatCostCode(QStringLiteral("03-30-100")).trimmed());
    EXPECT_EQ(text(cement, "category"), FormatCategory(QStringLiteral("MAT")).trimmed());
    EXPECT_EQ(text(cement, "uom"), QStringLiteral("BAG"));
    EXPECT_EQ(text(cement, "description"), QStringLiteral("Cement"));
    EXPECT_EQ(text(cement, "requisitionno"), QStringLiteral("R1"));
    EXPECT_EQ(cement.value(QStringLiteral("issuedate")).toDate(), QDate(2026, 12, 3));
    EXPECT_EQ(cement.value(QStringLiteral("quantity")).toDouble(), 10);
    EXPECT_EQ(text(studs, "equipment"), FormatEquipment(QStringLiteral("TRK-001")).trimmed());
    EXPECT_EQ(text(studs, "equipcostcode"), FormatEquipCostCode(QStringLiteral("02-10")).trimmed());
    EXPECT_EQ(text(studs, "job"), QString());
    // A record without a date is issued on the day of the import.
    EXPECT_EQ(studs.value(QStringLiteral("issuedate")).toDate(), QDate::currentDate());
    // An empty factor counts as 1, as the studs line leaves it blank.
    EXPECT_EQ(studs.value(QStringLiteral("conversionfactor")).toDouble(), 1);
    // The batch before the last gets its count too.
    const QVariantMap second = rowsWhere("icissuesbtch", "batchno", batches.at(1)).at(0);
    EXPECT_EQ(second.value(QStringLiteral("noofentries")).toInt(), 1);
    // The requisition follows the 300-character description, so finding it shows that the end of
    // the long record was neither cut off nor read as a line of its own.
    EXPECT_EQ(rowsWhere("icissue", "requisitionno", QStringLiteral("R-LONG")).size(), 1u);
}

// The check reads a line's numbers once for the write: whole numbers by
// digits, others by the general reading, with the same results.
TEST_F(IssueImportTest, ALinesNumbersAreReadOnceAsNumbersAreRead)
{
    // An empty factor and a factor of 0 both become 1. Leading zeros, a sign and an exponent are
    // accepted, so "007" gives 7, "+2" gives 2 and "1e2" gives 100. A negative quantity such as -3
    // is not refused. The 15-digit quantity is still held exactly by a double, which is exact for
    // whole numbers up to 2^53, about 9.007e15.
    const struct {
        const char* quantity;
        const char* factor;
        double expectedQuantity;
        double expectedFactor;
    } cases[] = {
        { "4", "", 4, 1 },
        { "007", "0", 7, 1 },
        { "123456789012345", "12", 123456789012345.0, 12 },
        { "12345678901234.5", "2.5", 12345678901234.5, 2.5 },
        { "-3", "1e2", -3, 100 },
        { "0.1", "+2", 0.1, 2 },
    };
    inventory::IssueImportLookups lookups;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quantity);
        QString format = FormatSettings::ShortDateFormat();
        // Filled by the check through its last argument, which callers that want the reasons alone
        // leave out.
        inventory::IssueLineValues values;
        const QString line = QStringLiteral("IL,MAIN,CEMENT-94,%1,BAG,,%2,,,,,,,,")
                                 .arg(QLatin1String(c.quantity), QLatin1String(c.factor));
        EXPECT_EQ(inventory::IssueLineRejects(line, format, lookups, &values), QString());
        // Compared exactly, without a tolerance: 0.1 must be the very double the compiler makes of
        // the literal, so a reading that is off in the last bit fails.
        EXPECT_EQ(values.quantity, c.expectedQuantity);
        EXPECT_EQ(values.factor, c.expectedFactor);
    }
}

// The import prices its lines without the entry's field steps whose results
// it sets again: each line must still hold what those steps give.
TEST_F(IssueImportTest, ImportedLinesArePricedAsTheLineRulesPriceThem)
{
    // The anchor is the FIFO item, whose location also keeps a pending quantity; the test follows
    // that figure separately.
    const char* const items[] = { "CEMENT-94", "ANCHOR-1/2", "STUD-2X4" };
    // Each line issues 3 units at a conversion factor of 2, so 6 in the stocking unit.
    QStringList file { QStringLiteral("I,Priced,,") };
    for (const char* item : items)
        file << QStringLiteral("IL,MAIN,%1,3,EA,,2,,,,,,,PRICED,").arg(QLatin1String(item));
    const QString path = write(QStringLiteral("priced.txt"), file);
    // Rows are selected by item alone, so the location is picked out in the loop. Without such a
    // row the result is -1 both before and after, which fails the last check instead of passing
    // unnoticed.
    const auto pendingAnchors = [] {
        for (const QVariantMap& row : rowsWhere("itemlocs", "itemcode", QStringLiteral("ANCHOR-1/2")))
            if (row.value(QStringLiteral("location")).toString().trimmed() == QLatin1String("MAIN"))
                return row.value(QStringLiteral("lifofifopending")).toDouble();
        return -1.0;
    };
    // Read before the import because the sample company may already hold a pending quantity; the
    // test looks at the change.
    const double pendingBefore = pendingAnchors();
    inventory::IssueImport import(*QZDM);
    import.Write(path, import.Check(path));

    // The expected prices come from the line rules themselves, run on a trial line in the same
    // table, so the test keeps its meaning when the sample costs change.
    TtbTable rules(&QZDM->KQDATA);
    rules.SetTableName(QStringLiteral("icissue"));
    rules.Open();
    for (const char* item : items) {
        SCOPED_TRACE(item);
        rules.Append();
        rules.FieldByName(QStringLiteral("location")).SetAsString(QStringLiteral("MAIN"));
        rules.FieldByName(QStringLiteral("itemcode")).SetAsString(QLatin1String(item));
        // The item step comes before the quantity and factor are set, so whatever it puts in those
        // fields does not stand; the recalculation must come after both.
        inventory::IssueItemChosen(rules);
        rules.FieldByName(QStringLiteral("quantity")).SetAsFloat(3);
        rules.FieldByName(QStringLiteral("conversionfactor")).SetAsFloat(2);
        inventory::RecalcIssueValues(rules, inventory::AverageCostForm::BothAboveZero);
        const double unitCost = rules.FieldByName(QStringLiteral("unitcost")).AsFloat();
        const double extendedCost = rules.FieldByName(QStringLiteral("extendedcost")).AsFloat();
        // The trial line is dropped before the stored rows are read, so the row found is the
        // import's own. The costs are copied out first, since the fields no longer hold them
        // afterwards.
        rules.Cancel();
        const auto stored = rowsWhere("icissue", "itemcode", QLatin1String(item));
        ASSERT_FALSE(stored.empty());
        // The sample company may have other issues of the item, so the last row found is taken as
        // the imported one.
        const QVariantMap& line = stored.back();
        // Without this, a cost of zero on both sides would satisfy the comparisons and prove
        // nothing.
        EXPECT_GT(unitCost, 0);
        EXPECT_DOUBLE_EQ(line.value(QStringLiteral("unitcost")).toDouble(), unitCost);
        EXPECT_DOUBLE_EQ(line.value(QStringLiteral("extendedcost")).toDouble(), extendedCost);
        // Quantity 3 times the cost of one issue unit, which is factor 2 times the stocking unit's
        // cost.
        EXPECT_DOUBLE_EQ(line.value(QStringLiteral("issuevalue")).toDouble(), 3 * (2 * unitCost));
    }
    // The FIFO item's location holds the line's stocking quantity as pending.
    EXPECT_DOUBLE_EQ(pendingAnchors(), pendingBefore + 6);
}

// Side files of an earlier run are replaced whole (a run without rejects
// writes no reject file), nothing else is left beside them, and the write
// takes the lines as they were checked, not an IKEEPERS.TXT changed while
// the question was asked.
TEST_F(IssueImportTest, SideFilesAreReplacedWholeAndTheWriteTakesTheCheckedLines)
{
    write(QStringLiteral("SKIPISSU.TXT"), { QStringLiteral("old skipped line Record is not of Issue type") });
    write(QStringLiteral("IKEEPERS.TXT"), { QStringLiteral("I,Old,,") });
    const QString path = write(QStringLiteral("checked.txt"),
        { QStringLiteral("I,Checked,,"), QStringLiteral("IL,MAIN,CEMENT-94,1,BAG,,,,,,,,,CHECKED,") });
    inventory::IssueImport import(*QZDM);
    const inventory::IssueImportCheck checked = import.Check(path);
    // Nothing is skipped in this run, yet the file is written empty, so the old run's line cannot
    // be taken for this one's.
    EXPECT_EQ(read(QStringLiteral("SKIPISSU.TXT")), QString());
    EXPECT_EQ(read(QStringLiteral("IKEEPERS.TXT")),
        QStringLiteral("I,Checked,,\nIL,MAIN,CEMENT-94,1,BAG,,,,,,,,,CHECKED,\n"));
    // Open to whom the folder's other new files are.
    EXPECT_EQ(QFileInfo(QDir(folder).filePath(QStringLiteral("IKEEPERS.TXT"))).permissions(),
        QFileInfo(QDir(folder).filePath(QStringLiteral("SKIPISSU.TXT"))).permissions());
    // No reject file is listed, and a temporary file left by the replacement would show up here.
    // Sorting by name puts capitals before small letters, hence checked.txt last.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
        QStringList({ QStringLiteral("IKEEPERS.TXT"), QStringLiteral("SKIPISSU.TXT"), QStringLiteral("checked.txt") }));

    // The planted file moves the checked line to an unknown location and adds a second line. Had
    // the write read it, the count, the location or the requisition below would differ.
    write(QStringLiteral("IKEEPERS.TXT"),
        { QStringLiteral("I,Checked,,"), QStringLiteral("IL,NOWHERE,CEMENT-94,1,BAG,,,,,,,,,CHECKED,"),
            QStringLiteral("IL,MAIN,CEMENT-94,1,BAG,,,,,,,,,UNCHECKED,") });
    const QList<int> batches = import.Write(path, checked);
    ASSERT_EQ(batches.size(), 1);
    const auto lines = rowsWhere("icissue", "batch", batches.at(0));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.at(0).value(QStringLiteral("location")).toString().trimmed(), QStringLiteral("MAIN"));
    EXPECT_EQ(lines.at(0).value(QStringLiteral("requisitionno")).toString().trimmed(), QStringLiteral("CHECKED"));
    // The write removes the import file and the keepers, even the altered one, and leaves the
    // skipped records for the user to read.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), QStringList({ QStringLiteral("SKIPISSU.TXT") }));
}

TEST_F(IssueImportTest, AFailedWriteAddsNothingAndKeepsTheFiles)
{
    // The import file bears the reject file's own name, so this also shows that its one reject
    // goes to IREJECT1.TXT and leaves the source alone.
    const QString path = write(QStringLiteral("IREJECTS.TXT"),
        { QStringLiteral("I,Batch,,"), QStringLiteral("IL,MAIN,CEMENT-94,10,BAG,Cement,1,,,,,,,,"),
            QStringLiteral("IL,NOWHERE,CEMENT-94,10,BAG,Cement,1,,,,,,,,") });
    inventory::IssueImport import(*QZDM);
    const inventory::IssueImportCheck checked = import.Check(path);
    EXPECT_TRUE(read(QStringLiteral("IREJECT1.TXT")).contains(QStringLiteral("Location does not exist")));
    // Two writes succeed before the third fails, so finding no batch afterwards shows that they
    // were undone and not merely never begun.
    FaultInjection::FailAtWrite(3);
    EXPECT_THROW(import.Write(path, checked), EDatabaseError);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("IKEEPERS.TXT"))));
    EXPECT_TRUE(rowsWhere("icissuesbtch", "description", QStringLiteral("Batch")).empty());
    // The list must not name batches that were rolled back, or a caller using it would look for
    // batches that do not exist.
    EXPECT_TRUE(import.CreatedBatches.isEmpty());
}

// A line needs a header before it to say which batch it belongs to, so a file starting with a line
// is refused as a whole and not record by record. A file that cannot be opened has a message of
// its own.
TEST_F(IssueImportTest, TheFileMustBeginWithAHeaderAndTheAuditSelectsTheBatches)
{
    const QString path = write(QStringLiteral("lines.txt"), { QStringLiteral("IL,MAIN,CEMENT-94,10,BAG,,,,,,,,,,") });
    EXPECT_EQ(testsupport::refusalOf([&] { inventory::IssueImport(*QZDM).Check(path); }),
        std::string("File is not the correct format"));
    EXPECT_EQ(testsupport::refusalOf([&] { inventory::IssueImport(*QZDM).Check(path + QStringLiteral(".none")); }),
        std::string("Cannot read the selected file"));
    // The journal's selection is a report formula: the batch numbers go into a bracketed list,
    // separated by commas.
    EXPECT_EQ(TImportIssuePrintJnl::BatchSelection({ 4, 7 }), QStringLiteral("{icissuesbtch.batchno} in [4,7]"));
}

}

namespace {

// The table is opened anew at each call. The cases share one company and its rows pile up, so they
// compare counts before and after.
size_t rowCount(const char* table)
{
    TtbTable rows(&QZDM->KQDATA);
    rows.SetTableName(QLatin1String(table));
    rows.Open();
    return size_t(rows.RecordCount());
}

// Files as a careless or hostile source writes them: the check's refusal or
// its rejects with their reasons, the batches and lines written, and the
// import file afterwards: removed once a batch is in, else kept as it was.
TEST_F(IssueImportTest, HostileFiles)
{
    const QByteArray header = "I,Batch,,";
    const QByteArray good = "IL,MAIN,CEMENT-94,1,BAG,,,,,,,,,,";
    // Built from a character, since a NUL inside a string literal would end the text there when it
    // is converted.
    const QString nul(1, QChar(0));
    const struct {
        const char* name;
        // The exact bytes of the file, so that line ends, NULs and the encoding reach the import
        // untouched.
        QByteArray bytes;
        // The rejects in file order, each the record followed by its reasons. A sound line under a
        // refused header is listed with no reason added, as in AHeaderCutShort.
        QStringList rejects;
        // The rise in the number of batches. A good header whose lines are all refused adds none,
        // since a batch is written only with a line to hold.
        int batches;
        int lines;
        // Empty unless the whole file is refused, as happens to the files with no record in them
        // at all.
        QString refusal;
    } cases[] = {
        { "LinesEndedByCrAlone", header + "\r" + good + "\r" + good + "\r", {}, 1, 2, {} },
        { "ALineCutShort", header + "\r\n" + good + "\r\nIL,MAIN,CEMENT-94,2,BA\r\n",
            { "IL,MAIN,CEMENT-94,2,BA, - Invalid number of fields " }, 1, 1, {} },
        { "AHeaderCutShort", "I,Batch\r\n" + good + "\r\n",
            { "I,Batch, - Invalid number of fields ", QString::fromUtf8(good) }, 0, 0, {} },
        { "InfiniteQuantity", header + "\r\nIL,MAIN,CEMENT-94,inf,BAG,,,,,,,,,,\r\n",
            { "IL,MAIN,CEMENT-94,inf,BAG,,,,,,,,,,, - Quantity is not in numeric format " }, 0, 0, {} },
        { "FactorNotANumber", header + "\r\nIL,MAIN,CEMENT-94,1,BAG,,nan,,,,,,,,\r\n",
            { "IL,MAIN,CEMENT-94,1,BAG,,nan,,,,,,,,, - Conversion Factor is not in numeric format " }, 0, 0,
            {} },
        { "QuantityBeyondADouble", header + "\r\nIL,MAIN,CEMENT-94,1e308,BAG,,,,,,,,,,\r\n",
            { "IL,MAIN,CEMENT-94,1e308,BAG,,,,,,,,,,, - Quantity is not in numeric format " }, 0, 0, {} },
        { "TwentyDigitQuantity", header + "\r\nIL,MAIN,CEMENT-94,12345678901234567890,BAG,,,,,,,,,,\r\n",
            { "IL,MAIN,CEMENT-94,12345678901234567890,BAG,,,,,,,,,,, - Quantity is not in numeric format " },
            0, 0, {} },
        { "ANulInADescription",
            header + "\r\nIL,MAIN,CEMENT-94,1,BAG,Ce" + QByteArray(1, '\0') + "ment,,,,,,,,,\r\n",
            { "IL,MAIN,CEMENT-94,1,BAG,Ce" + nul + "ment,,,,,,,,,, - A field holds a NUL character " }, 0, 0,
            {} },
        // A NUL in a key field is looked up nowhere: the line alone is
        // refused and the good one beside it goes in.
        { "ANulInALocation", header + "\r\nIL,MA" + QByteArray(1, '\0') + "IN,CEMENT-94,1,BAG,,,,,,,,,,\r\n" + good + "\r\n",
            { "IL,MA" + nul + "IN,CEMENT-94,1,BAG,,,,,,,,,,, - A field holds a NUL character " }, 1, 1, {} },
        // Codes longer than their fields are refused before any look-up:
        // cut, they would land on the item or location of that start.
        { "ALocationLongerThanItsField", header + "\r\nIL,MAINXYZ0123,CEMENT-94,1,BAG,,,,,,,,,,\r\n" + good + "\r\n",
            { "IL,MAINXYZ0123,CEMENT-94,1,BAG,,,,,,,,,,, - Location MAINXYZ0123 is longer than its 10 characters " },
            1, 1, {} },
        { "AnItemLongerThanItsField", header + "\r\nIL,MAIN,CEMENT-94ABCDEFGHIJKLM,1,BAG,,,,,,,,,,\r\n",
            { "IL,MAIN,CEMENT-94ABCDEFGHIJKLM,1,BAG,,,,,,,,,,, - Item code CEMENT-94ABCDEFGHIJKLM is longer than its 20 "
              "characters " },
            0, 0, {} },
        { "AJobLongerThanItsField", header + "\r\nIL,MAIN,CEMENT-94,1,BAG,,,,,24-1002-ABCDE,,03-30-100,MAT,,\r\n",
            { "IL,MAIN,CEMENT-94,1,BAG,,,,,24-1002-ABCDE,,03-30-100,MAT,,, - Job 241002ABCDE is longer than its 10 "
              "characters " },
            0, 0, {} },
        // A line whose value its batch's total cannot hold, beside a good one.
        { "AValuePastTheBatchsTotal", header + "\r\n" + good + "\r\nIL,MAIN,CEMENT-94,999999999999,BAG,,,,,,,,,,\r\n",
            { "IL,MAIN,CEMENT-94,999999999999,BAG,,,,,,,,,,, - Issue value too large for the batch's total " }, 1, 1,
            {} },
        // A header alone, or with no line accepted, writes no batch and keeps the file.
        { "AHeaderAlone", header + "\r\n", {}, 0, 0, {} },
        { "AUtf16FileWithItsMark",
            EncodeTextFile(QString::fromUtf8(header + "\r\n" + good + "\r\n"), TextEncoding::Utf16LittleEndian), {},
            1, 1, {} },
        { "AnEmptyFile", "", {}, 0, 0, "File is not the correct format" },
        { "OnlyLineEnds", "\r\r\n", {}, 0, 0, "File is not the correct format" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QDir(folder).filePath(QStringLiteral("hostile.txt"));
        {
            // The block closes the file, and so flushes it, before the import opens it.
            QFile file(path);
            // Opened without text mode, so no line end is translated; truncating removes the
            // previous case's bytes where that file was kept.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.bytes);
        }
        const size_t batches = rowCount("icissuesbtch");
        const size_t lines = rowCount("icissue");
        inventory::IssueImport import(*QZDM);
        QStringList rejects;
        // Import checks the file, hands the result to the callback and writes if that returns
        // true. A file refused as a whole never reaches the callback, so the rejects stay empty.
        const QString refusal = QString::fromStdString(testsupport::refusalOf([&] {
            import.Import(path, [&rejects](const inventory::IssueImportCheck& checked) {
                // Copied out here, as the result is passed by reference for the call.
                rejects = checked.rejects;
                return true;
            });
        }));
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(rejects, c.rejects);
        EXPECT_EQ(rowCount("icissuesbtch"), batches + size_t(c.batches));
        EXPECT_EQ(rowCount("icissue"), lines + size_t(c.lines));
        QFile kept(path);
        if (c.batches > 0) {
            EXPECT_FALSE(kept.exists());
        } else {
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            // Compared byte for byte: a file that gave no batch must stay as it was, so that it
            // can be corrected and imported again.
            EXPECT_EQ(kept.readAll(), c.bytes);
        }
        // The claim is given up on every outcome tried here, refusals included; if it stayed, the
        // next case would be turned away as an import already running.
        EXPECT_FALSE(PostingFlagSet(*GFDM, PostingFlag::ImportInventory));
    }
}

// Two workstations (processes) import one file at once: the second is
// refused while the first runs (from its check to its write), and the file
// is written once.
TEST_F(IssueImportTest, ASecondProcessImportingTheSameFileIsRefused)
{
    const QString path = write(QStringLiteral("issues.txt"),
        { QStringLiteral("I,Twice,,"), QStringLiteral("IL,MAIN,CEMENT-94,1,BAG,,,,,,,,,TWICE,") });
    std::string refusal;
    // The child runs the first function up to its pause, the second function then runs in this
    // process, and the child goes on to its end. The result is the child's wait status.
    const int status = testsupport::statusOfPausedChild(
        [&path](const std::function<void()>& pause) {
            inventory::IssueImport import(*QZDM);
            // The first workstation's user is asked whether to go on.
            const QList<int> written = import.Import(path, [&pause](const inventory::IssueImportCheck&) {
                // Pausing inside the question stops the child after its check and before its
                // write, while it holds the import flag.
                pause();
                return true;
            });
            // A failed expectation in the child would not be counted in this process, so the
            // failure is thrown and shows up in the exit status instead.
            if (written.size() != 1)
                throw Exception(QStringLiteral("the first workstation did not write the file"));
        },
        [&path, &refusal] {
            inventory::IssueImport second(*QZDM);
            // The callback would agree to the write, so what keeps the file from being written
            // twice is the refusal alone.
            refusal = testsupport::refusalOf(
                [&] { second.Import(path, [](const inventory::IssueImportCheck&) { return true; }); });
        });
    // Checked first, since the counts below mean something only if the child finished its own
    // import.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_EQ(refusal, PostingFlagRefusal(PostingFlag::ImportInventory).toStdString());
    EXPECT_EQ(rowsWhere("icissuesbtch", "description", QStringLiteral("Twice")).size(), 1u);
    EXPECT_EQ(rowsWhere("icissue", "requisitionno", QStringLiteral("TWICE")).size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(path));
    // Both the finished import and the refused one are over, and neither may leave the flag set.
    EXPECT_FALSE(PostingFlagSet(*GFDM, PostingFlag::ImportInventory));
}

// A line on a closed job goes to the rejects with the entry window's reason
// and is never written into a batch.
TEST_F(IssueImportTest, ALineOnAClosedJobIsRejectedAsTheWindowRefusesIt)
{
    // The quantity is -1, so a return to stock on a closed job is refused just as an issue is.
    const QString closed = QStringLiteral("IL,MAIN,CEMENT-94,-1,BAG,,,,,23-0950,,03-30-100,MAT,,");
    const QString path = write(QStringLiteral("issues.txt"),
        { QStringLiteral("I,Closed job,,"), closed, QStringLiteral("IL,MAIN,CEMENT-94,1,BAG,,,,,,,,,,") });
    inventory::IssueImport import(*QZDM);
    const inventory::IssueImportCheck checked = import.Check(path);
    // The header and the line without a job are accepted; the closed job's line is the one reject.
    EXPECT_EQ(checked.accepted, 2);
    EXPECT_EQ(checked.rejected, 1);
    // The line break in front shows that the record stands whole on a line of its own, and the end
    // of the text that no other reason or record follows.
    EXPECT_TRUE(read(QStringLiteral("IREJECTS.TXT"))
                    .endsWith(u'\n' + closed + QStringLiteral(", - This job is closed and can not accept entries.\n")))
        << read(QStringLiteral("IREJECTS.TXT")).toStdString();
    const QList<int> batches = import.Write(path, checked);
    ASSERT_EQ(batches.size(), 1);
    // Searched by the stored form of the job, since the record's own spelling might match nothing
    // and let the test pass for the wrong reason.
    EXPECT_TRUE(rowsWhere("icissue", "job", FormatJob(QStringLiteral("23-0950"))).empty());
}

}
