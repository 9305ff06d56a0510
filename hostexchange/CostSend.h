#pragma once
// Sending inventory costs to the host (the rules of "Send Inventory Costs to
// Job Cost"): in one transaction of the central database the inventory-cost
// sequence is raised, every stock transaction not yet sent is turned into
// the records of icexport.Txt and Eqexport.Txt (CostRecords) and marked sent
// under the new sequence. A re-send writes the records of an earlier
// sequence again and changes nothing.
//
// The host's cost import appends what it reads, so a sequence must reach the
// host once, and it must reach it: the import may never run (the program dies
// before starting it, the host's program cannot be started, the user never
// runs it), and the host leaves its import file where it is. So the send
// writes its files under names that carry the sequences they account for and
// that the host does not read ("icexport.Txt.7-7.pending"), before its
// commit, each recording that it is not yet delivered; after the commit,
// Deliver writes the import files from them and records in each which
// import file it wrote and when (its inode, time of change and size, not its
// bytes). A pending file stays as the record of what the host is owed until
// the host's own record of its imports (its journal, CostImportJournals)
// shows a run that took its lines after the file was written. The file
// keeps what the journal held then (its size and digests of its first and
// last bytes).
//
// A file never delivered the host cannot have taken: it is owed in full, less
// what the journal shows taken of the delivered files it carries. Only of a
// delivered file can the program be unsure, and then it asks the user rather
// than send the file again on a guess (CostSendDoubt): when the journal no
// longer holds what it held then (the host moved it aside, emptied, replaced
// or cut it since), when it held nothing then and does not show the file
// taken now (a rotation since would look the same), and when the import file
// in the host's folder is not the one delivered and the journal does not
// show the file taken (a copy of the export folder put back by rename while
// the host imports frees the locks the import holds, below, and the import
// may still be taking the file the copy replaced). A file whose send died
// between writing the import file and recording it, the import file still
// holding its lines, counts as delivered, and so does one written before
// sends recorded their deliveries. The next send:
//   - removes a file of a sequence the database never committed (the program
//     died before the commit): its rows are still unsent;
//   - of every other file no later one covers, puts the lines the host has
//     not taken in front of its own, so that its file covers those sequences
//     too and nothing the host lacks is ever overwritten or lost. A file the
//     host took owes nothing; a file whose send died before delivering it
//     owes nothing of the earlier file it covers that an import run by hand
//     took meanwhile from the host's folder;
//   - empties, before it writes anything and only once no file is in
//     doubt, an import file in the host's folder whose lines the host has
//     taken, so that an import run by hand after this send died never takes
//     them again;
//   - leaves every earlier file until Deliver has written its own import
//     file, then removes them.
//
// An import in progress has not yet written its journal, and must not pass
// for one that never ran: the host's programs a send starts hold the
// destination's import lock (ImportLockFile, platform/os/InheritedLock) and
// a lock on the send's pending files until they end, on whatever
// workstation, and a send refuses while anyone holds either
// (ImportRunning). The lock on the pending files stands even when someone
// removes or replaces the lock file: a pending file removed is no longer
// owed, and one replaced is not the one the host is reading. An import the
// user runs in the host holds no lock: while the host's import file holds
// lines the journal does not show taken, it may be running, and the user
// is asked (CostSendDoubt).
//
// The send looks for such files in its destination folder. A re-send is an
// administrator's deliberate repeat and leaves no such record.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "hostexchange/CostRecords.h"
#include "hostexchange/CostSendDoubt.h"

class InheritedLock;
class TKQEQDM;
class TKQJCDM;
class TtbDatabase;

// The host's record of what its cost imports took: one journal per import
// file, each import a line starting with "#", then the records it read. An
// empty path or a missing journal: the host has taken nothing.
struct CostImportJournals {
    QString jobCost; // of icexport.Txt
    QString equipment; // of Eqexport.Txt
};

struct CostSendOptions {
    QString destination; // the folder of the import files
    std::optional<int> resendSequence; // Re-send of that sequence
    bool sendItems = false; // billing installed and "Send Item Code to JC as Billing Standard Item" ticked
    QString dateFormat;
    CostImportJournals journals;
    // The user's answers to CostSendDoubt, by pending file name: true when
    // the host took its lines, false when it did not and no import of them
    // runs (they are sent again).
    std::map<QString, bool> hostTook;
};

// One import file of a send: its lines and, for a send that marked rows, the
// pending file holding them and the earlier pending files it covers.
struct CostSendFile {
    QString fileName; // "icexport.Txt" or "Eqexport.Txt"
    QStringList lines; // the lines the host still lacks of earlier sends first
    bool written = false; // the file goes to the host
    QString pending; // path; empty for a re-send
    QStringList covered; // paths of the earlier pending files pending accounts for
};

struct CostSendResult {
    int sequence = 0;
    bool resend = false;
    int rows = 0; // the transactions selected
    CostSendFile jobCost; // icexport.Txt, always written
    CostSendFile equipment; // Eqexport.Txt, written when it holds a record C (a send empties one the host took)
};

class CostSend final {
public:
    inline static const QString JobCostFile = QStringLiteral("icexport.Txt");
    inline static const QString EquipmentFile = QStringLiteral("Eqexport.Txt");
    // The destination's lock that the host's imports started after a send
    // hold while they run.
    inline static const QString ImportLockFile = QStringLiteral("icexport.Txt.import-lock");

    // data: the central database; rules: the host's account rules (HostRules
    // in the program). progress is told the number of rows and each one done.
    CostSend(TtbDatabase& data, CostAccountRules rules, std::function<void(int done, int count)> progress = {});

    // The send: a normal one raises the sequence, marks the rows and writes
    // the pending files in one transaction and commits it; a re-send only
    // reads. Refuses (throws Exception with ImportRunning's message) while
    // an import started by a send may still run, and throws
    // CostSendDoubtful over a pending file options.hostTook does not answer
    // for. Throws after rolling back: marks, sequence and pending files are
    // then as they were; also when a host journal exists that cannot be
    // read. An import file the host took is emptied first, once no file is
    // in doubt, whatever fails after.
    CostSendResult Run(const CostSendOptions& options);

    // After Run: the import files written where the host reads them (after a
    // send, an equipment file it does not write is emptied when there is
    // one) and which files they are, and when they were written, recorded in
    // the send's pending files, then the pending files the new ones account
    // for removed. Safe to run again. Throws Exception naming the file that
    // cannot be written: a pending file whose import file was not written
    // stays recorded as not delivered.
    static void Deliver(const CostSendResult& sent, const QString& destination);

    // The refusal while a host import a send started in destination may
    // still run (its program, on any workstation, holds ImportLockFile or a
    // pending file), naming that send where the lock file tells; nothing
    // when none does. Throws Exception when a lock cannot be tested.
    static std::optional<QString> ImportRunning(const QString& destination);

    // The locks of destination taken for the host's programs that the send
    // is about to start (they inherit them while InheritedLock::HandedOn
    // objects live, and hold them until they end): the import lock and the
    // send's pending files. Throws Exception with ImportRunning's message
    // when an import still holds the import lock, or naming the file when
    // one cannot be used.
    static std::vector<std::unique_ptr<InheritedLock>> LockImports(
        const QString& destination, const CostSendResult& sent);

    // The host's rules: ledger accounts, balancing prefixes, the job's and
    // the equipment's GL accounts and the cost types of jobCost (none: no
    // units).
    static CostAccountRules HostRules(TKQJCDM* jobCost);

    // The journals of the host's job cost and equipment imports in their
    // ledger folders; empty for a module that is not there.
    static CostImportJournals HostJournals(const TKQJCDM* jobCost, const TKQEQDM* equipment);

    // The sequences of the stock transactions, ascending, each right-justified
    // in 10 characters (0 when a row was never sent).
    static QStringList Sequences(TtbDatabase& data);

    // The name of a pending file holding the sequences first to last.
    static QString PendingName(const QString& fileName, int first, int last);

private:
    TtbDatabase& data_;
    CostAccountRules rules_;
    std::function<void(int, int)> progress_;
};
