#pragma once
// The pending files of the inventory-cost send: the record, kept in the
// destination folder beside the host's import files, of what each send owes
// the host and of each delivery (which import file Deliver wrote from it, and
// when), with what the host's journal held when it was written. CostSend.h
// tells why they are kept; CostSendOwed judges what they still owe.

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

struct CostSendFile;

namespace costsend {

// What the host's journal held when a pending file was written: its size
// and digests of its first and of its last bytes up to that size, so that a
// journal the host moved aside, emptied, replaced or cut at the front (a
// year-end, a log rotation) is never read as if it still held them; and
// when the file was written. A file written before the digests were kept
// has the size alone.
struct JournalMark {
    qint64 size = 0;
    QByteArray head;
    QByteArray tail;
    QString written; // ISO date and time
};

// Whether Deliver wrote the import file from a pending file.
enum class Delivery {
    // Not recorded: a file written before sends recorded their deliveries,
    // or one whose send died between writing the import file, which still
    // holds its lines, and recording it. It may have been delivered.
    Unrecorded,
    // Not delivered: its send recorded so before its commit, and died or
    // failed before writing the import file.
    NotYet,
    // Delivered: which import file, and when, is recorded.
    Done,
};

// A pending file, read: the sequences it accounts for, the host's journal
// when it was written, the import file delivered from it and its lines.
struct PendingFile {
    QString path;
    int first = 0;
    int last = 0;
    JournalMark journal;
    Delivery delivery = Delivery::Unrecorded;
    QByteArray deliveredAs; // fileIdentity of the import file Deliver wrote (Done)
    QString deliveredAt; // when, ISO date and time; empty: not recorded
    QStringList lines;
};

// The import file in the host's folder as the send found it: its lines and
// which file it is (fileIdentity).
struct HostImportFile {
    QStringList lines;
    QByteArray identity;
};

// The host's journal of one import file as the send found it.
struct HostJournal {
    QString path;
    std::optional<QByteArray> bytes; // none: there is no journal
};

// A link at the name is removed, never what it points at.
void removeFile(const QString& path);

// Whether the journal still holds what it held at mark: one that is gone,
// shorter, or whose first or last bytes up to the mark differ does not. Nor
// does one that held nothing then: there is nothing to compare, and a
// journal moved aside, emptied or replaced since would pass.
bool stillHolds(const HostJournal& journal, const JournalMark& mark);

// The import file fileName in destination, read through a descriptor of its
// own; nothing when there is no such file or it is not a plain file of its
// own (then it is nothing a send wrote, and the next delivery replaces it).
HostImportFile readImportFile(const QString& destination, const QString& fileName);

// The names of the pending files of both import files in destination.
QStringList pendingNames(const QString& destination);

// The pending files of fileName in destination whose sequences the database
// committed, read, by their first sequence; the files of sequences it never
// committed (the send died before its commit) are removed: their rows are
// still unsent.
std::vector<PendingFile> committedFiles(const QString& destination, const QString& fileName, int committed);

// The host's journal at path, read whole as a plain file of its own.
HostJournal readJournal(const QString& path);

// The send's pending file, recording that it is not yet delivered: it counts
// only once the send's transaction has committed its sequence, and then
// tells the next send, should this one die or fail before Deliver has
// written the import file, that the host cannot have taken it.
void writePending(
    CostSendFile& file, const QString& destination, int first, int last, const HostJournal& journal);

// Records in the send's pending file that Deliver wrote the import file from
// it, which file that is and when, so that the next send tells that file
// from a copy put back under its name. Written again when Deliver runs
// again. An import file that cannot be read back at once was replaced
// already: it is recorded as one no file in the folder matches.
void recordDelivery(const CostSendFile& file, const QString& destination);

}
