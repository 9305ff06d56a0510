#include "hostexchange/OrderSend.h"

#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "hostexchange/HostSend.h"
#include "hostexchange/ImportRecord.h"
#include "maintenance/StoreTables.h"
#include "orders/OrderRecords.h"
#include "orders/POCardData.h"
#include "platform/db/Database.h"
#include "platform/db/Dictionary.h"
#include "platform/db/Field.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/KeySet.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"

namespace {

using namespace Qt::StringLiterals;

// Names are static literals: the data set finds a field by where its name
// lies before hashing it, which the send's ten thousands of reads rely on.
using fieldaccess::fieldOf;
QString sendText(const TDataSet& table, const QString& name) { return fieldOf(table, name).AsString(); }
int sendInt(const TDataSet& table, const QString& name) { return fieldOf(table, name).AsInteger(); }
bool sendFlag(const TDataSet& table, const QString& name) { return fieldOf(table, name).AsBoolean(); }

void setValue(TDataSet& table, const QString& name, const QVariant& value) { fieldOf(table, name).SetValue(value); }

// A text column of the row a statement stands on, as a data set's field gives it.
QString utf8Text(const db::SqlStatement& row, int column)
{
    int bytes = 0;
    const char* utf8 = row.columnText(column, &bytes);
    return QString::fromUtf8(utf8, bytes);
}

// The host's change-order number key: right-justified to five whatever it holds.
QString changeOrderKey(const QString& povarno) { return QString(QString(5, u' ') + povarno.trimmed()).right(5); }

// A table of the send opened when first asked for: most sends never look an
// order or a line up by key, a retention rule or subcontract details, and an
// open reads and prepares as much as a look-up.
class OpenedOnUse final {
public:
    OpenedOnUse(TtbDatabase& data, const char* name, const char* index, const char* description)
        : table_(&data)
        , name_(name)
        , index_(index)
        , description_(description)
    {
    }
    TtbTable& operator()()
    {
        if (!table_.Active())
            OpenForSend(table_, name_, index_, QString::fromLatin1(description_));
        return table_;
    }

private:
    TtbTable table_;
    const char* name_;
    const char* index_;
    const char* description_;
};

// The tables and state of one send.
class SendRun final {
public:
    SendRun(TtbDatabase& data, TKQJCDM& jc, std::function<void(const QString&)> progress)
        : jc_(jc)
        , progress_(std::move(progress))
        , control(&data)
        , headers(&data)
        , orderLookup(data, "poheader", "ponumber", "purchase order")
        , lineLookup(data, "podetail", "polineno", "purchase order line")
        , changeOrders(&data)
        , changeOrderLines(&data)
        , subcontracts(data, "poheadsd", "ponumber", "subcontract details")
        , retentions(data, "poretrule", "retrulecode", "retention rule")
        , lineStore(FindStoreTable(data, u"podetail"_s))
        , headerStore(FindStoreTable(data, u"poheader"_s))
    {
        control.SetTableName(QStringLiteral("control"));
        OpenForSend(headers, "poheader", "postedtokq", QStringLiteral("purchase order"));
        OpenForSend(changeOrders, "povar", "ponumber;povarno", QStringLiteral("change order"));
        OpenForSend(changeOrderLines, "povardet", "ponumber;povarno;polineno", QStringLiteral("change order line"));
        OpenHostFile(jc_.COMMITMENTS, "SUB");
        OpenHostFile(jc_.COMMITMENTITEMS, "ISUB;ITEM");
        OpenHostFile(jc_.CHANGEORDERS, "USUB;USCO");
        OpenHostFile(jc_.CHANGEORDERITEMS, "UISUB;UISCO;UITEM");
    }

    void step(const QString& text)
    {
        if (progress_)
            progress_(text);
    }

    // Whether the host holds an order's commitment, and an item of it. The
    // re-check asks once per order and line sent before: the host's keys are
    // read once a send, when first asked, since a look-up of each would read
    // every field of a wide host record.
    bool hostCommitment(const QString& order)
    {
        if (!hostCommitments_)
            hostCommitments_.emplace(jc_.COMMITMENTS);
        return hostCommitments_->Contains({ RightJustifyCode12(order) });
    }
    bool hostItem(const QString& order, int item)
    {
        if (!hostItems_)
            hostItems_.emplace(jc_.COMMITMENTITEMS);
        return hostItems_->Contains({ RightJustifyCode12(order), item });
    }

    double retention(const QString& code)
    {
        const QString key = code.trimmed().toUpper();
        auto found = retentionCache_.find(key);
        if (found == retentionCache_.end()) {
            const double percent = retentions().Locate(QStringLiteral("retrulecode"), code.trimmed(), loCaseInsensitive)
                ? fieldOf(retentions(), u"parameter1"_s).AsFloat()
                : 0.0;
            found = retentionCache_.emplace(key, percent).first;
        }
        return found->second;
    }

    bool keepsUnits(const QString& costCode, const QString& category)
    {
        const auto key = std::make_tuple(costCode, category);
        auto found = unitsCache_.find(key);
        if (found == unitsCache_.end())
            found = unitsCache_.emplace(key, OrderSend::KeepsUnits(jc_, costCode, category)).first;
        return found->second;
    }

    // Marks order lines sent under this sequence.
    void markSent(const std::vector<qint64>& rows)
    {
        MarkRows(lineStore, rows, { { u"postedtokq"_s, 1 }, { u"postingseq"_s, sequence } });
    }

    // What the checks ask of an order: its type and whether it is marked
    // sent. Read once per order: no order's mark changes between the
    // re-check, which notes what it read and wrote (noteOrder), and
    // SendOrders, and no type ever does.
    struct OrderMarks {
        QString type;
        bool sent = false;
    };
    // nullopt when there is no such order.
    const std::optional<OrderMarks>& orderMarks(const QString& order)
    {
        auto known = orders_.find(order);
        if (known == orders_.end()) {
            std::optional<OrderMarks> marks;
            TtbTable& lookup = orderLookup();
            if (lookup.FindKey({ order }))
                marks = OrderMarks { sendText(lookup, u"potype"_s), sendFlag(lookup, u"postedtokq"_s) };
            known = orders_.emplace(order, std::move(marks)).first;
        }
        return known->second;
    }
    void noteOrder(const QString& order, const OrderMarks& marks) { orders_[order] = marks; }
    // The potype of an order; nullopt when there is no such order.
    std::optional<QString> orderType(const QString& order)
    {
        const std::optional<OrderMarks>& marks = orderMarks(order);
        return marks ? std::optional<QString>(marks->type) : std::nullopt;
    }

    TKQJCDM& jc_;
    std::function<void(const QString&)> progress_;
    std::map<QString, double> retentionCache_;
    std::map<std::tuple<QString, QString>, bool> unitsCache_;
    std::optional<TKeySet> hostCommitments_, hostItems_;
    std::map<QString, std::optional<OrderMarks>> orders_;
    TtbTable control, headers;
    OpenedOnUse orderLookup;
    OpenedOnUse lineLookup;
    TtbTable changeOrders, changeOrderLines;
    OpenedOnUse subcontracts, retentions;
    StoreTable lineStore; // the order lines as SQL reads them, for the re-check and the records
    StoreTable headerStore; // the orders as SQL writes them, for the marks
    CommitmentFileSettings file;
    int sequence = 0;
    QStringList lines;
    // Held back in this send: orders by number, change orders by order and
    // number; the reasons in the order found.
    std::set<QString> heldOrders;
    std::set<std::pair<QString, QString>> heldChangeOrders;
    QStringList heldBack;
};

// The re-check of the previous send: orders and change orders the host does
// not hold are marked unsent, so steps 5 and 7 send them again.
void RevalidatePreviousSend(SendRun& run)
{
    const int previous = run.sequence - 1;
    run.step(QStringLiteral("Checking Existing Orders"));
    // The three fields the checks need, in one statement: a range of the
    // orders would read every field of each.
    struct SentBefore {
        QString order;
        QString type;
        bool sent = false;
        qint64 recordId = 0;
    };
    std::vector<SentBefore> sentBefore;
    {
        db::StatementScope read(run.headerStore.keyRange(
            u"ponumber, potype, postedtokq, "_s + db::quoteIdentifier(QLatin1String(db::kRecordIdColumn)),
            { u"popostsequence"_s }));
        read->bind(1, run.headerStore.stored(u"popostsequence"_s, previous));
        while (read->step())
            sentBefore.push_back(
                { utf8Text(*read, 0), utf8Text(*read, 1), read->columnInt(2) != 0, read->columnInt(3) });
    }
    for (SentBefore& order : sentBefore) {
        if (!run.hostCommitment(order.order)) {
            TtbTable& headers = run.orderLookup();
            headers.GotoBookmark({ order.recordId });
            headers.Edit();
            setValue(headers, u"postedtokq"_s, false);
            headers.Post();
            order.sent = false;
        }
        run.noteOrder(order.order, { order.type, order.sent });
    }

    run.step(QStringLiteral("Checking Existing Change Orders"));
    TtbTable& changeOrders = run.changeOrders;
    changeOrders.SetIndexFieldNames(QStringLiteral("popostsequence"));
    changeOrders.SetRange({ previous }, { previous });
    for (changeOrders.First(); !changeOrders.Eof(); changeOrders.Next()) {
        const QVariantList key { RightJustifyCode12(sendText(changeOrders, u"ponumber"_s)),
            changeOrderKey(sendText(changeOrders, u"povarno"_s)) };
        if (!run.jc_.CHANGEORDERS.FindKey(key)) {
            changeOrders.Edit();
            setValue(changeOrders, u"postedtokq"_s, false);
            changeOrders.Post();
        }
    }
    changeOrders.CancelRange();
}

// Lines of one posting sequence whose order is marked sent: each line the
// host lacks is written again. itemOf gives the host item number of a line.
// The lines are read in one statement, only the three fields the check
// needs (a walk of the data set would build every field of ten thousands of
// lines); the orders' marks once each.
void ResendLinesOf(SendRun& run, int postingSeq, const std::function<int(int poline)>& itemOf)
{
    std::vector<qint64> missing;
    {
        db::StatementScope read(run.lineStore.keyRange(u"ponumber, poline, polineno"_s, { u"postingseq"_s }));
        read->bind(1, run.lineStore.stored(u"postingseq"_s, postingSeq));
        while (read->step()) {
            const QString order = utf8Text(*read, 0);
            const std::optional<SendRun::OrderMarks>& marks = run.orderMarks(order);
            if (marks && marks->sent && !run.hostItem(order, itemOf(int(read->columnInt(1)))))
                missing.push_back(read->columnInt(2));
        }
    }
    if (missing.empty())
        return;
    TtbTable& lines = run.lineLookup();
    for (const qint64 lineNo : missing) {
        if (!lines.FindKey({ lineNo }))
            continue;
        const QString order = sendText(lines, u"ponumber"_s);
        run.lines << CommitmentRecords::item(lines, run.orderType(order), CommitmentItemKind::Resent, run.file);
        lines.Edit();
        setValue(lines, u"postingseq"_s, run.sequence);
        lines.Post();
    }
}

void ResendMissingChangeOrderLines(SendRun& run)
{
    run.step(QStringLiteral("Checking Missing CO Lines"));
    const int previous = run.sequence - 1;
    TtbTable& coLines = run.changeOrderLines;
    coLines.SetFilter(QStringLiteral("postingsequence = %1").arg(previous));
    coLines.SetFiltered(true);
    std::vector<QVariantList> keys;
    for (coLines.First(); !coLines.Eof(); coLines.Next())
        keys.push_back({ sendText(coLines, u"ponumber"_s), sendText(coLines, u"povarno"_s),
            fieldOf(coLines, u"polineno"_s).AsLargeInt() });
    coLines.SetFiltered(false);
    for (const QVariantList& key : keys) {
        if (!coLines.FindKey(key))
            continue;
        coLines.Edit();
        if (sendInt(coLines, u"poline"_s) < 1 && run.lineLookup().FindKey({ key[2] }))
            setValue(coLines, u"poline"_s, sendInt(run.lineLookup(), u"poline"_s));
        const QString order = RightJustifyCode12(key[0].toString());
        const QString changeOrder = RightJustifyCode5(key[1].toString());
        const int poline = sendInt(coLines, u"poline"_s);
        TKQJCDM& jc = run.jc_;
        if (!jc.CHANGEORDERITEMS.FindKey({ order, changeOrder, poline }) && jc.CHANGEORDERS.FindKey({ order, changeOrder })
            && fieldOf(jc.CHANGEORDERS, u"USTATUS"_s).AsInteger() <= 4) {
            run.lines << CommitmentRecords::changeOrderItem(coLines, poline >= 1 ? poline : 1);
            setValue(coLines, u"postingsequence"_s, run.sequence);
        }
        coLines.Post();
    }
}

// The lines of an order that go out with it (not those a change order
// added), in the order of their numbers, as their records take them: only
// these fields are read, where a walk of the lines would read every field of
// each.
struct SentLine {
    qint64 recordId = 0;
    CommitmentLine fields;
};
std::vector<SentLine> LinesOfOrder(SendRun& run, const QString& order)
{
    enum Column { PoNumber, PoLine, Description, RetentionCode, DeliveryDate, Job, Extra, CostCode, Category,
        TaxGroup, TaxAmount, Quantity, UnitRate, UnitOfMeasure, ExtendedValue, ChangeOrder, RecordId };
    static const QString columns = u"ponumber, poline, description, retentioncode, deliverydate, job, extra, "
                                   u"costcode, category, taxgroup, taxamount, origqtyordered, unitrate, "
                                   u"unitofmeasure, origextendedvalue, povarid, "_s
        + db::quoteIdentifier(QLatin1String(db::kRecordIdColumn));
    std::vector<SentLine> lines;
    db::StatementScope read(run.lineStore.keyRange(columns, { u"ponumber"_s, u"polineno"_s }));
    read->bind(1, run.lineStore.stored(u"ponumber"_s, order));
    const auto text = [&read](int column) { return utf8Text(*read, column); };
    while (read->step()) {
        if (read->columnInt(ChangeOrder) >= 1)
            continue;
        SentLine line;
        line.recordId = read->columnInt(RecordId);
        CommitmentLine& fields = line.fields;
        fields.ponumber = text(PoNumber);
        fields.poline = int(read->columnInt(PoLine));
        fields.description = text(Description);
        fields.retentionCode = text(RetentionCode);
        // A date is stored as its Julian day, 0 for none.
        const qint64 day = read->columnInt(DeliveryDate);
        const QDate date = day == 0 ? QDate() : QDate::fromJulianDay(day);
        fields.deliveryDate = date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
        fields.job = text(Job);
        fields.extra = text(Extra);
        fields.costCode = text(CostCode);
        fields.category = text(Category);
        fields.taxGroup = text(TaxGroup);
        fields.taxAmount = read->columnDouble(TaxAmount);
        fields.quantity = read->columnDouble(Quantity);
        fields.unitRate = read->columnDouble(UnitRate);
        fields.unitOfMeasure = text(UnitOfMeasure);
        fields.extendedValue = read->columnDouble(ExtendedValue);
        lines.push_back(std::move(line));
    }
    return lines;
}

// The records of the current order and its lines, with the lines to mark,
// each claimed for the transaction; throws ESendRefused when one of them
// cannot be written, before any line is claimed.
QStringList OrderRecords(SendRun& run, const QString& order, std::vector<qint64>& marked)
{
    TtbTable& headers = run.headers;
    const QString type = sendText(headers, u"potype"_s);
    // Only a subcontract's record holds its details.
    const bool details = orders::OrderTypeOf(type) == orders::OrderType::Subcontract
        && run.subcontracts().FindKey({ order });
    QStringList records { CommitmentRecords::commitment(headers, details ? &run.subcontracts() : nullptr, run.file) };
    const std::vector<SentLine> lines = LinesOfOrder(run, order);
    for (const SentLine& line : lines)
        records << CommitmentRecords::item(line.fields, type, CommitmentItemKind::New, run.file);
    for (const SentLine& line : lines) {
        run.lineLookup().ClaimRecordForTransaction({ line.recordId });
        marked.push_back(line.recordId);
    }
    return records;
}

void SendOrders(SendRun& run)
{
    run.step(QStringLiteral("Sending Orders"));
    TtbTable& headers = run.headers;
    headers.SetIndexFieldNames(QStringLiteral("postedtokq"));
    headers.SetRange({ false }, { false });
    // The lines and orders are marked once for the whole send: each write to
    // a file makes every data set on it read afresh.
    std::vector<qint64> marked;
    std::vector<qint64> sent;
    for (headers.First(); !headers.Eof(); headers.Next()) {
        if (sendInt(headers, u"postatus"_s) <= 1 || sendFlag(headers, u"voided"_s) || sendFlag(headers, u"postedtokq"_s))
            continue;
        const QString order = sendText(headers, u"ponumber"_s);
        std::vector<qint64> ofOrder;
        try {
            run.lines << OrderRecords(run, order, ofOrder);
        } catch (const ESendRefused& refusal) {
            // Left unmarked: a later send takes it once it is mended.
            run.heldOrders.insert(order);
            run.heldBack << refusal.message();
            continue;
        }
        marked.insert(marked.end(), ofOrder.begin(), ofOrder.end());
        sent.push_back(headers.ClaimCurrentForTransaction());
    }
    headers.CancelRange();
    run.markSent(marked);
    MarkRows(run.headerStore, sent, { { u"popostsequence"_s, run.sequence }, { u"postedtokq"_s, true } });
}

// Whether the current change order is held back: its order was, or its own
// record cannot be written (found once, its reason kept once).
bool ChangeOrderHeldBack(SendRun& run)
{
    const QString order = sendText(run.changeOrders, u"ponumber"_s);
    if (run.heldOrders.count(order) != 0)
        return true;
    const std::pair<QString, QString> key { order, sendText(run.changeOrders, u"povarno"_s) };
    if (run.heldChangeOrders.count(key) != 0)
        return true;
    try {
        CommitmentRecords::changeOrder(run.changeOrders, run.file);
    } catch (const ESendRefused& refusal) {
        run.heldChangeOrders.insert(key);
        run.heldBack << refusal.message();
        return true;
    }
    return false;
}

// The unsent change orders that go out: committed, not voided, not held
// back. Calls visit with each at the current record of run.changeOrders.
void ForEachChangeOrderToSend(SendRun& run, const std::function<void()>& visit)
{
    TtbTable& changeOrders = run.changeOrders;
    changeOrders.SetIndexFieldNames(QStringLiteral("postedtokq"));
    changeOrders.SetRange({ false }, { false });
    for (changeOrders.First(); !changeOrders.Eof(); changeOrders.Next())
        if (sendFlag(changeOrders, u"committed"_s) && !sendFlag(changeOrders, u"voided"_s)
            && !sendFlag(changeOrders, u"postedtokq"_s) && !ChangeOrderHeldBack(run))
            visit();
    changeOrders.CancelRange();
}

// Ranges run.changeOrderLines on the lines of the current change order.
void RangeChangeOrderLines(SendRun& run)
{
    const QVariantList key { sendText(run.changeOrders, u"ponumber"_s), sendText(run.changeOrders, u"povarno"_s) };
    run.changeOrderLines.SetRange(key, key);
}

void SendChangeOrderNewLines(SendRun& run)
{
    run.step(QStringLiteral("Sending Change Orders New Lines"));
    ForEachChangeOrderToSend(run, [&run] {
        TtbTable& coLines = run.changeOrderLines;
        RangeChangeOrderLines(run);
        for (coLines.First(); !coLines.Eof(); coLines.Next()) {
            if (!sendFlag(coLines, u"newpoline"_s))
                continue;
            TtbTable& line = run.lineLookup();
            if (!line.FindKey({ fieldOf(coLines, u"polineno"_s).AsLargeInt() }) || sendInt(line, u"postingseq"_s) >= 1)
                continue;
            run.lines << CommitmentRecords::item(
                line, run.orderType(sendText(line, u"ponumber"_s)), CommitmentItemKind::ChangeOrderNew, run.file);
            line.Edit();
            setValue(line, u"postedtokq"_s, 1);
            setValue(line, u"postingseq"_s, run.sequence);
            line.Post();
        }
        coLines.CancelRange();
    });
}

void SendChangeOrders(SendRun& run)
{
    run.step(QStringLiteral("Sending Change Orders"));
    std::vector<QVariantList> sent;
    ForEachChangeOrderToSend(run, [&run, &sent] {
        run.lines << CommitmentRecords::changeOrder(run.changeOrders, run.file);
        TtbTable& coLines = run.changeOrderLines;
        RangeChangeOrderLines(run);
        for (coLines.First(); !coLines.Eof(); coLines.Next()) {
            coLines.Edit();
            int orderLine = 1;
            if (run.lineLookup().FindKey({ fieldOf(coLines, u"polineno"_s).AsLargeInt() })) {
                orderLine = sendInt(run.lineLookup(), u"poline"_s);
                setValue(coLines, u"poline"_s, orderLine);
            }
            run.lines << CommitmentRecords::changeOrderItem(coLines, orderLine);
            setValue(coLines, u"postedtokq"_s, 1);
            setValue(coLines, u"postingsequence"_s, run.sequence);
            coLines.Post();
        }
        coLines.CancelRange();
        sent.push_back({ sendText(run.changeOrders, u"ponumber"_s), sendText(run.changeOrders, u"povarno"_s) });
    });
    TtbTable& changeOrders = run.changeOrders;
    changeOrders.SetIndexFieldNames(QStringLiteral("ponumber;povarno"));
    for (const QVariantList& key : sent) {
        if (!changeOrders.FindKey(key))
            continue;
        changeOrders.Edit();
        setValue(changeOrders, u"popostsequence"_s, run.sequence);
        setValue(changeOrders, u"postedtokq"_s, true);
        changeOrders.Post();
    }
}

}

OrderSend::OrderSend(TtbDatabase& data, TKQJCDM& jobCost, std::function<void(const QString& step)> progress)
    : data_(data)
    , jobCost_(jobCost)
    , progress_(std::move(progress))
{
}

OrderSendResult OrderSend::Run(const OrderSendOptions& options, const CommitmentFileSettings& file)
{
    TransactionGuard transaction(data_);
    // The re-check reads the host's files once per order sent before: one
    // shared lock on its store for the whole send, not one per read.
    const ReadGuard hostReading(*jobCost_.COMMITMENTS.Database());
    SendRun run(data_, jobCost_, progress_);
    OpenControl(run.control);
    run.file = file;
    run.file.useUnits = fieldOf(run.control, u"useunits"_s).AsBoolean();
    run.file.autoCommitCOs = fieldOf(run.control, u"autocommitcos"_s).AsBoolean();
    run.file.sendCommitted = options.sendCommitted;
    run.file.lineDescriptionToScope = options.lineDescriptionToScope;
    if (!run.file.retention)
        run.file.retention = [&run](const QString& code) { return run.retention(code); };
    if (!run.file.keepsUnits)
        run.file.keepsUnits = [&run](const QString& costCode, const QString& category) {
            return run.keepsUnits(costCode, category);
        };
    run.sequence = RaiseSendSequence(run.control, SendKinds::Orders());

    if (run.sequence > 1) {
        RevalidatePreviousSend(run);
        run.step(QStringLiteral("Checking Missing Lines"));
        ResendLinesOf(run, run.sequence - 1, [](int poline) { return poline < 1 ? 1 : poline; });
    }
    run.step(QStringLiteral("Checking Unit Rate Lines"));
    ResendLinesOf(run, kNotSentPostingSeq, [](int poline) { return poline; });
    ResendMissingChangeOrderLines(run);
    SendOrders(run);
    SendChangeOrderNewLines(run);
    SendChangeOrders(run);
    transaction.Commit();
    return { run.sequence, run.lines, run.heldBack };
}

bool OrderSend::HostNeverCommits(TKQJCDM& jobCost)
{
    TtbTable& control = jobCost.JOBCONTROL;
    const bool wasOpen = control.Active();
    if (!wasOpen)
        control.Open();
    else
        control.Refresh();
    control.First();
    const bool never = !control.IsEmpty() && fieldOf(control, u"IMPCM"_s).AsInteger() == 1;
    if (!wasOpen)
        control.Close();
    return never;
}

bool OrderSend::KeepsUnits(TKQJCDM& jobCost, const QString& costCode, const QString& category)
{
    int costType = 0;
    auto typeOf = [](TtbTable& table, const char* key, const QString& code, const char* typeField) {
        if (!table.Active())
            table.Open();
        table.SetIndexFieldNames(QString::fromLatin1(key));
        return table.FindKey({ code }) ? fieldOf(table, typeField).AsInteger() : 0;
    };
    if (!category.trimmed().isEmpty())
        costType = typeOf(jobCost.STDCATEGORIES, "SCAT", category, "SCCTYPE");
    else if (!costCode.trimmed().isEmpty())
        costType = typeOf(jobCost.STDCOSTCODES, "SPHASE", costCode, "SPCTYPE");
    // JCUnitFlags holds PTLUNIT, PTMUNIT, PTEUNIT, PTSUNIT, PTBUNIT, PTOUNIT;
    // cost types 1 to 6 name PTLUNIT, PTMUNIT, PTSUNIT, PTEUNIT, PTBUNIT, PTOUNIT.
    static constexpr int kFlagOfType[] = { 0, 1, 3, 2, 4, 5 };
    return costType >= 1 && costType <= 6 && JCUnitFlags[kFlagOfType[costType - 1]];
}
