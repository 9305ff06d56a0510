/*
 * Moves items between the item master and a spreadsheet. The export hands the item table to the
 * shared sheet writer, while the import runs in phases that must keep their order: check the
 * headers, count the rows, read and check the cells, settle which item each row means (asking the
 * user where told to), and only then write the rows in one transaction. The rows read travel as
 * PlannedRow values into ItemListWriter, which goes back to the sheet just for location and bin.
 * ItemListSheetHeaders fixes the column order that these phases count on.
 */
#include "inventory/ItemListSheet.h"

#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "data/ImportFileFields.h"
#include "data/TableScope.h"
#include "inventory/ItemMasterRules.h"
#include "inventory/SheetCells.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "platform/os/OpenedImportFile.h"
#include "platform/sheet/Workbook.h"

namespace inventory {

namespace {

    using fieldaccess::number;
    using fieldaccess::text;
    using sheetcells::FieldKind;

    constexpr int ItemCodeLength = 20;
    // Columns J and K follow directly after the nine of ItemListSheetHeaders and are counted from
    // 1, so a tenth item field would have to move both.
    constexpr int LocationColumn = 10;
    constexpr int BinColumn = 11;

    FieldKind itemFieldKind(const QString& field)
    {
        if (field == QLatin1String("costingmethod"))
            return FieldKind::Choice;
        if (field == QLatin1String("markup") || field == QLatin1String("mostrecentcost"))
            return FieldKind::Decimal;
        return FieldKind::Text;
    }

    // Codes of a small file by their upper-case form, as the file spells them.
    std::unordered_map<QString, QString> codesOf(TtbDatabase& database, const char* file, const char* field)
    {
        TtbTable rows(&database);
        rows.SetReadOnly(true);
        OpenTableOn(rows, file);
        std::unordered_map<QString, QString> codes;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            const QString code = text(rows, field).trimmed();
            // Blank codes stay out, so looking up a blank finds nothing. emplace keeps the first
            // of two codes that differ only in case: with "Ea" read before "EA", both are spelled
            // "Ea" afterwards.
            if (!code.isEmpty())
                codes.emplace(code.toUpper(), code);
        }
        return codes;
    }

    // The code as its file spells it, or empty when the file has none such; callers read an empty
    // result as blank or invalid. With "EA" on file, a typed " ea " gives "EA".
    QString spelled(const std::unordered_map<QString, QString>& codes, const QString& typed)
    {
        const auto found = codes.find(typed.trimmed().toUpper());
        return found == codes.end() ? QString() : found->second;
    }

    // What the first pass decided for a row.
    struct PlannedRow {
        int sheetRow = 0;
        QString storedCode; // the item to update; empty for a new item
        QString newCode; // the code of a new item
        bool skip = false;
        QVariantList values; // the nine columns, as read before any question
    };

    // Refuses the row it is thrown for, the reason said after its number.
    class RowRefusal final : public Exception {
    public:
        using Exception::Exception;
    };

    // Writes the planned rows one at a time, keeping its tables open and the class, unit and
    // location codes in memory for the whole import. It starts no transaction, so it must live
    // inside the caller's, and it keeps references to the sheet and the options, which have to
    // outlive it.
    class ItemListWriter final {
    public:
        ItemListWriter(TtbDatabase& database, const sheet::Worksheet& sheet, const ItemListImportOptions& options)
            : sheet_(sheet)
            , options_(options)
            , classes_(codesOf(database, "icclass", "class"))
            , units_(codesOf(database, "uom", "unit"))
            , locations_(codesOf(database, "location", "location"))
            , items_(&database)
            , unitRows_(&database)
            , itemLocations_(&database)
            , standardUnits_(&database)
        {
            OpenTableOn(items_, "itmmastr", "itemcode");
            OpenTableOn(unitRows_, "unitsofm", "itemcode;alternativeuom");
            OpenTableOn(itemLocations_, "itemlocs", "itemcode;location");
            standardUnits_.SetReadOnly(true);
            OpenTableOn(standardUnits_, "uom", "unit");
        }

        int methodsKept = 0;

        // Fills the item, applies the defaults, then the costing rule, and posts before the unit
        // and location rows are made. putUnitRows reads the units from items_, so that table must
        // stay on the row just posted until it is done.
        void write(const PlannedRow& row)
        {
            if (!row.storedCode.isEmpty()) {
                // planRows saw this item before the transaction began, so it may have gone since.
                // The text thrown here does not reach the user: ImportItemList replaces it with
                // the plain row message.
                if (!items_.FindKey({ row.storedCode }))
                    throw Exception(QStringLiteral("Item ") + row.storedCode + QStringLiteral(" not found."));
                // Read before setFields puts the sheet's method over it; afterwards the old method
                // could be neither compared nor restored.
                const int storedMethod = items_.FieldByName(QStringLiteral("costingmethod")).AsInteger();
                items_.Edit();
                setFields(row.values, false);
                applyDefaults();
                // The item master's costing rules: a stocked item does not
                // become LIFO or FIFO without its cost layers, nor the reverse.
                TField& method = items_.FieldByName(QStringLiteral("costingmethod"));
                // Only the presence of a refusal counts here, not its text. An item with 5 on hand
                // stored as average cost, whose sheet row says FIFO, gets average cost back and
                // adds 1 to methodsKept, while the row's other fields are still saved.
                if (CostingMethodRefusal(storedMethod, method.AsInteger(), false, HasBalance(items_),
                        items_.FieldByName(QStringLiteral("nonstockitem")).AsBoolean())) {
                    method.SetAsInteger(storedMethod);
                    ++methodsKept;
                }
            } else {
                items_.Append();
                setFields(row.values, true);
                items_.FieldByName(QStringLiteral("itemcode")).SetAsString(row.newCode);
                applyDefaults();
            }
            refuseWithoutStockingUnit(row.values);
            items_.Post();
            const QString code = text(items_, "itemcode").trimmed();
            putUnitRows(code);
            assignLocation(code, row.sheetRow);
        }

    private:
        void setFields(const QVariantList& values, bool withCode)
        {
            const QStringList& headers = ItemListSheetHeaders();
            // Columns count from 1 and the lists from 0. Starting at column 2 on an update leaves
            // the stored item code and its spelling alone.
            for (int column = withCode ? 1 : 2; column <= headers.size(); ++column)
                items_.FieldByName(headers[column - 1]).SetValue(values.at(column - 1));
        }

        // Every quantity of an item in stock is kept in its stocking unit:
        // an item whose unit is not among the units of measure (the list
        // still empty, the default left blank) is refused, as the item
        // master refuses it, naming the unit it needs.
        void refuseWithoutStockingUnit(const QVariantList& values)
        {
            if (!spelled(units_, text(items_, "stockinguom")).isEmpty())
                return;
            // Index 5 is column 6, stockinguom. The sheet's unit is named only where it was
            // consulted first: with "BOX" in the sheet and "EA" as default, neither on file, the
            // message names BOX when defaults serve blank or invalid cells, but EA when the
            // default is always used.
            const QString given = values.at(5).toString().trimmed();
            const QString needed = options_.stockingUse == DefaultUse::WhenBlankOrInvalid && !given.isEmpty()
                ? given
                : options_.defaultStockingUnit.trimmed();
            const QString code = text(items_, "itemcode").trimmed();
            items_.Cancel();
            throw RowRefusal(needed.isEmpty()
                    ? QStringLiteral("Item %1 has no stocking unit: add its unit to the units of measure or "
                                     "choose a default stocking unit")
                          .arg(code)
                    : QStringLiteral("Item %1 needs the stocking unit %2, which is not among the units of measure")
                          .arg(code, needed));
        }

        // Gives the code to store for one field of items_, reading the sheet's value that
        // setFields left there. A known code comes back in its file's spelling; a blank or unknown
        // one gives way to fallback, which is returned as it stands, without a look-up.
        QString chosenCode(DefaultUse use, const std::unordered_map<QString, QString>& codes, const char* field,
            const QString& fallback)
        {
            if (use == DefaultUse::Always)
                return fallback;
            const QString known = spelled(codes, text(items_, field));
            return known.isEmpty() ? fallback : known;
        }

        // Runs after setFields, so the values judged here are the sheet's and no longer the stored
        // ones: a blank class cell on an update ends as the default class and not as the item's
        // earlier class.
        void applyDefaults()
        {
            items_.FieldByName(QStringLiteral("class"))
                .SetAsString(chosenCode(options_.classUse, classes_, "class", options_.defaultClass));
            TField& method = items_.FieldByName(QStringLiteral("costingmethod"));
            if (options_.methodUse == DefaultUse::Always || method.AsInteger() < AverageCostMethod
                || method.AsInteger() > LastCostMethod)
                method.SetAsInteger(options_.defaultMethod);
            items_.FieldByName(QStringLiteral("stockinguom"))
                .SetAsString(chosenCode(options_.stockingUse, units_, "stockinguom", options_.defaultStockingUnit));
            items_.FieldByName(QStringLiteral("defaultpouom"))
                .SetAsString(
                    chosenCode(options_.purchasingUse, units_, "defaultpouom", options_.defaultPurchasingUnit));
        }

        // Gives the item a row for each of its two units. The stocking unit goes first, with
        // factor 1 even over an existing row, because quantities are kept in it. The purchasing
        // unit is added only when missing, so a factor already set for it stays. When both units
        // are the same, the second search finds the row just posted and adds nothing.
        void putUnitRows(const QString& code)
        {
            const QString stocking = spelled(units_, text(items_, "stockinguom"));
            if (!stocking.isEmpty()) {
                if (unitRows_.FindKey({ code, stocking }))
                    unitRows_.Edit();
                else {
                    unitRows_.Append();
                    unitRows_.FieldByName(QStringLiteral("itemcode")).SetAsString(code);
                    unitRows_.FieldByName(QStringLiteral("alternativeuom")).SetAsString(stocking);
                }
                unitRows_.FieldByName(QStringLiteral("conversionfactor")).SetAsFloat(1);
                unitRows_.Post();
            }
            const QString purchasing = spelled(units_, text(items_, "defaultpouom"));
            if (!purchasing.isEmpty() && !unitRows_.FindKey({ code, purchasing })) {
                // With a purchasing unit BOX whose defconversion is 12, the new row gets factor
                // 12; a unit not found in the table gets 1.
                const double factor = standardUnits_.FindKey({ purchasing })
                    ? number(standardUnits_, "defconversion")
                    : 1.0;
                unitRows_.Append();
                unitRows_.FieldByName(QStringLiteral("itemcode")).SetAsString(code);
                unitRows_.FieldByName(QStringLiteral("alternativeuom")).SetAsString(purchasing);
                unitRows_.FieldByName(QStringLiteral("conversionfactor")).SetAsFloat(factor);
                unitRows_.Post();
            }
        }

        // Chooses one location for the item: the sheet's when the options ask for it and it is
        // known, otherwise the default. Columns J and K are read straight from the sheet because
        // the planned values hold just the nine item columns.
        void assignLocation(const QString& code, int sheetRow)
        {
            if (options_.locationUse == LocationUse::None)
                return;
            QString location = options_.defaultLocation.trimmed();
            if (options_.locationUse == LocationUse::WhenBlankOrInvalid) {
                const QString named = spelled(locations_, sheet_.text(sheetRow, LocationColumn));
                if (!named.isEmpty())
                    location = named;
            }
            // With no known location in the sheet and a blank default, the item is saved without a
            // location row and nothing is refused.
            if (location.isEmpty())
                return;
            const QString bin = sheet_.text(sheetRow, BinColumn);
            if (itemLocations_.FindKey({ code, location })) {
                if (!options_.importBins)
                    return;
                itemLocations_.Edit();
            } else {
                itemLocations_.Append();
                itemLocations_.FieldByName(QStringLiteral("itemcode")).SetAsString(code);
                itemLocations_.FieldByName(QStringLiteral("location")).SetAsString(location);
            }
            // A blank bin cell is stored too, and so empties the bin of an existing row.
            if (options_.importBins)
                itemLocations_.FieldByName(QStringLiteral("binlocation")).SetAsString(bin);
            itemLocations_.Post();
        }

        const sheet::Worksheet& sheet_;
        const ItemListImportOptions& options_;
        std::unordered_map<QString, QString> classes_;
        std::unordered_map<QString, QString> units_;
        std::unordered_map<QString, QString> locations_;
        TtbTable items_;
        TtbTable unitRows_;
        TtbTable itemLocations_;
        TtbTable standardUnits_;
    };

    QString rowRefusal(int sheetRow)
    {
        return QStringLiteral("There was an error importing your data on row number ")
            + QString::number(sheetRow);
    }

    // The nine item headings must stand in their order, ignoring case and outer spaces. J and K
    // may be left without a heading, but another name there refuses the sheet even when the
    // options use neither column.
    void checkItemListHeaders(const sheet::Worksheet& in)
    {
        const QStringList& headers = ItemListSheetHeaders();
        bool right = true;
        for (int column = 1; column <= headers.size(); ++column)
            right = right && in.text(1, column).trimmed().compare(headers[column - 1], Qt::CaseInsensitive) == 0;
        const auto optional = [&in](int column, const char* name) {
            const QString heading = in.text(1, column).trimmed();
            return heading.isEmpty() || heading.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
        };
        if (!right || !optional(LocationColumn, "location") || !optional(BinColumn, "binlocation"))
            throw Exception(QStringLiteral("headers are not in the correct order or a column is missing"));
    }

    // Every cell the import stores, read before any question is asked: a
    // code longer than its field would be cut and land on the item, class,
    // unit or location of that beginning, and a cell that is no value of its
    // field refuses the file, naming its row, its column and why.
    std::vector<QVariantList> readItemRows(
        const sheet::Worksheet& in, const ItemListImportOptions& options, int dataRows)
    {
        const QStringList& headers = ItemListSheetHeaders();
        const std::vector<ImportField> fields = sheetcells::ColumnFields(QStringLiteral("ITMMASTR"), headers);
        // The code columns: the item's, by their column (which names their
        // field), and the location's.
        const std::pair<int, const char*> codes[] { { 1, "Item code" }, { 2, "Barcode" }, { 6, "Stocking unit" },
            { 7, "Purchasing unit" }, { 9, "Class" } };
        std::vector<std::tuple<int, const char*, ImportField>> placeCodes;
        if (options.locationUse == LocationUse::WhenBlankOrInvalid)
            placeCodes.emplace_back(
                LocationColumn, "Location", ImportField(QStringLiteral("ITEMLOCS"), QStringLiteral("location")));
        if (options.locationUse != LocationUse::None && options.importBins)
            placeCodes.emplace_back(
                BinColumn, "Bin location", ImportField(QStringLiteral("ITEMLOCS"), QStringLiteral("binlocation")));
        std::vector<QVariantList> rows;
        rows.reserve(std::size_t(dataRows));
        // Three data rows are sheet rows 2, 3 and 4; planRows relies on the same offset to pair
        // values with rows.
        for (int row = 2; row < dataRows + 2; ++row) {
            const auto refuse = [row](const QString& reason) {
                throw Exception(rowRefusal(row) + QStringLiteral(": ") + reason);
            };
            for (const auto& [column, caption] : codes)
                if (const QString reason
                    = fields[std::size_t(column - 1)].CodeTooLong(QLatin1String(caption), in.text(row, column));
                    !reason.isEmpty())
                    refuse(reason);
            for (const auto& [column, caption, field] : placeCodes) {
                const QString given = in.text(row, column);
                if (HoldsNulCharacter(given))
                    refuse(QLatin1String(caption) + QStringLiteral(" holds a NUL character"));
                if (const QString reason = field.CodeTooLong(QLatin1String(caption), given); !reason.isEmpty())
                    refuse(reason);
            }
            QVariantList values;
            for (int column = 1; column <= headers.size(); ++column) {
                const QString& field = headers[column - 1];
                try {
                    values << sheetcells::CellValue(
                        itemFieldKind(field), in, row, column, fields[std::size_t(column - 1)]);
                } catch (const Exception& refusal) {
                    refuse(refusal.message());
                }
            }
            rows.push_back(std::move(values));
        }
        return rows;
    }

    // Asks until the answer is the sheet's code (skip), or a code of at most
    // 20 characters that neither an item nor an earlier row has.
    std::optional<QString> askNewItemCode(const ItemListImportOptions& options, const QString& sheetCode,
        const std::unordered_set<QString>& taken)
    {
        if (!options.askNewCode)
            return std::nullopt;
        for (;;) {
            const std::optional<QString> answer = options.askNewCode(sheetCode);
            // Compared exactly as typed: for sheet code "A1" the answer "A1" skips the row, while
            // "a1" goes on, is found among the taken codes and brings the question again.
            if (!answer || *answer == sheetCode)
                return std::nullopt;
            const QString code = answer->trimmed();
            if (!code.isEmpty() && code.size() <= ItemCodeLength && !taken.contains(code.toUpper()))
                return code;
        }
    }

    // Settles each row without writing. A row whose code no stored item has becomes a new item
    // under that code; for the others options.existing decides between update, question and skip.
    // The values are moved out of the vector, so the plan holds them from here on.
    std::vector<PlannedRow> planRows(TtbDatabase& database, const sheet::Worksheet& in,
        const ItemListImportOptions& options, std::vector<QVariantList> values)
    {
        // Every code in use read once; the questions come before the
        // transaction, so that no workstation waits on an open box.
        const std::unordered_map<QString, QString> stored = codesOf(database, "itmmastr", "itemcode");
        std::unordered_set<QString> taken;
        for (const auto& code : stored)
            taken.insert(code.first);
        std::vector<PlannedRow> plan;
        plan.reserve(values.size());
        for (int row = 2; row < int(values.size()) + 2; ++row) {
            PlannedRow planned;
            planned.sheetRow = row;
            planned.values = std::move(values[std::size_t(row - 2)]);
            const QString code = in.text(row, 1);
            const QString existing = spelled(stored, code);
            if (existing.isEmpty()) {
                planned.newCode = code;
            } else if (options.existing == ExistingItems::Update) {
                planned.storedCode = existing;
            } else if (options.existing == ExistingItems::PromptForNewCode) {
                const std::optional<QString> answer = askNewItemCode(options, code, taken);
                planned.skip = !answer;
                planned.newCode = answer.value_or(QString());
            } else {
                planned.skip = true;
            }
            // New codes join the stored ones, in upper case like them, so a later question cannot
            // be answered with a code given to an earlier row.
            if (!planned.newCode.isEmpty())
                taken.insert(planned.newCode.trimmed().toUpper());
            plan.push_back(planned);
        }
        return plan;
    }

}

// The order is shared by position: the export's columns, the header check, the column numbers in
// readItemRows and index 5 in refuseWithoutStockingUnit depend on it, so a field cannot be moved
// or inserted here alone.
const QStringList& ItemListSheetHeaders()
{
    static const QStringList headers { QStringLiteral("itemcode"), QStringLiteral("barcode"),
        QStringLiteral("itemdescription"), QStringLiteral("markup"), QStringLiteral("mostrecentcost"),
        QStringLiteral("stockinguom"), QStringLiteral("defaultpouom"), QStringLiteral("costingmethod"),
        QStringLiteral("class") };
    return headers;
}

int ExportItemList(TtbDatabase& database, const QString& path, const std::function<void(int done, int total)>& step)
{
    TtbTable items(&database);
    items.SetReadOnly(true);
    OpenTableOn(items, "itmmastr", "itemcode");
    return sheetcells::ExportSheet(items, ItemListSheetHeaders(), itemFieldKind, path, step);
}

ItemListImportCounts ImportItemList(TtbDatabase& database, const QString& path, const ItemListImportOptions& options,
    const std::function<void(int sheetRow, int total)>& step)
{
    // Opened once, never through a link nor waiting on a pipe.
    const sheet::Workbook book = sheet::Workbook::read(
        OpenedImportFile(path, QStringLiteral("The workbook \"%1\" cannot be opened: No such file or directory").arg(path))
            .Bytes(),
        path);
    const sheet::Worksheet& in = book.sheet(book.activeSheetIndex());
    checkItemListHeaders(in);

    ItemListImportCounts counts;
    // Counting ends at the first empty cell in column A, so with A2 to A4 filled and A5 empty
    // there are 3 rows, and whatever stands below the gap is not read.
    while (!in.text(counts.dataRows + 2, 1).isEmpty())
        ++counts.dataRows;
    std::vector<QVariantList> values = readItemRows(in, options, counts.dataRows);
    const std::vector<PlannedRow> plan = planRows(database, in, options, std::move(values));

    // Follows the row being written for the handlers below; a failure while the tables are opened,
    // before the first row, is reported as row 1.
    int row = 1;
    try {
        TransactionGuard transaction(database);
        // Declared after the guard, so the writer's tables are gone before the guard ends. A throw
        // passes Commit by, and the rows written so far are not kept.
        ItemListWriter writer(database, in, options);
        for (const PlannedRow& planned : plan) {
            row = planned.sheetRow;
            // Called for skipped rows as well, with the sheet row and not a running count: 3 rows
            // give 2, 3 and 4 with a total of 3.
            if (step)
                step(row, counts.dataRows);
            if (!planned.skip)
                writer.write(planned);
        }
        transaction.Commit();
        counts.methodsKept = writer.methodsKept;
    } catch (const RowRefusal& refusal) {
        // RowRefusal has to be caught ahead of the general handler, which would drop its reason;
        // other failures are reduced to the row number.
        throw Exception(rowRefusal(row) + QStringLiteral(": ") + refusal.message());
    } catch (const std::exception&) {
        throw Exception(rowRefusal(row));
    }
    return counts;
}

QString ItemListImportMessage(const ItemListImportCounts& counts)
{
    QString message = QString::number(counts.dataRows) + QStringLiteral(" items were imported");
    if (counts.methodsKept > 0)
        message += QLatin1Char('\n') + QString::number(counts.methodsKept)
            + QStringLiteral(" items kept their costing method: they have stock or value on hand, or are non stock items.");
    return message;
}

}
