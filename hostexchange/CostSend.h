#pragma once
// Sending inventory costs to the host (the rules of "Send Inventory Costs to
// Job Cost"): in one transaction of the central database the inventory-cost
// sequence is raised, every stock transaction not yet sent is turned into
// the records of icexport.Txt and Eqexport.Txt (CostRecords) and marked sent
// under the new sequence. A re-send writes the records of an earlier
// sequence again and changes nothing.
//
// The host's cost import appends what it reads, so a sequence must reach the
// host once. The send writes its files under names that carry the sequences
// they hold and that the host does not read ("icexport.Txt.7-7.pending"),
// before its commit; after the commit, Deliver renames them to the import
// files. A file of a sequence the database never committed (the program died
// before the commit) is removed by the next send, whose rows are still
// unsent; a file of a committed sequence (it died after the commit) has its
// lines put in front of the next send's, whose file then covers both
// sequences. A pending file whose sequences a later pending file covers is
// removed before that one is renamed.
//
// The send looks for such files in its destination folder.

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

#include "hostexchange/CostRecords.h"

class TKQJCDM;
class TtbDatabase;

struct CostSendOptions {
    QString destination; // the folder of the import files
    std::optional<int> resendSequence; // Re-send of that sequence
    bool sendItems = false; // billing installed and "Send Item Code to JC as Billing Standard Item" ticked
    QString dateFormat;
};

// One import file of a send: its lines and, for a send that marked rows, the
// pending file holding them and the earlier pending files it covers.
struct CostSendFile {
    QString fileName; // "icexport.Txt" or "Eqexport.Txt"
    QStringList lines;
    bool written = false; // the file goes to the host
    QString pending; // path; empty for a re-send
    QStringList covered; // paths of earlier pending files whose lines lead lines
};

struct CostSendResult {
    int sequence = 0;
    bool resend = false;
    int rows = 0; // the transactions selected
    CostSendFile jobCost; // icexport.Txt, always written
    CostSendFile equipment; // Eqexport.Txt, written when it holds a record C
};

class CostSend final {
public:
    inline static const QString JobCostFile = QStringLiteral("icexport.Txt");
    inline static const QString EquipmentFile = QStringLiteral("Eqexport.Txt");

    // data: the central database; rules: the host's account rules (HostRules
    // in the program). progress is told the number of rows and each one done.
    CostSend(TtbDatabase& data, CostAccountRules rules, std::function<void(int done, int count)> progress = {});

    // The send: a normal one raises the sequence, marks the rows and writes
    // the pending files in one transaction and commits it; a re-send only
    // reads. Throws after rolling back: marks, sequence and pending files are
    // then as they were.
    CostSendResult Run(const CostSendOptions& options);

    // After Run: the import files put where the host reads them (pending
    // files renamed, a re-send's files saved). Safe to run again.
    static void Deliver(const CostSendResult& sent, const QString& destination);

    // The host's rules: ledger accounts, balancing prefixes, the job's and
    // the equipment's GL accounts and the cost types of jobCost (none: no
    // units).
    static CostAccountRules HostRules(TKQJCDM* jobCost);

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
