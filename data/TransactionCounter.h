#pragma once
// A counter field of a one-record control table that one run draws many
// numbers from (CONTROL iccostseq, one per cost layer). Inside a transaction
// the first draw claims the record and reads it; later draws step in memory,
// and the last number is stored once just before the commit, inside the
// transaction: a posting of a thousand layers writes the record once, and a
// rollback or a kill leaves it as it was. The claim holds
// to the transaction's end, so no other workstation draws meanwhile. Outside
// a transaction each draw reads and stores the record.
//
// A counter field holds either the last number given (CONTROL iccostseq) or
// the next one to give, a stored 0 counting as 1 (APCTL nextinvlineno).

#include <functional>

#include <QString>
#include <QtGlobal>

class TField;
class TtbTable;

class TransactionCounter final {
public:
    enum class Holds { LastGiven, NextFree };

    // control is a table on the one-record file; it outlives this counter
    // and its database any transaction this counter draws in.
    TransactionCounter(TtbTable& control, const char* field, Holds holds = Holds::LastGiven);

    // The next number, count numbers taken from it on (count >= 1); the
    // record holds the counter past them (or will at the commit). Throws
    // what the table throws, leaving the record as it was.
    qint64 Next(int count = 1);
    // Stores the numbers drawn in this transaction now rather than at the
    // commit (for a run whose later steps must not fail past a store).
    void Store();

private:
    // The record in edit (claimed, as stored now); its counter field.
    TField& editCounter();
    // Draws count numbers from the record and stores it; the first.
    qint64 drawStored(int count);
    // Inside a transaction: the first of count numbers the record gives,
    // read with the record claimed for the transaction and nothing written
    // (but for a record not there yet, made with them drawn).
    qint64 claimFirst(int count);
    void store();
    // Stores what value gives for the counter field as stored now.
    void writeCounter(const std::function<qint64(TField&)>& value);
    // What the field holds once numbers up to last were given.
    qint64 storedAfter(qint64 last) const { return holds_ == Holds::NextFree ? last + 1 : last; }

    TtbTable& control_;
    QString field_;
    Holds holds_;
    // The transaction the figures below belong to; 0 for none.
    quint64 transaction_ = 0;
    // The last number given as the record holds it, and as drawn.
    qint64 stored_ = 0;
    qint64 last_ = 0;
};
