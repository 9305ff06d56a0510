#pragma once
// In-memory data sets (the client data sets of the windows): the same data
// set over a private table in memory, with indexes, filters and ranges like a
// file, and a change log: inserts, edits and deletes are kept as pending
// changes that ApplyUpdates writes to the provider's data set (finding each
// record by its key values as they were read), or CancelUpdates undoes.

#include <QFlags>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "platform/db/DataSet.h"

namespace db {
class Store;
}

// Where a client data set's records come from and its changes go.
class TDataSetProvider final {
public:
    explicit TDataSetProvider(TDataSet* dataSet = nullptr) : DataSet(dataSet) {}
    TDataSet* DataSet = nullptr;
    // "a;b": the fields that find a changed record in DataSet; empty: the
    // fields of DataSet's active index.
    QString KeyFields;
    // The stored fields of DataSet the client data set takes (any case);
    // empty: every stored field.
    QStringList FieldNames;
};

enum TIndexOption { ixUnique = 0x1, ixDescending = 0x2, ixCaseInsensitive = 0x4 };
Q_DECLARE_FLAGS(TIndexOptions, TIndexOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TIndexOptions)

class TClientDataSet final : public TDataSet {
public:
    TClientDataSet();
    ~TClientDataSet() override;

    // Fields of the data set, defined while closed: with a provider they are
    // added to the provider's fields (fields only this data set has).
    void AddFieldDef(const QString& name, TFieldType type, int size = 0);
    void ClearFieldDefs();
    // An index to choose by IndexName, defined while closed.
    void AddIndex(const QString& name, const QString& fields, TIndexOptions options = {});

    TDataSetProvider* Provider() const { return provider_; }
    void SetProvider(TDataSetProvider* provider);
    // Opens empty from the field definitions (no provider needed).
    void CreateDataSet();
    // Deletes every record and forgets the pending changes.
    void EmptyDataSet();

    // Whether edits are kept as pending changes (default true).
    bool LogChanges = true;
    int ChangeCount() const;
    // Writes the pending changes to the provider's data set, oldest first,
    // each as an insert, an edit (of the fields that changed) or a delete.
    // Stops when the errors exceed maxErrors (-1: never). Changes applied
    // leave the log; failed ones stay. Returns the number of errors; their
    // messages are in ApplyErrors().
    int ApplyUpdates(int maxErrors);
    const QStringList& ApplyErrors() const { return applyErrors_; }
    // Undoes every pending change.
    void CancelUpdates();
    // Accepts the pending changes as they are (the log is emptied).
    void MergeChangeLog();

protected:
    Binding openStorage(bool prepareOnly) override;
    void closeStorage() override;
    qint64 insertRecord(const std::vector<QVariant>& values) override;
    void updateRecord(qint64 recordId, const std::vector<QVariant>& values, const std::vector<QVariant>& original) override;
    void deleteRecord(qint64 recordId) override;
    std::optional<KeyDef> keyForFieldNames(const QStringList& fields) override;
    std::optional<KeyDef> keyForIndexName(const QString& name) override;
    std::optional<KeyDef> defaultKey() override { return std::nullopt; }

private:
    struct IndexDef {
        QString name;
        QStringList fields;
        TIndexOptions options;
    };
    TableDef structure() const;
    void fillFromProvider();
    void logOriginal(qint64 recordId, int kind);
    void applyChange(qint64 recordId, int kind, const QStringList& keyFields);
    QString logTable() const;

    std::vector<FieldDef> fieldDefs_;
    std::vector<IndexDef> indexes_;
    TDataSetProvider* provider_ = nullptr;
    std::unique_ptr<db::Store> store_;
    TableDef table_;
    QStringList applyErrors_;
};
