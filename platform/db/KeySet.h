#pragma once
// Whether a file holds a record with given key values, for a run that asks
// once per record of another file: a FindKey reads every field of the record
// it finds, which for a wide record costs many times the look-up itself.
// The fields of the data set's active index are read for every record it
// shows by one query of those fields alone, and each question is then
// answered as FindKey would answer it (the values made as the fields store
// them, text compared as the index compares it), without a read and without
// moving the data set. What the file gains after the read is not seen.

#include <vector>

#include <QByteArray>
#include <QSet>
#include <QVariantList>

#include "platform/db/FieldType.h"
#include "platform/db/TableDef.h"

class TDataSet;

class TKeySet final {
public:
    // Reads the fields of the active index of every record table shows (its
    // range, link and filter apply); a record in edit is posted first, as a
    // move would post it. Throws EDatabaseError when table is not open or
    // has no active index.
    explicit TKeySet(TDataSet& table);

    // Whether a record holds keyValues, one value for each field of the
    // index, as FindKey takes them. Throws EDatabaseError for another number
    // of values or a value a field cannot hold.
    bool Contains(const QVariantList& keyValues) const;

private:
    struct Segment {
        FieldDef field;
        TFieldType type = TFieldType::ftUnknown;
        bool noCase = false;
    };

    std::vector<Segment> segments_;
    QSet<QByteArray> keys_;
};
