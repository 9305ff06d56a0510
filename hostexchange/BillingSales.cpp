/*
 * Turns open billing lines of the host into stock transactions and then marks those lines in the
 * host. The constructor caches settings and item references; Load fills Lines, the list that
 * Status, PostSales and Clear work on. PostSales collects the keys already booked, posts the rest
 * in one transaction and moves stock figures in memory before storing them. PostSales and Clear
 * set the taken mark and end in markTaken, which writes the host in a second transaction and drops
 * those lines. The key in the stock row's note ties the two transactions together, so a line
 * booked but not yet marked is recognised later.
 */
#include "hostexchange/BillingSales.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include <QHash>
#include <QVariantList>

#include "data/FolderSettings.h"
#include "data/LockHandler.h"
#include "data/Money.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/HostAccountRules.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/OwnerNameWrite.h"
#include "data/host/UKQBLDM.h"
#include "inventory/CostLayers.h"
#include "inventory/StockTransactions.h"
#include "platform/core/Errors.h"
#include "platform/core/ScopedFlag.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/Table.h"

namespace hostexchange {

namespace {

    using fieldaccess::fieldOf;
    using fieldaccess::number;
    using fieldaccess::set;
    using fieldaccess::text;

    // The owner-name record type of the billing lines.
    constexpr int billingLineRecordType = 8;
    // Clear compares the result of Status with this very text, so it works as a result code as
    // well as a message.
    const QString notStockItem = QStringLiteral("Not a stock item. Will not be updated");
    // The stock row's note that names the billing line it books.
    const QString lineNoteTag = QStringLiteral("Billing line ");

    QString trimmed(const TtbTable& table, const char* field) { return text(table, field).trimmed(); }

    // An item's or an item location's figures as the run has moved them.
    struct StockFigures {
        // The key of the record the figures are written back to; location stays empty in the
        // figures of an item as a whole.
        QString item, location;
        double quantity = 0, value = 0;
        bool exists = true;
    };

    // What the booking reads of an item, read once per run.
    struct ItemFacts {
        // BillingCostingRule tells methods 2 and 5 apart from the rest, and PostSales asks the
        // inventory code whether the method consumes cost layers.
        int costingMethod = 0;
        double mostRecentCost = 0, standardCost = 0;
        QString itemClass;
    };

    // The accounts of one item at one location.
    struct RowAccounts {
        // Held with the location's prefix already joined and formatted, ready to be stored in the
        // stock row.
        QString debit, credit;
        // True when neither the item's class nor the control record gives a cost account; a job
        // issue then tries the account of its job.
        bool noCostAccount = false;
    };

    // The index chosen here must fit the later FindKey calls on the table: itemlocs, for example,
    // is searched by item and location in that order.
    void openGuarded(TtbTable& table, const char* file, const char* index, const char* description)
    {
        OpenTableOn(table, file, index);
        GuardRecordErrors(table, QLatin1String(file), { { file, description } });
    }

    // A line's identity as its key (BillingLineKey) tells it, held apart
    // instead of formatted: the marks compare every open host line with the
    // lines taken, and formatting the date and numbers cost most of that.
    struct LineIdentity {
        QString customer, contract; // trimmed, in capitals
        qint64 day = 0; // the generation date's day number (one of its own for none)
        int generation = 0, sequence = 0;

        // Normalises both text parts, so that " ab1 " from one source and "AB1" from another
        // compare equal. Lines from the list and rows of the host both pass through here, which is
        // what lets markTaken match them.
        LineIdentity(const QString& customerCode, const QString& contractCode, const QDate& generated,
            int generationNumber, int sequenceNumber)
            : customer(customerCode.trimmed().toUpper())
            , contract(contractCode.trimmed().toUpper())
            , day(generated.toJulianDay())
            , generation(generationNumber)
            , sequence(sequenceNumber)
        {
        }
        explicit LineIdentity(const BillingLine& line)
            : LineIdentity(line.customer, line.contract, line.generated, line.generation, line.sequence)
        {
        }
        // Compares all five fields; a field added to the struct joins this comparison by itself
        // but has to be added to qHash by hand.
        bool operator==(const LineIdentity&) const = default;
    };

    // QSet finds this function through the argument's namespace. It may hash only what equality
    // compares, otherwise equal lines could get different hashes and a taken line would be missed
    // in the set.
    size_t qHash(const LineIdentity& line, size_t seed = 0)
    {
        return qHashMulti(seed, line.customer, line.contract, line.day, line.generation, line.sequence);
    }

    // The identity of the host line under lines.
    LineIdentity identityOfLine(const TtbTable& lines)
    {
        // The order must follow the constructor's parameters: generation and sequence are both
        // integers, so swapping them would compile and simply match nothing or the wrong line.
        // markTaken must list these fields among those its table reads.
        return { text(lines, "IICUST"), text(lines, "IICONT"), fieldOf(lines, "IIGDATE").AsDate(),
            fieldOf(lines, "IIGSEQ").AsInteger(), fieldOf(lines, "IISEQ").AsInteger() };
    }
}

// The zero checks guard the divisions. A location with 10 units worth 50 gives a cost of 5; if it
// holds none and the item has 20 units worth 80 in all, the cost is 4.
BillingUnitValues BillingCostingRule(const BillingStockFigures& figures)
{
    double d = 0;
    if (figures.locationQuantity != 0)
        d = figures.locationValue / figures.locationQuantity;
    // An average of zero counts as no average, so a location with 10 units worth 0 also falls
    // through to the item's figures.
    if (d == 0 && figures.itemQuantity != 0)
        d = figures.itemValue / figures.itemQuantity;
    // The markup takes the average before the fallback to the most recent cost. With no average
    // and a most recent cost of 3, an item of a method other than 2 and 5 gets cost 3 and markup
    // 0.
    double b = d;
    if (d == 0)
        d = figures.mostRecentCost;
    // With a standard cost of 7 and an average of 5, the cost stays 5 and the markup becomes 7.
    // With neither an average nor a most recent cost, both are 7.
    if (figures.costingMethod == 2) {
        b = figures.standardCost;
        if (d == 0)
            d = b;
    } else if (figures.costingMethod == 5) {
        // An average of 5 and a most recent cost of 6 give cost 5 and markup 6.
        b = figures.mostRecentCost;
        if (d == 0)
            d = b;
    }
    return { d, b };
}

// Customer " abc ", contract "c1", generated 5 March 2024, generation 2 and sequence 7 give
// "ABC|C1|2024-03-05|2|7"; without a valid date the key is "ABC|C1||2|7". Stock rows store this
// text, so a changed format would no longer match the rows booked before, and their lines could be
// booked twice.
QString BillingLineKey(const BillingLine& line)
{
    // Formatted by hand: a run makes the key of every line it books and of
    // every open host line it marks, and the date's own formatting costs
    // more than the rest of the key.
    char numbers[48];
    // Eleven characters each for year, generation and sequence make 42 with the separators, month
    // and day, so the buffer of 48 holds the longest result and length is the number of characters
    // really written.
    const int length = line.generated.isValid()
        ? std::snprintf(numbers, sizeof numbers, "|%04d-%02d-%02d|%d|%d", line.generated.year(),
              line.generated.month(), line.generated.day(), line.generation, line.sequence)
        : std::snprintf(numbers, sizeof numbers, "||%d|%d", line.generation, line.sequence);
    // Trims and capitalises as LineIdentity does, so that the key in the stock row and the match
    // in the host agree on which line is meant.
    return line.customer.trimmed().toUpper() + QLatin1Char('|') + line.contract.trimmed().toUpper()
        + QLatin1String(numbers, length);
}

// Items and settings are read once here, so a change to either while this object lives is not seen
// by Load, Status or PostSales.
BillingSalesUpdate::BillingSalesUpdate(TQZDM& module, TKQBLDM& billing, VendorSession& session)
    : module_(module)
    , billing_(billing)
    , session_(session)
{
    TtbTable items(&module.KQDATA);
    OpenTableOn(items, "itmmastr");
    for (; !items.Eof(); items.Next()) {
        const QString reference = trimmed(items, "reference");
        // Without a reference no billing line can be matched to the item, so it is left out of
        // both maps and only reported through ItemsWithoutReference.
        if (reference.isEmpty()) {
            itemsWithoutReference_ = true;
            continue;
        }
        const QString item = trimmed(items, "itemcode");
        // Keyed in capitals, so lookups must capitalise the line's standard item first. If two
        // items share a reference, the one read later replaces the earlier.
        itemByReference_.insert(reference.toUpper(), item);
        defaultCostCodes_.insert(item, trimmed(items, "defaultcostcode"));
    }
    TtbTable control(&module.KQDATA);
    OpenTableOn(control, "control");
    // When set, Load takes a line's preset location from the IREF2 field of its header.
    useReference2_ = fieldOf(control, "usesnref1").AsBoolean();
    // When off, Load leaves out the lines that carry a job.
    jobItems_ = fieldOf(control, "snjobitems").AsBoolean();
    // When on, a line with a job is posted as a job issue, which makes a cost code necessary and,
    // where standard categories exist, a category too.
    jobIssues_ = fieldOf(control, "snjiissues").AsBoolean();
    defaultCostCode_ = text(control, "sndefaultjcc");
    defaultCategory_ = text(control, "sndefaultcat");
    // These two stand in where an item's class gives no account of its own; PostSales puts the
    // location's prefix in front.
    stockAccount_ = trimmed(control, "glstockac");
    costAccount_ = trimmed(control, "wipmaterials");
}

// Starts the list afresh, so locations and taken marks set on the earlier lines are gone
// afterwards.
void BillingSalesUpdate::Load()
{
    Lines.clear();
    TtbTable& lines = billing_.BILLINGITEM;
    openIfClosed(lines);
    // The table may have been open since before the last marks, which markTaken writes through
    // another table object, so it is refreshed before reading.
    lines.Refresh();
    TtbTable locations(&module_.KQDATA);
    OpenTableOn(locations, "location", "location");
    TtbTable& headers = billing_.BILLINGHEADER;
    if (useReference2_)
        openIfClosed(headers);
    // The fields a line needs, read in one pass in the file's order: a walk
    // would read every wide host row whole.
    enum Column {
        // The values are positions in the field list given to ReadFieldColumns below, so both must
        // keep the same order: Units is 10, and IIUNITS stands at index 10 counting from zero.
        Item,
        Job,
        Misc,
        Customer,
        Contract,
        Generated,
        Generation,
        Sequence,
        Extra,
        CostCode,
        Units,
        Unit,
        Amount
    };
    const TFieldColumns read = lines.ReadFieldColumns({ "IISITEM", "IIJOB", "IIMISC", "IICUST", "IICONT",
        "IIGDATE", "IIGSEQ", "IISEQ", "IIEXTRA", "IICCODE", "IIUNITS", "IIUOM", "IIAMT" });
    for (int at = 0; at < read.RecordCount(); ++at) {
        const auto value = [&read, at](Column column) { return read.Value(at, column); };
        BillingLine line;
        line.standardItem = value(Item).toString().trimmed();
        line.job = value(Job).toString();
        // A nonzero IIMISC is what markTaken writes, so lines marked earlier are passed over here.
        // This test runs before the other fields are read, which spares skipped lines that work.
        if (line.standardItem.isEmpty() || value(Misc).toInt() != 0
            || (!jobItems_ && !line.job.trimmed().isEmpty()))
            continue;
        line.customer = value(Customer).toString();
        line.contract = value(Contract).toString();
        line.generated = value(Generated).toDate();
        line.generation = value(Generation).toInt();
        line.sequence = value(Sequence).toInt();
        line.extra = value(Extra).toString();
        line.costCode = value(CostCode).toString();
        line.units = value(Units).toDouble();
        line.unit = value(Unit).toString().trimmed();
        line.amount = value(Amount).toDouble();
        // The header is found by the four fields it shares with its lines. Where none is found the
        // location stays empty, and PostSales leaves the line alone until one is given.
        if (useReference2_
            && headers.Locate(QStringLiteral("ICUST;ICNTRCT;IGDATE;IGSEQ"),
                QVariantList { line.customer, line.contract, line.generated, line.generation }, loCaseInsensitive)) {
            const QString reference2 = trimmed(headers, "IREF2");
            // The reference counts as a location only if the location table knows it; other text
            // in IREF2 leaves the line without a preset.
            if (!reference2.isEmpty() && locations.Locate(QStringLiteral("location"), reference2, loCaseInsensitive))
                line.location = reference2.toUpper();
        }
        if (jobIssues_ && !line.job.trimmed().isEmpty()) {
            // An unknown reference gives an empty item and so an empty cost code, which ends in
            // the control record's default like an item without one.
            const QString item = itemByReference_.value(line.standardItem.toUpper());
            const QString costCode = defaultCostCodes_.value(item);
            // For a job issue this replaces the cost code the host line came with.
            line.costCode = costCode.isEmpty() ? defaultCostCode_ : costCode;
            line.category = defaultCategory_;
        }
        Lines.push_back(line);
    }
}

// Worked out from the line's present values at each call, so a cost code filled in later clears
// the message. PostSales relies on the word "Missing" at the start and Clear on the exact text for
// non-stock items, so rewording affects both.
QString BillingSalesUpdate::Status(const BillingLine& line) const
{
    if (!itemByReference_.contains(line.standardItem.trimmed().toUpper()))
        return notStockItem;
    QString status;
    if (jobIssues_ && !line.job.trimmed().isEmpty()) {
        if (line.costCode.trimmed().isEmpty())
            status = QStringLiteral("Missing Cost Code. Will not be updated.");
        // If the cost code is missing too, this message replaces the earlier one; either way the
        // line is held back.
        if (StdCategoriesExist && line.category.trimmed().isEmpty())
            status = QStringLiteral("Missing Category. Will not be updated.");
    }
    return status;
}

QSet<QString> BillingSalesUpdate::bookedLineKeys() const
{
    // A line's stock row carries its item and its generation date, so only
    // the rows of those items and dates are read, on ICTRANS key 1 (item,
    // location, type, date): at every location the item is kept (a booking
    // writes the item location with its row, so a line booked by a run that
    // ended before the host marks is found even when given another location
    // now) and under both billing types. The file's history is not read.
    QHash<QString, QSet<QDate>> datesByItem;
    for (const BillingLine& line : Lines) {
        // Such lines cannot be posted in this run, so their keys need no search.
        if (line.taken || line.location.trimmed().isEmpty())
            continue;
        const QString item = itemByReference_.value(line.standardItem.trimmed().toUpper());
        // Lines of one item with the same date share an entry, so their range is read once.
        if (!item.isEmpty())
            datesByItem[item].insert(line.generated);
    }
    QSet<QString> keys;
    if (datesByItem.isEmpty())
        return keys;
    TtbTable rows(&module_.KQDATA), trans(&module_.KQDATA);
    OpenTableOn(rows, "itemlocs", "itemcode;location");
    OpenTableOn(trans, "ictrans", "itemcode;location;transactiontype;date");
    const int types[] = { int(inventory::StockTransactionType::BillingSale),
        int(inventory::StockTransactionType::BillingJobIssue) };
    for (auto item = datesByItem.cbegin(); item != datesByItem.cend(); ++item) {
        QStringList locations;
        // Both ends of the range name the item alone, which takes in its rows at every location.
        for (rows.SetRange({ item.key() }, { item.key() }); !rows.Eof(); rows.Next())
            locations << text(rows, "location");
        for (const QString& location : locations)
            for (const int type : types)
                for (const QDate& date : item.value()) {
                    // An item kept at three locations with lines of two dates needs 3 x 2 x 2 = 12
                    // such ranges, the middle 2 being the billing types.
                    const QVariantList key { item.key(), location, type, date };
                    for (trans.SetRange(key, key); !trans.Eof(); trans.Next()) {
                        const QString note = text(trans, "ictrannote");
                        // Rows with other notes are passed over. Cutting off the tag leaves the
                        // text BillingLineKey made, ready to compare.
                        if (note.startsWith(lineNoteTag))
                            keys.insert(note.mid(lineNoteTag.size()));
                    }
                }
    }
    return keys;
}

// Works in two phases inside one transaction: the loop appends stock rows and moves the cached
// figures, then the figures are written to the items and item locations. Lines that are skipped
// stay in the list untaken.
QList<qint64> BillingSalesUpdate::PostSales(const QDate& accountingDate)
{
    QList<qint64> counters;
    try {
        // Collected before any row is added, so the set holds what earlier runs booked.
        const QSet<QString> booked = bookedLineKeys();
        TransactionGuard transaction(module_.KQDATA);
        TtbTable items(&module_.KQDATA), units(&module_.KQDATA), rows(&module_.KQDATA), trans(&module_.KQDATA),
            locations(&module_.KQDATA), classes(&module_.KQDATA), layers(&module_.KQDATA);
        openGuarded(items, "itmmastr", "itemcode", "item");
        OpenTableOn(units, "unitsofm");
        openGuarded(rows, "itemlocs", "itemcode;location", "item location");
        openGuarded(trans, "ictrans", "counter", "item transaction");
        OpenTableOn(locations, "location", "location");
        OpenTableOn(classes, "icclass", "class");
        inventory::OpenLayerTable(layers);
        GuardRecordErrors(layers, QStringLiteral("icvtrans"), { { "icvtrans", "cost layer" } });
        // An empty optional records that a unit has no conversion, so a failed search is not
        // repeated for the next line with that item and unit.
        QHash<QString, std::optional<double>> conversions;
        QHash<QString, StockFigures> rowFigures;
        QHash<QString, StockFigures> itemFigures;
        QHash<QString, RowAccounts> accountsByRow;
        // Here an empty optional means that the item has no record in itmmastr; its lines are
        // skipped without searching again.
        QHash<QString, std::optional<ItemFacts>> factsByItem;
        // The stock row's fields, found once: a run sets them on every line.
        TField& transLocation = fieldOf(trans, "location");
        TField& transItem = fieldOf(trans, "itemcode");
        TField& transDescription = fieldOf(trans, "description");
        TField& transQuantity = fieldOf(trans, "quantity");
        TField& transCost = fieldOf(trans, "cost");
        TField& transMarkup = fieldOf(trans, "markup");
        TField& transDate = fieldOf(trans, "date");
        TField& transAccountingDate = fieldOf(trans, "accountingdate");
        TField& transIssueValue = fieldOf(trans, "issuevalue");
        TField& transJob = fieldOf(trans, "job");
        TField& transExtra = fieldOf(trans, "extra");
        TField& transCostCode = fieldOf(trans, "costcode");
        TField& transCategory = fieldOf(trans, "category");
        TField& transType = fieldOf(trans, "transactiontype");
        TField& transDebit = fieldOf(trans, "debitac");
        TField& transCredit = fieldOf(trans, "creditac");
        TField& transDateStamp = fieldOf(trans, "datestamp");
        TField& transOperator = fieldOf(trans, "operator");
        TField& transUnsent = fieldOf(trans, "kqupdate");
        TField& transNote = fieldOf(trans, "ictrannote");
        TField& transCounter = fieldOf(trans, "counter");
        // Taken once, so that a run passing midnight gives all its rows the same date stamp.
        const QDate today = QDate::currentDate();
        const QString unsent = inventory::UnsentFlag();

        int done = 0;
        for (BillingLine& line : Lines) {
            // Counts lines that are skipped below as well, so the progress reaches the total.
            if (OnProgress)
                OnProgress(++done, int(Lines.size()));
            if (line.taken || line.location.trimmed().isEmpty() || Status(line).startsWith(QStringLiteral("Missing")))
                continue;
            const QString item = itemByReference_.value(line.standardItem.trimmed().toUpper());
            if (item.isEmpty())
                continue;
            auto facts = factsByItem.constFind(item);
            if (facts == factsByItem.constEnd()) {
                std::optional<ItemFacts> read;
                if (items.FindKey({ item }))
                    read = ItemFacts { fieldOf(items, "costingmethod").AsInteger(), number(items, "mostrecentcost"),
                        number(items, "standardcost"), trimmed(items, "class") };
                facts = factsByItem.insert(item, read);
            }
            if (!facts.value())
                continue;
            const ItemFacts& itemFacts = *facts.value();
            const QString key = BillingLineKey(line);
            // Booked by an earlier run that did not get as far as the host marks. The line is
            // marked now, but gets no stock row and no counter, and the figures stay as they are.
            if (booked.contains(key)) {
                line.taken = true;
                continue;
            }
            // Capitals make "wh1" and "WH1" share one cached row, so their quantities run down
            // together.
            const QString location = line.location.trimmed().toUpper();
            const bool jobIssue = jobIssues_ && !line.job.trimmed().isEmpty();
            const QString unitKey = item + QLatin1Char('|') + line.unit.toUpper();
            auto factor = conversions.constFind(unitKey);
            if (factor == conversions.constEnd())
                factor = conversions.insert(unitKey,
                    units.Locate(QStringLiteral("itemcode;alternativeuom"), QVariantList { item, line.unit },
                        loCaseInsensitive)
                        ? std::optional<double>(number(units, "conversionfactor"))
                        : std::nullopt);
            // Three units with a conversion factor of 12 become 36 stock units; without a
            // conversion record the quantity stays 3.
            const double quantity = factor.value() ? line.units * *factor.value() : line.units;

            const QString rowKey = item + QLatin1Char('|') + location;
            auto row = rowFigures.find(rowKey);
            if (row == rowFigures.end()) {
                StockFigures read { item, location };
                // Without a record the figures start at zero, so the costing rule turns to the
                // item's average, and the row is appended after the loop.
                read.exists = rows.FindKey({ item, location });
                if (read.exists) {
                    read.quantity = number(rows, "qtyonhand");
                    read.value = number(rows, "valueonhand");
                }
                row = rowFigures.insert(rowKey, read);
            }
            auto whole = itemFigures.find(item);
            if (whole == itemFigures.end()) {
                items.FindKey({ item });
                whole = itemFigures.insert(
                    item, { item, QString(), number(items, "quantityonhand"), number(items, "valueonhand") });
            }
            const int method = itemFacts.costingMethod;
            BillingStockFigures figures;
            figures.costingMethod = method;
            // These are the figures as the earlier lines of this run left them. From 10 units
            // worth 50, a line of 4 units costed at 5 leaves 6 worth 30, and the next line works
            // from those.
            figures.locationQuantity = row->quantity;
            figures.locationValue = row->value;
            figures.itemQuantity = whole->quantity;
            figures.itemValue = whole->value;
            figures.mostRecentCost = itemFacts.mostRecentCost;
            figures.standardCost = itemFacts.standardCost;
            const BillingUnitValues unit = BillingCostingRule(figures);
            const double d = unit.cost;
            const double b = unit.markup;

            // Accounts of the location and the item's class.
            auto accounts = accountsByRow.constFind(rowKey);
            // The prefix comes from the location and the class from the item, so one entry per
            // item and location serves every line that shares them.
            if (accounts == accountsByRow.constEnd()) {
                locations.FindKey({ location });
                const QString prefix = trimmed(locations, "prefix");
                const QString& itemClass = itemFacts.itemClass;
                const bool hasClass = !itemClass.isEmpty() && classes.FindKey({ itemClass });
                const QString classStock = hasClass ? trimmed(classes, "stockaccount") : QString();
                const QString classCost = hasClass ? trimmed(classes, "costaccount") : QString();
                const QString stock = classStock.isEmpty() ? stockAccount_ : classStock;
                const QString cost = classCost.isEmpty() ? costAccount_ : classCost;
                // The flag looks at the account before the prefix is joined, since a prefix alone
                // would make the text look filled.
                accounts = accountsByRow.insert(rowKey,
                    { FormatGLAccount(PrefixBalanceSheetAccount(prefix + cost)),
                        FormatGLAccount(PrefixBalanceSheetAccount(prefix + stock)), cost.isEmpty() });
            }
            const QString credit = accounts->credit;
            QString debit = accounts->debit;
            if (jobIssue && accounts->noCostAccount) {
                // A job issue is posted with the accounts worked out so far
                // when the job's account cannot be found.
                try {
                    debit = FormatGLAccount(PrefixBalanceSheetAccount(DefaultGLAccount(line.job, line.extra,
                        line.costCode, line.category, QString(), QString(), item, location, QString())));
                } catch (const Exception&) {
                }
            }

            trans.Append();
            transLocation.SetAsString(location);
            transItem.SetAsString(item);
            // The fixed words take 17 of the 30 characters, which leaves 13 for the customer.
            transDescription.SetAsString(QString(QStringLiteral("Sales Invoice to ") + line.customer.trimmed()).left(30));
            // Negative because stock leaves: 36 units sold are stored as -36, and a billing line
            // with negative units brings stock back in.
            transQuantity.SetAsFloat(-quantity);
            // With a unit cost of 2.5 and 36 units this stores -90. Rounding is done on the
            // product, not on the unit cost.
            transCost.SetAsFloat(RoundCurrency(-(d * quantity)));
            transMarkup.SetAsFloat(RoundCurrency(-(b * quantity)));
            transDate.SetAsDate(line.generated);
            transAccountingDate.SetAsDate(accountingDate);
            // A sale keeps the sign of the billed amount while a job issue turns it round.
            transIssueValue.SetAsFloat(jobIssue ? -line.amount : line.amount);
            if (jobIssue) {
                // The host's keys, as every posting stores them: the
                // inquiries and the cost send look them up by these.
                transJob.SetAsString(FormatJob(line.job));
                transExtra.SetAsString(FormatExtra(line.extra));
                transCostCode.SetAsString(FormatCostCode(line.costCode));
                transCategory.SetAsString(FormatCategory(line.category));
            }
            transType.SetAsInteger(int(jobIssue ? inventory::StockTransactionType::BillingJobIssue
                                                : inventory::StockTransactionType::BillingSale));
            transDebit.SetAsString(debit);
            transCredit.SetAsString(credit);
            transDateStamp.SetAsDate(today);
            transOperator.SetAsString(UserID);
            transUnsent.SetAsString(unsent);
            // bookedLineKeys finds this line again by the tag and key, so both must be written
            // exactly as it reads them.
            transNote.SetAsString(lineNoteTag + key);
            trans.Post();
            if (inventory::CostedByLayers(method)) {
                inventory::ConsumeCostLayers(module_, layers, trans, inventory::LayerOrderOf(method),
                    inventory::CostLayerOptions::BillingSale(), today);
                // The row was posted above, so it is posted again only if the layer step left it
                // in edit state.
                if (fieldaccess::editing(trans))
                    trans.Post();
            }
            // Read back from the row, so that the stock value moves by exactly the cost stored
            // there, after rounding and the layer step.
            const double booked = transCost.AsFloat();
            counters << transCounter.AsLargeInt();

            row->quantity -= quantity;
            // The booked cost is already negative for a sale, so adding it lowers the value: 50
            // plus -20 leaves 30.
            row->value += booked;
            whole->quantity -= quantity;
            whole->value += booked;
            line.taken = true;
        }
        // The running figures are stored once each: the lines read them
        // from memory, so a run writes an item and an item location once
        // however many lines it books.
        for (auto row = rowFigures.cbegin(); row != rowFigures.cend(); ++row) {
            // The search is repeated to bring the table to this record, since the loop has moved
            // it to others meanwhile.
            if (row->exists && rows.FindKey({ row->item, row->location })) {
                rows.Edit();
            } else {
                // Needed beyond the figures: bookedLineKeys learns an item's locations from this
                // file, so a booking at a location without a row here would not be recognised
                // later.
                rows.Append();
                fieldOf(rows, "itemcode").SetAsString(row->item);
                fieldOf(rows, "location").SetAsString(row->location);
            }
            set(rows, "qtyonhand", row->quantity);
            set(rows, "valueonhand", row->value);
            rows.Post();
        }
        for (auto whole = itemFigures.cbegin(); whole != itemFigures.cend(); ++whole) {
            // An item gets figures only after its record was found for its facts, which is why
            // there is no branch that appends one.
            items.FindKey({ whole->item });
            items.Edit();
            set(items, "quantityonhand", whole->quantity);
            set(items, "valueonhand", whole->value);
            items.Post();
        }
        // Stock rows and balances become permanent together.
        transaction.Commit();
    } catch (const std::exception&) {
        // Lines found already booked are reset as well, so nothing is marked in the host after a
        // failure; the next run recognises them again by their keys.
        for (BillingLine& line : Lines)
            line.taken = false;
        throw Exception(
            QStringLiteral("An error occurred processing your sales tranactions. Your Database has been rolled back."));
    }
    // Stands outside the try block because the booking is committed by now: a failure here must
    // not reset the taken marks as a failed booking does.
    markTaken(QStringLiteral("There were errors on updating from Billing\n and your data has been rolled back"));
    return counters;
}

void BillingSalesUpdate::Clear()
{
    // Lines with a "Missing" status or a blank one are left in the list, as they can still be
    // posted.
    for (BillingLine& line : Lines)
        if (Status(line) == notStockItem)
            line.taken = true;
    markTaken(QStringLiteral("There were errors  on updating from  Billing\n and your data has been rolled back"));
}

void BillingSalesUpdate::markTaken(const QString& failure)
{
    // With nothing taken, the host's file is not opened and no owner name is written.
    bool pending = false;
    for (const BillingLine& line : Lines)
        pending = pending || line.taken;
    if (!pending)
        return;
    // The pass reads only the lines' identities and their taken mark, through
    // a table of its own: the module's table gives every wide host row whole.
    TtbTable lines(billing_.BILLINGITEM.Database());
    lines.SetTableName(billing_.BILLINGITEM.TableName());
    // These are the fields identityOfLine reads plus the mark itself. A field added to the
    // identity must be added here too.
    lines.SetFieldsRead({ QStringLiteral("IIMISC"), QStringLiteral("IICUST"), QStringLiteral("IICONT"),
        QStringLiteral("IIGDATE"), QStringLiteral("IIGSEQ"), QStringLiteral("IISEQ") });
    try {
        // Declared before the owner-name write, so it is destroyed after it and the flag stays set
        // until that write has ended.
        const ScopedFlag ownerNameInUse(BillingOwnerNameInUse);
        const OwnerNameWrite write(
            session_, billing_.HostBLIFolder + QStringLiteral("Billed.bli"), lines, billingLineRecordType);
        QSet<LineIdentity> taken;
        for (const BillingLine& line : Lines)
            if (line.taken)
                taken.insert(LineIdentity(line));
        // Reports the size of the set, in which lines with the same identity count once.
        if (OnMarking)
            OnMarking(int(taken.size()));
        // Declared after the owner-name write, so the transaction is finished before that write
        // ends.
        TransactionGuard transaction(*lines.Database());
        // One pass over the host's lines finds them all: a search per line
        // would cost a read of the file each.
        for (lines.First(); !lines.Eof(); lines.Next()) {
            // The integer test comes first, so that rows already marked are passed over without
            // building an identity.
            if (fieldOf(lines, "IIMISC").AsInteger() != 0 || !taken.contains(identityOfLine(lines)))
                continue;
            lines.Edit();
            fieldOf(lines, "IIMISC").SetAsInteger(1);
            lines.Post();
        }
        transaction.Commit();
    } catch (const std::exception&) {
        // Reached with the taken marks still set, so a later PostSales on this list does not book
        // those lines but tries to mark them again.
        throw Exception(failure);
    }
    // The marked lines leave the list; the others keep the locations given
    // them, so reading the host's lines again would only lose those.
    std::erase_if(Lines, [](const BillingLine& line) { return line.taken; });
}

}
