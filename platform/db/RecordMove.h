#pragma once
// RecordMove: records of one file moved into another file of the same store
// inside the database's transaction, each by a few statements over its
// record id, without walking either file through a data set: the work of a
// move to history. A data set that deletes as it walks reads its position
// again after every delete; here the caller picks the records from one read
// of the fields it decides on (TDataSet::ReadFieldColumns) and hands each
// one over.
//
// A moved record reaches the target as Append, SetValue and Post would
// write it, and leaves the source as Delete takes it: claimed for the
// transaction first (status 84 while another workstation holds it), then
// deleted. No event of the data sets or their fields fires. The target's
// fields take:
//   Copy    a source field's value, converted as the target field's SetValue
//           converts it (the store copies the column itself where that
//           conversion leaves every stored value as it is);
//   Give    a value the caller gives with each record, converted the same way;
//   others  their empty value (an AUTOINC field the next number).
// Open data sets of either file see the writes as those of another data set
// of this process.

#include <initializer_list>
#include <map>
#include <vector>

#include <QVariant>

#include "platform/db/DataSet.h"

class TtbTable;

namespace db {
class SqlStatement;
}

class RecordMove final {
public:
    // source and target: open, writable tables of one database whose files
    // are in one store. Throws EDatabaseError: status 37 outside a
    // transaction, 46 when either may not be written, 1 when the files are
    // in different stores.
    RecordMove(TtbTable& source, TtbTable& target);
    ~RecordMove();
    RecordMove(const RecordMove&) = delete;
    RecordMove& operator=(const RecordMove&) = delete;

    // Before the first Move. Throw EDatabaseError for a field either file
    // lacks, and status 1 after the first Move.
    void Copy(const char* targetField, const char* sourceField);
    void Give(const char* targetField);
    // Copy for every field of the target whose name (in any case) the
    // source has: a history file made from a live one keeps what both
    // files have and leaves its own fields empty.
    void CopySameNames();

    // Inserts the target record of the source record and deletes that;
    // given holds one value per Give, in their order. Throws EDatabaseError:
    // status 84 when another workstation holds the record, 4 when it is not
    // in the source, what a conversion throws (a value the target field
    // cannot hold), what the store throws (5 for a duplicate unique key).
    // The caller's transaction is then to be rolled back: the record may be
    // half moved.
    void Move(TBookmark record, std::initializer_list<QVariant> given);
    // Moves records as Move moves each, given holding the values of each
    // record's Gives one record after another; all are claimed before any
    // is written, and the source records are deleted by one statement
    // after the last insert. Where every field is copied as it is or
    // given, one statement inserts many records.
    void MoveAll(const std::vector<TBookmark>& records, const std::vector<QVariant>& given);

    // Moves the records of the source whose leading key fields equal key
    // (those SetRange(key, key) would show) as Move moves each, in the
    // source's order, all claimed before any is written; a move without
    // Give. Where every field is copied as it is (and the target numbers
    // none), one statement inserts them all and one deletes them. Returns
    // how many moved.
    int MoveKey(const QVariantList& key);

private:
    // A target field filled by Copy or Give.
    struct Fill {
        const FieldDef* target = nullptr;
        TFieldType targetType = TFieldType::ftUnknown;
        // The source field of a copy; none for a given value.
        const FieldDef* source = nullptr;
        TFieldType sourceType = TFieldType::ftUnknown;
        // The index of a given value among those of a Move.
        int given = -1;
        // The store copies the source column itself.
        bool asIs = false;
        // Else: the insert's parameter, and the read's column of a copy.
        int parameter = 0;
        int column = -1;
    };
    void add(Fill fill);
    // What the target field stores for value, converted as SetValue would.
    static QVariant storedValueOf(const Fill& fill, const QVariant& value);
    // The statements, once the fills are known: the insert binds the
    // record's id and the values of the fills not copied as they are; the
    // read gives the source's values of those copies.
    void prepare();
    // Inserts the target record of one source record.
    void insertOne(qint64 recordId, const QVariant* given);
    // Throws unless count values are one per Give; prepares the first time.
    void begin(std::size_t count);
    // Inserts the target records of ids, with their given values, by
    // statements of many records each.
    void insertGivenRows(const std::vector<qint64>& ids, const std::vector<QVariant>& given);
    // The insert of count records for insertGivenRows.
    db::SqlStatement& givenRowsInsert(std::size_t count);

    TtbTable& source_;
    TtbTable& target_;
    std::vector<Fill> fills_;
    int givenCount_ = 0;
    db::SqlStatement* readSource_ = nullptr;
    db::SqlStatement* insert_ = nullptr;
    // The insert's column list and value expressions over the source row,
    // and whether those expressions need no parameter: every value is
    // then read from the source row itself.
    QString insertColumns_;
    QString insertValues_;
    bool copiesAsIs_ = false;
    // Every field is copied as it is or given (and the target numbers
    // none); then the value expressions of an insert of many records,
    // whose given values come from the rows of "v" (column1 the row's
    // place, column2 the record id, then the values).
    bool givesOnly_ = false;
    QString givenRowsValues_;
    std::map<std::size_t, db::SqlStatement*> givenRowsInserts_;
    // MoveKey's insert for the last condition and order it served.
    QString keyedWhere_;
    QString keyedOrder_;
    db::SqlStatement* keyedInsert_ = nullptr;
};
