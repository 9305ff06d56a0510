#pragma once
// Order numbering: the four generators of new order numbers and the engine
// they share. A number is at most 12 characters: a prefix, a one-character
// separator and a zero-padded increment, or six digits for the purchase-order
// sequence without prefix. A candidate is taken while an order header, a
// history order header, a host commitment (with host job cost in use and the
// skip flag clear) or a claim of type 1 in USERLOCKS of another session that
// is running has it (a claim of a session that is gone is replaced). Look-ups
// that meet a busy store are retried (LockHandler.h).
//
// A free candidate is claimed for this session (USERLOCKS, document type 1,
// or for a run the process's own claim: OrderNumberClaims) before it is
// handed out, so two workstations drawing at once never receive the same
// number. The caller stores the order under it and releases the claim
// (TGFDM::UnlockDocument) when it is done with the order; until then the
// same session drawing again receives the same number.
//
// Every generator assumes QZDM and GFDM exist and SessionUserName is set; the
// host commitments are read through KQJCDM when JCPresent. None shows a
// message: failures are exceptions.

#include <memory>
#include <optional>

#include <QString>

// How the numbers drawn during an OrderNumberingRun are claimed.
enum class OrderNumberClaims {
    // In USERLOCKS, until the caller releases each (TGFDM::UnlockDocument):
    // the claim outlives the run, as an order being entered needs.
    Stored,
    // Held by this process alone (a name claim in the company folder's lock
    // file, db::LockFile::claimName) until the outermost such run ends, with
    // no write to any store and nothing to release after a kill: for a run
    // that stores every order it draws in one transaction of its own before
    // it ends. Every draw, whatever its kind, holds the number's name claim
    // while it decides, and a draw of this kind still skips the USERLOCKS
    // claims of other running sessions, so no two workstations receive one
    // number.
    UntilRunEnds,
};

// While one lives, the generators keep the tables they read open from one
// draw to the next instead of opening them for every number, and the company
// folder's lock file at hand: for callers that draw many numbers in a row (the
// order imports, the requisition run). What they read and write is the same.
// Runs may nest; the tables close when the outermost one ends.
class OrderNumberingRun final {
public:
    explicit OrderNumberingRun(OrderNumberClaims claims = OrderNumberClaims::Stored);
    ~OrderNumberingRun();
    OrderNumberingRun(const OrderNumberingRun&) = delete;
    OrderNumberingRun& operator=(const OrderNumberingRun&) = delete;

    // UntilRunEnds, the outermost such run: releases the numbers the run
    // holds, and the USERLOCKS claims this session made on any of them
    // before the run (the same session drawing again receives the number it
    // holds). Throws EDatabaseError when USERLOCKS cannot be written. A run
    // that ends without it (by an exception) releases what it holds in the
    // lock file only: this session's claims go with the session.
    void End();

private:
    bool untilRunEnds_ = false;
    bool ended_ = false;
};

// The job last given to NextJobOrderNumber; read by the builders of order headers.
extern QString NumberingJob;

// Taken candidates probed before a generator with a prefix gives up.
inline constexpr int kOrderNumberProbeLimit = 10000;

// The last 6 characters of "000000" followed by number (120 -> "000120").
QString FormatOrderSequence(qint64 number);

// The engine. The trimmed prefix and the separator lead the number; the
// increment length is cut so that the whole stays within 12 characters.
// start >= 1: the first increment is start + 1. start <= 0: when an order is
// numbered exactly prefix + separator, the increment follows the last order
// number (in key order) that begins with them, else it starts at 1.
// Returns the first free candidate, claimed for this session.
// Throws Exception when kOrderNumberProbeLimit candidates in a row are taken;
// EDatabaseError when a file cannot be read or the claim cannot be written.
QString NextOrderNumberWithPrefix(
    const QString& prefix, const QString& separator, int incrementLength, qint64 startNumber, bool skip);

// The next number of an order type (1-4; 0 or less counts as 1) from the
// type's counter, prefix, separator and segment size in POCTRL. With a prefix
// the counter ends one above the number given, without one equal to it.
// Throws Exception for a type above 4 or as NextOrderNumberWithPrefix;
// EDatabaseError when POCTRL cannot be read or written.
QString NextOrderNumber(int orderType, bool skip);

// The number NextOrderNumber(1, false) would give now while order type 1 has
// no prefix: the first from POCTRL ponextno up that is free as the draw sees
// it (this session's own claim included). Nothing when type 1 has a prefix.
// Claims and writes nothing: a screen may show it at any time. Throws
// EDatabaseError when a file cannot be read.
std::optional<qint64> PeekNextOrderSequence();

// Draws of the purchase-order sequence without prefix (order type 1) for an
// import that stores each order under its number before it draws the next,
// inside one transaction of the company data (QZDM->KQDATA) and one of the
// workstation store (GFDM->GFDATA). While both last no other workstation
// stores an order or writes a claim, so what is free is read once for a block
// of numbers (the orders and history orders in its range, the claims of other
// running sessions in it) rather than looked up and claimed number by number.
// A number given is held in the company folder's lock file (as a run holds
// its numbers) until this ends: the caller keeps it until its orders are
// committed. No USERLOCKS claim is written. The counter is stored once, just
// before the company transaction commits, as NextOrderNumber leaves it (the
// last number given), or at once when another generator is called meanwhile,
// which then reads it as it stands; the next draw reads it again.
// One may serve several such transactions in turn (an import storing each
// order in one of its own): the numbers its block found taken, and those it
// gave in transactions that committed, stay taken; a number the block found
// free is looked up again (an order, a history order, another running
// session's claim) once it is held, before a later transaction is given it.
// Numbers given in a transaction rolled back are free again.
class OrderSequenceDraws final {
public:
    // skip: as for NextOrderNumber (host commitments not looked at).
    explicit OrderSequenceDraws(bool skip);
    ~OrderSequenceDraws();
    OrderSequenceDraws(const OrderSequenceDraws&) = delete;
    OrderSequenceDraws& operator=(const OrderSequenceDraws&) = delete;

    // The number NextOrderNumber(1, skip) would give now; nothing when order
    // type 1 has a prefix (the caller draws by NextOrderNumber then). Throws
    // Exception outside the two transactions; EDatabaseError when a file
    // cannot be read.
    std::optional<QString> Next();

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Sets NumberingJob to job. With POCTRL jobsep set, JobIncLength above 0 and
// host job cost in use, the number is the trimmed job, the separator and the
// next increment after the job's existing orders; otherwise NextOrderNumber(1).
QString NextJobOrderNumber(const QString& job, bool skip);

// The next number of the current UserID from its USERS poprefix and nextpono
// and CONTROL userseparator and userincrement (nextpono is moved on); without
// a user id, a user record, a prefix, a separator or a length: NextOrderNumber(1).
QString NextUserOrderNumber(bool skip);

// As NextUserOrderNumber for the stock location's LOCATION record, with
// CONTROL locseparator and locincrement.
QString NextLocationOrderNumber(const QString& location, bool skip);
