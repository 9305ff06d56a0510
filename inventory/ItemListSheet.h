#pragma once
// The item-list spreadsheet: one sheet whose row 1 names nine item fields
// (itemcode to class) and, for an import, optionally "location" and
// "binlocation" in J and K; rows below hold one item each. The export writes
// every item as text cells; the import creates or updates items with their
// defaults for class, costing method and units, their unit rows and,
// optionally, their stock location with its bin. Any codes the user must
// give are asked before anything is written; the writes are one
// transaction.

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

class TtbDatabase;

namespace inventory {

// The nine field names of row 1, columns A to I.
const QStringList& ItemListSheetHeaders();

// Writes every item, in item-code order, to a new .xls at path. step is
// called after each item. Returns the number of items. Throws Exception
// when the file cannot be written.
int ExportItemList(TtbDatabase& database, const QString& path, const std::function<void(int done, int total)>& step = {});

enum class ExistingItems { Keep = 0, Update = 1, PromptForNewCode = 2 };
// How a default is used: always, or only for a blank or invalid sheet value.
enum class DefaultUse { Always = 0, WhenBlankOrInvalid = 1 };
enum class LocationUse { None = 0, Default = 1, WhenBlankOrInvalid = 2 };

struct ItemListImportOptions {
    ExistingItems existing = ExistingItems::Keep;
    DefaultUse methodUse = DefaultUse::WhenBlankOrInvalid;
    int defaultMethod = 2; // standard cost
    DefaultUse classUse = DefaultUse::WhenBlankOrInvalid;
    QString defaultClass;
    DefaultUse stockingUse = DefaultUse::WhenBlankOrInvalid;
    QString defaultStockingUnit;
    DefaultUse purchasingUse = DefaultUse::WhenBlankOrInvalid;
    QString defaultPurchasingUnit;
    LocationUse locationUse = LocationUse::WhenBlankOrInvalid;
    QString defaultLocation;
    bool importBins = false;
    // Asks for a new code for a row whose code an item has (the sheet's code
    // preset); an answer equal to the sheet's code, or a cancelled box
    // (nothing), skips the row.
    std::function<std::optional<QString>(const QString& sheetCode)> askNewCode;
};

struct ItemListImportCounts {
    int dataRows = 0; // rows down to the first empty column A, skipped ones too
    int methodsKept = 0; // updated items whose costing method the rules kept
};

// Reads the items of the workbook at path. Throws Exception, writing
// nothing, when the file cannot be read, when the headers are wrong
// ("headers are not in the correct order or a column is missing") and when
// a row cannot be written ("There was an error importing your data on row
// number " + its sheet row). Before any question, a row whose item code,
// barcode, units, class or (where the import uses them) location or bin is
// longer than its field, or whose markup or cost is no number of the
// program's form (data/ImportSheetCells), refuses the file the same way,
// then ": " and why ("mostrecentcost 12,5 is not a number"); so does a row
// whose item would have no stocking unit among the units of measure, naming
// the unit it needs. step is called before each row written.
ItemListImportCounts ImportItemList(TtbDatabase& database, const QString& path, const ItemListImportOptions& options,
    const std::function<void(int sheetRow, int total)>& step = {});

// The message an import ends with.
QString ItemListImportMessage(const ItemListImportCounts& counts);

}
