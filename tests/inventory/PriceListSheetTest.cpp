// The price-list spreadsheet on the sample company: an exported list reads
// back as it was stored, the import's conversions, modes and counts, and the
// files it refuses without writing anything.

#include "inventory/PriceListSheet.h"

#include <limits>
#include <map>

#include <QFile>

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "platform/core/Errors.h"
#include "platform/db/Table.h"
#include "platform/sheet/Workbook.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/platform/sheet/SheetFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

using Row = std::map<QString, QString>; // field -> shown text

// Google Test builds this fixture anew for a test, so rows stored by one test are not meant to be
// seen by the next. The tests put files into folder, run the export or import on QZDM->KQDATA, and
// compare storedRows() taken before with storedRows() taken after.
class PriceListSheetTest : public ::testing::Test {
protected:
    // Nothing is created here. The same name gives the same path within a test, so a second file
    // saved under it takes the place of the first.
    QString path(const char* name) const { return folder + QLatin1Char('/') + QLatin1String(name); }

    // A sheet with the header row and these rows; headers override row 1.
    QString writeSheet(const std::vector<Row>& rows, QStringList headers = inventory::PriceListSheetHeaders(),
        const char* name = "prices.xls")
    {
        // Cells are written as text, never as numbers, so the import has to convert them. A test
        // that needs a real number cell builds its own workbook.
        sheet::Workbook book;
        sheet::Worksheet& out = book.addSheet(QStringLiteral("Prices"));
        for (int column = 1; column <= headers.size(); ++column)
            out.setText(1, column, headers[column - 1]);
        // Raised before it is used, so the first element of rows lands on sheet row 2 and the
        // second on row 3, the row the refusal messages name.
        int row = 1;
        for (const Row& cells : rows) {
            ++row;
            // The column comes from the standard header order, not from the headers argument. With
            // price at index 2 the text goes to column 3 even when the headers passed in are
            // swapped, so a test can put row 1 wrong and leave the data in place.
            for (const auto& [field, text] : cells)
                out.setText(row, int(inventory::PriceListSheetHeaders().indexOf(field)) + 1, text);
        }
        // The default name is reused from call to call. Files that must exist side by side need
        // names of their own, or the last one written is what they all read.
        const QString file = path(name);
        book.saveAs(file, sheet::FileFormat::Xls);
        return file;
    }

    // Every stored price row as "list|item|field=value ..." for comparison.
    QStringList storedRows()
    {
        // A table opened here for the purpose reads what is stored, apart from any cursor the test
        // holds. The index on list and item fixes the order, so a row deleted and appended again
        // comes back at the same place and two snapshots can be compared as lists.
        TtbTable prices(&QZDM->KQDATA);
        prices.SetTableName(QStringLiteral("icpricelist"));
        prices.SetIndexFieldNames(QStringLiteral("pricelistcode;itemcode"));
        prices.Open();
        QStringList rows;
        for (prices.First(); !prices.Eof(); prices.Next()) {
            QStringList values;
            // The values stand in header order without their field names, list and item first.
            // Trimming keeps padding from counting as a difference. A table field that is not a
            // sheet column does not show up here.
            for (const QString& field : inventory::PriceListSheetHeaders())
                values << prices.FieldByName(field).AsString().trimmed();
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }

    void store(const Row& values)
    {
        // Goes straight to the table, past the import and its conversions, so a test can set up
        // rows without relying on the code it checks. Fields not named in values keep what Append
        // gives them.
        TtbTable prices(&QZDM->KQDATA);
        prices.SetTableName(QStringLiteral("icpricelist"));
        prices.Open();
        prices.Append();
        for (const auto& [field, text] : values)
            prices.FieldByName(field).SetAsString(text);
        prices.Post();
    }

    // Declared ahead of folder, so it is set up first and taken down last.
    OrderEntryCompany company;
    QString folder = testsupport::freshDir(QStringLiteral("pricesheet"));
};

TEST_F(PriceListSheetTest, AnExportedListImportsBackToTheSameRows)
{
    store({ { "pricelistcode", "CONTR" }, { "itemcode", "ANCHOR-1/2" }, { "price", "2.35" }, { "unitbuyprice", "2" },
        { "break1", "10" }, { "break1price", "1.9" }, { "break2", "50" }, { "break2price", "1.8" },
        { "break6disc", "0.123456789012345" }, { "breaktype", "1" }, { "basepricefield", "3" } });
    // The same item on a second list. It must stay out of the file, which the count of 1 and the
    // empty row 3 check below, and it must survive the import untouched.
    store({ { "pricelistcode", "RETAIL" }, { "itemcode", "ANCHOR-1/2" }, { "unitbuyprice", "3" } });
    // Holds both lists, so the comparison at the end also catches a change to RETAIL. The 15
    // decimals of break6disc in it show whether the trip through text drops digits.
    const QStringList before = storedRows();

    const QString file = path("contr.xls");
    EXPECT_EQ(inventory::ExportPriceList(QZDM->KQDATA, QStringLiteral("CONTR"), file), 1);
    const sheet::Workbook book = sheet::Workbook::open(file);
    const sheet::Worksheet& out = book.sheet(0);
    // Columns count from 1 here, so this is index 24 of the headers. Price is column 3 and
    // unitbuyprice column 4 in the checks that follow.
    EXPECT_EQ(out.text(1, 25), QStringLiteral("basepricefield"));
    EXPECT_DOUBLE_EQ(out.columnWidth(1), 13);
    EXPECT_EQ(out.text(2, 3), QStringLiteral("2.35"));
    // The export writes numbers as text and sets them to the right so that they still look like
    // numbers. A change to number cells would break this check.
    EXPECT_EQ(out.type(2, 4), sheet::CellType::Text);
    EXPECT_EQ(out.format(2, 4).horizontal, sheet::HorizontalAlignment::Right);
    EXPECT_EQ(out.text(3, 1), QString());

    // The rows of CONTR deleted, the file brings them back field for field.
    TtbTable prices(&QZDM->KQDATA);
    prices.SetTableName(QStringLiteral("icpricelist"));
    prices.Open();
    // Delete removes the row the cursor is on, so a failed Locate has to stop the test or another
    // list's row could go. One Delete is enough, as the export has just counted one row for CONTR.
    ASSERT_TRUE(prices.Locate(QStringLiteral("pricelistcode"), QStringLiteral("CONTR")));
    prices.Delete();
    // False is the mode that leaves existing rows alone. It is enough here because the row is gone
    // and has to be appended.
    const inventory::PriceListImportCounts counts = inventory::ImportPriceList(QZDM->KQDATA, file, false);
    EXPECT_EQ(counts.dataRows, 1);
    EXPECT_EQ(storedRows(), before);

    // An empty list writes the header row alone.
    EXPECT_EQ(inventory::ExportPriceList(QZDM->KQDATA, QStringLiteral("NONE"), file), 0);
    // The path is that of the CONTR file, which had a row 2. A last row of 1 shows that the export
    // replaced the file and did not write over the top of it.
    EXPECT_EQ(sheet::Workbook::open(file).sheet(0).lastRow(), 1);
}

TEST_F(PriceListSheetTest, ImportConvertsCountsAndKeepsOrUpdatesRowsByMode)
{
    // The cases below run in order on this one database, so each starts from what the one before
    // left. This buy price of 2 survives the first case, becomes 2.1 in the second, and is still
    // 2.1 in the last.
    store({ { "pricelistcode", "CONTR" }, { "itemcode", "ANCHOR-1/2" }, { "unitbuyprice", "2" } });
    // messages is the whole list the counts give, in order. expected names just the fields worth
    // checking, and the value "(none)" means that the row must not exist.
    struct Case {
        const char* name;
        std::vector<Row> rows;
        bool update;
        QStringList messages;
        std::map<QString, QString> expected; // "LIST|ITEM|field" -> stored text
    };
    // In the first case " 1250.50 " loses its blanks and is stored as 1250.5, and empty numbers
    // are stored as 0. Its second row finds CONTR already there: the 9 is not taken and the 2
    // stays, yet the row counts among the 2 items imported.
    const std::vector<Case> cases {
        { "two lists, blanks and an empty break",
            { { { "pricelistcode", "RETAIL" }, { "itemcode", "ANCHOR-1/2" }, { "price", " 1250.50 " },
                  { "unitbuyprice", "" }, { "break1", "" }, { "breaktype", " 1 " } },
                { { "pricelistcode", "contr" }, { "itemcode", "anchor-1/2" }, { "unitbuyprice", "9" } } },
            false, { QStringLiteral("2 items have been imported from file") },
            { { "RETAIL|ANCHOR-1/2|price", "1250.5" }, { "RETAIL|ANCHOR-1/2|unitbuyprice", "0" },
                { "RETAIL|ANCHOR-1/2|break1", "0" }, { "RETAIL|ANCHOR-1/2|breaktype", "1" },
                { "CONTR|ANCHOR-1/2|unitbuyprice", "2" } } },
        { "update mode rewrites the existing row",
            { { { "pricelistcode", "contr" }, { "itemcode", "anchor-1/2" }, { "unitbuyprice", "2.10" },
                { "basepricefield", "" } } },
            true, { QStringLiteral("1 items have been imported from file") },
            { { "CONTR|ANCHOR-1/2|unitbuyprice", "2.1" }, { "CONTR|ANCHOR-1/2|basepricefield", "0" },
                { "CONTR|ANCHOR-1/2|pricelistcode", "CONTR" }, { "CONTR|ANCHOR-1/2|itemcode", "ANCHOR-1/2" } } },
        { "a list not on file and an item not on file are counted",
            { { { "pricelistcode", "NOLIST" }, { "itemcode", "ANCHOR-1/2" } },
                { { "pricelistcode", "CONTR" }, { "itemcode", "NO-SUCH-ITEM" } } },
            false,
            { QStringLiteral("1 items have not been added because there is no pricelist set up for them"),
                QStringLiteral("There were 1 items that were not imported\n because they are not in the Item Master file") },
            { { "NOLIST|ANCHOR-1/2|itemcode", "(none)" } } },
        { "an empty column A on row 2 ends the data at once",
            { { { "itemcode", "ANCHOR-1/2" }, { "unitbuyprice", "5" } } }, true,
            { QStringLiteral("Nothing to import") }, { { "CONTR|ANCHOR-1/2|unitbuyprice", "2.1" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written inside the loop, so the cases can share one file name.
        const QString file = writeSheet(c.rows);
        const auto counts = inventory::ImportPriceList(QZDM->KQDATA, file, c.update);
        EXPECT_EQ(inventory::PriceListImportMessages(counts), c.messages);
        // Opened after the import has run, so the rows read are those it left.
        TtbTable prices(&QZDM->KQDATA);
        prices.SetTableName(QStringLiteral("icpricelist"));
        prices.Open();
        for (const auto& [key, value] : c.expected) {
            // Gives list, item and field. The item code has a slash in it, which is why the parts
            // are joined by a bar.
            const QStringList parts = key.split(QLatin1Char('|'));
            // Case is ignored in finding the row, so the second case has to check the two codes as
            // fields: the file said contr and anchor-1/2, and the stored capitals must remain.
            const bool found = prices.Locate(QStringLiteral("pricelistcode;itemcode"),
                QVariantList { parts[0], parts[1] }, loCaseInsensitive);
            // The field is read only when the row was found. Otherwise the cursor would be on some
            // other row and its value could pass for the right one.
            EXPECT_EQ(found ? prices.FieldByName(parts[2]).AsString() : QStringLiteral("(none)"), value) << key.toStdString();
        }
    }
}

TEST_F(PriceListSheetTest, RefusedFilesAndAFailingRowWriteNothing)
{
    // One snapshot serves all the cases, since none may change anything. A case that did write
    // would make the later ones fail as well, so look at the first failure.
    const QStringList before = storedRows();
    // The first row is good and the second carries the fault. An import that stored rows as it
    // went and did not undo them would leave row 2 behind, which the comparison with before would
    // show.
    const std::vector<Row> rows { { { "pricelistcode", "CONTR" }, { "itemcode", "ANCHOR-1/2" } },
        { { "pricelistcode", "RETAIL" }, { "itemcode", "ANCHOR-1/2" } } };
    QStringList swapped = inventory::PriceListSheetHeaders();
    // Indexes count from 0, so these are columns C and D, price and unitbuyprice. Taken unnoticed,
    // the two prices would change places.
    swapped.swapItemsAt(2, 3);
    QFile text(path("notes.xls"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a workbook\r\n");
    // Closing writes out what is still buffered. The import opens the file by name and would
    // otherwise find it empty or short.
    text.close();
    // The rows above, the second's field holding text (an existing row and a
    // new one, so both the update and the append refuse it).
    int sheets = 0;
    // Works on a copy, so rows stays good for the next call. Assigning by field replaces a code
    // already there as well as adding a new field, which lets the same helper spoil itemcode and
    // price alike.
    const auto withValue = [&](const char* field, const char* value) {
        std::vector<Row> changed = rows;
        changed[1][QLatin1String(field)] = QLatin1String(value);
        // The cases are all built before the first import, so the files must exist together and
        // the counter gives each its own name.
        const QByteArray name = "value" + QByteArray::number(++sheets) + ".xls";
        return writeSheet(changed, inventory::PriceListSheetHeaders(), name.constData());
    };
    // The rows above, the second's field a number cell holding value.
    const auto withNumber = [&](const char* field, double value, sheet::FileFormat format) {
        // Built by hand because writeSheet stores text. The codes are still text and one cell on
        // row 3 is a true number, so the import meets the value as a double and not as typed
        // characters.
        sheet::Workbook book;
        sheet::Worksheet& out = book.addSheet(QStringLiteral("Prices"));
        const QStringList& headers = inventory::PriceListSheetHeaders();
        for (int column = 1; column <= headers.size(); ++column)
            out.setText(1, column, headers[column - 1]);
        for (int row = 0; row < int(rows.size()); ++row)
            for (const auto& [name, text] : rows[std::size_t(row)])
                out.setText(row + 2, int(headers.indexOf(name)) + 1, text);
        out.setNumber(3, int(headers.indexOf(QLatin1String(field))) + 1, value);
        // The counter is shared with withValue, so the numbers run on across both kinds of file.
        // The extension follows the format the workbook is saved in.
        const QString file = path("number") + QString::number(++sheets)
            + (format == sheet::FileFormat::Xls ? QStringLiteral(".xls") : QStringLiteral(".xlsx"));
        book.saveAs(file, format);
        return file;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();

    // failAtRow is the row at which the progress call throws. It stays 0 where the file itself
    // must be refused, since data begins on row 2. message need only be part of the text.
    struct Case {
        const char* name;
        QString file;
        int failAtRow;
        QString message; // contained in the refusal
    };
    // 1e999 is past the largest double, about 1.8e308, while 1e308 is a valid double and must be
    // refused all the same. The long codes show why cutting will not do: RETAILXYZ cut to 6
    // characters is RETAIL, so the row would go to a real list.
    const std::vector<Case> cases {
        { "columns C and D swapped", writeSheet(rows, swapped, "swapped.xls"), 0,
            QStringLiteral("Column headers are not in the correct order or a column is missing") },
        { "a text file", path("notes.xls"), 0, path("notes.xls") },
        { "a sheet another program wrote", sheetfixtures::path(QStringLiteral("takeoff.xls")), 0,
            QStringLiteral("Column headers are not in the correct order") },
        { "a write failing at row 3", writeSheet(rows), 3,
            QStringLiteral("There was an error importing your data on row 3") },
        // Numbers the fields cannot hold, named by their column and cause.
        { "NaN", withValue("price", "NaN"), 0,
            QStringLiteral("There was an error importing your data on row 3: price NaN is not a number") },
        { "infinity", withValue("break1", "-inf"), 0,
            QStringLiteral("There was an error importing your data on row 3: break1 -inf is not a number") },
        { "past a double", withValue("unitbuyprice", "1e999"), 0,
            QStringLiteral("There was an error importing your data on row 3") },
        { "1e308", withValue("price", "1e308"), 0,
            QStringLiteral("There was an error importing your data on row 3") },
        { "a whole number past the integer range", withValue("breaktype", "99999999999"), 0,
            QStringLiteral("There was an error importing your data on row 3: breaktype 99999999999 is not a whole number") },
        // A number cell holding NaN or an infinity, in either format.
        { "a price cell holding NaN", withNumber("price", nan, sheet::FileFormat::Xls), 0,
            QStringLiteral("There was an error importing your data on row 3: price #NUM! is not a number") },
        { "a unit buy price cell holding infinity", withNumber("unitbuyprice", inf, sheet::FileFormat::Xls), 0,
            QStringLiteral("There was an error importing your data on row 3") },
        { "a price cell holding NaN in a workbook", withNumber("price", nan, sheet::FileFormat::Xlsx), 0,
            QStringLiteral("There was an error importing your data on row 3") },
        { "a break cell holding infinity in a workbook", withNumber("break1", -inf, sheet::FileFormat::Xlsx), 0,
            QStringLiteral("There was an error importing your data on row 3") },
        // Codes longer than their fields, refused before anything is looked up.
        { "an item code longer than its field", withValue("itemcode", "CUTITEM-ABCDEFGHIJKLXYZ"), 0,
            QStringLiteral("There was an error importing your data on row 3: Item code CUTITEM-ABCDEFGHIJKLXYZ is "
                           "longer than its 20 characters") },
        { "a list code longer than its field", withValue("pricelistcode", "RETAILXYZ"), 0,
            QStringLiteral("There was an error importing your data on row 3: Price list RETAILXYZ is longer than "
                           "its 6 characters") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Update mode, so a row that already exists would be written too and not passed over.
            // The throwing call stands for a write that fails midway; the import must report it
            // with its row and take back row 2.
            inventory::ImportPriceList(QZDM->KQDATA, c.file, true, [&c](int row, int) {
                if (row == c.failAtRow)
                    throw Exception(QStringLiteral("disk full"));
            });
            // Reached when the import returns normally. It records the failure without throwing,
            // so the rows are still compared below.
            ADD_FAILURE() << "imported";
        } catch (const Exception& error) {
            EXPECT_TRUE(error.message().contains(c.message)) << error.message().toStdString();
        }
        // Outside the try block, so it is checked whether the file was refused or not.
        EXPECT_EQ(storedRows(), before);
    }
}


// A price typed with a comma is refused, naming its row, column and text,
// never stored ten or a thousand times off; a number cell shown with the
// sheet's own thousands separators is the number it holds.
TEST_F(PriceListSheetTest, NumbersTypedWithSeparatorsAreRefusedNumberCellsReadAsShown)
{
    const QStringList before = storedRows();
    // reason is the end of the message, after the row. Dropping the comma would make 125 of 12,5,
    // and taking it for a decimal point would make 1 of 1,000. The 2.5 is a good number but
    // breaktype takes whole ones.
    const struct {
        const char* field;
        const char* typed;
        const char* reason;
    } refused[] = {
        { "price", "12,5", "price 12,5 is not a number" },
        { "unitbuyprice", "1.234,50", "unitbuyprice 1.234,50 is not a number" },
        { "break1", "1,2,3", "break1 1,2,3 is not a number" },
        { "break1price", "1,000", "break1price 1,000 is not a number" },
        { "baseratedisc", "abc", "baseratedisc abc is not a number" },
        { "breaktype", "2.5", "breaktype 2.5 is not a whole number" },
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.typed);
        // Row 2 is a good row for the same item, so a refusal at row 3 must also undo or hold back
        // what came before it.
        const QString file = writeSheet({ { { "pricelistcode", "CONTR" }, { "itemcode", "ANCHOR-1/2" } },
            { { "pricelistcode", "CONTR" }, { "itemcode", "ANCHOR-1/2" }, { c.field, c.typed } } });
        try {
            inventory::ImportPriceList(QZDM->KQDATA, file, true);
            ADD_FAILURE() << "imported";
        } catch (const Exception& refusal) {
            // Compared whole, unlike the refusals in the test above, so the wording of row, column
            // and text is fixed here.
            EXPECT_EQ(refusal.message(),
                QStringLiteral("There was an error importing your data on row 3: ") + QLatin1String(c.reason));
        }
        EXPECT_EQ(storedRows(), before);
    }

    sheet::Workbook book;
    sheet::Worksheet& out = book.addSheet(QStringLiteral("Prices"));
    const QStringList& headers = inventory::PriceListSheetHeaders();
    for (int column = 1; column <= headers.size(); ++column)
        out.setText(1, column, headers[column - 1]);
    out.setText(2, 1, QStringLiteral("CONTR"));
    out.setText(2, 2, QStringLiteral("ANCHOR-1/2"));
    // The cell holds 1250.5, and the format set next shows it as 1,250.50. That text typed into a
    // cell would be refused for its comma, so the import has to take the number behind it.
    out.setNumber(2, 3, 1250.5);
    out.setNumberFormat(2, 3, QStringLiteral("#,##0.00"));
    const QString file = path("grouped.xls");
    book.saveAs(file, sheet::FileFormat::Xls);
    inventory::ImportPriceList(QZDM->KQDATA, file, true);
    TtbTable prices(&QZDM->KQDATA);
    prices.SetTableName(QStringLiteral("icpricelist"));
    prices.Open();
    // Stops the test if the row was not stored, since the price read below would then belong to no
    // row or to another.
    ASSERT_TRUE(prices.Locate(QStringLiteral("pricelistcode;itemcode"),
        QVariantList { QStringLiteral("CONTR"), QStringLiteral("ANCHOR-1/2") }, loCaseInsensitive));
    EXPECT_DOUBLE_EQ(prices.FieldByName(QStringLiteral("price")).AsFloat(), 1250.5);
}

}
