// The item-list spreadsheet on the sample company: export and import back,
// the defaults for class, method and units, unit rows, locations with bins,
// the three modes with the questions asked before anything is written, the
// costing rules on updated items, and files refused or failed without a
// trace.

#include "inventory/ItemListSheet.h"

#include <limits>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include <QFile>

#include "data/UQZDM.h"
#include "inventory/ItemCompanionRules.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Table.h"
#include "platform/sheet/Workbook.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/orders/StoredRows.h"
#include "tests/support/TestSupport.h"

namespace {

using ItemSheetRow = std::vector<QString>; // columns A to K as shown

// The two optional columns J and K, which follow the fixed headers of the item sheet.
const QStringList LocationHeaders { QStringLiteral("location"), QStringLiteral("binlocation") };

// Each test gets its own sample company and an empty folder. Both members are built before the
// constructor body runs, so the company is already there when the units list is filled, although
// it is declared further down.
class ItemListSheetTest : public ::testing::Test {
protected:
    // The sample's standard units list starts empty, as the units
    // maintenance finds it; it fills it from the items' units.
    ItemListSheetTest() { inventory::FillStandardUnitsFromItems(QZDM->KQDATA); }

    // The rows as text cells; then, when given, a number cell of the last
    // row (its 0-based column and value), saved in format.
    QString writeItems(const std::vector<ItemSheetRow>& rows, QStringList headers = {},
        std::optional<std::pair<int, double>> number = {}, sheet::FileFormat format = sheet::FileFormat::Xls)
    {
        // No headers given means the full set with both location columns; the tests of wrong
        // headers pass their own list.
        if (headers.isEmpty())
            headers = inventory::ItemListSheetHeaders() + LocationHeaders;
        sheet::Workbook book;
        sheet::Worksheet& out = book.addSheet(QStringLiteral("Items"));
        for (int column = 1; column <= headers.size(); ++column)
            out.setText(1, column, headers[column - 1]);
        // Sheet rows and columns count from 1 and row 1 holds the headers, so the first item is in
        // row 2. This is why a bad second item is reported as row number 3.
        for (std::size_t row = 0; row < rows.size(); ++row)
            for (std::size_t column = 0; column < rows[row].size(); ++column)
                out.setText(int(row) + 2, int(column) + 1, rows[row][column]);
        // Written after the text so that it replaces the text cell in the same place. With two
        // rows, column 4 lands in row 3, column 5, which is the cost.
        if (number)
            out.setNumber(int(rows.size()) + 1, number->first + 1, number->second);
        // There is one file name for each format, so a second call in the same test writes to the
        // same path as the first.
        const QString file = folder
            + (format == sheet::FileFormat::Xls ? QStringLiteral("/items.xls") : QStringLiteral("/items.xlsx"));
        book.saveAs(file, format);
        return file;
    }
    // A starting point that the tests adjust. What is not set here, such as the default costing
    // method or what to do with existing items, keeps the value the options start with.
    inventory::ItemListImportOptions options()
    {
        inventory::ItemListImportOptions chosen;
        chosen.defaultClass = QStringLiteral("FASTEN");
        chosen.defaultStockingUnit = QStringLiteral("EA");
        chosen.defaultPurchasingUnit = QStringLiteral("EA");
        chosen.defaultLocation = QStringLiteral("MAIN");
        chosen.importBins = true;
        return chosen;
    }
    QString item(const QString& code, const char* name)
    {
        // The table is opened anew at each call, so the value comes from what is stored at that
        // moment.
        TtbTable items(&QZDM->KQDATA);
        items.SetTableName(QStringLiteral("itmmastr"));
        items.Open();
        return items.Locate(QStringLiteral("itemcode"), code, loCaseInsensitive)
            ? items.FieldByName(QLatin1String(name)).AsString().trimmed()
            : QStringLiteral("<none>");
    }
    // Gives two fields of each row of the item, joined by one blank. An empty second field leaves
    // the blank at the end, so a location without a bin reads "MAIN ". Unlike item(), it compares
    // the code with its case.
    QStringList rowsOf(const char* file, const QString& code, const char* first, const char* second)
    {
        TtbTable rows(&QZDM->KQDATA);
        rows.SetTableName(QLatin1String(file));
        rows.Open();
        QStringList found;
        for (rows.First(); !rows.Eof(); rows.Next())
            if (rows.FieldByName(QStringLiteral("itemcode")).AsString().trimmed() == code)
                found << rows.FieldByName(QLatin1String(first)).AsString().trimmed() + QLatin1Char(' ')
                        + rows.FieldByName(QLatin1String(second)).AsString().trimmed();
        return found;
    }
    // The stored contents of the three files the import writes to. Equal snapshots before and
    // after show that nothing was added, changed or left half done.
    QStringList snapshot() { return storedrows::storedFiles({ "itmmastr", "unitsofm", "itemlocs" }); }

    OrderEntryCompany company;
    QString folder = testsupport::freshDir(QStringLiteral("itemsheet"));
};

// Columns A to K in order, with the second left empty, a markup of 0 and a cost of 1234.50. The
// description is "Imported " and the code as typed, which lets a test tell an imported item from
// one it left alone.
ItemSheetRow ItemRow(const char* code, const char* method, const char* itemClass, const char* stocking = "EA",
    const char* purchasing = "EA", const char* location = "", const char* bin = "")
{
    return { QLatin1String(code), QString(), QStringLiteral("Imported ") + QLatin1String(code), QStringLiteral("0"),
        QStringLiteral("1234.50"), QLatin1String(stocking), QLatin1String(purchasing), QLatin1String(method),
        QLatin1String(itemClass), QLatin1String(location), QLatin1String(bin) };
}

TEST_F(ItemListSheetTest, ExportedItemsImportBackUnchanged)
{
    // The sample's items other than the anchor have no method yet, which
    // an import would replace by the default.
    TtbTable items(&QZDM->KQDATA);
    items.SetTableName(QStringLiteral("itmmastr"));
    items.Open();
    // Gives every item without a method a valid one, so the import finds a value in each row and
    // has no reason to use its default.
    for (items.First(); !items.Eof(); items.Next())
        if (items.FieldByName(QStringLiteral("costingmethod")).AsInteger() == 0) {
            items.Edit();
            items.FieldByName(QStringLiteral("costingmethod")).SetAsInteger(1);
            items.Post();
        }
    const QString file = folder + QStringLiteral("/export.xls");
    EXPECT_EQ(inventory::ExportItemList(QZDM->KQDATA, file), 6);
    // Taken after the methods were filled in, so that only changes made by the import can show up
    // as a difference.
    const QStringList before = snapshot();
    auto chosen = options();
    // Every exported code already exists, so the import has to update. Locations are left out of
    // it, and the snapshot still checks that their rows are unchanged.
    chosen.existing = inventory::ExistingItems::Update;
    chosen.locationUse = inventory::LocationUse::None;
    const auto counts = inventory::ImportItemList(QZDM->KQDATA, file, chosen);
    EXPECT_EQ(counts.dataRows, 6);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ItemListSheetTest, DefaultsForBlankOrInvalidValues)
{
    // One sheet row and what should be stored for it. Unit and location rows are listed in the
    // form rowsOf() returns and in stored order.
    struct Case {
        ItemSheetRow row;
        const char* method;
        const char* itemClass;
        QStringList units; // unit rows
        QStringList locations; // location and bin
    };
    // NEW-1 has an unknown method and class and takes 2 and FASTEN. NEW-2 is valid throughout: its
    // lower-case class and location are stored as STEEL and SHOP, and the factor 42 for PLT is not
    // from the sheet, which has no column for it. NEW-3 loses its unknown location but keeps its
    // bin, now at MAIN. Where stocking and purchasing unit are the same, there is one unit row.
    const Case cases[] = {
        { ItemRow("NEW-1", "7", "xyz"), "2", "FASTEN", { "EA 1" }, { "MAIN " } },
        { ItemRow("NEW-2", "4", "steel", "BOX", "PLT", "shop", "S-09"), "4", "STEEL", { "BOX 1", "PLT 42" }, { "SHOP S-09" } },
        // A stocking unit the standard list lacks gets no row; the default does.
        { ItemRow("NEW-3", "1", "", "KEG", "", "NOWHERE", "B-06"), "1", "FASTEN", { "EA 1" }, { "MAIN B-06" } },
        { ItemRow("ANCHOR-5/8", "", "", "BOX", "", "MAIN", "B-06"), "2", "FASTEN", { "BOX 1", "EA 1" }, { "MAIN B-06" } },
    };
    std::vector<ItemSheetRow> rows;
    for (const Case& c : cases)
        rows.push_back(c.row);
    // All cases go through a single import, so a default used for one row must not carry over to
    // the next.
    const auto counts = inventory::ImportItemList(QZDM->KQDATA, writeItems(rows), options());
    EXPECT_EQ(counts.dataRows, 4);
    for (const Case& c : cases) {
        const QString code = c.row[0];
        EXPECT_EQ(item(code, "costingmethod"), QLatin1String(c.method)) << code.toStdString();
        EXPECT_EQ(item(code, "class"), QLatin1String(c.itemClass)) << code.toStdString();
        // The sheet says 1234.50; read back as text, the number has lost its last zero.
        EXPECT_EQ(item(code, "mostrecentcost"), QStringLiteral("1234.5")) << code.toStdString();
        EXPECT_EQ(rowsOf("unitsofm", code, "alternativeuom", "conversionfactor"), c.units) << code.toStdString();
        EXPECT_EQ(rowsOf("itemlocs", code, "location", "binlocation"), c.locations) << code.toStdString();
    }
}

TEST_F(ItemListSheetTest, UpdatingKeepsTheMethodTheItemMasterWouldRefuse)
{
    // ANCHOR-1/2 is FIFO with stock; STUD-2X4 has stock and no method yet.
    auto chosen = options();
    // All three codes exist already, the first one typed in lower case, so it must be matched
    // without regard to case to be an update and not a new item.
    chosen.existing = inventory::ExistingItems::Update;
    chosen.locationUse = inventory::LocationUse::Default;
    const auto counts = inventory::ImportItemList(QZDM->KQDATA,
        writeItems({ ItemRow("anchor-1/2", "1", "FASTEN", "EA", "BOX", "", "B-05"), ItemRow("STUD-2X4", "4", "LUMBER"),
            ItemRow("REBAR-4", "5", "STEEL") }),
        chosen);
    // ANCHOR-1/2 asks for 1 and stays at 4, STUD-2X4 asks for 4 and stays at 0, while REBAR-4 gets
    // the 5 it asks for: two methods kept.
    EXPECT_EQ(counts.methodsKept, 2);
    EXPECT_EQ(item(QStringLiteral("ANCHOR-1/2"), "costingmethod"), QStringLiteral("4"));
    EXPECT_EQ(item(QStringLiteral("STUD-2X4"), "costingmethod"), QStringLiteral("0"));
    EXPECT_EQ(item(QStringLiteral("REBAR-4"), "costingmethod"), QStringLiteral("5"));
    // A method that is kept does not hold back the rest of the row; the description is still
    // replaced.
    EXPECT_EQ(item(QStringLiteral("ANCHOR-1/2"), "itemdescription"), QStringLiteral("Imported anchor-1/2"));
    // The code stays as stored; the existing MAIN row takes only the bin.
    EXPECT_EQ(item(QStringLiteral("ANCHOR-1/2"), "itemcode"), QStringLiteral("ANCHOR-1/2"));
    // The import must not touch quantities: both locations keep their stock, and no second MAIN
    // row appears beside the first.
    EXPECT_EQ(rowsOf("itemlocs", QStringLiteral("ANCHOR-1/2"), "location", "qtyonhand"),
        (QStringList { QStringLiteral("MAIN 60"), QStringLiteral("SHOP 20") }));
    EXPECT_EQ(rowsOf("itemlocs", QStringLiteral("ANCHOR-1/2"), "location", "binlocation").first(), QStringLiteral("MAIN B-05"));
    // The message counts all three rows as imported, including the two whose method was kept.
    EXPECT_TRUE(inventory::ItemListImportMessage(counts).startsWith(QStringLiteral("3 items were imported\n2 items kept")));
}

TEST_F(ItemListSheetTest, PromptsComeFirstAndAreAskedAgainWhenUnusable)
{
    auto chosen = options();
    chosen.existing = inventory::ExistingItems::PromptForNewCode;
    QStringList asked;
    // One answer for each question, in order. Four go to ANCHOR-1/2: empty, 21 characters where 20
    // are allowed, the code of another item in lower case, and at last a free one. The fifth gives
    // STUD-2X4 its own code back, and the sixth cancels REBAR-4.
    std::vector<std::optional<QString>> answers { QStringLiteral(""), QStringLiteral("X").repeated(21),
        QStringLiteral("stud-2x4"), QStringLiteral("ANCHOR-COPY"), QStringLiteral("STUD-2X4"), std::nullopt };
    std::size_t next = 0;
    chosen.askNewCode = [&](const QString& sheetCode) {
        asked << sheetCode;
        // A seventh question would make at() throw, so asking too often fails the test as surely
        // as asking too little.
        return answers.at(next++);
    };
    const auto counts = inventory::ImportItemList(QZDM->KQDATA,
        writeItems({ ItemRow("ANCHOR-1/2", "1", "FASTEN"), ItemRow("STUD-2X4", "1", "LUMBER"), ItemRow("REBAR-4", "1", "STEEL") }),
        chosen);
    // Empty, too long and taken answers are asked again; the sheet's own
    // code and a cancelled box skip the row, which still counts.
    EXPECT_EQ(asked, (QStringList { QStringLiteral("ANCHOR-1/2"), QStringLiteral("ANCHOR-1/2"), QStringLiteral("ANCHOR-1/2"),
                         QStringLiteral("ANCHOR-1/2"), QStringLiteral("STUD-2X4"), QStringLiteral("REBAR-4") }));
    EXPECT_EQ(counts.dataRows, 3);
    // The copy takes its data from the sheet row; only the code comes from the answer.
    EXPECT_EQ(item(QStringLiteral("ANCHOR-COPY"), "itemdescription"), QStringLiteral("Imported ANCHOR-1/2"));
    // The skipped row left the existing item with its own description.
    EXPECT_EQ(item(QStringLiteral("STUD-2X4"), "itemdescription"), QStringLiteral("2x4x8 SPF Stud"));
}

TEST_F(ItemListSheetTest, ARowItsFieldsCannotHoldIsRefusedWithNothingWritten)
{
    // Taken once for all cases: each one must leave the files as they were, so the same state
    // holds for the next.
    const QStringList before = snapshot();
    // Cut to its field, the long code would be stored as its first 20
    // characters, the code of another item.
    const QString longCode = QStringLiteral("NEW-3-WITH-LONG-CODE") + QString(60, QLatin1Char('X'));
    // Put into number cells, these come back as "#NUM!", minus infinity included, and that text
    // appears in the refusal.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Each case spoils one column of the second row. Most values are just past a limit: 11
    // characters for a location or bin field of 10, or 99999999999 where a 32-bit integer ends at
    // 2147483647. The format is Xls unless a case names another.
    const struct {
        const char* label;
        int column; // 0-based, in the second row
        QVariant value; // text, or a number cell
        QString reason; // after the row in the refusal
        sheet::FileFormat format = sheet::FileFormat::Xls;
    } cases[] = {
        { "an item code longer than 20", 0, longCode,
            ": Item code " + longCode + " is longer than its 20 characters" },
        { "a class longer than its field", 8, QStringLiteral("FASTENERS-XYZ"),
            ": Class FASTENERS-XYZ is longer than its 10 characters" },
        { "a stocking unit longer than its field", 5, QStringLiteral("EACH-PIECE-X"),
            ": Stocking unit EACH-PIECE-X is longer than its 10 characters" },
        { "a markup past an amount", 3, QStringLiteral("1e308"), ": markup 1e308 is not a number" },
        { "a cost that is not finite", 4, QStringLiteral("NaN"), ": mostrecentcost NaN is not a number" },
        { "a method past the integer range", 7, QStringLiteral("99999999999"),
            ": costingmethod 99999999999 does not fit its field" },
        // Separators are not the program's form: read without them, the
        // cost would be ten or a thousand times off.
        { "a comma decimal", 4, QStringLiteral("12,5"), ": mostrecentcost 12,5 is not a number" },
        { "thousands and a comma decimal", 4, QStringLiteral("1.234,50"), ": mostrecentcost 1.234,50 is not a number" },
        { "several commas", 3, QStringLiteral("1,2,3"), ": markup 1,2,3 is not a number" },
        { "a grouped thousand", 4, QStringLiteral("1,000"), ": mostrecentcost 1,000 is not a number" },
        // Cut, a location would stock the item elsewhere, a bin be stored short.
        { "a location longer than its field", 9, QStringLiteral("MAINSTORE-X"),
            ": Location MAINSTORE-X is longer than its 10 characters" },
        { "a bin longer than its field", 10, QStringLiteral("BIN-0123456"),
            ": Bin location BIN-0123456 is longer than its 10 characters" },
        // A number cell holding NaN or an infinity, in either format.
        { "a cost cell holding NaN", 4, nan, ": mostrecentcost #NUM! is not a number" },
        { "a markup cell holding infinity", 3, inf, ": markup #NUM! is not a number" },
        { "a cost cell holding NaN in a workbook", 4, nan, ": mostrecentcost #NUM! is not a number",
            sheet::FileFormat::Xlsx },
        { "a markup cell holding infinity in a workbook", 3, -inf, ": markup #NUM! is not a number",
            sheet::FileFormat::Xlsx },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The spoiled row follows a good one, so a refusal must also keep NEW-1 out of the files,
        // not just the row at fault.
        ItemSheetRow bad = ItemRow("NEW-2", "1", "FASTEN");
        std::optional<std::pair<int, double>> number;
        // A double goes into a real number cell and a string into a text cell; the two reach the
        // import by different ways and both have to be refused.
        if (c.value.typeId() == QMetaType::Double)
            number.emplace(c.column, c.value.toDouble());
        else
            bad[std::size_t(c.column)] = c.value.toString();
        inventory::ItemListImportOptions chosen = options();
        // Even in the mode that asks for new codes, no question may be put to the user for a sheet
        // that is going to be refused.
        chosen.existing = inventory::ExistingItems::PromptForNewCode;
        chosen.askNewCode = [](const QString& code) -> std::optional<QString> {
            ADD_FAILURE() << "asked for a new code for " << code.toStdString();
            return std::nullopt;
        };
        try {
            inventory::ImportItemList(QZDM->KQDATA,
                writeItems({ ItemRow("NEW-1", "1", "FASTEN"), bad }, {}, number, c.format), chosen);
            ADD_FAILURE() << "imported";
        } catch (const Exception& refusal) {
            // The whole text is compared: the row as the user sees it in the sheet, then the
            // field, the value and the reason.
            EXPECT_EQ(refusal.message(),
                QStringLiteral("There was an error importing your data on row number 3") + c.reason);
        }
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(ItemListSheetTest, RefusedOrFailedImportsWriteNothing)
{
    const QStringList before = snapshot();
    QStringList wrongHeaders = inventory::ItemListSheetHeaders();
    // All names are present but two have changed places, so looking for missing names alone would
    // accept this sheet.
    wrongHeaders.swapItemsAt(1, 2);
    QStringList wrongExtra = inventory::ItemListSheetHeaders();
    // A column after the fixed ones is accepted only under the expected name; any other is refused
    // with the same message.
    wrongExtra << QStringLiteral("warehouse");
    for (const QStringList& headers : { wrongHeaders, wrongExtra }) {
        try {
            inventory::ImportItemList(QZDM->KQDATA, writeItems({ ItemRow("NEW-1", "1", "FASTEN") }, headers), options());
            ADD_FAILURE() << "headers accepted";
        } catch (const Exception& refusal) {
            EXPECT_EQ(refusal.message(), QStringLiteral("headers are not in the correct order or a column is missing"));
        }
    }
    // Plain text under a spreadsheet's extension: the content has to be checked, not just the
    // name.
    const QString notASheet = folder + QStringLiteral("/notes.xls");
    {
        QFile text(notASheet);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("just some text");
    }
    EXPECT_THROW(inventory::ImportItemList(QZDM->KQDATA, notASheet, options()), Exception);

    // Rows 2 and 3 write an item, its unit row and its location each.
    const QString file = writeItems({ ItemRow("NEW-1", "1", "FASTEN"), ItemRow("NEW-2", "1", "FASTEN") });
    // With three writes for each row, write 2 is the unit row of sheet row 2, write 4 is the item
    // of row 3 and write 6 is the location of row 3. In the last two cases NEW-1 has been written
    // completely and must be taken back too.
    for (const auto& [write, row] : { std::pair { 2, 2 }, { 4, 3 }, { 6, 3 } }) {
        // Set right before the import, after the sheet has been saved, so that the count starts
        // with the import's own writes.
        FaultInjection::FailAtWrite(write);
        try {
            inventory::ImportItemList(QZDM->KQDATA, file, options());
            ADD_FAILURE() << "write " << write << " did not fail";
        } catch (const Exception& failure) {
            EXPECT_EQ(failure.message(), QStringLiteral("There was an error importing your data on row number ") + QString::number(row));
        }
        // Cleared before anything else uses the files, so the failure cannot reach the snapshot or
        // the next case. As nothing was stored, the same sheet can be imported again as new items.
        FaultInjection::Clear();
        EXPECT_EQ(snapshot(), before) << write;
    }
}


// Every quantity of an item in stock is kept in its stocking unit: a row
// whose item would have none is refused, naming the unit it needs, and
// nothing of the sheet is written.
TEST_F(ItemListSheetTest, AnItemWithoutAStockingUnitIsRefused)
{
    TtbTable units(&QZDM->KQDATA);
    units.SetTableName(QStringLiteral("uom"));
    units.Open();
    // Empties the units list that the fixture filled. Deleting shortens the table under the
    // cursor, so each round starts again from the first row until none is left.
    while (!units.IsEmpty()) {
        units.First();
        units.Delete();
    }
    const QStringList before = snapshot();
    // The unit named is the one the import would have used: the sheet's BOX when there is no
    // default, the default EA when the sheet is blank, and EA again when the default always
    // applies, even over BOX. With neither there is no unit to name, and the text says what to do
    // instead.
    const struct {
        const char* label;
        const char* stocking;
        const char* defaultUnit;
        inventory::DefaultUse use;
        QString reason;
    } cases[] = {
        { "the sheet's unit not in the list", "BOX", "", inventory::DefaultUse::WhenBlankOrInvalid,
            ": Item ANCHOR-5/8 needs the stocking unit BOX, which is not among the units of measure" },
        { "the default not in the list", "", "EA", inventory::DefaultUse::WhenBlankOrInvalid,
            ": Item ANCHOR-5/8 needs the stocking unit EA, which is not among the units of measure" },
        { "the default always, not in the list", "BOX", "EA", inventory::DefaultUse::Always,
            ": Item ANCHOR-5/8 needs the stocking unit EA, which is not among the units of measure" },
        { "neither sheet nor default", "", "", inventory::DefaultUse::WhenBlankOrInvalid,
            ": Item ANCHOR-5/8 has no stocking unit: add its unit to the units of measure or choose a default "
            "stocking unit" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto chosen = options();
        // Replaces the EA set by options(), which would otherwise stand in for the missing unit in
        // the cases without a default.
        chosen.defaultStockingUnit = QLatin1String(c.defaultUnit);
        chosen.stockingUse = c.use;
        try {
            // The purchasing unit is still EA, which the emptied list lacks as well; the refusal
            // must nevertheless be about the stocking unit.
            inventory::ImportItemList(QZDM->KQDATA,
                writeItems({ ItemRow("ANCHOR-5/8", "1", "FASTEN", c.stocking) }),
                chosen);
            ADD_FAILURE() << "imported";
        } catch (const Exception& refusal) {
            // The sheet has a single item, directly under the headers, hence row number 2.
            EXPECT_EQ(refusal.message(), QStringLiteral("There was an error importing your data on row number 2") + c.reason);
        }
        EXPECT_EQ(snapshot(), before);
    }
}

}
