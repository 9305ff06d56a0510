#pragma once
// TSMSyncDm: makes inventory the master of the host's service-management
// parts. For every item of a class marked for it, the part's description and
// sell price (and, with location synchronisation, its costs) follow the
// item; with location synchronisation, what the service side used or added
// at each service stock location since the last run is first booked into
// inventory as a type-13 stock transaction, then the service quantities are
// overwritten with inventory's. Host records are written record by record
// in batches of items, each batch one transaction of the program's database
// and one of the host's store, committed in that order once the batch has
// held the stores a third of the time another writer waits for them before
// its write fails (TtbDatabase::BusyTimeout): the program's holds the last
// service quantities with the service quantities the batch owes the host
// (data/host/OwedServiceQuantities), cleared once the host's has committed,
// and every run first writes what a run that died between the two commits
// still owed, so no service quantity it wrote reads as usage. Each usage is
// written into the batch's transaction behind a mark: one that fails is
// undone alone and the batch goes on without it.
// Every run appends its lines to SMSync.txt in the data folder, however it
// ends; the lines of a batch rolled back by an error are left out.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>

#include "platform/db/CaseFoldedKeys.h"
#include "platform/db/Table.h"

class TKQSMDM;
class TQZDM;

namespace inventory {

// SellPrice's options, in the order the window lists them.
enum class SMSellPrice : int {
    User3 = 0,
    User4,
    User5,
    User6,
    MarkupOnRecentCost,
    PriceList,
    NoSellPrice,
};

struct SMSyncChoice {
    // Nothing chosen leaves the sell price alone, as "No Sell Price" does.
    std::optional<SMSellPrice> sellPrice;
    double markup = 0;
    QString priceList;
    QDate transactionDate = QDate::currentDate();
    QDate accountingDate = QDate::currentDate();
};

// The window's refusals before anything is written.
void CheckSMSyncChoice(SMSellPrice option, const QString& markupText, const QString& priceList);

class TSMSyncDm final {
public:
    // Reads the clearing account and the location setting from CONTROL and
    // loads the log kept so far.
    TSMSyncDm(TQZDM& module, TKQSMDM& serviceParts);

    bool SyncLocations() const { return syncLocations_; }

    // The run. progress is called with (done, total) before each item;
    // postingFailed with the message of a usage posting that was rolled back.
    void Synchronise(const SMSyncChoice& choice);

    std::function<void(int, int)> progress;
    std::function<void(const QString&)> postingFailed;
    // Called between a batch's commit and the host's (tests kill the run there).
    std::function<void()> batchCommitted;

    void AddLogLine(const QString& text);
    const QStringList& LogLines() const { return log_; }

    // The log file of the data folder.
    static QString LogFile();
    // Opens the log with the desktop's text viewer.
    static void ShowLog();

private:
    // One of the item's part's service rows, one per service location: the
    // first of each as the part's walk met it (a search on the location would
    // read the rows again, where going back to one read just now does not),
    // with its quantity as written (its TOTALQTY adds them up). A part has few.
    struct ServiceRow {
        int stockLocation = 0;
        double quantity = 0;
        TBookmark record;
    };

    void run();
    void syncItem();
    void SyncPart(const QString& item);
    // Adds the item's rows its part's service locations lack; the item
    // locations are left on the item's first row (if any). Returns how many
    // rows the item has.
    int AddMissingItemLocations(const QString& item);
    // The item locations are walked in their key's order alongside the
    // items, which come in the same order (the item code without regard to
    // case): each item's rows follow the last one's, where a range set per
    // item read them with a query of its own. Puts them on the item's first
    // row, or past its place when it has none.
    void seekItemRows(const QString& item);
    // Where the current item location stands against the item in the key's
    // order: below 0 an earlier item's, 0 the item's, above 0 a later one's
    // (or past the last).
    int rowAgainstItem() const;
    bool onItemRow() const { return rowAgainstItem() == 0; }
    // Whether the row's service quantity may be taken as its last known one.
    bool SyncStockLocation(const QString& item, int stockLocation);
    bool SyncPartQuantity(const QString& item);
    bool PostSMUsage(const QString& item, double change, double serviceQuantity);
    bool findPart(const QString& item);
    // The item's part's row at the service location; nullptr when it has none.
    ServiceRow* serviceRow(int stockLocation);
    // The account as a usage books it, balance-sheet prefix and format.
    const QString& balanceSheetAccount(const QString& account);
    // The item's stock account at the location, as a usage books it.
    const QString& stockAccount(const QString& item, const QString& location);
    // Owes the service quantity the record now holds, read as from before.
    void oweQuantities(const QString& item, int stockLocation, const TtbTable& record, double from);
    // The batch of writes: opened before the writes of an item, committed
    // once it has held the stores as long as it may (batchHeldLongEnough)
    // and at the run's end, rolled back (with its log lines) by an error.
    void openWrites();
    void commitWrites();
    bool batchHeldLongEnough() const;
    // The batch's part on our database, with the removal of the owed rows
    // the host holds.
    void commitOurs();
    void rollBackWrites();
    // Removes the owed rows the host holds, in a transaction of their own.
    void removeSettled();
    // The part's service rows follow it; and, at the run's end, the parts
    // tell their followers again.
    void followPart();
    void resumePartFollowers();
    void saveLog();

    TQZDM& module_;
    TKQSMDM& sm_;
    SMSyncChoice choice_;
    // The day stamped on the run's rows, read once at its start (each read
    // of the clock's date looks the time zone up again).
    QDate today_;
    bool syncLocations_ = false;
    QString clearingAccount_;
    // The inventory location that stands for the part record (SM location 999).
    QString partRecordLocation_;
    // The synchronised locations: upper-case code -> service location, and
    // service location -> codes.
    QHash<QString, int> serviceLocations_;
    QHash<int, QStringList> locationsByService_;
    // The accounts worked out so far this run: the host's ledger does not
    // change under it, and each costs several of its records to read.
    QHash<QString, QString> balanceSheetAccounts_;
    // The same for the stock accounts, by item class and location.
    QHash<QString, QString> stockAccounts_;
    // The item's part's service rows (ServiceRow).
    std::vector<ServiceRow> serviceRows_;
    QStringList log_;
    // The lines of log_ read from the file, and those of committed writes.
    qsizetype savedLines_ = 0, committedLines_ = 0;
    // Since when the open batch holds the stores (invalid: none open).
    QElapsedTimer batchHeld_;
    bool partsQuiet_ = false;
    // The rows of SMOWED the open batch wrote, and those the host's store has
    // committed since, removed with the next transaction of ours.
    std::vector<qint64> owedIds_, settledIds_;
    TtbTable items_, rows_, classes_, locations_, trans_, prices_, layers_, control_, owed_;
    // The parts by number, read once per run.
    std::unique_ptr<CaseFoldedKeys> parts_;
    // The item being synchronised, and as its key holds it (UTF-8).
    QString item_;
    QByteArray itemKey_;
    TField* rowItemCode_ = nullptr;
    // The item whose part was last sought, and that part (null: none).
    QString partOf_;
    TBookmark part_;
};

}
