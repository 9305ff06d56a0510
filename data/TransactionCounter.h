#pragma once
// A counter field of a one-record control table that one run draws many
// numbers from (CONTROL iccostseq, one per cost layer). Inside a transaction
// the first draw claims the record, reads it and stores it raised; later
// draws step in memory, and the last number is stored once just before the
// commit, inside the transaction: a posting of a thousand layers writes the
// record twice, and a rollback or a kill leaves it as it was. The claim holds
// to the transaction's end, so no other workstation draws meanwhile. Outside
// a transaction each draw reads and stores the record.

#include <QString>
#include <QtGlobal>

class TField;
class TtbTable;

class TransactionCounter final {
public:
    // control is a table on the one-record file; it outlives this counter
    // and its database any transaction this counter draws in.
    TransactionCounter(TtbTable& control, const char* field);

    // The stored value plus one; the record holds it (or will at the commit).
    // Throws what the table throws.
    qint64 Next();

private:
    // The record in edit (claimed, as stored now); its counter field.
    TField& editCounter();
    qint64 drawStored();
    void store();

    TtbTable& control_;
    QString field_;
    // The transaction the figures below belong to; 0 for none.
    quint64 transaction_ = 0;
    qint64 stored_ = 0;
    qint64 last_ = 0;
};
