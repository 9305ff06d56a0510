#pragma once
// What the inventory postings will write, worked out without writing: the
// posting journals show a clerk these figures before the posting is made, and
// a batch's LIFO and FIFO lines carry them, so its value is what its posting
// moves. Each preview walks the lines in the order its posting does, with
// the posting's own rules (IssueTransactionFigures, TransferLineCost,
// CountAdjustmentOf) and its cost-layer step played on a copy of the layers
// (LayerPreview), so a line sees what the earlier ones took or opened.
//
// The journals read the previews as tables of the program's own
// (JournalTables), linked to the lines they cost:
//   ISSUEPOSTING    line, quantity, unitcost, cost, issuevalue, note
//   TRANSFERPOSTING line, quantity, unitcost, cost, note, transfervalue, markup
//                   (markup: transfervalue - cost, what a line's Price adds)
//   COUNTPOSTING    itemcode, location, quantity, cost, unitcost, note

#include <memory>
#include <vector>

#include <QDate>
#include <QString>
#include <QtGlobal>

#include "inventory/PhysicalPosting.h"

class TDataSet;
class TtbDatabase;

namespace report {
class MemoryRowSource;
}

namespace inventory {

// One line's figures as its posting writes them, signed as the line is
// (a quantity issued or sent is positive, and so is its cost).
struct LinePreview {
    qint64 line = 0; // the line's counter
    double quantity = 0; // stocking units
    double cost = 0; // stock value moved
    double issueValue = 0; // value charged (issues)
    double transferValue = 0; // value the receiving location takes (transfers)
    bool layered = false; // costed from its item's layers
    bool layersShort = false; // the layers hold less than the line takes
    // Why the posting will leave the line in the batch; empty when it posts.
    QString refusal;
};

// The lines of issue batch batch (ICISSUE), as the issue posting writes
// them: a line whose item is missing or whose layers fall short is refused.
std::vector<LinePreview> PreviewIssueBatch(TtbDatabase& database, int batch);

// The lines of transfer batch batch (ICTFRS), as the transfer posting
// writes the transfer-out rows. Throws Exception, as the posting does, for a
// line whose item is missing.
std::vector<LinePreview> PreviewTransferBatch(TtbDatabase& database, int batch);

// The adjustment of each item location of location that the physical count
// posting books (CountAdjustment::None left out), a LIFO or FIFO loss at the
// value of its layers. Throws Exception, as the posting does, for a counted
// row whose item is missing.
struct CountPreview {
    QString item;
    CountAdjustment adjustment;
    // Why the posting will fail on the row; empty when it books it.
    QString refusal;
};
std::vector<CountPreview> PreviewPhysicalCount(TtbDatabase& database, const QString& location);

// Stores the preview's cost on the batch's LIFO and FIFO lines that will
// post: unit cost, extended cost and, for an issue without mark-up, issue
// value. Joins the caller's transaction, else runs in one of its own.
void CostLayeredIssueLines(TtbDatabase& database, int batch);
// The same for one issue line of batch being typed (its data set in edit or
// insert, stored or not yet): the values the posting will carry, with the
// batch's earlier lines drawing first, are set on it when it is a LIFO or
// FIFO line that will post; otherwise it is left as it is.
void CostLayeredIssueLine(TtbDatabase& database, int batch, TDataSet& line);
void CostLayeredTransferLines(TtbDatabase& database, int batch);
// The same for one transfer line being typed: its unit and extended cost,
// left as they are while the layers hold less than the line takes.
void CostLayeredTransferLine(TtbDatabase& database, int batch, TDataSet& line);

// The preview tables above for the journal designs that read them.
std::shared_ptr<report::MemoryRowSource> IssueJournalTables(TtbDatabase& database, int batch);
std::shared_ptr<report::MemoryRowSource> TransferJournalTables(TtbDatabase& database, int batch);
std::shared_ptr<report::MemoryRowSource> CountJournalTables(TtbDatabase& database, const QString& location);

}
