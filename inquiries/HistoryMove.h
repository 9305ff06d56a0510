#pragma once
// Moving finished documents from the live files into their history files:
// the rules every move shares (orders with their change orders; receipts
// and invoices), so that a mover only says which records make up one
// document and which of them qualify.
//
// - A history record is made field by field by name (HistoryFileMove):
//   each field of the history definition takes the value of the live field
//   of the same name, in any case; a live field the history lacks is
//   dropped, and a history field the live record lacks stays empty. The
//   record layer converts each value as it would a typed one: money keeps
//   its decimals, and a text too long for a history note is refused, never
//   cut, so a document keeps its words by staying live.
// - One document per transaction (MoveDocument): its history records are
//   posted and its live records deleted together; on any failure nothing of
//   it changes, and the run notes it with the reason (LeftLive) and goes on
//   with the next document.
// - A move runs only while this program is the only workstation in
//   (OtherWorkstationsIn), since it deletes records others may be reading.
// - Each run can leave a text journal in the data folder: CR LF lines in
//   fixed-width columns (JournalColumn), a file replaced when it exists
//   (WriteJournalFile), the move's one named after the day it is written
//   (DatedJournalName). The documents left live close it, with their reasons
//   (LeftLiveLines).

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QDate>
#include <QString>
#include <QStringList>

#include <QVariantList>

#include "platform/db/RecordMove.h"

class TDataSet;
class TField;
class TGFDM;
class TtbDatabase;
class TtbTable;

// The move of one live file's records into its history file: each field
// of the history takes the live field of the same name, by one statement a
// range where the two files store the fields alike. Made inside a
// transaction (as RecordMove asks), it serves the later transactions of the
// run too; both tables must stay open.
class HistoryFileMove final {
public:
    HistoryFileMove(TtbTable& live, TtbTable& history);

    // Moves the live records of the range key; returns how many.
    int MoveRange(const QVariantList& key);
    // The same, first calling moveOne with the value of field of each of
    // the range's records, in order: what a record takes along with it
    // (its own details) is moved before the record.
    int MoveRange(
        const QVariantList& key, const char* field, const std::function<void(const QVariant&)>& moveOne);
    // Moves one live record.
    void MoveRecord(TBookmark record);

private:
    TtbTable& live_;
    RecordMove move_;
};

// A document that stayed live in a move, and why.
struct LeftLive {
    QString document;
    QString reason;
};

// Runs move (the writes of one document) in a transaction of its own on
// database and commits it. Returns nothing when the document moved; after
// any failure of move or of the commit (an Exception) the transaction is
// rolled back and its message returned. EAbort and other errors pass on,
// rolled back.
std::optional<QString> MoveDocument(TtbDatabase& database, const std::function<void()>& move);

// Limits table to the records whose index fields hold key and goes to the
// first of them.
void RangeOn(TtbTable& table, const QVariantList& key);

// "There appears to be more than 1 user in Purchasing." and the line after.
QString SingleUserRefusal();
// Whether another program is registered besides this one (USERCURR, read
// fresh).
bool OtherWorkstationsIn(TGFDM& users);

// text followed by `blanks` blanks and cut to width characters.
QString JournalColumn(const QString& text, int blanks, int width);
// An amount in the currency format with 2 decimals ("$1,316.00").
QString JournalMoney(double amount);
// A date in the program's short date format.
QString JournalDate(const QDate& date);
// prefix + month + day + year + ".TXT", month and day without leading
// zeros, the year in four digits ("POTOHST12152026.TXT").
QString DatedJournalName(const QString& prefix, const QDate& day);
// "<document> was left live: <reason>" for each, in order.
QStringList LeftLiveLines(const std::vector<LeftLive>& leftLive);
// Writes lines, each ended by CR LF, to path (replacing any file there).
// Throws Exception naming the file when it cannot be written, a symbolic
// link at path included (never written through).
void WriteJournalFile(const QString& path, const QStringList& lines);
