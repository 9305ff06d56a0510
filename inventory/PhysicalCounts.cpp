/*
 * Freezes the stock figures of a location for a physical count and later moves handheld counts
 * from PITEMLOC into its item-location rows. PrepareLocation must come first: it sets the flag
 * that ImportMobileCounts tests and clears the counts the import fills. Both work in one
 * transaction that takes effect at Commit. The import reads the handheld rows into memory, then
 * writes each count it can place and deletes its source row, leaving the others for a later run.
 */
#include "inventory/PhysicalCounts.h"

#include <cmath>
#include <optional>
#include <vector>

#include "data/ImportFileFields.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"

namespace inventory {

namespace {

    using fieldaccess::fieldOf;
    using fieldaccess::number;
    using fieldaccess::set;
    using fieldaccess::setText;
    using fieldaccess::text;

    // On success the cursor stands on the location's row, which callers go on to read or edit. A
    // blank code is refused without a search.
    bool findLocation(TtbTable& locations, const QString& location)
    {
        OpenTableOn(locations, "location", "location");
        return !location.trimmed().isEmpty() && locations.FindKey({ location.trimmed() });
    }

    // The item-location rows of location, in item order.
    void openRowsOf(TtbTable& rows, const QString& location)
    {
        OpenTableOn(rows, "itemlocs", "location;itemcode");
        // The range names only the first key field, so it spans all items of the location. Callers
        // loop without calling First and rely on starting at the first row of the range.
        rows.SetRange({ location }, { location });
    }

    // The item code field of the handheld's file, found once a run.
    ImportField HandheldCode() { return { QStringLiteral("PITEMLOC"), QStringLiteral("Itemcode") }; }

    // The codes of the items stocked at location that are longer than the
    // handheld keeps (codeSize characters): a handheld row of such an item
    // holds its cut beginning.
    std::vector<QString> longerCodesAt(TtbDatabase& database, const QString& location, int codeSize)
    {
        // Only codes strictly longer than the field are collected. With a field of 10 characters,
        // a code of 10 arrives whole and one of 11 arrives cut.
        TtbTable rows(&database);
        rows.SetReadOnly(true);
        openRowsOf(rows, location);
        std::vector<QString> codes;
        for (; !rows.Eof(); rows.Next())
            if (const QString item = text(rows, "itemcode").trimmed(); item.size() > codeSize)
                codes.push_back(item);
        return codes;
    }

    // The first of codes that begins with the handheld's code; empty when none does.
    QString longerCodeOf(const std::vector<QString>& codes, const QString& item)
    {
        for (const QString& longer : codes)
            if (longer.startsWith(item, Qt::CaseInsensitive))
                return longer;
        return {};
    }

    // Value over quantity to 15 significant digits, as the rate is frozen.
    double unitRate(double quantity, double value)
    {
        // The quantity must not be 0, which the caller ensures. A value of 10 over a quantity of 3
        // gives 3.33333333333333.
        return QString::number(value / quantity, 'g', 15).toDouble();
    }

}

QString NotPreparedText()
{
    return QStringLiteral(
        "This location has not been prepared.\nYou must prepare it before entering your physical count.");
}

bool LocationExists(TQZDM& module, const QString& location)
{
    TtbTable locations(&module.KQDATA);
    return findLocation(locations, location);
}

// An unknown or blank location counts as not prepared.
bool LocationPrepared(TQZDM& module, const QString& location)
{
    TtbTable locations(&module.KQDATA);
    return findLocation(locations, location) && fieldOf(locations, "physicalprep").AsBoolean();
}

Preparation PrepareLocation(TQZDM& module, const QString& location)
{
    const QString code = location.trimmed();
    if (code.isEmpty())
        throw Exception(QStringLiteral("First choose a location."));
    TtbTable locations(&module.KQDATA);
    if (!findLocation(locations, code))
        throw Exception(QStringLiteral("Location does not appear to exist"));

    // The flag and all the rows change together: an exception before Commit undoes both.
    TransactionGuard transaction(module.KQDATA);
    locations.Edit();
    fieldOf(locations, "physicalprep").SetAsBoolean(true);
    locations.Post();
    TtbTable rows(&module.KQDATA);
    openRowsOf(rows, code);
    bool any = false;
    for (; !rows.Eof(); rows.Next()) {
        any = true;
        const double quantity = number(rows, "qtyonhand");
        const double value = number(rows, "valueonhand");
        rows.Edit();
        set(rows, "stocktakeqty", quantity);
        // An empty text means not counted yet; the import reports a replacement only when it finds
        // a text here.
        setText(rows, "stocktakecount", QString());
        // A quantity of 8 worth 20 freezes a rate of 2.5. When either figure is 0 the rate is
        // cleared instead, which also avoids dividing by 0.
        if (quantity != 0 && value != 0)
            set(rows, "unitrate", unitRate(quantity, value));
        else
            fieldOf(rows, "unitrate").Clear();
        fieldOf(rows, "adjustedunitrate").Clear();
        rows.Post();
    }
    transaction.Commit();
    // The commit comes first, so the location stays marked even when no items were found.
    return any ? Preparation::Prepared : Preparation::NoItemsStocked;
}

// 12.50 becomes "12.5", while a third becomes "0.333333333333333", which is longer than
// CountTextSize and is refused by the import.
QString CountText(double count) { return QString::number(count, 'g', 15); }

QString CountTooLongText(const QString& count)
{
    return QStringLiteral("The count %1 is too long: Actual Count holds at most %2 characters.")
        .arg(count)
        .arg(CountTextSize);
}

MobileImport ImportMobileCounts(
    TQZDM& module, const QString& location, const std::function<void(int, int)>& progress)
{
    const QString code = location.trimmed();
    if (LocationExists(module, code) && !LocationPrepared(module, code))
        throw Exception(NotPreparedText());

    TransactionGuard transaction(module.KQDATA);
    TtbTable counts(&module.KQDATA);
    OpenTableOn(counts, "pitemloc", "Location");
    counts.SetRange({ code }, { code });
    // The handheld rows read in one pass; a used one is deleted by its
    // bookmark, so the pass never goes back to a row it has read.
    struct HandheldRow {
        TBookmark row;
        QString item;
        QString count;
    };
    std::vector<HandheldRow> handheld;
    for (; !counts.Eof(); counts.Next())
        handheld.push_back({ counts.GetBookmark(), text(counts, "Itemcode").trimmed(),
            CountText(number(counts, "Count")) });
    const int total = int(handheld.size());
    TtbTable rows(&module.KQDATA);
    // The key order matches the FindKey below, which looks up item and location together.
    OpenTableOn(rows, "itemlocs", "itemcode;location");
    const int codeSize = HandheldCode().Characters();
    // Read only once a handheld code fills the field: a shorter one is whole.
    std::optional<std::vector<QString>> longCodes;
    MobileImport result;
    for (const HandheldRow& counted : handheld) {
        const QString& item = counted.item;
        const QString& count = counted.count;
        QString cutFrom;
        // With a field of 10 characters, "ABCDEFGHIJ" may be a whole code or the start of
        // "ABCDEFGHIJ-2". If the longer item is stocked here the row is refused, even when the
        // shorter one is stocked too, so this test must come before the lookup.
        if (item.size() >= codeSize) {
            if (!longCodes)
                longCodes = longerCodesAt(module.KQDATA, code, codeSize);
            cutFrom = longerCodeOf(*longCodes, item);
        }
        // Length is tested first, so a row that fails both tests gets one message, about its
        // count.
        if (count.size() > CountTextSize) {
            result.refused << QStringLiteral("Handheld count of item %1 not taken: %2")
                                  .arg(item, CountTooLongText(count));
            ++result.kept;
        } else if (!cutFrom.isEmpty()) {
            result.refused << QStringLiteral("Handheld count of item %1 not taken: the handheld keeps %2 characters "
                                             "of an item code, so it may be the count of %3; enter that count by hand.")
                                  .arg(item)
                                  .arg(codeSize)
                                  .arg(cutFrom);
            ++result.kept;
        } else if (rows.FindKey({ item, code })) {
            const QString before = text(rows, "stocktakecount").trimmed();
            // The texts are compared, so importing the same count again is not reported.
            if (!before.isEmpty() && before != count)
                result.replaced << QStringLiteral("Item %1 at %2: the count %3 was replaced by %4.")
                                       .arg(item, code, before, count);
            rows.Edit();
            setText(rows, "stocktakecount", count);
            rows.Post();
            // The handheld row goes only after its count is posted, and in the same transaction,
            // so a count is neither lost nor taken twice.
            counts.DeleteAt(counted.row);
            ++result.counted;
        } else {
            // The item is not stocked at this location; the row is kept and counted without a
            // message.
            ++result.kept;
        }
        // Each row raises exactly one of the two counters, so their sum climbs by one to total.
        if (progress)
            progress(result.counted + result.kept, total);
    }
    transaction.Commit();
    return result;
}

void WriteMobileCount(TtbDatabase& database, const QString& item, const QString& location, double count)
{
    // The code is checked before the table is opened, so a refused one writes nothing. The length
    // of the count is not checked here; the import does that.
    if (const QString reason = HandheldCode().CodeTooLong(QStringLiteral("Item code"), item); !reason.isEmpty())
        throw Exception(reason);
    TtbTable counts(&database);
    OpenTableOn(counts, "pitemloc");
    counts.Append();
    setText(counts, "Itemcode", item);
    setText(counts, "Location", location);
    set(counts, "Count", count);
    counts.Post();
}

}
