#include "inventory/SMSync.h"

#include <algorithm>
#include <utility>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QVariantList>

#include "data/FolderSettings.h"
#include "data/LockHandler.h"
#include "data/Money.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/HostAccountRules.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/OwedServiceQuantities.h"
#include "data/host/UKQSMDM.h"
#include "inventory/CostLayers.h"
#include "inventory/StockTransactions.h"
#include "platform/core/Errors.h"
#include "platform/core/TextLines.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/NoCase.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/os/DesktopLauncher.h"
#include "platform/os/LinkSafeFiles.h"

namespace inventory {

namespace {

    using fieldaccess::fieldOf;
    using fieldaccess::number;
    using fieldaccess::set;
    using fieldaccess::text;

    constexpr int partRecordStockLocation = PartRecordStockLocation;
    // How long a batch of writes may hold the stores, as a share of the time
    // another writer waits for them before its write fails "record in use"
    // (TtbDatabase::BusyTimeout): the host's own programs and the other
    // workstations write the service files and our database while a run
    // goes on, and must not fail for it. A commit per record made a run of
    // 10,000 items take minutes; a commit per few hundred items still spent
    // half the run waiting on the disk.
    constexpr int batchShareOfBusyTimeout = 3;

    void openGuarded(TtbTable& table, const char* file, const char* index, const char* description)
    {
        OpenTableOn(table, file, index);
        GuardRecordErrors(table, QLatin1String(file), { { file, description } });
    }

    QString fixed2(double value) { return QString::number(value, 'f', 2); }

    double hostNumber(const TtbTable& table, const char* field) { return fieldOf(table, field).AsFloat(); }

}

void CheckSMSyncChoice(SMSellPrice option, const QString& markupText, const QString& priceList)
{
    if (option == SMSellPrice::MarkupOnRecentCost && markupText.trimmed().isEmpty())
        throw Exception(QStringLiteral("You must enter a markup amount."));
    if (option == SMSellPrice::PriceList && priceList.trimmed().isEmpty())
        throw Exception(QStringLiteral("You must select a pricelist."));
}

TSMSyncDm::TSMSyncDm(TQZDM& module, TKQSMDM& serviceParts)
    : module_(module)
    , sm_(serviceParts)
    , items_(&module.KQDATA)
    , rows_(&module.KQDATA)
    , classes_(&module.KQDATA)
    , locations_(&module.KQDATA)
    , trans_(&module.KQDATA)
    , prices_(&module.KQDATA)
    , layers_(&module.KQDATA)
    , control_(&module.KQDATA)
    , owed_(&module.KQDATA)
{
    // The run walks every item to read a few of its 70 fields and writes
    // back at most its stock on hand: only those are read.
    items_.SetFieldsRead({ QStringLiteral("itemcode"), QStringLiteral("class"), QStringLiteral("itemdescription"),
        QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("d1"), QStringLiteral("d2"),
        QStringLiteral("mostrecentcost"), QStringLiteral("standardcost"), QStringLiteral("costingmethod"),
        QStringLiteral("quantityonhand"), QStringLiteral("valueonhand") });
    OpenTableOn(control_, "control");
    syncLocations_ = fieldOf(control_, "syncsmlocs").AsBoolean();
    clearingAccount_ = text(control_, "smclearing").trimmed();
    control_.Close();
    if (QFile::exists(LogFile()) || IsSymbolicLink(LogFile())) {
        QByteArray content;
        if (const QString failure = ReadFileWhole(LogFile(), content); !failure.isEmpty())
            throw Exception(
                QStringLiteral("Could not read the log file ") + LogFile() + QStringLiteral(": ") + failure);
        log_ = SplitTextLines(QString::fromUtf8(content));
    }
    savedLines_ = committedLines_ = log_.size();
}

QString TSMSyncDm::LogFile() { return QDir(DataFolder).filePath(QStringLiteral("SMSync.txt")); }

void TSMSyncDm::ShowLog()
{
    try {
        desktopLauncher().openDocument(LogFile());
    } catch (const Exception&) {
        throw Exception(QStringLiteral("Could not open the SM Synchronization log file \"SMSync.txt\""));
    }
}

void TSMSyncDm::AddLogLine(const QString& text)
{
    const QDateTime now = QDateTime::currentDateTime();
    log_ << now.date().toString(FormatSettings::ShortDateFormat()) + QStringLiteral("  ")
            + now.time().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("   ") + SessionUserName
            + QStringLiteral("   ") + text;
}

void TSMSyncDm::saveLog()
{
    // Only the run's own lines are written, after those of earlier runs: the
    // file grows with every run, and rewriting it whole would cost each run
    // the whole history.
    QByteArray text;
    for (qsizetype line = savedLines_; line < log_.size(); ++line)
        text += log_[line].toUtf8() + '\n';
    const QString failure = AppendToFile(LogFile(), text);
    if (!failure.isEmpty())
        throw Exception(
            QStringLiteral("Could not write the log file ") + LogFile() + QStringLiteral(": ") + failure);
    savedLines_ = log_.size();
}

void TSMSyncDm::openWrites()
{
    if (!batchHeld_.isValid())
        batchHeld_.start();
    if (!sm_.SMItems.Database()->InTransaction())
        sm_.SMItems.Database()->StartTransaction();
    if (!module_.KQDATA.InTransaction())
        module_.KQDATA.StartTransaction();
}

bool TSMSyncDm::batchHeldLongEnough() const
{
    const int waited = std::min(sm_.SMItems.Database()->BusyTimeout(), module_.KQDATA.BusyTimeout());
    return batchHeld_.isValid() && batchHeld_.elapsed() >= waited / batchShareOfBusyTimeout;
}

void TSMSyncDm::commitOurs()
{
    // The rows owed by earlier batches, which the host holds, go with it: a
    // commit of their own would wait on the disk once more.
    if (module_.KQDATA.InTransaction()) {
        RemoveOwedServiceQuantities(owed_, std::exchange(settledIds_, {}));
        module_.KQDATA.Commit();
    }
}

void TSMSyncDm::commitWrites()
{
    // Ours first, with the service quantities it owes: a run that dies before
    // the host's commit leaves them owed, never a last service quantity the
    // host lacks.
    commitOurs();
    if (batchCommitted)
        batchCommitted();
    if (sm_.SMItems.Database()->InTransaction())
        sm_.SMItems.Database()->Commit();
    committedLines_ = log_.size();
    batchHeld_.invalidate();
    settledIds_.insert(settledIds_.end(), owedIds_.begin(), owedIds_.end());
    owedIds_.clear();
}

void TSMSyncDm::resumePartFollowers()
{
    if (std::exchange(partsQuiet_, false))
        sm_.SMItems.EnableControls();
}

void TSMSyncDm::followPart()
{
    sm_.SMItems.EnableControls();
    sm_.SMItems.DisableControls();
}

void TSMSyncDm::removeSettled()
{
    if (settledIds_.empty())
        return;
    TransactionGuard transaction(module_.KQDATA);
    RemoveOwedServiceQuantities(owed_, settledIds_);
    transaction.Commit();
    settledIds_.clear();
}

void TSMSyncDm::oweQuantities(const QString& item, int stockLocation, const TtbTable& record, double from)
{
    const double quantity = hostNumber(record, "QTYONHAND");
    // A quantity the host held already gives the next run nothing to book.
    if (quantity == from)
        return;
    owedIds_.push_back(OweServiceQuantity(owed_,
        { item, stockLocation, from, quantity, hostNumber(record, "QTYONORDER"),
            fieldOf(record, "LASTACTDATE").AsDate() }));
}

void TSMSyncDm::rollBackWrites()
{
    // A write that failed leaves its record being edited; the service
    // tables outlive the run.
    for (TtbTable* table : { &rows_, &items_, &trans_, &owed_, &sm_.SMItems, &sm_.SMItemLocs })
        if (table->Active() && fieldaccess::editing(*table))
            table->Cancel();
    for (TtbDatabase* database : { sm_.SMItems.Database(), &module_.KQDATA })
        if (database->InTransaction())
            database->Rollback();
    log_.resize(committedLines_);
    batchHeld_.invalidate();
    // Rows our database committed stay owed: the next run settles them.
    owedIds_.clear();
    settledIds_.clear();
}

void TSMSyncDm::Synchronise(const SMSyncChoice& choice)
{
    if (syncLocations_ && clearingAccount_.isEmpty())
        throw Exception(QStringLiteral("The SM Clearing Account in data folder settings has not been setup.  "
                                       "Synchronization cannot proceed."));
    choice_ = choice;
    today_ = QDate::currentDate();
    committedLines_ = log_.size();
    batchHeld_.invalidate();
    // The log is saved however the run ends: the batches committed before an
    // error stay, and the log is the only account of them.
    try {
        run();
        commitWrites();
        removeSettled();
        resumePartFollowers();
    } catch (...) {
        rollBackWrites();
        try {
            resumePartFollowers();
        } catch (const std::exception&) {
            // The run's own error is the one to show.
        }
        try {
            saveLog();
        } catch (const Exception&) {
            // The run's own error is the one to show.
        }
        throw;
    }
    saveLog();
}

void TSMSyncDm::run()
{
    openGuarded(items_, "itmmastr", "itemcode", "item");
    openGuarded(rows_, "itemlocs", "itemcode;location", "item location");
    rowItemCode_ = &fieldOf(rows_, "itemcode");
    OpenTableOn(classes_, "icclass", "class");
    OpenTableOn(locations_, "location", "location");
    openGuarded(trans_, "ictrans", "counter", "item transaction");
    OpenTableOn(prices_, "icpricelist", "pricelistcode;itemcode");
    OpenLayerTable(layers_);
    GuardRecordErrors(layers_, QStringLiteral("icvtrans"), { { "icvtrans", "cost layer" } });
    // What a run that died owed comes first: otherwise its service quantities
    // would read as usage.
    SettleOwedServiceQuantities(module_.KQDATA, sm_);
    OpenOwedServiceQuantities(owed_);
    openIfClosed(sm_.SMItems);
    openIfClosed(sm_.SMItemLocs);
    parts_ = std::make_unique<CaseFoldedKeys>(sm_.SMItems, QStringLiteral("PARTNBR"));
    partOf_.clear();
    // The parts tell their service rows nothing during the run; the rows
    // follow the part once per item (followPart). Each move, edit and field
    // set of a part would otherwise have them look at the link again.
    sm_.SMItems.DisableControls();
    partsQuiet_ = true;

    // The synchronised locations, read once: every item asks for them.
    balanceSheetAccounts_.clear();
    stockAccounts_.clear();
    partRecordLocation_.clear();
    serviceLocations_.clear();
    locationsByService_.clear();
    for (locations_.First(); !locations_.Eof(); locations_.Next()) {
        if (!fieldOf(locations_, "smsync").AsBoolean())
            continue;
        const QString location = text(locations_, "location").trimmed();
        const int stockLocation = fieldOf(locations_, "smlocation").AsInteger();
        serviceLocations_.insert(location.toUpper(), stockLocation);
        locationsByService_[stockLocation] << location;
        if (stockLocation == partRecordStockLocation)
            partRecordLocation_ = location;
    }

    // The classes marked for synchronisation, read once as well.
    QSet<QString> syncedClasses;
    for (classes_.First(); !classes_.Eof(); classes_.Next())
        if (fieldOf(classes_, "syncsm").AsBoolean())
            syncedClasses.insert(text(classes_, "class").trimmed().toUpper());

    const int total = items_.RecordCount();
    int done = 0;
    for (items_.First(); !items_.Eof(); items_.Next()) {
        if (progress)
            progress(done++, total);
        const QString itemClass = text(items_, "class").trimmed();
        if (itemClass.isEmpty() || !syncedClasses.contains(itemClass.toUpper()))
            continue;
        openWrites();
        syncItem();
        if (batchHeldLongEnough())
            commitWrites();
    }
}

const QString& TSMSyncDm::balanceSheetAccount(const QString& account)
{
    auto found = balanceSheetAccounts_.constFind(account);
    if (found == balanceSheetAccounts_.constEnd())
        found = balanceSheetAccounts_.insert(account, FormatGLAccount(PrefixBalanceSheetAccount(account)));
    return found.value();
}

const QString& TSMSyncDm::stockAccount(const QString& item, const QString& location)
{
    // An item's stock account follows from its class and the location.
    const QString key = text(items_, "class").trimmed() + QLatin1Char('\n') + location;
    auto found = stockAccounts_.constFind(key);
    if (found == stockAccounts_.constEnd())
        found = stockAccounts_.insert(key, balanceSheetAccount(ItemStockAccount(item, location)));
    return found.value();
}

bool TSMSyncDm::findPart(const QString& item)
{
    if (item != partOf_) {
        part_ = parts_->Find(item);
        partOf_ = item;
    }
    const TBookmark part = part_;
    if (part.isNull())
        return false;
    // The part is asked for several times per item: after the first it is
    // the current one.
    TtbTable& parts = sm_.SMItems;
    const bool browsing = !parts.Eof() && parts.State() == TDataSetState::dsBrowse;
    if (browsing && parts.GetBookmark().recordId == part.recordId)
        return true;
    // The parts come mostly in the items' order: the step to the next one
    // reads ahead, where going to its bookmark reads the part alone.
    if (browsing) {
        parts.Next();
        if (!parts.Eof() && parts.GetBookmark().recordId == part.recordId)
            return true;
    }
    parts.GotoBookmark(part);
    return true;
}

void TSMSyncDm::syncItem()
{
    const QString item = text(items_, "itemcode").trimmed();
    SyncPart(item);
    if (!syncLocations_)
        return;
    item_ = item;
    itemKey_ = item.toUtf8();
    seekItemRows(item);
    // The item's rows from its first, those its part's service locations
    // lacked added.
    bool partRecordMet = false;
    for (int left = AddMissingItemLocations(item); left > 0; --left, rows_.Next()) {
        const QString location = text(rows_, "location").trimmed();
        bool answered = true;
        const auto service = serviceLocations_.constFind(location.toUpper());
        if (service != serviceLocations_.constEnd()) {
            const int stockLocation = service.value();
            answered = stockLocation == partRecordStockLocation ? SyncPartQuantity(item)
                                                                : SyncStockLocation(item, stockLocation);
        }
        partRecordMet = partRecordMet || location.compare(partRecordLocation_, Qt::CaseInsensitive) == 0;
        // A row whose usage could not be booked keeps its last service
        // quantity, so the next run books that usage again; one that holds
        // it already is not written.
        if (answered && number(rows_, "lastsmqoh") != number(rows_, "qtyonhand")) {
            rows_.Edit();
            set(rows_, "lastsmqoh", number(rows_, "qtyonhand"));
            rows_.Post();
        }
    }

    if (!partRecordMet && !partRecordLocation_.isEmpty()) {
        rows_.Append();
        fieldOf(rows_, "itemcode").SetAsString(item);
        fieldOf(rows_, "location").SetAsString(partRecordLocation_);
        set(rows_, "lastsmqoh", 0);
        rows_.Post();
        if (!rows_.FindKey({ item, partRecordLocation_ }))
            throw Exception(QStringLiteral("Item location ") + item + QStringLiteral(" at ") + partRecordLocation_
                + QStringLiteral(" is missing."));
        if (SyncPartQuantity(item)) {
            rows_.Edit();
            set(rows_, "lastsmqoh", number(rows_, "qtyonhand"));
            rows_.Post();
        }
    }

    if (findPart(item)) {
        double total = hostNumber(sm_.SMItems, "QTYONHAND");
        for (const ServiceRow& row : serviceRows_)
            total += row.quantity;
        if (total != hostNumber(sm_.SMItems, "TOTALQTY")) {
            sm_.SMItems.Edit();
            set(sm_.SMItems, "TOTALQTY", total);
            sm_.SMItems.Post();
        }
    }
}

void TSMSyncDm::SyncPart(const QString& item)
{
    TtbTable& parts = sm_.SMItems;
    if (findPart(item)) {
        parts.Edit();
    } else {
        parts.Append();
        fieldOf(parts, "PARTNBR").SetAsString(item);
        AddLogLine(QStringLiteral("Item ") + item + QStringLiteral(" added to SM Masterfile"));
    }
    fieldOf(parts, "DESCRIPTION").SetAsString(text(items_, "itemdescription").left(40));
    if (choice_.sellPrice) {
        switch (*choice_.sellPrice) {
        case SMSellPrice::User3:
            set(parts, "LEVEL1PRICE", number(items_, "m1"));
            break;
        case SMSellPrice::User4:
            set(parts, "LEVEL1PRICE", number(items_, "m2"));
            break;
        case SMSellPrice::User5:
            set(parts, "LEVEL1PRICE", number(items_, "d1"));
            break;
        case SMSellPrice::User6:
            set(parts, "LEVEL1PRICE", number(items_, "d2"));
            break;
        case SMSellPrice::MarkupOnRecentCost:
            set(parts, "LEVEL1PRICE", number(items_, "mostrecentcost") * (1 + choice_.markup / 100));
            break;
        case SMSellPrice::PriceList:
            if (prices_.Locate(QStringLiteral("pricelistcode;itemcode"),
                    QVariantList { choice_.priceList.trimmed(), item }, loCaseInsensitive))
                set(parts, "LEVEL1PRICE", number(prices_, "price"));
            break;
        case SMSellPrice::NoSellPrice:
            break;
        }
    }
    if (syncLocations_) {
        const double quantity = number(items_, "quantityonhand");
        set(parts, "AVERAGECOST",
            quantity != 0 ? number(items_, "valueonhand") / quantity : number(items_, "mostrecentcost"));
        set(parts, "STANDARDCOST", number(items_, "standardcost"));
        set(parts, "LASTPRICE", number(items_, "mostrecentcost"));
    }
    const bool added = parts.State() == TDataSetState::dsInsert;
    parts.Post();
    if (added) {
        parts_->AddCurrent();
        partOf_.clear();
    }
}

int TSMSyncDm::AddMissingItemLocations(const QString& item)
{
    serviceRows_.clear();
    if (findPart(item)) {
        // Following the part puts its rows at their first, unless the part
        // was the one they followed already.
        followPart();
        if (!sm_.SMItemLocs.Bof())
            sm_.SMItemLocs.First();
        for (; !sm_.SMItemLocs.Eof(); sm_.SMItemLocs.Next()) {
            const int stockLocation = fieldOf(sm_.SMItemLocs, "STOCKLOC").AsInteger();
            const double quantity = hostNumber(sm_.SMItemLocs, "QTYONHAND");
            if (ServiceRow* known = serviceRow(stockLocation))
                known->quantity = quantity;
            else
                serviceRows_.push_back({ stockLocation, quantity, sm_.SMItemLocs.GetBookmark() });
        }
    }
    // The item's locations from its first row on, without regard to case as
    // the key is defined: a search on the key for each location would read
    // the file once per location.
    const TBookmark first = onItemRow() ? rows_.GetBookmark() : TBookmark {};
    QStringList present;
    for (; onItemRow(); rows_.Next())
        present << text(rows_, "location").trimmed();
    int added = 0;
    for (qsizetype row = 0, rows = qsizetype(serviceRows_.size()); row < rows; ++row) {
        for (const QString& location : locationsByService_.value(serviceRows_[std::size_t(row)].stockLocation)) {
            if (present.contains(location, Qt::CaseInsensitive))
                continue;
            rows_.Append();
            fieldOf(rows_, "itemcode").SetAsString(item);
            fieldOf(rows_, "location").SetAsString(location);
            set(rows_, "lastsmqoh", 0);
            rows_.Post();
            ++added;
        }
    }
    // Back at the first row for the item's walk: among the rows read ahead
    // when none was added, which reads nothing.
    if (added > 0)
        rows_.FindNearest({ item });
    else if (!first.isNull())
        rows_.GotoBookmark(first);
    return int(present.size()) + added;
}

int TSMSyncDm::rowAgainstItem() const
{
    if (rows_.Eof())
        return 1;
    // Most rows asked about are the item's: those are told without their
    // UTF-8, which only the order of the others needs.
    const QString code = rowItemCode_->AsString();
    return db::sameNoCase(code, item_) ? 0 : db::compareStoredText(code.toUtf8(), itemKey_, true);
}

void TSMSyncDm::seekItemRows(const QString& item)
{
    // The rows of the items between this one and the last one synchronised
    // (of classes not synchronised) are stepped over while they are few; past
    // that, a search goes straight to the item's first.
    constexpr int rowsSteppedOver = 4;
    for (int stepped = 0; rowAgainstItem() < 0; ++stepped) {
        if (stepped == rowsSteppedOver) {
            rows_.FindNearest({ item });
            return;
        }
        rows_.Next();
    }
}

TSMSyncDm::ServiceRow* TSMSyncDm::serviceRow(int stockLocation)
{
    for (ServiceRow& row : serviceRows_)
        if (row.stockLocation == stockLocation)
            return &row;
    return nullptr;
}

bool TSMSyncDm::SyncStockLocation(const QString& item, int stockLocation)
{
    if (!findPart(item))
        return true;
    TtbTable& partRows = sm_.SMItemLocs;
    const QDate date = choice_.transactionDate;
    // A known row follows the part already: it holds its number.
    if (ServiceRow* known = serviceRow(stockLocation)) {
        partRows.GotoBookmark(known->record);
        const double serviceQuantity = hostNumber(partRows, "QTYONHAND");
        const double last = number(rows_, "lastsmqoh");
        const bool changed = serviceQuantity != last;
        if (changed) {
            if (!PostSMUsage(item, serviceQuantity - last, serviceQuantity))
                return false;
            // The usage may have moved the part's rows: find this one again.
            findPart(item);
            followPart();
            if (!partRows.Locate(QStringLiteral("STOCKLOC"), stockLocation))
                throw Exception(
                    QStringLiteral("The service location of part ") + item + QStringLiteral(" is missing."));
        }
        partRows.Edit();
        if (changed || number(rows_, "qtyonhand") != hostNumber(partRows, "QTYONHAND"))
            fieldOf(partRows, "LASTACTDATE").SetAsDate(date);
        set(partRows, "QTYONHAND", number(rows_, "qtyonhand"));
        set(partRows, "QTYONORDER", number(rows_, "qtyonorder"));
        partRows.Post();
        oweQuantities(item, stockLocation, partRows, serviceQuantity);
        known->quantity = number(rows_, "qtyonhand");
        return true;
    }
    partRows.Append();
    fieldOf(partRows, "STOCKLOC").SetAsInteger(stockLocation);
    fieldOf(partRows, "SYSPARTNBR").SetAsInteger(fieldOf(sm_.SMItems, "SYSPARTNBR").AsLargeInt());
    set(partRows, "QTYONHAND", number(rows_, "qtyonhand"));
    set(partRows, "QTYONORDER", number(rows_, "qtyonorder"));
    fieldOf(partRows, "LASTACTDATE").SetAsDate(date);
    partRows.Post();
    serviceRows_.push_back({ stockLocation, number(rows_, "qtyonhand"), partRows.GetBookmark() });
    AddLogLine(QStringLiteral("Item ") + item + QStringLiteral(" added to SM Location ")
        + QString::number(stockLocation));
    return true;
}

bool TSMSyncDm::SyncPartQuantity(const QString& item)
{
    if (!findPart(item))
        return true;
    TtbTable& parts = sm_.SMItems;
    const double serviceQuantity = hostNumber(parts, "QTYONHAND");
    const double last = number(rows_, "lastsmqoh");
    const bool changed = serviceQuantity != last;
    if (changed && !PostSMUsage(item, serviceQuantity - last, serviceQuantity))
        return false;
    findPart(item);
    parts.Edit();
    if (changed || number(rows_, "qtyonhand") != hostNumber(parts, "QTYONHAND"))
        fieldOf(parts, "LASTACTDATE").SetAsDate(choice_.transactionDate);
    set(parts, "QTYONHAND", number(rows_, "qtyonhand"));
    set(parts, "QTYONORDER", number(rows_, "qtyonorder"));
    parts.Post();
    oweQuantities(item, partRecordStockLocation, parts, serviceQuantity);
    return true;
}

bool TSMSyncDm::PostSMUsage(const QString& item, double change, double serviceQuantity)
{
    const QString location = text(rows_, "location").trimmed();
    // The usage goes into the batch's transaction on our database behind a
    // mark: one that fails is undone alone and the batch goes on without
    // it, and the batch commits once, not once per usage (each commit waits
    // on the disk).
    module_.KQDATA.Mark();
    QString logLine;
    try {
        const double rowQuantity = number(rows_, "qtyonhand");
        const double cost = RoundCurrency(rowQuantity != 0 ? number(rows_, "valueonhand") / rowQuantity * change
                                                           : number(items_, "mostrecentcost") * change);
        locations_.FindKey({ location });
        trans_.Append();
        fieldOf(trans_, "itemcode").SetAsString(item);
        fieldOf(trans_, "location").SetAsString(location);
        set(trans_, "quantity", change);
        set(trans_, "cost", cost);
        set(trans_, "issuevalue", cost);
        fieldOf(trans_, "transactiontype").SetAsInteger(int(StockTransactionType::ServiceUsage));
        fieldOf(trans_, "debitac")
            .SetAsString(balanceSheetAccount(
                GLPresent ? text(locations_, "prefix").trimmed() + clearingAccount_ : clearingAccount_));
        fieldOf(trans_, "creditac").SetAsString(stockAccount(item, location));
        fieldOf(trans_, "description").SetAsString(QString(QStringLiteral("SM Issue - ") + item).left(30));
        fieldOf(trans_, "date").SetAsDate(choice_.transactionDate);
        fieldOf(trans_, "accountingdate").SetAsDate(choice_.accountingDate);
        fieldOf(trans_, "datestamp").SetAsDate(today_);
        fieldOf(trans_, "operator").SetAsString(UserID);
        fieldOf(trans_, "kqupdate").SetAsString(UnsentFlag());
        trans_.Post();

        const int method = fieldOf(items_, "costingmethod").AsInteger();
        if (CostedByLayers(method)) {
            ConsumeCostLayers(
                module_, layers_, trans_, LayerOrderOf(method), CostLayerOptions::ServiceUsage(), today_);
            if (fieldaccess::editing(trans_))
                trans_.Post();
        }
        const double booked = number(trans_, "quantity");
        const double bookedCost = number(trans_, "cost");
        logLine = QStringLiteral("IV updated for ") + item + QStringLiteral(" at ") + location
            + QStringLiteral(" for ") + fixed2(booked) + QStringLiteral(" units at a cost of ") + fixed2(bookedCost);
        if (CostedByLayers(method) && booked != change && bookedCost != cost)
            logLine += QStringLiteral(" Lifo/Fifo quantity not updated ") + fixed2(change - booked)
                + QStringLiteral(" and value not updated ") + fixed2(cost - bookedCost);

        rows_.Edit();
        set(rows_, "qtyonhand", rowQuantity + booked);
        set(rows_, "valueonhand", number(rows_, "valueonhand") + bookedCost);
        // The service quantity this usage answers is kept with it, so a run
        // that ends before the service row is written does not book it twice.
        set(rows_, "lastsmqoh", serviceQuantity);
        rows_.Post();
        items_.Edit();
        set(items_, "quantityonhand", number(items_, "quantityonhand") + booked);
        set(items_, "valueonhand", number(items_, "valueonhand") + bookedCost);
        items_.Post();
        module_.KQDATA.ReleaseMark();
    } catch (const std::exception&) {
        for (TtbTable* table : { &rows_, &items_, &trans_ })
            if (fieldaccess::editing(*table))
                table->Cancel();
        // A failure that took the writes before the mark with it ends the
        // run: its batch rolls back whole.
        module_.KQDATA.RollbackToMark();
        rows_.Refresh();
        items_.Refresh();
        if (postingFailed)
            postingFailed(QStringLiteral("An error occurred processing ") + item
                + QStringLiteral(" and your database has been rolled back."));
        return false;
    }
    // The usage commits with the batch, so its line goes with the batch's.
    AddLogLine(logLine);
    return true;
}

}
