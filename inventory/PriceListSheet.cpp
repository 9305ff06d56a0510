/*
 * Carries price rows between ICPRICELIST and a workbook, with one list of field names fixing the
 * column order for both directions. The export hands an indexed range of the table to the shared
 * sheet writer. The import works in two passes: it first checks the header row and turns the cells
 * into values, then looks up items and lists and writes the rows inside one transaction. Sheet
 * rows and columns count from 1 while the value lists count from 0, so sheet row r is entry r - 2
 * of the values read.
 */
#include "inventory/PriceListSheet.h"

#include <vector>

#include "data/ImportFileFields.h"
#include "data/TableScope.h"
#include "inventory/SheetCells.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/os/OpenedImportFile.h"
#include "platform/sheet/Workbook.h"

namespace inventory {

namespace {

using sheetcells::CellValue;
using sheetcells::FieldKind;

// Any field not named here counts as a decimal, which covers the prices, discounts and break
// levels. A new text or whole-number column must be added here, or its cells are read as decimals.
FieldKind KindOf(const QString& field)
{
    if (field == QLatin1String("pricelistcode") || field == QLatin1String("itemcode"))
        return FieldKind::Text;
    if (field == QLatin1String("breaktype") || field == QLatin1String("basepricefield"))
        return FieldKind::Whole;
    return FieldKind::Decimal;
}

// The common start of the import's row errors: the reading pass adds a colon and the reason, the
// writing pass uses it bare.
QString priceRowRefusal(int sheetRow)
{
    return QStringLiteral("There was an error importing your data on row ") + QString::number(sheetRow);
}

// Every cell of the data rows read before anything is looked up or written:
// a code longer than its field would be cut and land on the row of another
// item or list, and a cell that is no value of its field refuses the file,
// naming its row, its column and why.
std::vector<QVariantList> ReadPriceRows(const sheet::Worksheet& in, int dataRows)
{
    const QStringList& headers = PriceListSheetHeaders();
    const std::vector<ImportField> fields = sheetcells::ColumnFields(QStringLiteral("ICPRICELIST"), headers);
    std::vector<QVariantList> rows;
    rows.reserve(std::size_t(dataRows));
    // Data starts under the header, so three data rows are sheet rows 2, 3 and 4.
    for (int row = 2; row < dataRows + 2; ++row) {
        // Both codes are measured before any cell of the row is converted, so an overlong code is
        // the reason given even when a later cell is bad too.
        for (const auto& [column, caption] : { std::pair { 1, "Price list" }, std::pair { 2, "Item code" } })
            if (const QString reason
                = fields[std::size_t(column - 1)].CodeTooLong(QLatin1String(caption), in.text(row, column));
                !reason.isEmpty())
                throw Exception(priceRowRefusal(row) + QStringLiteral(": ") + reason);
        QVariantList values;
        for (int column = 1; column <= headers.size(); ++column) {
            const QString& field = headers[column - 1];
            try {
                values << CellValue(KindOf(field), in, row, column, fields[std::size_t(column - 1)]);
            } catch (const Exception& refusal) {
                throw Exception(priceRowRefusal(row) + QStringLiteral(": ") + refusal.message());
            }
        }
        rows.push_back(std::move(values));
    }
    return rows;
}

// The row must already be in edit or insert, and values must hold one entry per header, in header
// order.
void SetFromRow(TDataSet& prices, const QVariantList& values)
{
    const QStringList& headers = PriceListSheetHeaders();
    for (int column = 1; column <= headers.size(); ++column)
        prices.FieldByName(headers[column - 1]).SetValue(values.at(column - 1));
}

}

const QStringList& PriceListSheetHeaders()
{
    // Built once, on the first call: 5 leading names, 6 break levels of 3 names each and 2 closing
    // names make 25. The import relies on the list code being column 1 and the item code column 2,
    // so those two cannot move without changing it.
    static const QStringList headers = [] {
        QStringList names { QStringLiteral("pricelistcode"), QStringLiteral("itemcode"), QStringLiteral("price"),
            QStringLiteral("unitbuyprice"), QStringLiteral("baseratedisc") };
        for (int k = 1; k <= 6; ++k) {
            const QString level = QStringLiteral("break") + QString::number(k);
            names << level << level + QStringLiteral("price") << level + QStringLiteral("disc");
        }
        names << QStringLiteral("breaktype") << QStringLiteral("basepricefield");
        return names;
    }();
    return headers;
}

int ExportPriceList(TtbDatabase& database, const QString& priceList, const QString& path,
    const std::function<void(int done, int total)>& step)
{
    TtbTable prices(&database);
    OpenTableOn(prices, "icpricelist", "pricelistcode;itemcode");
    // The index leads with the list code, so a range on that one value takes in the whole list,
    // sorted by item.
    prices.SetRange({ priceList }, { priceList });
    return sheetcells::ExportSheet(prices, PriceListSheetHeaders(), KindOf, path, step);
}

PriceListImportCounts ImportPriceList(TtbDatabase& database, const QString& path, bool updateExisting,
    const std::function<void(int sheetRow, int total)>& step)
{
    // Opened once, never through a link nor waiting on a pipe.
    const sheet::Workbook book = sheet::Workbook::read(
        OpenedImportFile(path, QStringLiteral("The workbook \"%1\" cannot be opened: No such file or directory").arg(path))
            .Bytes(),
        path);
    const sheet::Worksheet& in = book.sheet(book.activeSheetIndex());
    const QStringList& headers = PriceListSheetHeaders();
    // Letter case and outer spaces are forgiven in a header, its position is not. Columns after
    // the last expected one are not looked at.
    for (int column = 1; column <= headers.size(); ++column)
        if (in.text(1, column).trimmed().compare(headers[column - 1], Qt::CaseInsensitive) != 0)
            throw Exception(QStringLiteral("Column headers are not in the correct order or a column is missing"));

    PriceListImportCounts counts;
    // The first empty cell in column A ends the data, so rows below a gap are not imported.
    while (!in.text(counts.dataRows + 2, 1).isEmpty())
        ++counts.dataRows;
    // All cells are converted before the transaction starts, so a bad value in the last row stops
    // the import with no row written.
    const std::vector<QVariantList> values = ReadPriceRows(in, counts.dataRows);

    TtbTable prices(&database);
    TtbTable codes(&database);
    TtbTable items(&database);
    // Declared outside the try block so that the handler can name the row at which the import
    // stopped.
    int row = 1;
    try {
        // The guard lives inside the try block: an exception destroys it uncommitted before the
        // handler runs, which undoes the rows already written.
        TransactionGuard transaction(database);
        OpenTableOn(prices, "icpricelist");
        OpenTableOn(codes, "icpricecode");
        OpenTableOn(items, "itmmastr");
        for (row = 2; row < counts.dataRows + 2; ++row) {
            if (step)
                step(row, counts.dataRows);
            const QString item = in.text(row, 2);
            const QString list = in.text(row, 1);
            // The item is tested before the list, so a row that lacks both counts only as a
            // missing item.
            if (!items.Locate(QStringLiteral("itemcode"), item, loCaseInsensitive)) {
                ++counts.missingItems;
                continue;
            }
            // An existing price is found first, so the list file decides only whether a new row
            // may be added.
            if (prices.Locate(QStringLiteral("pricelistcode;itemcode"), QVariantList { list, item }, loCaseInsensitive)) {
                if (!updateExisting)
                    continue;
                prices.Edit();
            } else if (codes.Locate(QStringLiteral("pricelistcode"), list, loCaseInsensitive)) {
                prices.Append();
            } else {
                ++counts.missingLists;
                continue;
            }
            // The sheet's values go in first, codes included, and the codes from the files then
            // replace them; in the other order the sheet's spelling would win.
            SetFromRow(prices, values[std::size_t(row - 2)]);
            // The codes as their files keep them, whatever case the sheet
            // typed, so that the row stays on its list.
            prices.FieldByName(QStringLiteral("itemcode")).SetValue(items.FieldByName(QStringLiteral("itemcode")).Value());
            // Looked up here again because a row found in the price file skipped the earlier
            // search of the list codes.
            if (codes.Locate(QStringLiteral("pricelistcode"), list, loCaseInsensitive))
                prices.FieldByName(QStringLiteral("pricelistcode"))
                    .SetValue(codes.FieldByName(QStringLiteral("pricelistcode")).Value());
            prices.Post();
        }
        transaction.Commit();
    } catch (const std::exception&) {
        // The failure may have come while the tables were being opened, when prices has no row to
        // cancel.
        if (prices.Active())
            prices.Cancel();
        throw Exception(priceRowRefusal(row));
    }
    return counts;
}

// The imported line appears only when no item was missing. With 10 data rows, 2 on unknown lists
// and no missing item, it says 8, followed by the line about the 2. With 3 missing items it is
// left out, and their message comes last.
QStringList PriceListImportMessages(const PriceListImportCounts& counts)
{
    QStringList messages;
    if (counts.missingItems == 0)
        messages << (counts.dataRows == 0 ? QStringLiteral("Nothing to import")
                                          : QString::number(counts.dataRows - counts.missingLists)
                           + QStringLiteral(" items have been imported from file"));
    if (counts.missingLists > 0)
        messages << QString::number(counts.missingLists)
                + QStringLiteral(" items have not been added because there is no pricelist set up for them");
    if (counts.missingItems > 0)
        messages << QStringLiteral("There were ") + QString::number(counts.missingItems)
                + QStringLiteral(" items that were not imported") + QLatin1Char('\n')
                + QStringLiteral(" because they are not in the Item Master file");
    return messages;
}

}
