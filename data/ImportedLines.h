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

#include <QSet>
#include <QString>
#include <QStringList>

#include "platform/db/Table.h"

class TtbDatabase;

// Gives a data folder made before IMPLINES the file (at the opening of the
// company data, before the first connection reads the dictionary).
void EnsureImportedLinesFile(const QString& folder);

class ImportedLines final {
public:
    // The lines earlier runs of importFile took and did not forget.
    ImportedLines(TtbDatabase& database, const QString& importFile);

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
    TtbDatabase& database_;
    QString fileKey_;
    QSet<QString> taken_;
    // Open for the run: every document records through it.
    TtbTable rows_;
};
