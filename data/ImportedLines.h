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
// length and digest, keyed by the file's path (platform/os/OpenedImportFile).
// A rerun finds the longest recorded part the file at that path begins
// with, whatever file it now is (an exporter saves a file whole under
// another name and renames it over the old one), and takes only what
// follows it: after a kill between the commit and the removal it takes
// nothing and finishes the removal; a file that grew after the commit gives
// only what was added. Once the file is removed the record is forgotten,
// and a new file at the name is a file of its own.
//
// In a file of records in groups (a batch and its lines, an order and its
// lines), lines added after the part taken but before any new group's
// header continue a group an earlier run took: the import rejects them,
// each with its reason, and goes on with the groups after them. The part
// recorded ends before a last header no line follows yet, so that the lines
// its writer adds later come with it.

#include <QSet>
#include <QString>
#include <QStringList>

#include "platform/core/TextLines.h"
#include "platform/db/Table.h"

class OpenedImportFile;
class TtbDatabase;

class ImportedLines final {
public:
    // The lines earlier runs of importFile took and did not forget.
    ImportedLines(TtbDatabase& database, const QString& importFile);
    // The record of the parts of a file taken whole; importFile outlives it.
    ImportedLines(TtbDatabase& database, const OpenedImportFile& importFile);

    // For a file not of lines (a workbook): whether an earlier run took it
    // whole, and the record that this run does (as RecordTaken).
    bool WholeFileTaken() const;
    void RecordWholeFile(const QString& document);

    // For a file taken whole whose name a run left empty (ended between
    // moving it away and putting what replaces it there): the digests (the
    // first 16 hex digits of its SHA-256) of the parts of the file at path
    // that runs took and did not forget; and forgetting them, in a
    // transaction of its own.
    static QStringList TakenWholeDigests(TtbDatabase& database, const QString& path);
    static void ForgetTakenWhole(TtbDatabase& database, const QString& path);

    // The lines of a file of records in groups, each group opened by a line
    // beginning with header, that follow the part earlier runs took.
    struct GroupedLines {
        // The file's first line, for its format.
        QString firstLine;
        // Lines that continue a group an earlier run took (before the first
        // header): each a reject. A line the earlier run took before its
        // writer had finished it is here as it now stands.
        QStringList continuing;
        // This run's lines, from that header on.
        QStringList lines;
        // How the file was written, for what is given back of it.
        TextEncoding encoding = TextEncoding::Utf8;
    };
    // The file's lines no run took yet; also sets where what RecordTaken
    // records ends (before a last header without lines).
    GroupedLines NewGroupedLines(QStringView header);
    // Whether, by NewGroupedLines, earlier runs took every line of the file
    // but a last header without lines: the run only finishes the removal.
    bool NothingNew() const { return nothingNew_; }
    // Records that document (the import's own name for its run) took the
    // lines NewGroupedLines gave; inside the run's transaction. Throws as
    // Record.
    void RecordTaken(const QString& document);
    // After the commit: removes the file while it is unchanged, and forgets
    // its record; else keeps it, and the record with it, so that a rerun
    // takes only what did not go in. Empty when removed, else the clerk's
    // note; records names what went in ("orders").
    QString FinishFile(const QString& records);

    // Whether an earlier run took line (any letter case).
    bool Taken(const QString& line) const;

    // Records that document took lines; inside the document's transaction.
    // Throws EDatabaseError when the rows cannot be written.
    void Record(const QString& document, const QStringList& lines);
    // After the commit, when what the file was to keep (rejects, lines or
    // documents not taken) was saved beside it because the file had
    // changed: records those, in a transaction of their own, so that a rerun
    // of the file at the name passes them over rather than keeping them a
    // second time. Throws as Record.
    void RecordKeptBeside(const QStringList& lines);

    // Removes every row of the file, in a transaction of its own. Throws
    // EDatabaseError when they cannot be removed (the rows then stay, and a
    // later run of the file still skips those lines).
    void Forget() { ForgetAllBut({}); }
    // The same, but lines stay recorded (in the same transaction): what the
    // rewritten file still holds that a later run must know as taken.
    void ForgetAllBut(const QStringList& lines);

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
    bool nothingNew_ = false;
};
