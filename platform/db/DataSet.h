#pragma once
// The data set: what TtbTable (a file of a data folder) and TClientDataSet (a
// private table in memory) have in common. It reads through an index with a
// cursor (never the whole table), keeps the current record, edits one record
// at a time, and fires the events of the business rules in the order the
// original data sets fired them:
//   Open     BeforeOpen, AfterOpen, AfterScroll (when not empty)
//   Close    BeforeClose, AfterClose (a pending edit is dropped)
//   scroll   BeforeScroll, [implicit post/cancel first], details follow, AfterScroll
//            (First/Last/Next/Prior/MoveBy always; FindKey and Locate: AfterScroll
//            only when found)
//   Insert   [implicit post], BeforeInsert, BeforeScroll, OnNewRecord, AfterInsert, AfterScroll
//   Edit     [implicit post], BeforeEdit, (claim and re-read the record), AfterEdit;
//            on an empty data set Edit inserts
//   Post     BeforePost, (write), AfterPost
//   Cancel   BeforeCancel, AfterCancel
//   Delete   BeforeDelete, BeforeScroll, (delete), AfterDelete, AfterScroll
//   Refresh  BeforeRefresh, AfterRefresh
// An implicit post happens when a record in edit or insert state was modified
// (fields set after OnNewRecord); an unmodified one is cancelled.
// OnEditError, OnPostError and OnDeleteError decide about a failed claim,
// write or delete: daFail rethrows, daAbort aborts silently (EAbort),
// daRetry tries again. A throw from a Before event stops the operation.
//
// Records are positioned by their key values in the active index plus their
// record id, so duplicates keep insertion order and a position survives
// changes by others. Reads ahead in small batches; a write through any data
// set of this process to the same file discards them unless it leaves their
// records and their run alone (a walk that writes the file it walks keeps
// its read-ahead; a record rewritten in place is taken in).

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QByteArray>
#include <QFlags>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include "platform/core/Errors.h"
#include "platform/db/Cursor.h"
#include "platform/db/FieldCodec.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/TableDef.h"

namespace db {
class SqlStatement;
class Store;
struct TableWrites;
struct WriteNote;
}

enum class TDataAction { daFail, daAbort, daRetry };

enum TLocateOption { loCaseInsensitive = 0x1, loPartialKey = 0x2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

enum TFilterOption { foCaseInsensitive = 0x1, foNoPartialCompare = 0x2 };
Q_DECLARE_FLAGS(TFilterOptions, TFilterOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFilterOptions)

// A remembered record (its record id); 0 for none.
struct TBookmark {
    qint64 recordId = 0;
    bool isNull() const { return recordId == 0; }
};

// Some fields of the records a data set shows, as TDataSet::ReadFieldColumns
// read them: record by record in the data set's order, the fields in the
// order named.
class TFieldColumns {
public:
    TFieldColumns(db::BatchPtr batch, std::vector<TFieldType> types);
    int RecordCount() const { return batch_->rows(); }
    // The field's value as the data set's field would give it.
    QVariant Value(int record, int column) const;
    double AsFloat(int record, int column) const { return Value(record, column).toDouble(); }
    bool AsBoolean(int record, int column) const { return Value(record, column).toBool(); }
    TBookmark Bookmark(int record) const { return { batch_->recordIds[std::size_t(record)] }; }

private:
    db::BatchPtr batch_;
    std::vector<TFieldType> types_;
};

class TDataSet {
    friend class TFieldColumns;
    friend class TKeySet;

public:
    using TDataSetNotifyEvent = std::function<void(TDataSet&)>;
    using TDataSetErrorEvent = std::function<void(TDataSet&, const EDatabaseError&, TDataAction&)>;

    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    // Component name, used in messages ("POHeader: ...").
    QString Name;

    // --- opening -------------------------------------------------------
    // Open throws EDatabaseError when the file cannot be opened (status 12
    // unknown file, 30 damaged, 85 in use) and leaves the data set closed.
    void Open();
    void Close();
    bool Active() const { return state_ != TDataSetState::dsInactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const { return state_; }
    bool Modified() const { return modified_; }
    // Whether Edit, Insert and Delete are allowed (not read-only).
    virtual bool CanModify() const { return true; }

    // --- fields --------------------------------------------------------
    // Fields exist from the first Open (or PrepareFields) and live as long
    // as the data set; FieldByName throws EDatabaseError for unknown names.
    int FieldCount() const { return int(fields_.size()); }
    TField& Fields(int index) const { return *fields_.at(std::size_t(index)); }
    TField& FieldByName(const QString& name) const;
    // The same for a Latin-1 name (a literal), without building a string
    // once the name was found.
    TField& FieldByLatin1(const char* name) const;
    TField* FindField(const QString& name) const;
    QStringList FieldNames() const;
    // Calculated and lookup fields, added while closed.
    TField& AddCalculatedField(const QString& name, TFieldType type, int size = 0);
    TField& AddLookupField(const QString& name, TFieldType type, int size, TDataSet* lookupDataSet, const QString& keyFields,
                           const QString& lookupKeyFields, const QString& lookupResultField);
    // Creates the fields of the layout without opening (to attach handlers).
    void PrepareFields();
    // Reads only the named fields of the layout (set while closed, before the
    // fields are made: a rule that finds a wide record by its key to change a
    // few fields reads just those). The others are no fields of the data set;
    // a record is still found, ordered and limited by any key. Edit and Post
    // write only the fields changed, so the record keeps what was not read;
    // Insert and Append throw EDatabaseError, as a new record is written
    // whole. Open throws for a name the layout lacks. Empty: whole records.
    void SetFieldsRead(const QStringList& names);
    QStringList FieldsRead() const { return fieldsRead_; }

    // --- navigation ----------------------------------------------------
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const;
    // Records passing the range, link and filter. Counted when the records
    // may have changed since the last count (a write of this process, another
    // workstation's commit), else the kept number.
    int RecordCount() const;
    // Position of the current record, 1-based (0 when empty), among the
    // records as this data set last read them: kept through moves, counted
    // only after a seek (FindKey, Locate, a bookmark not near) or a change.
    int RecNo() const;
    void SetRecNo(int recNo);
    TBookmark GetBookmark() const;
    // Throws EDatabaseError status 4 when the record no longer exists or is
    // outside the range, link or filter.
    void GotoBookmark(const TBookmark& bookmark);
    // The same, for a caller that knows the record's 1-based position among
    // the records as they are now (a grid row): the position is kept, not
    // counted afterwards.
    void GotoBookmark(const TBookmark& bookmark, int recNo);
    bool BookmarkValid(const TBookmark& bookmark) const;
    // Re-reads the current record and discards what was read ahead.
    void Refresh();
    // While disabled nothing is passed on to the data sources; enabling the
    // last time sends one "data set changed" if anything was held back.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }
    // While deferred, the data set's moves are not passed on to its data
    // sources (the details that follow it, the controls that show it): a
    // run that moves it record by record and reads only the records itself
    // pays for none of them. One about to read a detail catches them up
    // first (CatchUpFollowers); resuming the last deferral does too.
    void DeferFollowers() { ++followersDeferred_; }
    void ResumeFollowers();
    void CatchUpFollowers();

    // --- indexes, keys and ranges ---------------------------------------
    // " 1 - supplier+ponumber", "1", or the field names of a key
    // ("KQPostSeq", "supplier+ponumber"); "" for the primary key.
    QString IndexName() const { return indexName_; }
    void SetIndexName(const QString& name);
    // "ponumber;polineno": the key whose leading segments are these fields.
    QString IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(const QString& names);
    // Whether IndexFieldNames may name fields no key of the file begins
    // with: the records then come in the order of those fields (strings
    // without regard to case, as a key compares them), equal ones in
    // insertion order, read without an index, so each read sorts the file.
    // For an order a user asks for now and then on a file whose stored keys
    // stay as they are. Off: such names fail as a missing index.
    bool UnkeyedOrders() const { return unkeyedOrders_; }
    void SetUnkeyedOrders(bool allowed) { unkeyedOrders_ = allowed; }
    // Fields of the active index's segments.
    QStringList IndexFields() const;
    // Index names of the file's keys (" 0 - ponumber", " 1 - supplier+ponumber").
    QStringList GetIndexNames() const;
    // Goes to the first record whose leading key fields equal the values;
    // false (position unchanged) when none. Strings compare as their segment does.
    bool FindKey(const QVariantList& keyValues);
    // The same for values written out in the call (FindKey({ number })),
    // which then make no list of their own.
    bool FindKey(std::initializer_list<QVariant> keyValues);
    // Goes to the first record whose key is at least the values (a partial
    // string matches the keys it begins); to the last record (Eof) when none.
    void FindNearest(const QVariantList& keyValues);
    // Limits the records to keys between start and end (inclusive) on the
    // leading key fields; goes to the first.
    void SetRange(const QVariantList& start, const QVariantList& end);
    void CancelRange();
    bool HasRange() const { return range_.has_value(); }

    // --- search ----------------------------------------------------------
    // keyFields "a;b" with one value per field (a QVariantList for several).
    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = {});
    // The result field(s) of the first record that matches, without moving;
    // null when none; a QVariantList for "a;b".
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields);
    // The named fields of every record the data set shows (range, link,
    // filter), in its order, read by one query without moving: for a pass
    // that reads a few fields of many wide records. A record in edit is
    // posted first (or cancelled, unmodified). Throws EDatabaseError for a
    // name that is not a field of the file.
    TFieldColumns ReadFieldColumns(std::initializer_list<const char*> names);
    // The same for the records whose leading key fields equal key (those
    // SetRange(key, key) would show, link and filter applied), without
    // setting the range or moving.
    TFieldColumns ReadKeyFieldColumns(const QVariantList& key, std::initializer_list<const char*> names);

    // --- filter ------------------------------------------------------------
    // "Committed=False and Voided=False": comparisons (= <> < > <= >=),
    // and/or/not, parentheses, 'quoted strings', numbers, True/False, field
    // names in any case. Values are always bound, never spliced into SQL.
    // A filter that does not parse throws EDatabaseError when it takes effect
    // (Filtered set, or the filter changed while filtered and open).
    QString Filter() const { return filter_; }
    void SetFilter(const QString& filter);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool filtered);
    TFilterOptions FilterOptions() const { return filterOptions_; }
    void SetFilterOptions(TFilterOptions options);

    // --- master-detail -------------------------------------------------------
    // The detail shows the records whose leading index fields equal the
    // master's MasterFields ("ponumber", "JOB;Extra"); it follows the
    // master's scrolling, and new detail records get the master's values.
    TDataSource* MasterSource() const { return masterSource_; }
    void SetMasterSource(TDataSource* source);
    QString MasterFields() const { return masterFields_; }
    void SetMasterFields(const QString& fields);

    // --- editing -------------------------------------------------------------
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Deletes the record at bookmark as Delete does the current record (its
    // claim, OnDeleteError), but neither moves nor fires the delete and
    // scroll events: a pass that has read what it needs and deletes some of
    // the records it read would otherwise read each deleted record's
    // neighbour for nothing. A deleted record still current is left when
    // the data set next moves, as one deleted by another user is.
    void DeleteAt(const TBookmark& bookmark);
    // Posts a modified record in edit or insert state, cancels an unmodified one.
    void CheckBrowseMode()
    {
        checkActive();
        if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
            leaveEditing();
    }
    // Pushes pending control edits into the fields (data links' UpdateData).
    void UpdateRecord();

    // --- events --------------------------------------------------------------
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;
    TDataSetErrorEvent OnEditError, OnPostError, OnDeleteError;

    // --- internal: fields, data sources --------------------------------------
    // The value of a field in the current record; valid until the record
    // or the value changes. Inline for the record in edit or insert state,
    // whose fields rules read over and over while they fill it.
    const QVariant& fieldValue(const TField& field) const
    {
        const int stored = field.storedIndex();
        if ((state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) && stored >= 0
            && field.FieldKind() == TFieldKind::fkData
            && !(std::size_t(stored) < undecoded_.size() && undecoded_[std::size_t(stored)]))
            return edit_[std::size_t(stored)];
        return readFieldValue(field);
    }
    QVariant oldFieldValue(const TField& field) const;
    void setFieldValue(TField& field, const QVariant& value);
    // Fast reads of a browsed record's stored value straight from what was
    // read ahead, without building a QVariant; false when the value is not
    // there to read that way (edit state, calculated field, other class).
    // The state is looked at inline: a record being filled is read often.
    bool readText(const TField& field, QString* text) const
    {
        return state_ == TDataSetState::dsBrowse && readBrowsedText(field, text);
    }
    bool readReal(const TField& field, double* value) const
    {
        return state_ == TDataSetState::dsBrowse && readBrowsedReal(field, value);
    }
    bool readInteger(const TField& field, qint64* value) const
    {
        return state_ == TDataSetState::dsBrowse && readBrowsedInteger(field, value);
    }
    // Binds a browsed record's stored cell to a parameter as it is, when
    // that is exactly what converting its value back to the stored form
    // would bind; false otherwise, and nothing is bound. Text is bound
    // without a copy: step and reset the statement before the record moves.
    bool bindStoredCell(const TField& field, db::SqlStatement& statement, int parameter) const;
    void addDataSource(TDataSource* source);
    void removeDataSource(TDataSource* source);

protected:
    // What a subclass binds while opening: the store, the table, the file's
    // physical layout (every column and key) and the fields shown (the same
    // or a subset, as a compiled definition gives them).
    struct Binding {
        db::Store* store = nullptr;
        QString table;
        TableDef physical;
        TableDef layout;
    };
    // Resolves and binds the storage; throws EDatabaseError. Called by Open
    // after BeforeOpen and by PrepareFields (prepareOnly: no locks, no open).
    virtual Binding openStorage(bool prepareOnly) = 0;
    // Releases what openStorage took.
    virtual void closeStorage() = 0;
    // Throws when the data set may not be modified.
    virtual void checkCanModify() const;
    // Claims the record before Edit or Delete (record locks); no-op by default.
    virtual void claimRecord(qint64 recordId);
    // Called after a post, cancel or delete of a claimed record; written tells
    // whether the store changed.
    virtual void releaseRecord(qint64 recordId, bool written);
    // The writes; a client data set also keeps its change log here.
    virtual qint64 insertRecord(const std::vector<QVariant>& values);
    virtual void updateRecord(qint64 recordId, const std::vector<QVariant>& values, const std::vector<QVariant>& original);
    virtual void deleteRecord(qint64 recordId);
    // The key for IndexFieldNames; the default finds a key whose leading
    // segments are those fields (none when there is no such key).
    virtual std::optional<KeyDef> keyForFieldNames(const QStringList& fields);
    // The key for IndexName; none when the name names no key.
    virtual std::optional<KeyDef> keyForIndexName(const QString& name);
    // The order without IndexName and IndexFieldNames: the key with the
    // lowest number (the primary key); none for the order of insertion.
    virtual std::optional<KeyDef> defaultKey();
    // The records ReadKeyFieldColumns(key, ...) reads, as a condition, and
    // the order in which the data set reads them: for a subclass that
    // writes such records by one statement.
    db::SqlCondition keyCondition(const QVariantList& key) const;
    const QString& readOrder() const;
    // Throws EDatabaseError naming this data set.
    [[noreturn]] void fail(const QString& message, int status) const;
    QString displayName() const;
    // The name in messages when Name is empty.
    virtual QString defaultName() const;
    void checkActive() const
    {
        if (!Active())
            failClosed();
    }
    [[noreturn]] void failClosed() const;
    void checkInactive(const char* what) const;
    // Deletes every record passing no constraint; the data set stays open
    // on an empty table. The subclass has checked locks.
    void emptyAll();
    // After the subclass changed its records behind the cursor.
    void resyncAfterChange();
    // Closes without events (for destructors of subclasses).
    void closeQuietly();

    const Binding& binding() const { return binding_; }
    const KeyDef* activeKey() const { return activeKey_ ? &*activeKey_ : nullptr; }
    qint64 currentRecordId() const;
    // Runs operation, asking onError what to do when it fails (retry, abort
    // or let the error travel on).
    void checkOperation(const std::function<void()>& operation, const TDataSetErrorEvent& onError);
    db::Store& store() const { return *binding_.store; }

private:
    struct Position {
        db::BatchPtr batch;
        int row = -1;
        // The current record as this data set last wrote it in place, while
        // the batch holds it as it was read.
        db::BatchPtr patch;
        // The generation up to which the batch holds its table's records as
        // stored (rows rewritten in place aside).
        quint64 readAt = 0;
        // The batch came back short of a forward read: it ends at the last
        // record in order.
        bool endRead = false;
        // The batch was read from the first record in order, and no record
        // has been written before it since.
        bool startRead = false;
        bool valid() const { return batch && row >= 0 && row < batch->rows(); }
    };
    // The bounds as stored under the index, worked out when set: a rule
    // that moves a range from record to record rebuilds the condition each
    // time.
    struct Range {
        QVariantList low;
        QVariantList high;
    };
    class MasterLink;

    // opening (DataSet.cpp)
    void bindFields(const Binding& binding);
    // fieldValue past its inline case.
    const QVariant& readFieldValue(const TField& field) const;
    // readText, readReal and readInteger past their inline case.
    bool readBrowsedText(const TField& field, QString* text) const;
    bool readBrowsedReal(const TField& field, double* value) const;
    bool readBrowsedInteger(const TField& field, qint64* value) const;
    // records and buffers
    void setPosition(db::BatchPtr batch, int row);
    // The current record changed: forget decoded values, recalculate.
    void resetCurrent()
    {
        // A walk reading its fields straight from the batch decoded nothing.
        if (!loadedList_.empty() || current_.size() != stored_.size())
            forgetDecoded();
        calculateFields();
    }
    void forgetDecoded();
    // Where the current record's values are read.
    const db::Batch& rowBatch() const { return position_.patch ? *position_.patch : *position_.batch; }
    int rowIndex() const { return position_.patch ? 0 : position_.row; }
    // Whether the batch still holds its table's records as stored, as far as
    // the writes of this process tell.
    bool batchCurrent() const;
    // The same, after looking at what this process wrote to the table since
    // the batch was read (inside the write transaction the batch was read
    // in): writes that leave its records and its run alone keep it, records
    // rewritten in place are taken in; false when it must be read again.
    bool reviewBatch() { return batchCurrent() || reviewWrites(); }
    bool reviewWrites();
    // Makes another row of the batch current.
    void enterRow(int row);
    // The batch a forward step left at its last row, or the one it went on
    // to when a move went back into the one it left (passedFollows_), with
    // its rows rewritten in place: a walk that goes back to a record it has
    // just passed, and on again, finds both without reading them again (a
    // step over a batch's end otherwise starts the read-ahead there, and
    // every such return read the records again).
    bool passedCurrent() const;
    void enterPassed(int row);
    void setEmpty();
    QVariant decodeStored(int storedIndex) const;
    // The batch column of a field readable straight from the browsed record
    // in that storage class, or -1.
    int browsedColumn(const TField& field, db::StorageClass storage) const
    {
        const int index = field.storedIndex();
        if (state_ != TDataSetState::dsBrowse || index < 0 || !position_.valid() || currentLoaded_[std::size_t(index)]
            || rowBatch().storage(index) != storage)
            return -1;
        return index;
    }
    static QVariant decodeCell(const db::Batch& batch, int row, int column, TFieldType type);
    // Reads the field at storedIndex of the record in edit from its row
    // when it was not read yet; decodeAllForEdit every such field (before
    // the row is left).
    void decodeForEdit(std::size_t storedIndex) const;
    // Marks a value of edit_ as held (see editHeld_).
    void holdEdit(std::size_t storedIndex) const;
    void decodeAllForEdit() const;
    // The record or a value of it changed: the calculated fields are worked
    // out again (OnCalcFields) when one of them is next read.
    // A record walked or filled by a rule is mostly never shown: its
    // calculated fields wait until one of them is read.
    void calculateFields() { calcStale_ = !calculated_.empty(); }
    void computeCalculatedFields();
    // Tells the data sources, when there are some to tell (a scan of a data
    // set no window shows pays nothing here; the records' stamp is compared
    // when someone listens again).
    void notify(TDataSource::Event event, TField* field = nullptr)
    {
        if (dataSources_.empty())
            return;
        if (disableCount_ > 0)
            controlsOwed_ = true;
        else
            notifySources(event, field);
    }
    void notifySources(TDataSource::Event event, TField* field);
    void setState(TDataSetState state);
    void fire(const TDataSetNotifyEvent& event) { if (event) event(*this); }
    void beginInsertAppend();
    void endInsertAppend();
    void internalEdit();
    // CheckBrowseMode past its inline case.
    void leaveEditing();
    // Whether the current record as read is the record as stored now.
    bool holdsCurrentRecord() const;
    // Whether the batch is known to hold its records as stored: it was read
    // inside this process's write transaction, where no other program
    // changes the file, and its table was not written since.
    bool batchKnown() const;
    // Whether the batch is known to end at the last record: known, and it
    // came back short.
    bool batchEndsRecords() const { return position_.endRead && batchKnown(); }
    // Whether the batch is known to begin at the first record: known, and
    // read from there. First then needs no read: callers move to the first
    // record right after a range or a search put them there.
    bool batchStartsRecords() const { return position_.startRead && batchKnown(); }
    qint64 internalPost();
    void internalDelete(qint64 recordId);
    void leaveEditState();
    void closeInternal();
    // The fields marked in constant take their empty stored value from the
    // statement itself instead of a parameter. With numbersBound the AUTOINC
    // numbers are bound like any value; otherwise the store gives a field
    // left 0 the next number and the insert returns the numbers.
    QString insertSql(const std::vector<char>& constant, bool numbersBound) const;
    // Sets the changed fields; a statement that finds the record when none changed.
    QString updateSql(const std::vector<char>& changed) const;
    // The insert statement for stored values: after a few inserts, one that
    // holds the values left empty, so that only the others are bound.
    db::SqlStatement& insertStatementFor(const db::Batch& row, std::vector<char>& constant, bool numbersBound);
    // Whether nextNumbers_ still holds the next AUTOINC numbers: this data
    // set's last insert numbered its record inside the write transaction that
    // is still open (no other program writes the file meanwhile) and nothing
    // wrote or rolled back the table since.
    bool numbersKnown() const;
    // The next AUTOINC numbers as the table's largest ones give them; only
    // inside the write transaction, where no other program can take them.
    void readNextNumbers(std::vector<qint64>& next);
    // The record as a write just stored it, when that is known without
    // reading it back (no AUTOINC value left to the store, no index column
    // outside the layout that an update would keep).
    db::BatchPtr writtenRow(std::vector<QVariant> stored, qint64 recordId, bool inserted) const;
    // Whether a change of the stored field may move a record in the order,
    // or in or out of the range, link or filter.
    bool inOrderOrConstraint(int storedIndex) const;

    // navigation (DataSetNavigation.cpp)
    // Changes the index by name or by field list (the other one blank); an index
    // that cannot be applied leaves the previous one in force.
    void switchIndex(const QString& name, const QString& fieldNames);
    void applyIndex();
    void rebuildConstraint();
    db::SqlCondition rangeCondition(const Range& range) const;
    // keyCondition's text for the key values by their number, under the
    // active order: a move takes one key's records after another's.
    mutable std::vector<QString> keySql_;
    // ReadFieldColumns of the records passing where, or the constraint.
    TFieldColumns readFieldColumns(const db::SqlCondition* where, std::initializer_list<const char*> names);
    db::SqlCondition linkCondition() const;
    QVariantList storedKeyValues(const QVariantList& values, const char* operation) const;
    // Throws EDatabaseError when no index is active or more values are
    // given than it has segments.
    void checkKeyValues(qsizetype count, const char* operation) const;
    // The stored form of a value for a segment of the active key; none
    // when the value is in that form already.
    std::optional<QVariant> storedKeyValue(int segment, const QVariant& given) const;
    bool findKey(const QVariant* keyValues, qsizetype count);
    std::vector<db::OrderSegment> orderOf(const KeyDef* key) const;
    // The order of fields as if a key began with them (UnkeyedOrders); none
    // when the file lacks one of them.
    std::optional<KeyDef> unkeyedOrder(const QStringList& fields) const;
    const FieldDef& segmentField(int segment) const;
    bool stepForward();
    bool stepBack();
    // Moves by distance from a valid position, inside what was read ahead,
    // record by record or by one skip in the store; returns how far it got.
    int moveRecords(int distance);
    // The same beyond what was read ahead.
    int moveBeyondBatch(int distance);
    // Goes to the 1-based position; false (position unchanged) when there is
    // no such record.
    bool positionAt(qint64 recNo);
    // The position just reached is known: from the start and/or from the
    // end (1 = last; 0 unknown).
    void keepPosition(qint64 fromStart, qint64 fromEnd);
    // RecordCount without looking at the file first.
    qint64 keptCount() const;
    int readAhead(bool forward);
    void positionFirst();
    void positionOn(qint64 recordId);
    void positionNear(const db::Batch& batch, int row);
    // What a search on some fields with some options asks, worked out once
    // (the fields checked on the first search).
    struct LocatePlan {
        QStringList names;
        std::vector<const TField*> fields;
        QString sql; // the condition of a whole-value search
        bool uniqueTextKey = false; // the text fields of a unique key, compared as it compares
    };
    const LocatePlan& locatePlan(const QString& keyFields, int valueCount, TLocateOptions options) const;
    QVariantList storedSearchValues(const LocatePlan& plan, const QVariantList& values) const;
    db::SqlCondition locateCondition(
        const LocatePlan& plan, const QVariantList& stored, TLocateOptions options) const;
    // Whether the search would find the current record, known without reading.
    bool currentRecordLocated(
        const LocatePlan& plan, const QVariantList& stored, TLocateOptions options) const;
    // A search that found nothing, as read inside this process's write
    // transaction: while the table is not written and the range, link and
    // filter stay, the same search finds nothing again.
    struct LocateMiss {
        const LocatePlan* plan = nullptr;
        QVariantList stored;
        quint64 readAt = 0;
    };
    bool knownMiss(const LocatePlan& plan, const QVariantList& stored) const;
    void noteMiss(const LocatePlan& plan, const QVariantList& stored, quint64 readAt) const;
    // Whether the record just written is visible through the link alone
    // (no range or filter), known without reading it back.
    bool writtenRowInLink() const;
    void compileFilter();
    // Sets the filter text or its options and, on a filtered open set,
    // applies the filter from the first record; one that does not compile
    // is refused and the setting before it kept.
    template <typename Setting>
    void changeFilterSetting(Setting& setting, const Setting& value);
    void masterChanged();
    std::optional<QVariantList> masterValues() const;

    struct NoCaseHash {
        std::size_t operator()(const QString& name) const;
    };
    struct NoCaseEqual {
        bool operator()(const QString& a, const QString& b) const;
    };

    Binding binding_;
    std::vector<std::unique_ptr<TField>> fields_;
    std::unordered_map<QString, TField*, NoCaseHash, NoCaseEqual> fieldsByName_;
    // Fields found by name, by where the name's characters are: the entry
    // holds its name, so its characters stay there unchanged and the same
    // place and length is the same name, found without folding and hashing.
    struct FoundField {
        QString name;
        TField* field = nullptr;
    };
    mutable std::array<FoundField, 128> foundByPlace_;
    // The same for names given as Latin-1 characters (rules name fields by
    // literals): found by where the characters are and what they say, with
    // no string built.
    struct FoundLatin1 {
        const char* place = nullptr;
        QByteArray name;
        TField* field = nullptr;
    };
    mutable std::array<FoundLatin1, 128> foundByLatin1_;
    // Whether either cache holds an entry: naming the fields of a file on
    // every open then costs no sweep of empty slots.
    mutable bool foundAny_ = false;
    void nameField(const QString& name, TField* field);
    // By the hash of the name alone.
    TField* fieldNamed(const QString& name) const;
    std::vector<TField*> stored_;     // layout fields, by stored index
    QStringList fieldsRead_;          // empty: every field of the layout
    std::vector<TField*> calculated_; // calculated and lookup fields
    std::unique_ptr<db::Cursor> cursor_;
    TDataSetState state_ = TDataSetState::dsInactive;
    TDataSetState stateBeforeCalc_ = TDataSetState::dsInactive;
    Position position_;
    Position passed_;
    bool passedFollows_ = false;
    // Rows of the batch this data set rewrote in place, by record id.
    std::unordered_map<qint64, db::BatchPtr> patched_, passedPatched_;
    // Where the store keeps this process's writes to the table.
    const db::TableWrites* tableWrites_ = nullptr;
    // The notes reviewBatch looks at (kept to save allocations).
    std::vector<db::WriteNote> notes_;
    // The last update left the record where it was in the order and the
    // range, link and filter, and the batch was current before it.
    bool writtenInPlace_ = false;
    // Per stored field: whether it is in the order or the constraint (1 or
    // 0; -1 not yet asked, empty: none worked out for the present ones).
    mutable std::vector<signed char> placeFields_;
    bool bof_ = true;
    bool eof_ = true;
    mutable std::vector<QVariant> current_;
    mutable std::vector<char> currentLoaded_;
    mutable std::vector<int> loadedList_;
    // By key fields and options, for the data set's opening.
    using LocatePlanKey = std::pair<QString, int>;
    struct LocatePlanKeyHash {
        std::size_t operator()(const LocatePlanKey& key) const
        {
            return qHash(key.first) ^ std::size_t(key.second);
        }
    };
    mutable std::unordered_map<LocatePlanKey, LocatePlan, LocatePlanKeyHash> locatePlans_;
    // The latest misses (a few), dropped when the range, link or filter changes.
    mutable std::vector<LocateMiss> misses_;
    // The last FindKey that found a record: its key values (stored form),
    // the record and when it was read. Dropped when the order, range, link
    // or filter changes.
    struct KeySeek {
        std::vector<QVariant> stored;
        qint64 recordId = 0;
        quint64 readAt = 0;
    };
    std::optional<KeySeek> lastSeek_;
    // The stored values of the seek under way where some value was given
    // in another form (kept to save allocations).
    std::vector<QVariant> seekValues_;
    // The record in edit or insert state, and as it was when the edit began.
    // An edit reads a field from the row when the field is first asked for
    // or set (undecoded_ marks those not read yet): an edit of a wide record
    // usually touches a few fields, and the write takes the others from the row.
    mutable std::vector<QVariant> edit_;
    mutable std::vector<QVariant> original_;
    mutable std::vector<char> undecoded_;
    // The fields whose value edit_ may hold (marked by stored index), so that
    // a new record clears those alone.
    mutable std::vector<int> editHeld_;
    mutable std::vector<char> editHeldMark_;
    // The fields set in this edit, in order, and marked by stored index.
    std::vector<int> setFields_;
    std::vector<char> setMark_;
    // The scratch of updateRecord, kept to save allocations.
    std::vector<QVariant> updateStored_;
    std::vector<char> updateChanged_;
    qint64 editRecordId_ = 0;
    std::vector<QVariant> calcValues_;
    bool calcStale_ = false;
    bool modified_ = false;
    int disableCount_ = 0;
    // Something the data sources were not told while controls were disabled.
    bool controlsOwed_ = false;
    int followersDeferred_ = 0;
    // A move not yet passed on to the data sources.
    bool followersOwed_ = false;
    int batchSize_ = 1;
    bool lastForward_ = true;
    // The current position from the start and from the end (0 unknown), as
    // of positionStamp_ (Store::changeStamp), and the record count as of
    // countStamp_ (-1 unknown).
    mutable qint64 fromStart_ = 0;
    mutable qint64 fromEnd_ = 0;
    mutable quint64 positionStamp_ = 0;
    mutable qint64 count_ = -1;
    mutable quint64 countStamp_ = 0;
    // What followers were last told the records are: a move after a change
    // is reported as a change.
    quint64 notifiedStamp_ = 0;
    bool recordsChanged_ = true;

    QString indexName_;
    QString indexFieldNames_;
    bool unkeyedOrders_ = false;
    std::optional<KeyDef> activeKey_;
    // The field of each segment of the active key and its type, found once
    // per index: every search converts its values by them.
    struct SegmentField {
        const FieldDef* field = nullptr;
        TFieldType type = TFieldType::ftUnknown;
    };
    std::vector<SegmentField> segmentFields_;
    std::optional<Range> range_;
    QString filter_;
    bool filtered_ = false;
    TFilterOptions filterOptions_;
    db::SqlCondition filterCondition_;
    TDataSource* masterSource_ = nullptr;
    QString masterFields_;
    std::unique_ptr<MasterLink> masterLink_;
    // The master's fields and the detail's index fields a new detail record
    // takes values from and to, and the text of the link's condition (none:
    // not worked out yet for the present link and index). A detail follows
    // its master at every move: the names are split and the text written
    // once, not per move.
    struct LinkNames {
        QStringList master;
        QStringList detail;
        QString condition;
    };
    mutable std::optional<LinkNames> linkNames_;
    const LinkNames& linkNames() const;
    std::optional<QVariantList> linkValues_;
    // The statements of all parameters, without and with the AUTOINC numbers bound.
    std::array<db::SqlStatement*, 2> insertStatements_ {};
    // By the fields an insert leaves empty and whether it binds the AUTOINC
    // numbers (a few shapes per data set).
    std::vector<std::pair<std::vector<char>, db::SqlStatement*>> insertShapes_;
    // Per stored field: whether it is an AUTOINC field (worked out once per
    // binding, not per insert).
    std::vector<char> autoIncs_;
    // Per stored field, the read of its largest AUTOINC number once
    // prepared; empty when the layout has no AUTOINC field.
    std::vector<db::SqlStatement*> numberReads_;
    // The next number of each AUTOINC field (by stored index, 0 for the
    // others) and the table's write that left them so (0: none known).
    std::vector<qint64> nextNumbers_;
    quint64 numbersAt_ = 0;
    // The next numbers while an insert is under way, and the fields it
    // leaves to the statement (kept between inserts to save allocations).
    std::vector<qint64> pendingNumbers_;
    std::vector<char> insertConstant_;
    // The text the last insert encoded: room for the next one's.
    std::size_t insertText_ = 0;
    int inserts_ = 0;
    // By the fields an update sets.
    std::map<std::vector<char>, db::SqlStatement*> updateStatements_;
    // Found once per opening, as a run deleting many records asks for it each time.
    db::SqlStatement* deleteStatement_ = nullptr;
    // The record as the last insert or update wrote it, when known.
    db::BatchPtr written_;
    std::vector<TDataSource*> dataSources_;
};

// Runs walk with the data set's controls disabled (a rule walking the
// records of a data set that a window shows); they are enabled again however
// walk ends.
template <typename Walk> void WithControlsDisabled(TDataSet& dataSet, Walk walk)
{
    dataSet.DisableControls();
    try {
        walk();
    } catch (...) {
        dataSet.EnableControls();
        throw;
    }
    dataSet.EnableControls();
}
