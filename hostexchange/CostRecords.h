#pragma once
// The records of the inventory-cost files: icexport.Txt for the host's job
// cost (DC, a direct cost on a job; GL, a ledger entry) and Eqexport.Txt for
// its equipment (C, an equipment cost, always 29 fields). Each stock
// transaction type has its writer, which decides the records, their amounts
// and signs and the accounts debited and credited: the transaction's stored
// accounts, or those of the item's class, the location's GL prefix and the
// company's default stock accounts, with a standard or last cost adjustment,
// a cost-of-goods entry or an intercompany entry where one is due. A record
// whose two accounts lie under different balancing prefixes (two companies)
// is followed by the intercompany entry that balances it, so that what a
// transaction sends leaves each company's ledger in balance: the company
// whose side is credited debits its own intercompany receivable, the one
// whose side is debited credits its own payable, worked out at the send from
// the accounts as the record writes them. A row whose entry gave its
// accounts gets one where the entry stored a pair; the pair's own accounts
// are not written, as the entry takes both from one company's prefix record.
//
// A transaction whose item, class or location is missing is written with
// blank item values, the company's default accounts and a blank prefix, never
// with those of the transaction before it.

#include <functional>
#include <map>
#include <vector>

#include <QDate>
#include <QString>
#include <QStringList>

class TDataSet;
class TField;

// The ICTRANS fields the writers use.
struct CostTransaction {
    qint64 counter = 0;
    int type = 0;
    QString itemCode;
    QString location;
    QString receivingLocation;
    QString description;
    double quantity = 0;
    double cost = 0;
    double issueValue = 0;
    double markup = 0;
    double markupRate = 0;
    bool internalTransfer = false;
    QString job;
    QString extra;
    QString costCode;
    QString category;
    QString equipment;
    QString equipCostCode;
    QDate date;
    QDate accountingDate;
    int batch = 0;
    QString debitAc;
    QString creditAc;
    QString icDebitAc;
    QString icCreditAc;

    // Whether the send writes records for it: cost, issue value or markup
    // rate not zero.
    bool carriesValue() const { return cost != 0 || issueValue != 0 || markupRate != 0; }
};

// Reads the current record of an ICTRANS data set; the fields are found
// once, as a send reads them on thousands of rows.
class CostTransactionReader final {
public:
    explicit CostTransactionReader(const TDataSet& ictrans);
    CostTransaction read() const;

private:
    std::vector<const TField*> fields_;
};

// The transaction's item and its class accounts, trimmed; blank when the item
// or its class is missing.
struct CostItem {
    QString description;
    int costingMethod = 0;
    QString stockAccount;
    QString costAccount;
    QString revenueAccount;
};

// The company's eight inventory accounts (CONTROL), trimmed.
struct CostControlAccounts {
    QString glStock; // glstockac
    QString adjustmentWriteoff; // adjustmentwriteoff
    QString overheadRecovery; // overheadrecoveryac
    QString manufacturingCredit; // manufacturingcredit
    QString receiptsCredit; // receiptscredit
    QString stdCostContra; // stdcostcontra
    QString wipMaterials; // wipmaterials
    QString jobRevenue; // jobrevenue

    // CONTROL at its record.
    static CostControlAccounts read(const TDataSet& control);
    // The captions of the blank ones, in the order the send checks them.
    QStringList missingCaptions() const;
};

// A balancing prefix and the intercompany accounts of its prefix record.
struct BalancingAccounts {
    QString prefix;
    QString receivable;
    QString payable;
};

// The host's account rules the writers ask; the send binds them to the
// ledgers, tests to tables of their own.
struct CostAccountRules {
    std::function<QString(const QString& account)> prefixBalanceSheet;
    std::function<BalancingAccounts(const QString& account)> balancingPrefix;
    std::function<QString(const QString& job, const QString& extra, const QString& costCode,
        const QString& category)>
        jobCostAccount;
    std::function<QString(const QString& equipment, const QString& equipCostCode)> equipmentCostAccount;
    // Whether the cost type of a category, else of a cost code, keeps units.
    std::function<bool(const QString& costCode, const QString& category)> keepsUnits;
    QString suspenseAccount;
};

struct CostFileSettings {
    QString dateFormat; // the program's short date format (Qt form)
    // The dates written so far in dateFormat: a send writes the same few
    // days on thousands of records.
    mutable std::map<qint64, QString> formattedDates = {};
    int sequence = 0; // the posting sequence the references carry
    bool reference1 = false; // JCUseRef1: "sequence/batch"
    bool reference2 = false; // JCUseRef2: the item code
    bool billingItem = false; // billing installed and "Send Item Code to JC as Billing Standard Item" ticked
    CostControlAccounts control;
    CostAccountRules rules;
};

// The lines a transaction adds to each file.
struct CostLines {
    QStringList jobCost; // icexport.Txt
    QStringList equipment; // Eqexport.Txt
};

namespace CostRecords {

// Appends the records of row to lines (nothing for types 5, 7, 9, 10 and
// unknown types). prefix and receivingPrefix are the GL prefixes of the
// row's location and receiving location.
void write(const CostTransaction& row, const CostItem& item, const QString& prefix, const QString& receivingPrefix,
    const CostFileSettings& file, CostLines& lines);

}
