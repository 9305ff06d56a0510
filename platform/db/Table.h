#pragma once
// TtbTable: a data set over one file of a folder, named by one of the three
// table-name forms (TableName.h) on a TtbDatabase. Edit and Delete claim the
// record for this table (status 84 for anyone else until Post or Cancel, or
// the end of the transaction the record was written in); an exclusive open
// fails with status 85 while anyone else has the file open. A file guarded by
// an owner name is written only when the table name carries it; without it
// the table reads, and writes fail with status 46; a wrong owner name fails
// the open with status 51.

#include <QString>

#include "platform/db/DataSet.h"
#include "platform/db/Database.h"

class TtbTable final : public TDataSet {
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

    TtbDatabase* database_ = nullptr;
    QString tableName_;
    bool readOnly_ = false;
    bool exclusive_ = false;
    // While open:
    db::FolderStores* folder_ = nullptr;
    std::shared_ptr<const db::StoredFile> file_;
    bool ownerGranted_ = true;
    bool fileOpened_ = false;
};
