#pragma once
// TSMSyncDm: makes inventory the master of the host's service-management
// parts. For every item of a class marked for it, the part's description and
// sell price (and, with location synchronisation, its costs) follow the
// item; with location synchronisation, what the service side used or added
// at each service stock location since the last run is first booked into
// inventory as a type-13 stock transaction, then the service quantities are
// overwritten with inventory's. Host records are written record by record
// without a transaction; each usage is its own transaction on the program's
// database. Every run appends its lines to SMSync.txt in the data folder,
// however it ends.

#include <functional>
#include <memory>
#include <optional>

#include <QDate>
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

    void AddLogLine(const QString& text);
    const QStringList& LogLines() const { return log_; }

    // The log file of the data folder.
    static QString LogFile();
    // Opens the log with the desktop's text viewer.
    static void ShowLog();

private:
    void run();
    void syncItem();
    void SyncPart(const QString& item);
    void AddMissingItemLocations(const QString& item);
    // Whether the row's service quantity may be taken as its last known one.
    bool SyncStockLocation(const QString& item, int stockLocation);
    bool SyncPartQuantity(const QString& item);
    bool PostSMUsage(const QString& item, double change, double serviceQuantity);
    bool findPart(const QString& item);
    void saveLog() const;

    TQZDM& module_;
    TKQSMDM& sm_;
    SMSyncChoice choice_;
    bool syncLocations_ = false;
    QString clearingAccount_;
    // The inventory location that stands for the part record (SM location 999).
    QString partRecordLocation_;
    QStringList log_;
    TtbTable items_, rows_, classes_, locations_, trans_, prices_, layers_, control_;
    // The parts by number, read once per run.
    std::unique_ptr<CaseFoldedKeys> parts_;
};

}
