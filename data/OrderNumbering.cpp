#include "data/OrderNumbering.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <QStringList>

#include "data/ControlSettings.h"
#include "data/DocumentLocks.h"
#include "data/FolderSettings.h"
#include "data/LockHandler.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "platform/core/Errors.h"
#include "platform/db/LockFile.h"

QString NumberingJob;

namespace {

constexpr int maxOrderNumberLength = 12;
const QString orderNumberField = QStringLiteral("ponumber");

void requireModules()
{
    if (!QZDM || !GFDM)
        throw Exception(QStringLiteral("Order numbers cannot be drawn before the company data are open."));
}

// The tables an OrderNumberingRun keeps open, by database and name, and the
// company folder's lock file, reached once a run; the numbers the runs of
// kind UntilRunEnds hold there.
struct RunTables {
    int depth = 0;
    std::map<std::pair<TtbDatabase*, QString>, std::unique_ptr<TtbTable>> tables;
    std::shared_ptr<db::LockFile> locks;
    int holdingDepth = 0;
    QStringList held;
    // Numbers the runs drew that this session had claimed in USERLOCKS.
    QStringList claimedBefore;
};
RunTables runTables;

// The name a number is claimed under in the lock file: order numbers are
// keys compared without regard to case.
QString numberClaimName(const QString& number) { return number.toCaseFolded(); }

// The lock file beside the company's stores, through the folder as the
// data module opened it.
std::shared_ptr<db::LockFile> companyLocks()
{
    if (runTables.locks)
        return runTables.locks;
    std::shared_ptr<db::LockFile> locks = QZDM->KQDATA.Locks();
    if (runTables.depth > 0)
        runTables.locks = locks;
    return locks;
}

// The number's name claim for the time a draw decides about it: released
// then unless the draw keeps it for its run, or this process held it already.
class NumberHold final {
public:
    explicit NumberHold(const QString& number)
        : locks_(companyLocks())
        , name_(numberClaimName(number))
        , heldBefore_(locks_->holdsName(DocumentType::PurchaseOrder, name_))
        , held_(heldBefore_ || locks_->claimName(DocumentType::PurchaseOrder, name_))
    {
    }
    ~NumberHold()
    {
        if (held_ && !heldBefore_ && !kept_)
            locks_->releaseName(DocumentType::PurchaseOrder, name_);
    }
    NumberHold(const NumberHold&) = delete;
    NumberHold& operator=(const NumberHold&) = delete;

    // False: another process holds the number.
    bool held() const { return held_; }
    // The run keeps the claim until it ends; claimedBefore: this session
    // holds the number in USERLOCKS too, which the run's end releases.
    void keepForRun(const QString& number, bool claimedBefore)
    {
        if (!heldBefore_)
            runTables.held << name_;
        if (claimedBefore && !runTables.claimedBefore.contains(number))
            runTables.claimedBefore << number;
        kept_ = true;
    }

private:
    std::shared_ptr<db::LockFile> locks_;
    QString name_;
    bool heldBefore_;
    bool held_;
    bool kept_ = false;
};

// fieldsRead: only those fields of the table's records (all when empty).
std::unique_ptr<TtbTable> openNumberingTable(TtbDatabase& database, const char* tableName, const QStringList& fieldsRead)
{
    auto table = std::make_unique<TtbTable>(&database);
    table->SetTableName(QLatin1String(tableName));
    table->SetFieldsRead(fieldsRead);
    table->Open();
    return table;
}

TtbTable& runTable(TtbDatabase& database, const char* tableName, const QStringList& fieldsRead)
{
    // A table read narrow is the run's table of its own.
    QString name = QLatin1String(tableName);
    if (!fieldsRead.isEmpty())
        name += u':' + fieldsRead.join(u',');
    std::unique_ptr<TtbTable>& table = runTables.tables[{ &database, name }];
    if (!table)
        table = openNumberingTable(database, tableName, fieldsRead);
    // A draw that failed half way may have left it editing.
    if (table->State() == TDataSetState::dsEdit || table->State() == TDataSetState::dsInsert)
        table->Cancel();
    return *table;
}

// A table of its own for one generator call, so that the data module's shared
// tables keep their position, index and range; during an OrderNumberingRun
// the run's table of that name (and of those fields read).
class OwnTable final {
public:
    OwnTable(TtbDatabase& database, const char* tableName, const QStringList& fieldsRead = {})
        : own_(runTables.depth > 0 ? nullptr : openNumberingTable(database, tableName, fieldsRead))
        , table(own_ ? *own_ : runTable(database, tableName, fieldsRead))
    {
    }
    ~OwnTable()
    {
        if (own_)
            own_->Close();
    }
    OwnTable(const OwnTable&) = delete;
    OwnTable& operator=(const OwnTable&) = delete;

private:
    std::unique_ptr<TtbTable> own_;

public:
    TtbTable& table;
};

// The value of the digits of text alone (none: 0).
qint64 digitValue(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c.isDigit())
            digits += c;
    return digits.isEmpty() ? 0 : digits.toLongLong();
}

// Adds the sequence number a stored key gives to taken; false when the key,
// without trailing blanks, is not six digits alone.
bool markSequence(const QString& key, std::set<qint64>& taken)
{
    qsizetype end = key.size();
    while (end > 0 && key.at(end - 1) == u' ')
        --end;
    if (end != 6)
        return false;
    qint64 value = 0;
    for (qsizetype i = 0; i < end; ++i) {
        const char16_t c = key.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    taken.insert(value);
    return true;
}

// Tests candidates against every place a number can be in use, and claims a
// free one for this session.
class CandidateProbe final {
public:
    explicit CandidateProbe(bool skip)
        : headers_(QZDM->KQDATA, "poheader")
        , history_(QZDM->KQDATA, "HistPOH")
    {
        if (!skip && JCPresent && KQJCDM) {
            commitments_ = &KQJCDM->COMMITMENTS;
            if (commitments_->Active())
                commitments_->Refresh();
            else
                commitments_->Open();
        }
    }

    TtbTable& headers() { return headers_.table; }

    // True when the candidate is free and now claimed by this session (or was
    // already); false when it is taken.
    bool claimIfFree(const QString& candidate)
    {
        if (stored(candidate))
            return false;
        // Taken while another process holds its name claim (a run drawing,
        // or another draw deciding about it). Held while this draw decides,
        // so that a run's claims and the USERLOCKS claims are seen by every
        // workstation in the same order.
        NumberHold hold(candidate);
        if (!hold.held())
            return false;
        if (runTables.holdingDepth > 0) {
            const std::optional<QString> holder = GFDM->ClaimHolder(DocumentType::PurchaseOrder, candidate);
            if (claimedByOtherSession(holder) || stored(candidate))
                return false;
            hold.keepForRun(candidate, holder.has_value());
            return true;
        }
        // Taken while a running session holds it; this session's own claim
        // and the claim of a session that is gone are this session's now.
        if (GFDM->ClaimDocument(DocumentType::PurchaseOrder, candidate))
            return false;
        // Another workstation may have stored the number and released its claim
        // between the look-up above and our claim: look again now that the
        // claim keeps everyone else out.
        if (stored(candidate)) {
            GFDM->UnlockDocument(DocumentType::PurchaseOrder, candidate);
            return false;
        }
        return true;
    }

    // The sequence numbers from first to last (six digits) that an order or
    // history order has, added to taken. False when a number in the range is
    // not six digits alone, or host commitments are looked at: the range then
    // tells nothing certain, and each candidate is looked up.
    bool readStoredSequences(qint64 first, qint64 last, std::set<qint64>& taken)
    {
        if (commitments_)
            return false;
        bool plain = true;
        for (TtbTable* table : { &headers_.table, &history_.table }) {
            RetryBusyRead(*table, QStringLiteral("order header"), [&] {
                table->SetRange({ FormatOrderSequence(first) }, { FormatOrderSequence(last) });
                try {
                    for (; !table->Eof(); table->Next())
                        plain = markSequence(table->FieldByName(orderNumberField).AsString(), taken) && plain;
                } catch (...) {
                    // A run's tables serve its later draws.
                    table->CancelRange();
                    throw;
                }
                table->CancelRange();
                return true;
            });
        }
        return plain;
    }

    // True when claimIfFree would take the candidate, found without claiming
    // it or writing anything.
    bool wouldClaim(const QString& candidate)
    {
        return !stored(candidate)
            && !companyLocks()->nameHeldByOthers(DocumentType::PurchaseOrder, numberClaimName(candidate))
            && !claimedByOtherSession(GFDM->ClaimHolder(DocumentType::PurchaseOrder, candidate));
    }

private:
    // This session's own claim is no obstacle: drawing again gives its number.
    static bool claimedByOtherSession(const std::optional<QString>& holder)
    {
        return holder && *holder != SessionUserName;
    }

    bool stored(const QString& candidate)
    {
        return RetryBusyRead(headers_.table, QStringLiteral("order header"), [&] {
            return headers_.table.FindKey({ candidate }) || history_.table.FindKey({ candidate })
                || (commitments_ && commitments_->FindKey({ RightJustifyCode12(candidate) }));
        });
    }

    OwnTable headers_;
    OwnTable history_;
    TtbTable* commitments_ = nullptr;
};

// The increment after the orders numbered lead...: only when an order is
// numbered exactly lead; 0 otherwise.
qint64 lastIncrementOf(TtbTable& headers, const QString& lead, int incrementLength)
{
    if (!headers.FindKey({ lead }))
        return 0;
    QString last;
    for (; !headers.Eof(); headers.Next()) {
        const QString number = headers.FieldByName(orderNumberField).AsString();
        if (!number.startsWith(lead, Qt::CaseInsensitive))
            break;
        last = number;
    }
    return digitValue(last.mid(lead.size(), incrementLength));
}

// The purchase-order sequence without prefix: the first number from the
// counter up that isFree accepts. No probe limit: a counter set back below
// many existing orders must still reach a free number. A counter never set
// (0) starts the sequence at 1: no order is numbered 0.
qint64 firstFreeSequence(qint64 counter, const std::function<bool(const QString&)>& isFree)
{
    qint64 number = std::max<qint64>(counter, 1);
    while (!isFree(FormatOrderSequence(number)))
        ++number;
    return number;
}

QString padded(qint64 increment, int length)
{
    return QString(QString(maxOrderNumberLength, QLatin1Char('0')) + QString::number(increment)).right(length);
}

// Draws a prefixed number from a counter and moves the counter one past it
// (past counter - 1 when the number's increment is not a whole number).
QString drawFromCounter(const QString& prefix, const QString& separator, int incrementLength, qint64 counter,
    bool skip, const std::function<void(qint64)>& storeCounter)
{
    qint64 last = counter - 1;
    const QString number = NextOrderNumberWithPrefix(prefix, separator, incrementLength, last, skip);
    const QString increment = number.mid(prefix.trimmed().size() + separator.size(), maxOrderNumberLength);
    if (IsWholeNumber(increment))
        last = digitValue(increment);
    storeCounter(last + 1);
    return number;
}

// Writes a counter into the current record of table, retrying while another
// workstation holds the record.
void writeCounter(TtbTable& table, const QString& field, qint64 value)
{
    table.OnEditError = table.OnPostError = LockedRecordHandler(QStringLiteral("order number counter"));
    table.Edit();
    table.FieldByName(field).SetAsInteger(value);
    table.Post();
    LockRetryCount = 0;
}

struct TypeSettings {
    const char* counter;
    const char* prefix;
    const char* separator;
    const char* segmentSize;
};

const TypeSettings typeSettings[] = {
    { "ponextno", "po1prefix", "po1sep", "po1segsize" },
    { "po2nextno", "po2prefix", "po2sep", "po2segsize" },
    { "po3nextno", "po3prefix", "po3sep", "po3segsize" },
    { "po4nextno", "po4prefix", "po4sep", "po4segsize" },
};

QString text(const TtbTable& table, const char* field) { return table.FieldByName(QLatin1String(field)).AsString(); }
qint64 integer(const TtbTable& table, const char* field)
{
    return table.FieldByName(QLatin1String(field)).AsLargeInt();
}

// Draws from a USERS or LOCATION record found by key (or falls back to
// type 1 numbering when the record, its prefix or the CONTROL settings are missing).
QString drawFromRecord(TtbDatabase& database, const char* tableName, const QString& key, const char* separatorField,
    const char* lengthField, bool skip)
{
    QString separator;
    int length = 0;
    {
        OwnTable control(QZDM->KQDATA, "control");
        control.table.First();
        separator = text(control.table, separatorField);
        length = int(integer(control.table, lengthField));
    }
    OwnTable record(database, tableName);
    if (!record.table.FindKey({ key }))
        return NextOrderNumber(1, skip);
    const QString prefix = text(record.table, "poprefix");
    if (prefix.trimmed().isEmpty() || separator.isEmpty() || length <= 0)
        return NextOrderNumber(1, skip);
    return drawFromCounter(prefix, separator, length, integer(record.table, "nextpono"), skip,
        [&record, &key](qint64 next) {
            if (!record.table.FindKey({ key }))
                throw Exception(QStringLiteral("The record of ") + key + QStringLiteral(" was deleted while its order number was drawn."));
            writeCounter(record.table, QStringLiteral("nextpono"), next);
        });
}

}

struct OrderSequenceDraws::State {
    bool skip = false;
    std::shared_ptr<db::LockFile> locks;
    // The names this holds in the lock file, released when it ends.
    QStringList held;
    // The transactions what was read belongs to: stale once either ended.
    bool counterRead = false;
    quint64 dataSerial = 0;
    quint64 claimsSerial = 0;
    // The transaction whose commit stores the counter, and whether it has
    // drawn no number yet.
    std::optional<quint64> storingSerial;
    bool firstOfTransaction = false;
    bool prefixed = false;
    // The first candidate of the next draw.
    qint64 next = 0;
    // The last number given, while the counter does not hold it yet.
    std::optional<qint64> unstored;
    // What the block from blockFirst to blockLast read: the numbers taken,
    // or (not plain) that each candidate there is looked up; and the
    // transactions it was read in. Read in an earlier one, the numbers it
    // found taken stay taken (with those the draws gave in transactions that
    // committed), but one it found free may have been stored or claimed
    // since: it is looked up before it is given.
    qint64 blockFirst = 0;
    qint64 blockLast = -1;
    bool blockPlain = false;
    std::set<qint64> taken;
    quint64 blockDataSerial = 0;
    quint64 blockClaimsSerial = 0;
    // The numbers given in the current company transaction: taken once it commits.
    std::vector<qint64> givenInTransaction;
};

namespace {

// The sequence draws in progress: another generator stores their counter
// before it reads it.
std::weak_ptr<OrderSequenceDraws::State> sequenceDraws;

// Candidates a sequence draw reads at once: one pass over a block costs about
// what a few look-ups cost, and finds what a thousand would.
constexpr qint64 kSequenceBlock = 1000;
// The last number six digits hold (FormatOrderSequence keeps six).
constexpr qint64 kLastSequence = 999999;

// What a sequence draw reads of the counter's record, which it reads again
// in every transaction: the counter and whether the type has a prefix.
const QStringList& sequenceCounterFields()
{
    static const QStringList fields { QLatin1String(typeSettings[0].counter), QLatin1String(typeSettings[0].prefix) };
    return fields;
}

void storeSequenceCounter(OrderSequenceDraws::State& state)
{
    if (!state.unstored)
        return;
    OwnTable control(QZDM->KQDATA, "poctrl", sequenceCounterFields());
    control.table.First();
    writeCounter(control.table, QLatin1String(typeSettings[0].counter), *state.unstored);
    state.unstored.reset();
}

void settleSequenceDraws()
{
    const std::shared_ptr<OrderSequenceDraws::State> state = sequenceDraws.lock();
    if (!state || !state->counterRead)
        return;
    if (QZDM->KQDATA.InTransaction() && state->dataSerial == QZDM->KQDATA.TransactionSerial())
        storeSequenceCounter(*state);
    state->unstored.reset();
    state->counterRead = false;
}

void readSequenceBlock(OrderSequenceDraws::State& state, qint64 first)
{
    state.blockDataSerial = state.dataSerial;
    state.blockClaimsSerial = state.claimsSerial;
    state.blockFirst = first;
    state.blockLast = std::min(first + kSequenceBlock - 1, kLastSequence);
    state.taken.clear();
    state.blockPlain = CandidateProbe(state.skip).readStoredSequences(first, state.blockLast, state.taken);
    if (state.blockPlain)
        for (const QString& number : GFDM->ClaimedByOthers(DocumentType::PurchaseOrder,
                 FormatOrderSequence(first), FormatOrderSequence(state.blockLast)))
            state.blockPlain = markSequence(number, state.taken) && state.blockPlain;
}

// Whether the block was read in the current transactions.
bool blockCurrent(const OrderSequenceDraws::State& state)
{
    return state.blockDataSerial == state.dataSerial && state.blockClaimsSerial == state.claimsSerial;
}

// Holds the number for the draws until they end; false when another process
// holds it.
bool holdForSequence(OrderSequenceDraws::State& state, const QString& number)
{
    const QString name = numberClaimName(number);
    if (state.locks->holdsName(DocumentType::PurchaseOrder, name))
        return true;
    if (!state.locks->claimName(DocumentType::PurchaseOrder, name))
        return false;
    state.held << name;
    return true;
}

// A number the block read in an earlier transaction found free, held for the
// draws: whether it is free still. Looked up after the hold, as a run's draw
// looks up its candidate, so that no draw elsewhere claims it between the
// look-up and the hold; the transactions keep anyone from storing it or
// writing a claim of it until they end. Taken: the hold is let go (the
// session that claims it draws it again) and the number is known taken.
bool freeStill(OrderSequenceDraws::State& state, qint64 number, const QString& candidate)
{
    if (CandidateProbe(state.skip).wouldClaim(candidate))
        return true;
    const QString name = numberClaimName(candidate);
    if (state.held.removeOne(name))
        state.locks->releaseName(DocumentType::PurchaseOrder, name);
    state.taken.insert(number);
    return false;
}

// The numbers the committing transaction gave are taken from now on: a
// later transaction's draws pass them by without a look-up. Those of a
// transaction rolled back are free again, as the counter is.
void keepGivenNumbers(OrderSequenceDraws::State& state)
{
    for (const qint64 number : state.givenInTransaction)
        if (number >= state.blockFirst && number <= state.blockLast)
            state.taken.insert(number);
    state.givenInTransaction.clear();
}

}

OrderSequenceDraws::OrderSequenceDraws(bool skip)
    : state_(std::make_shared<State>())
{
    requireModules();
    state_->skip = skip;
    state_->locks = companyLocks();
    sequenceDraws = state_;
}

OrderSequenceDraws::~OrderSequenceDraws()
{
    for (const QString& name : std::as_const(state_->held))
        state_->locks->releaseName(DocumentType::PurchaseOrder, name);
    if (sequenceDraws.lock() == state_)
        sequenceDraws.reset();
}

std::optional<QString> OrderSequenceDraws::Next()
{
    requireModules();
    TtbDatabase& data = QZDM->KQDATA;
    TtbDatabase& claims = GFDM->GFDATA;
    if (!data.InTransaction() || !claims.InTransaction())
        throw Exception(QStringLiteral("Order numbers are drawn in a block only inside the transactions that store "
                                       "the orders."));
    State& state = *state_;
    if (state.counterRead
        && (state.dataSerial != data.TransactionSerial() || state.claimsSerial != claims.TransactionSerial())) {
        state.counterRead = false;
        state.unstored.reset();
    }
    // The counter's record when this call read it: the store below need
    // not find it again.
    std::optional<OwnTable> control;
    if (!state.counterRead) {
        control.emplace(data, "poctrl", sequenceCounterFields());
        control->table.First();
        state.prefixed = !text(control->table, typeSettings[0].prefix).trimmed().isEmpty();
        state.next = std::max<qint64>(integer(control->table, typeSettings[0].counter), 1);
        state.counterRead = true;
        state.dataSerial = data.TransactionSerial();
        state.claimsSerial = claims.TransactionSerial();
        // Another generator may have drawn since the block was read, in
        // this transaction too: what the block found free is looked up again.
        state.blockDataSerial = 0;
        if (state.storingSerial != state.dataSerial) {
            state.givenInTransaction.clear();
            // Stored in the transaction, also when this ends before it commits.
            data.BeforeCommit([kept = state_] {
                storeSequenceCounter(*kept);
                keepGivenNumbers(*kept);
            });
            state.storingSerial = state.dataSerial;
            state.firstOfTransaction = true;
        }
    }
    if (state.prefixed)
        return std::nullopt;
    for (;; ++state.next) {
        const qint64 number = state.next;
        const QString candidate = FormatOrderSequence(number);
        const bool inBlock = number <= kLastSequence;
        if (inBlock && (number < state.blockFirst || number > state.blockLast))
            readSequenceBlock(state, number);
        // Beyond six digits, and in a block whose keys tell nothing certain,
        // each candidate is looked up as NextOrderNumber looks it up.
        const bool free = inBlock && state.blockPlain ? !state.taken.contains(number)
                                                      : CandidateProbe(state.skip).wouldClaim(candidate);
        if (free && holdForSequence(state, candidate)
            && (!inBlock || !state.blockPlain || blockCurrent(state) || freeStill(state, number, candidate))) {
            state.next = number + 1;
            state.unstored = number;
            state.givenInTransaction.push_back(number);
            // The transaction's first draw stores the counter at once: its
            // record then stays this transaction's until the commit, so no
            // draw elsewhere takes the record and waits for the store while
            // the commit waits for the record.
            if (std::exchange(state.firstOfTransaction, false)) {
                if (control) {
                    writeCounter(control->table, QLatin1String(typeSettings[0].counter), number);
                    state.unstored.reset();
                } else {
                    storeSequenceCounter(state);
                }
            }
            return candidate;
        }
    }
}

OrderNumberingRun::OrderNumberingRun(OrderNumberClaims claims)
    : untilRunEnds_(claims == OrderNumberClaims::UntilRunEnds)
{
    if (untilRunEnds_) {
        requireModules();
        ++runTables.holdingDepth;
    }
    ++runTables.depth;
}

namespace {

void releaseHeldNumbers()
{
    for (const QString& name : std::as_const(runTables.held))
        runTables.locks->releaseName(DocumentType::PurchaseOrder, name);
    runTables.held.clear();
}

}

void OrderNumberingRun::End()
{
    if (!untilRunEnds_ || ended_ || runTables.holdingDepth != 1)
        return;
    ended_ = true;
    releaseHeldNumbers();
    const QStringList claimed = std::exchange(runTables.claimedBefore, {});
    for (const QString& number : claimed)
        GFDM->UnlockDocument(DocumentType::PurchaseOrder, number);
}

OrderNumberingRun::~OrderNumberingRun()
{
    if (untilRunEnds_ && --runTables.holdingDepth == 0) {
        releaseHeldNumbers();
        runTables.claimedBefore.clear();
    }
    if (--runTables.depth == 0) {
        runTables.tables.clear();
        runTables.locks.reset();
    }
}

QString FormatOrderSequence(qint64 number)
{
    return QString(QStringLiteral("000000") + QString::number(number)).right(6);
}

QString NextOrderNumberWithPrefix(
    const QString& prefix, const QString& separator, int incrementLength, qint64 startNumber, bool skip)
{
    requireModules();
    settleSequenceDraws();
    CandidateProbe probe(skip);
    const QString lead = prefix.trimmed() + separator;
    const int length = std::min(incrementLength, maxOrderNumberLength - int(lead.size()));
    qint64 increment = startNumber >= 1 ? startNumber + 1 : lastIncrementOf(probe.headers(), lead, length) + 1;
    const QString first = lead + padded(increment, length);
    for (int tries = 0; tries < kOrderNumberProbeLimit; ++tries, ++increment) {
        const QString candidate = lead + padded(increment, length);
        if (probe.claimIfFree(candidate))
            return candidate;
    }
    throw Exception(QStringLiteral("No free order number was found: the ") + QString::number(kOrderNumberProbeLimit)
        + QStringLiteral(" numbers from ") + first
        + QStringLiteral(" on are all in use. Check the order numbering settings."));
}

QString NextOrderNumber(int orderType, bool skip)
{
    requireModules();
    settleSequenceDraws();
    const int type = std::max(orderType, 1);
    if (type > int(std::size(typeSettings)))
        throw Exception(QStringLiteral("Unknown order type ") + QString::number(orderType) + QLatin1Char('.'));
    const TypeSettings& settings = typeSettings[type - 1];
    OwnTable control(QZDM->KQDATA, "poctrl");
    control.table.First();
    const qint64 counter = integer(control.table, settings.counter);
    const QString prefix = text(control.table, settings.prefix);
    const QString counterField = QLatin1String(settings.counter);
    const auto storeCounter
        = [&control, &counterField](qint64 next) { writeCounter(control.table, counterField, next); };
    if (!prefix.trimmed().isEmpty())
        return drawFromCounter(prefix, text(control.table, settings.separator),
            int(integer(control.table, settings.segmentSize)), counter, skip, storeCounter);

    CandidateProbe probe(skip);
    const qint64 number = firstFreeSequence(
        counter, [&probe](const QString& candidate) { return probe.claimIfFree(candidate); });
    storeCounter(number);
    return FormatOrderSequence(number);
}

std::optional<qint64> PeekNextOrderSequence()
{
    requireModules();
    const TypeSettings& settings = typeSettings[0];
    qint64 counter = 0;
    {
        OwnTable control(QZDM->KQDATA, "poctrl");
        control.table.First();
        if (!text(control.table, settings.prefix).trimmed().isEmpty())
            return std::nullopt;
        counter = integer(control.table, settings.counter);
    }
    CandidateProbe probe(false);
    return firstFreeSequence(
        counter, [&probe](const QString& candidate) { return probe.wouldClaim(candidate); });
}

QString NextJobOrderNumber(const QString& job, bool skip)
{
    requireModules();
    NumberingJob = job;
    QString separator;
    {
        OwnTable control(QZDM->KQDATA, "poctrl");
        control.table.First();
        separator = text(control.table, "jobsep");
    }
    const int length = JobIncLength.trimmed().toInt();
    if (!separator.isEmpty() && length > 0 && JCPresent)
        return NextOrderNumberWithPrefix(job.trimmed(), separator, length, 0, skip);
    return NextOrderNumber(1, skip);
}

QString NextUserOrderNumber(bool skip)
{
    requireModules();
    if (UserID.trimmed().isEmpty())
        return NextOrderNumber(1, skip);
    return drawFromRecord(GFDM->GFDATA, "users", UserID, "userseparator", "userincrement", skip);
}

QString NextLocationOrderNumber(const QString& location, bool skip)
{
    requireModules();
    if (location.trimmed().isEmpty())
        return NextOrderNumber(1, skip);
    return drawFromRecord(QZDM->KQDATA, "location", location, "locseparator", "locincrement", skip);
}
