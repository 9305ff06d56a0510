#pragma once
// The price-list spreadsheet: one sheet whose row 1 names the 25 fields of
// ICPRICELIST in their order and whose rows below hold one price row each.
// The export writes the rows of one list as text cells; the import reads
// rows of any list back, adding rows for items and lists on file and, when
// asked, updating the rows that exist. No spreadsheet program is needed:
// platform/sheet reads and writes the files.

#include <functional>

#include <QString>
#include <QStringList>

class TtbDatabase;

namespace inventory {

// The 25 field names of row 1, columns A to Y.
const QStringList& PriceListSheetHeaders();

// Writes the rows of priceList (in item order) to a new .xls at path: the
// header names with each column as wide as its name, then each value as text
// ("%.15g" numbers, no thousands separators), right-aligned under the text
// number format. Returns the number of rows written. step is called after
// each row. Throws Exception when the file cannot be written.
int ExportPriceList(TtbDatabase& database, const QString& priceList, const QString& path,
    const std::function<void(int done, int total)>& step = {});

struct PriceListImportCounts {
    int dataRows = 0; // rows down to the first empty column A
    int missingItems = 0; // rows naming no item on file
    int missingLists = 0; // rows of a list not on file
};

// Reads the price rows of the workbook at path into ICPRICELIST in one
// transaction: a row of an item not on file, or of a new item on a list not
// on file, is counted and skipped; an existing row is left as it is unless
// updateExisting. A row written keeps the item and list codes as their
// files spell them, whatever case the sheet typed. Throws Exception, writing
// nothing, when the file cannot be read ("... cannot be read" naming it),
// when row 1 is not the header row ("Column headers are not in the correct
// order or a column is missing"), when a row cannot be written ("There was
// an error importing your data on row " + its sheet row) and, before
// anything is looked up, when a row's list or item code is longer than its
// field or a cell is no value its field can hold: a number not in the
// program's form (data/ImportSheetCells), not finite or too large, a NUL
// character (the same, then ": " and why: "price 12,5 is not a number").
// step is called before each data row with its sheet row number.
PriceListImportCounts ImportPriceList(TtbDatabase& database, const QString& path, bool updateExisting,
    const std::function<void(int sheetRow, int total)>& step = {});

// The messages an import shows, in order.
QStringList PriceListImportMessages(const PriceListImportCounts& counts);

}
