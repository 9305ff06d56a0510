#pragma once
// TtbTable: a data set over one file of a folder, named by one of the three
// table-name forms (TableName.h) on a TtbDatabase. Edit and Delete claim the
// record for this table (status 84 for anyone else until Post or Cancel, or
// the end of the transaction the record was written in); an exclusive open
// fails with status 85 while anyone else has the file open. A file guarded by
// an owner name is written only when the table name carries it; without it
// the table reads, and writes fail with status 46; a wrong owner name fails
// the open with status 51.

#include <vector>

#include <QString>

#include "platform/db/DataSet.h"
#include "platform/db/Database.h"

class TtbTable final : public TDataSet {
    friend class RecordMove;

public:
    explicit TtbTable(TtbDatabase* database = nullptr);
    ~TtbTable() override;

    TtbDatabase* Database() const { return database_; }
    void SetDatabase(TtbDatabase* database);
    QString TableName() const { return tableName_; }
    // Set while closed (a closed table keeps its fields and their handlers).
    void SetTableName(const QString& tableName);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    bool Exclusive() const { return exclusive_; }
    void SetExclusive(bool exclusive);
    bool CanModify() const override;

    // Creates the file named by TableName from its definition (the one after
    // ";RES:", else the compiled definition of the logical name). Throws
    // EDatabaseError when the file exists or the definition is unknown.
    void CreateTable();
    // Deletes every record of the file (the table stays open when it was).
    // Throws status 84 while another workstation holds one of its records.
    void EmptyTable();
    // Whether the file named by TableName exists in its folder.
    bool Exists();

    // Locks the current record for this table until the table closes, or
    // deletes or edits the record (whose end releases it). As the lock dies
    // with the process, a program marks a record as its own for as long as
    // it runs (a session's row). Throws EDatabaseError status 84 when anyone
    // else holds it.
    void HoldCurrentRecord();
    // Inside a transaction: claims the current record for the transaction,
    // as a record posted in it stays claimed until it ends, without editing
    // it (a failed claim goes to OnEditError, as Edit's does); returns its
    // id, for a caller that writes the record in the transaction itself.
    // Throws EDatabaseError status 37 without a transaction.
    qint64 ClaimCurrentForTransaction();
    // The same for the record of a bookmark, current or not, for a caller
    // that read the record past the data set.
    void ClaimRecordForTransaction(const TBookmark& record);
    // Inside a transaction: deletes the records whose leading key fields
    // equal key (those SetRange(key, key) would show) by one statement,
    // each claimed for the transaction first (status 84, nothing deleted,
    // while anyone else holds one; no error event asked). The table neither
    // moves nor reads them: one it stands on is left when it next moves, as
    // after DeleteAt. Returns how many were deleted. Throws EDatabaseError
    // status 37 without a transaction.
    int DeleteKey(const QVariantList& key);
    // Whether the current record is locked by anyone but this table: another
    // data set of this program, or another program that is still running.
    // Throws EDatabaseError when the table is closed or has no current record.
    bool CurrentRecordLockedElsewhere();

    // Internal: the database component is being destroyed.
    void databaseDestroyed();

protected:
    Binding openStorage(bool prepareOnly) override;
    void closeStorage() override;
    QString defaultName() const override { return tableName_.isEmpty() ? TDataSet::defaultName() : tableName_; }
    void checkCanModify() const override;
    void claimRecord(qint64 recordId) override;
    void releaseRecord(qint64 recordId, bool written) override;

private:
    struct Target {
        QString folder;
        QString file;
    };
    Target target();
    // Claims a record for the transaction (no error event asked).
    void claimForTransaction(qint64 recordId);
    // The ids of the records passing where, in the table's order, each
    // claimed for the transaction (which must be active).
    std::vector<qint64> claimWhere(const db::SqlCondition& where);
    // Deletes the records passing where, which are ids, claimed.
    void deleteWhere(const db::SqlCondition& where, const std::vector<qint64>& ids);
    // Deletes the records of ids, claimed, by one statement.
    void deleteRecords(const std::vector<qint64>& ids);
    // After a delete of ids: notes each for the data sets of the table;
    // throws status 4 when the store deleted fewer.
    void noteDeletes(const std::vector<qint64>& ids);
    // The statements of claimWhere and deleteWhere for the last condition
    // and order they served: a move takes one key's records after another's.
    struct KeyedStatements {
        QString where;
        QString order;
        db::SqlStatement* select = nullptr;
        db::SqlStatement* remove = nullptr;
    };
    KeyedStatements& keyedStatements(const db::SqlCondition& where);
    // The current record's id; throws when the table is closed or empty.
    qint64 requireCurrentRecord();

    TtbDatabase* database_ = nullptr;
    QString tableName_;
    bool readOnly_ = false;
    bool exclusive_ = false;
    // While open:
    db::FolderStores* folder_ = nullptr;
    std::shared_ptr<const db::StoredFile> file_;
    bool ownerGranted_ = true;
    bool fileOpened_ = false;
    KeyedStatements keyed_;
    db::SqlStatement* deleteRecords_ = nullptr;
};
