/*
 * Selects finished orders and moves them with everything that hangs on them from the live files to
 * history, or only lists them in a trial run. Both runs walk the order headers, test each one with
 * HeaderQualifies and its change orders with ChangeOrdersAllow, and collect the numbers in
 * orders_. The move hands each order to MoveOrder inside MoveDocument, which reports a failure as
 * text. The messages and the journal are built afterwards from what the last run left behind, with
 * trialHasRun_ deciding which kind of journal it is.
 */
#include "inquiries/OrderHistoryMove.h"

#include "data/TableScope.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"

namespace {

using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;

const QString journalHeading
    = QStringLiteral("PO Number    PO Date    Amount       Vendor       Vendor Name");
const QString columnGap = QStringLiteral("   ");

}

// The live and history tables of the run in pairs, one mover for each file. TransferToHistory
// makes one set and passes it to MoveOrder for every order of the run, so the movers refer to the
// run's own tables and share their positions and ranges.
struct OrderHistoryMove::Moves {
    explicit Moves(OrderHistoryMove& run)
        : header(run.header_, run.histHeader_)
        , line(run.lines_, run.histLines_)
        , attachment(run.attachments_, run.histAttachments_)
        , note(run.notes_, run.histNotes_)
        , changeOrder(run.changeOrders_, run.histChangeOrders_)
        , changeLine(run.changeLines_, run.histChangeLines_)
    {
    }
    HistoryFileMove header;
    HistoryFileMove line;
    HistoryFileMove attachment;
    HistoryFileMove note;
    HistoryFileMove changeOrder;
    HistoryFileMove changeLine;
};

OrderHistoryMove::OrderHistoryMove(TtbDatabase& database)
    : database_(database)
    , header_(&database)
    , lines_(&database)
    , attachments_(&database)
    , notes_(&database)
    , changeOrders_(&database)
    , changeLines_(&database)
    , histHeader_(&database)
    , histLines_(&database)
    , histAttachments_(&database)
    , histNotes_(&database)
    , histChangeOrders_(&database)
    , histChangeLines_(&database)
{
    // The key fields must fit the ranges set later: lines are ranged by order, attachments and
    // notes by line number alone, change orders by order, and change order lines by order and
    // change order.
    OpenTableOn(header_, "poheader", "ponumber");
    OpenTableOn(lines_, "podetail", "ponumber");
    OpenTableOn(attachments_, "podtatch", "polineno");
    OpenTableOn(notes_, "podetnt", "polineno");
    OpenTableOn(changeOrders_, "povar", "ponumber;povarno");
    OpenTableOn(changeLines_, "povardet", "ponumber;povarno;polineno");
    OpenTableOn(histHeader_, "histpoh", "ponumber");
    OpenTableOn(histLines_, "histpod");
    OpenTableOn(histAttachments_, "hstpodat");
    OpenTableOn(histNotes_, "hstpodnt");
    OpenTableOn(histChangeOrders_, "hstpovar", "ponumber;povarno");
    OpenTableOn(histChangeLines_, "hstpovd");
}

OrderHistoryMove::~OrderHistoryMove() = default;

int OrderHistoryMove::ReadPostSequence()
{
    TtbTable control(&database_);
    control.SetTableName(QStringLiteral("control"));
    const TableScope scope(control);
    control.First();
    return fieldOf(control, "kqcmpostseq").AsInteger();
}

// Judges the record header_ stands on, so the caller must have positioned it. With a post sequence
// of 12, an order sent in run 11 passes and one sent in run 12 does not; the cut-off date itself
// still passes.
bool OrderHistoryMove::HeaderQualifies(int postSequence, const QDate& cutoff) const
{
    return fieldOf(header_, "postatus").AsInteger() > 4 && fieldOf(header_, "committed").AsBoolean()
        && fieldOf(header_, "postedtokq").AsBoolean()
        && fieldOf(header_, "popostsequence").AsInteger() < postSequence
        && fieldOf(header_, "podate").AsDate() <= cutoff;
}

// Leaves changeOrders_ ranged to the order. One change order that is neither sent nor voided
// refuses the order at once.
bool OrderHistoryMove::ChangeOrdersAllow(const QString& order, int postSequence)
{
    int lastSequence = 0;
    for (RangeOn(changeOrders_, { order }); !changeOrders_.Eof(); changeOrders_.Next()) {
        if (!fieldOf(changeOrders_, "postedtokq").AsBoolean()
            && !fieldOf(changeOrders_, "voided").AsBoolean())
            return false;
        // Overwritten on each pass, so only the last change order in key order counts, voided or
        // not. With a post sequence of 12, the sequences 12 then 9 let the order go, while 9 then
        // 12 hold it back.
        lastSequence = fieldOf(changeOrders_, "popostsequence").AsInteger();
    }
    return lastSequence != postSequence;
}

// Empties the results but not the run flags, which each run sets for itself.
void OrderHistoryMove::ClearRun()
{
    orders_.clear();
    leftLive_.clear();
    movedOrders_ = 0;
    movedChangeOrders_ = 0;
}

void OrderHistoryMove::PreProcess(const QDate& cutoff)
{
    ClearRun();
    const int postSequence = ReadPostSequence();
    // The count and the walk both need the whole file, so any range comes off first.
    header_.CancelRange();
    header_.Refresh();
    if (RunStarted)
        RunStarted(header_.RecordCount());
    for (header_.First(); !header_.Eof(); header_.Next()) {
        const QString order = text(header_, "ponumber");
        // The tests run from cheap to costly: the change orders are read only when the header
        // passes and lastvarno is not 0. The last test keeps a number that occurs twice from being
        // listed twice.
        if (HeaderQualifies(postSequence, cutoff)
            && (fieldOf(header_, "lastvarno").AsInteger() == 0 || ChangeOrdersAllow(order, postSequence))
            && !orders_.contains(order))
            orders_ << order;
        if (OrderWalked)
            OrderWalked();
    }
    trialHasRun_ = true;
}

void OrderHistoryMove::TransferToHistory(const QDate& cutoff)
{
    const int postSequence = ReadPostSequence();
    // From here on the journal and its file name are those of a move, even before the first order
    // has gone.
    trialHasRun_ = false;
    ClearRun();
    header_.CancelRange();
    header_.Refresh();
    // The orders are read before any moves, so that the walk never runs over
    // records its own deletions have just taken away.
    std::vector<std::pair<QString, bool>> walk;
    // The header's verdict is stored with the number, as the header may no longer be the current
    // record when its turn comes. The change orders are judged later, inside the order's own
    // transaction.
    for (header_.First(); !header_.Eof(); header_.Next())
        walk.emplace_back(text(header_, "ponumber"), HeaderQualifies(postSequence, cutoff));
    if (RunStarted)
        RunStarted(int(walk.size()));
    // Made in the first transaction that moves an order, as a move asks.
    std::optional<Moves> moves;
    for (const auto& [order, headerQualifies] : walk) {
        if (headerQualifies) {
            // Counted for this order alone and added to the run's total only when MoveDocument
            // reports no failure, so an order that is rolled back with three change orders adds
            // nothing.
            int changeOrders = 0;
            bool moved = false;
            // The binding by name: the fuzzing build's clang captures no structured binding.
            const std::optional<QString> failure = MoveDocument(database_, [&, &order = order] {
                // Leaving here keeps moved false without a failure, so the order stays live and
                // appears neither among the moved orders nor among those left live.
                if (!ChangeOrdersAllow(order, postSequence))
                    return;
                if (!moves)
                    moves.emplace(*this);
                MoveOrder(order, *moves, changeOrders);
                moved = true;
            });
            if (failure) {
                leftLive_.push_back({ order, *failure });
            } else if (moved) {
                ++movedOrders_;
                movedChangeOrders_ += changeOrders;
                if (!orders_.contains(order))
                    orders_ << order;
            }
        }
        // Called for orders that do not qualify too, so the steps add up to the number given to
        // RunStarted.
        if (OrderWalked)
            OrderWalked();
    }
    moveHasRun_ = true;
}

// Works from the details up to the header: each line takes its attachments and notes along, each
// change order its lines, and the header goes last. FindKey puts header_ on the order, and that
// position must hold until the bookmark is taken at the end, so nothing in between may move
// header_.
void OrderHistoryMove::MoveOrder(const QString& order, Moves& moves, int& changeOrders)
{
    if (!header_.FindKey({ order }))
        return;
    moves.line.MoveRange({ order }, "polineno", [&](const QVariant& line) {
        moves.attachment.MoveRange({ line });
        moves.note.MoveRange({ line });
    });
    changeOrders += moves.changeOrder.MoveRange({ order }, "povarno", [&](const QVariant& changeOrder) {
        moves.changeLine.MoveRange({ order, changeOrder });
    });
    moves.header.MoveRecord(header_.GetBookmark());
}

QString OrderHistoryMove::TransferMessage() const
{
    // With 3 orders and 2 change orders this reads "3 Orders were transferred to history and 2
    // Change Orders".
    QString message = QString::number(movedOrders_)
        + QStringLiteral(" Orders were transferred to history and ") + QString::number(movedChangeOrders_)
        + QStringLiteral(" Change Orders");
    if (!leftLive_.empty())
        message += QStringLiteral("\n\n") + LeftLiveLines(leftLive_).join(QLatin1Char('\n'));
    return message;
}

QString OrderHistoryMove::PreProcessMessage() const
{
    return QStringLiteral("PreProcess is now complete. You can now print your preprocess journal.\n")
        + QString::number(orders_.size()) + QStringLiteral(" Orders meet the transfer to history criteria.");
}

QString OrderHistoryMove::JournalFileName(const QDate& today) const
{
    // The trial's name carries no date, so every trial journal has the same name, while a transfer
    // log is named for the day.
    return trialHasRun_ ? QStringLiteral("PREPOHST.TXT") : DatedJournalName(QStringLiteral("POTOHST"), today);
}

QString OrderHistoryMove::OrderLine(const TDataSet& header, bool preProcess) const
{
    const QString amount = JournalMoney(number(header, "porevisedamt"));
    // Only the trial journal puts the amount through JournalColumn; the transfer log prints it as
    // JournalMoney returns it.
    return JournalColumn(text(header, "ponumber"), 6, 7) + columnGap
        + JournalColumn(JournalDate(fieldOf(header, "podate").AsDate()), 9, 11) + columnGap
        + (preProcess ? JournalColumn(amount, 10, 10) : amount) + columnGap
        + JournalColumn(text(header, "supplier"), 12, 12) + columnGap + text(header, "supname");
}

// Sets a range on the table passed in and leaves it at the end of that range, so the caller should
// not rely on its position.
QStringList OrderHistoryMove::ChangeOrderLines(TtbTable& changeOrders, const QString& order) const
{
    QStringList lines;
    // Going through a number drops blanks and leading zeros, so "003" prints as "3"; text that is
    // no number prints as "0".
    for (RangeOn(changeOrders, { order }); !changeOrders.Eof(); changeOrders.Next())
        lines << JournalColumn(QString::number(text(changeOrders, "povarno").trimmed().toInt()), 6, 7)
                + columnGap + JournalColumn(JournalDate(fieldOf(changeOrders, "povardate").AsDate()), 8, 11)
                + columnGap + JournalMoney(number(changeOrders, "povaramount"));
    return lines;
}

QStringList OrderHistoryMove::JournalLines(const QDate& today, const QString& dataFolder) const
{
    const bool preProcess = trialHasRun_;
    QStringList lines { (preProcess ? QStringLiteral("Preprocessing Transfer PO's & CO's To History ")
                                    : QStringLiteral("Transfer PO's & CO's To History "))
            + JournalDate(today),
        QStringLiteral("Datafolder ") + dataFolder, QStringLiteral(" "), journalHeading,
        QStringLiteral(" ") };
    // The journal reads through tables of its own: the run's tables keep
    // their positions and ranges.
    TtbTable headers(&database_);
    TtbTable changeOrders(&database_);
    // After a trial the orders are still in the live files; after a move they are found in
    // history.
    OpenTableOn(headers, preProcess ? "poheader" : "histpoh", "ponumber");
    OpenTableOn(changeOrders, preProcess ? "povar" : "hstpovar", "ponumber;povarno");
    for (const QString& order : orders_) {
        // An order whose header is not found in the chosen file is passed over together with its
        // change orders.
        if (!headers.FindKey({ order }))
            continue;
        lines << OrderLine(headers, preProcess);
        lines << ChangeOrderLines(changeOrders, order);
    }
    if (!preProcess && !leftLive_.empty())
        lines << QStringLiteral(" ") << LeftLiveLines(leftLive_);
    return lines;
}
