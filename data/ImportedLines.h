#pragma once
// The lines an import run has taken from its file (IMPLINES), for an import
// that posts a file document by document and rewrites the file only once at
// its end. Each document records its lines inside its own transaction, so
// after a kill or a failure half way the rows say exactly which lines are in
// the store: run again on the same file, the import takes none of them twice
// and loses none. Once the run has rewritten its file without the lines it
// took, it forgets them.
//
// A line is known by a hash of its text without regard to letter case (the
// imports read two lines differing only in case as one), a file by a hash of
// its absolute path; what a run of one file took never hides a line of
// another file.
//
// An import that takes its file whole (and removes it after its commit)
// records instead, in its transaction, the part of that file it took: its
// length and digest, keyed by the file's path, device and inode
// (platform/os/OpenedImportFile). A rerun finds the longest recorded part the
// file begins with and takes only what follows it: after a kill between the
// commit and the removal it takes nothing and finishes the removal; a file
// that grew after it was read (a writer still at it), or whose last line had
// no line end, gives only what was added. A new file at the name (another
// inode), even one of the same content, is a file of its own.

#include <QSet>
#include <QString>
#include <QStringList>

#include "platform/db/Table.h"

class OpenedImportFile;
class TtbDatabase;

// Gives a data folder made before IMPLINES the file (at the opening of the
// company data, before the first connection reads the dictionary).
void EnsureImportedLinesFile(const QString& folder);

class ImportedLines final {
public:
    // The lines earlier runs of importFile took and did not forget.
    ImportedLines(TtbDatabase& database, const QString& importFile);
    // The record of the parts of a file taken whole; importFile outlives it.
    ImportedLines(TtbDatabase& database, const OpenedImportFile& importFile);

    // The file's bytes earlier runs took (the second constructor): the
    // longest recorded part the file begins with; 0 for none.
    qsizetype TakenLength() const { return takenLength_; }
    // For a file not of lines (a workbook): whether an earlier run took it
    // whole, and the record that this run does (as RecordTaken).
    bool WholeFileTaken() const;
    void RecordWholeFile(const QString& document);
    // Whether earlier runs took every complete line the file holds.
    bool NothingNew() const;
    // The complete lines no run took yet, with the file's byte-order mark.
    QByteArray NewRecords() const;
    // For records in groups, each opened by a line beginning with header
    // (an order and its lines): while the file's last line has no line end,
    // the last group may still grow, so it is held back with that line.
    // Throws the file's StillBeingWritten refusal when nothing is left.
    void HoldBackLastGroup(const QByteArray& header);
    // Records that document (the import's own name for its run) took the
    // file's complete lines; inside the run's transaction. Throws as Record.
    void RecordTaken(const QString& document);
    // After the commit: removes the file when every byte of it went in and
    // it is unchanged, and forgets its record; else keeps it, and the record
    // with it, so that a rerun takes only what did not go in. Empty when
    // removed, else the clerk's note; records names what went in ("orders").
    QString FinishFile(const QString& records);

    // Whether an earlier run took line (any letter case).
    bool Taken(const QString& line) const;

    // Records that document took lines; inside the document's transaction.
    // Throws EDatabaseError when the rows cannot be written.
    void Record(const QString& document, const QStringList& lines);

    // Removes every row of the file, in a transaction of its own. Throws
    // EDatabaseError when they cannot be removed (the rows then stay, and a
    // later run of the file still skips those lines).
    void Forget();

private:
    enum class Keyed { AsGiven };
    // Whether Record hashes each line or stores it as given (a part's fields).
    enum class Hashed { Yes, No };
    void Record(const QString& document, const QStringList& lines, Hashed hashed);
    void recordPart(const QString& document, qsizetype length);
    ImportedLines(TtbDatabase& database, const QString& key, Keyed);

    TtbDatabase& database_;
    QString fileKey_;
    QSet<QString> taken_;
    // Open for the run: every document records through it.
    TtbTable rows_;
    // The file whose parts are recorded (the second constructor).
    const OpenedImportFile* file_ = nullptr;
    qsizetype takenLength_ = 0;
    // Where what this run takes ends.
    qsizetype takeUpTo_ = 0;
};
