#pragma once
// Sending orders to the host's job cost (the rules of "Send Purchase Orders
// to Job Cost"): in one transaction of the central database the commitment
// sequence is raised, the previous send is re-checked against the host's
// commitment files (what the host lacks is marked unsent or written again),
// and the unsent committed orders, change orders and their lines are turned
// into the lines of JCCommit.TXT and marked sent under the new sequence.
//
// The file is written only after the commit. Nothing else records it: the
// marks are the record of what the host is owed. When the program dies
// between the commit and the file, or the host refuses the file, the next
// send's re-check finds the records of this sequence missing in the host and
// sends them again, once.
//
// An order whose records cannot be written (a value sent as stored holds a
// comma, a double quote or a line break) is held back with its change
// orders, unmarked, and named in the result; so is a change order whose own
// records cannot be. The rest go, and a later send takes the held ones once
// they are mended.

#include <functional>

#include <QString>
#include <QStringList>

#include "hostexchange/CommitmentRecords.h"

class TKQJCDM;
class TtbDatabase;

struct OrderSendOptions {
    bool sendCommitted = true; // "Send Orders as Committed"
    bool lineDescriptionToScope = true; // "Send Line Description to Scope"
};

struct OrderSendResult {
    int sequence = 0;
    QStringList lines; // the records, in file order
    QStringList heldBack; // why each held-back order or change order was held back, one line each
};

class OrderSend final {
public:
    // data: the central database; jobCost: the host's job-cost module.
    // progress is told the step in progress ("Sending Orders").
    OrderSend(TtbDatabase& data, TKQJCDM& jobCost, std::function<void(const QString& step)> progress = {});

    // Runs the send in one transaction and commits it. Throws after rolling
    // back: every mark and the sequence are then as they were.
    OrderSendResult Run(const OrderSendOptions& options, const CommitmentFileSettings& file);

    // Whether the host job cost is set to never commit imported commitments
    // (job-cost control IMPCM 1).
    static bool HostNeverCommits(TKQJCDM& jobCost);

    // The cost-type rule of the host's units: whether a line of this cost
    // code and category keeps units (a category's standard category, else
    // the cost code's standard cost code, and the job-cost control's flag).
    static bool KeepsUnits(TKQJCDM& jobCost, const QString& costCode, const QString& category);

private:
    TtbDatabase& data_;
    TKQJCDM& jobCost_;
    std::function<void(const QString&)> progress_;
};
