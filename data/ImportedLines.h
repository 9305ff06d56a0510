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
// An import that takes its file whole (and removes or renames it after its
// commit) records instead, in its transaction, that it took that very file:
// its rows are keyed by the file's identity and digest
// (platform/os/OpenedImportFile), so a rerun of the same unchanged file after
// a kill between the commit and the removal finds it taken, finishes the
// removal and writes nothing again, while a new file at the same name, even
// one of the same content, is a file of its own.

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
    // The record of a file taken whole.
    ImportedLines(TtbDatabase& database, const OpenedImportFile& importFile);

    // Whether a run took the file whole (the second constructor).
    bool WholeFileTaken() const;
    // Records that document (the import's own name for its run) took the
    // file whole; inside the run's transaction. Throws as Record.
    void RecordWholeFile(const QString& document);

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
    ImportedLines(TtbDatabase& database, const QString& key, Keyed);

    TtbDatabase& database_;
    QString fileKey_;
    QSet<QString> taken_;
    // Open for the run: every document records through it.
    TtbTable rows_;
    // The line a whole file's record holds: its digest.
    QString wholeFile_;
};
