/*
 * Checks the drawing of order numbers: which number a draw gives for a set of stored orders,
 * claims and counter settings, and who holds it afterwards. A test builds a data folder, opens the
 * modules on it, draws through the global functions and then reads the counter and USERLOCKS back
 * from the folder. The code under test works on process-wide state (UserID, JCPresent, KQJCDM,
 * GFDM, QZDM), so the fixture resets its share around each test and records must go in after the
 * folder is opened. Competing workstations are either rows written under other session names or
 * separate peer processes on the same folder.
 */
#include "data/OrderNumbering.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include "data/DocumentLocks.h"
#include "data/FolderSettings.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tables/TableMap.h"
#include "tests/data/DataFixture.h"
#include "tests/data/GfdmPeer.h"
#include "tests/data/NumberingModules.h"
#include "tests/data/host/HostLedgerFixture.h"
#include "tests/support/TestSupport.h"

using datafixture::AppendRecord;
using datafixture::FirstValue;

namespace {

// The session this process draws as: SetUp puts it in UserID, the modules are opened under it, and
// claimHolder must return it for a number that a draw has claimed.
const QString session = QStringLiteral("JSMITH");

QString str(const char* text) { return QString::fromLatin1(text); }

// openFolder may be called again within one test, so table-driven tests give each case a folder of
// its own and no case sees the orders, claims or counter of the one before.
class OrderNumberingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These globals outlive a test, so a value left by an earlier one would change which
        // sequence a job draw uses or what NumberingJob shows.
        UserID = session;
        JCPresent = false;
        KQJCDM = nullptr;
        NumberingJob.clear();
    }
    void TearDown() override
    {
        // The session table was opened on GFDM's database, so it is let go before the modules.
        // openFolder keeps the same order.
        otherSession.reset();
        modules.reset();
        JCPresent = false;
        // The host commitments test points KQJCDM at a local object of its own, which is gone by
        // the time this runs; the pointer must not reach the next test.
        KQJCDM = nullptr;
    }

    // A fresh data folder with the control records; the modules are opened on it.
    void openFolder(const QVariantMap& poctrl, const QVariantMap& control = {})
    {
        // Both are released before the folder is made afresh under the same name, since they still
        // have the previous folder's files open.
        otherSession.reset();
        modules.reset();
        // The trailing slash belongs to the value.
        folder = testsupport::freshDir(QStringLiteral("numbering")) + QLatin1Char('/');
        datafixture::CreateEmptyDataFolder(folder);
        // The control records are in place before the modules open, so the modules find them from
        // the start. Records a case adds later, such as orders and claims, go in beside the open
        // modules.
        AppendRecord(folder, str("poctrl"), poctrl);
        AppendRecord(folder, str("control"), control);
        modules = std::make_unique<numberingtest::NumberingModules>(folder, session);
    }
    void addOrders(const char* table, const QStringList& numbers)
    {
        for (const QString& number : numbers)
            AppendRecord(folder, str(table), { { str("ponumber"), number } });
    }
    // Claims of the session OTHER, which is running: a table of this process
    // holds its session row, as OTHER's program would.
    void claimForOtherSession(const QStringList& numbers)
    {
        // The session row is made once per folder and only when there is something to claim, so a
        // case without foreign claims has no second session running. Claims whose owner has no
        // such row count as left behind, which the cases with GONE rely on.
        if (!otherSession && !numbers.isEmpty())
            otherSession = datafixture::RunningSession(GFDM->GFDATA, str("OTHER"));
        for (const QString& number : numbers)
            AppendRecord(folder, str("userlocks"),
                { { str("userid"), str("OTHER") }, { str("doctype"), DocumentType::PurchaseOrder },
                    { str("docid"), number } });
    }
    // A folder holding these orders, history orders and claims (this
    // session's claimed through the claims module, as a draw would).
    void arrange(const QVariantMap& poctrl, const QStringList& headers, const QStringList& history,
        const QStringList& claimedByOthers, const QStringList& claimedByThisSession)
    {
        // The folder comes first because the claims need GFDM opened on it. An ASSERT in here
        // leaves only this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop
        // the test as well.
        openFolder(poctrl);
        addOrders("poheader", headers);
        addOrders("histpoh", history);
        claimForOtherSession(claimedByOthers);
        // ClaimDocument returns no value when the claim was obtained; anything else means the
        // number was already taken and the case is set up wrongly.
        for (const QString& number : claimedByThisSession)
            ASSERT_EQ(GFDM->ClaimDocument(DocumentType::PurchaseOrder, number), std::nullopt);
    }
    // Starts a workstation whose run draws one number and holds it; returns
    // what it printed up to "HOLDING".
    QStringList startHoldingRun(QProcess& run, const char* sessionName)
    {
        // The arguments ask for one number of type 1 in hold mode. The process belongs to the
        // caller and goes on holding its number after this returns, until the caller kills it.
        run.start(str(ORDER_NUMBERING_PEER), { folder, str(sessionName), str("1"), str("1"), str("hold") });
        QStringList printed;
        if (!run.waitForStarted()) {
            ADD_FAILURE() << "the holding workstation did not start";
            return printed;
        }
        // Output can arrive in pieces, so reading goes on until the marker is there. If nothing
        // comes within 60 seconds, or the peer ends early, the failure shows what was printed so
        // far, which includes a peer's ERROR line.
        while (!printed.contains(str("HOLDING"))) {
            if (!run.waitForReadyRead(60000)) {
                ADD_FAILURE() << printed.join(u' ').toStdString();
                break;
            }
            // Only complete lines are taken; the start of a line stays in the buffer until the
            // rest arrives.
            while (run.canReadLine())
                printed << QString::fromUtf8(run.readLine()).trimmed();
        }
        return printed;
    }
    QString claimHolder(const QString& number)
    {
        // Opens USERLOCKS anew for each look and finds the row by document type and number. An
        // empty result means that nobody claims the number, which tests use to show that a claim
        // was released or never written.
        TtbTable locks(&GFDM->GFDATA);
        locks.SetTableName(str("userlocks"));
        locks.Open();
        return locks.FindKey({ DocumentType::PurchaseOrder, number })
            ? locks.FieldByName(str("userid")).AsString()
            : QString();
    }

    // Takes the place of the user's dialogs and keeps the messages shown, so a test can check that
    // a draw stayed silent.
    ScriptedDialogService dialogs;
    QString folder;
    std::unique_ptr<numberingtest::NumberingModules> modules;
    // As long as this table lives, the session OTHER counts as running and its claims take their
    // numbers.
    std::unique_ptr<TtbTable> otherSession;
};

// One draw with the folder it is made on and what it must give. Fields left out of a case keep
// their defaults, so a case without counterTable says nothing about the counter.
struct NumberingCase {
    const char* description;
    QVariantMap poctrl;
    QVariantMap control;
    QVariantMap user; // the USERS record of JSMITH, when any
    QVariantMap location; // one LOCATION record, when any
    QStringList headers;
    QStringList history;
    QStringList claimedByOthers;
    bool jcPresent = false;
    // A function, not a number, because the draw may run only after the case's folder and records
    // exist.
    std::function<QString()> draw;
    QString expected;
    // The counter afterwards: table, field, value (no table: not checked).
    const char* counterTable = nullptr;
    const char* counterField = nullptr;
    qint64 counter = 0;
};

// The user's own prefix and next number. The row carries this session's name, as the user draw
// takes the settings of the session that draws.
QVariantMap userRecord(const char* prefix, int nextNumber)
{
    return { { str("userid"), session }, { str("poprefix"), str(prefix) }, { str("nextpono"), nextNumber } };
}

// Separator and increment length for user and location numbers. They go in the control record,
// while those of the numbered types and of jobs stand in poctrl.
QVariantMap separators(const char* userSeparator, int userLength, const char* locationSeparator, int locationLength)
{
    return { { str("userseparator"), str(userSeparator) }, { str("userincrement"), userLength },
        { str("locseparator"), str(locationSeparator) }, { str("locincrement"), locationLength } };
}

// The counters differ by kind: with type 1 unprefixed the counter stays on the number given (120
// gives 000120 and remains 120), while a prefixed sequence leaves it one above. Type 2 at 15 finds
// S-0015 stored, gives S-0016 and leaves 17.
TEST_F(OrderNumberingTest, MethodsWithPrefixesSkipsAndSizes)
{
    // Shared by the cases that fall back to the purchase-order sequence: 000120 as the result
    // shows that the user or location settings were not used.
    const QVariantMap type1At120 = { { str("ponextno"), 120 } };
    // The increment gets what 12 characters leave: AB- takes 3, so 10 digits are cut to 9 and 41
    // is followed by 000000042. Numbering resumes after existing orders when one is numbered with
    // the bare prefix and separator: P/0007 and P/0009 alone give P/0001, but with an order P/
    // beside them the result is P/0010. Jobs behave alike, with 1200- and 1200-004 giving
    // 1200-005. A type 3 counter of 1 also starts from the existing orders, here from U/001 in the
    // history.
    const std::vector<NumberingCase> cases = {
        { "engine: the increment is cut to fit 12 characters", type1At120, {}, {}, {}, {}, {}, {}, false,
            [] { return NextOrderNumberWithPrefix(str("AB"), str("-"), 10, 41, false); }, str("AB-000000042") },
        { "engine: without an order numbered P/ the increment starts at 1", type1At120, {}, {}, {},
            { str("P/0007"), str("P/0009") }, {}, {}, false,
            [] { return NextOrderNumberWithPrefix(str(" P "), str("/"), 4, 0, false); }, str("P/0001") },
        { "engine: after the last order of P/", type1At120, {}, {}, {},
            { str("P/"), str("P/0007"), str("P/0009"), str("Q/0100") }, {}, {}, false,
            [] { return NextOrderNumberWithPrefix(str("P"), str("/"), 4, 0, false); }, str("P/0010") },
        { "type 2: a stored number is skipped, the counter ends one above",
            { { str("po2nextno"), 15 }, { str("po2prefix"), str("S") }, { str("po2sep"), str("-") },
                { str("po2segsize"), 4 } },
            {}, {}, {}, { str("S-0015") }, {}, {}, false, [] { return NextOrderNumber(2, false); }, str("S-0016"),
            "poctrl", "po2nextno", 17 },
        { "type 1 without prefix: the counter stays on the number", type1At120, {}, {}, {}, {}, {}, {}, false,
            [] { return NextOrderNumber(1, false); }, str("000120"), "poctrl", "ponextno", 120 },
        { "type 0 counts as 1; history and other sessions' claims are skipped", type1At120, {}, {}, {},
            { str("000121") }, { str("000120") }, { str("000122") }, false, [] { return NextOrderNumber(0, false); },
            str("000123"), "poctrl", "ponextno", 123 },
        { "type 3: a counter of 1 starts from the existing orders",
            { { str("po3nextno"), 1 }, { str("po3prefix"), str("U") }, { str("po3sep"), str("/") },
                { str("po3segsize"), 3 } },
            {}, {}, {}, {}, { str("U/001") }, {}, false, [] { return NextOrderNumber(3, false); }, str("U/002"),
            "poctrl", "po3nextno", 3 },
        { "type 4: a segment size beyond 12 characters is cut",
            { { str("po4nextno"), 7 }, { str("po4prefix"), str("SC") }, { str("po4sep"), str("#") },
                { str("po4segsize"), 12 } },
            {}, {}, {}, {}, {}, {}, false, [] { return NextOrderNumber(4, false); }, str("SC#000000007"),
            "poctrl", "po4nextno", 8 },
        { "job: the job's own sequence after its orders",
            { { str("jobsep"), str("-") }, { str("jobinclength"), 3 } }, {}, {}, {},
            { str("1200-"), str("1200-004") }, {}, {}, true,
            [] { return NextJobOrderNumber(str(" 1200 "), false); }, str("1200-005") },
        { "job: without host job cost the purchase-order sequence",
            { { str("ponextno"), 5 }, { str("jobsep"), str("-") }, { str("jobinclength"), 3 } }, {}, {}, {}, {}, {},
            {}, false, [] { return NextJobOrderNumber(str("1200"), false); }, str("000005") },
        { "job: without a separator the purchase-order sequence",
            { { str("ponextno"), 5 }, { str("jobinclength"), 3 } }, {}, {}, {}, {}, {}, {}, true,
            [] { return NextJobOrderNumber(str("1200"), false); }, str("000005") },
        { "user: prefix, separator and length of the settings", type1At120, separators("/", 4, "", 0),
            userRecord("JS", 8), {}, { str("JS/0008") }, {}, {}, false, [] { return NextUserOrderNumber(false); },
            str("JS/0009"), "users", "nextpono", 10 },
        { "user: without prefix the purchase-order sequence", type1At120, separators("/", 4, "", 0),
            userRecord("", 8), {}, {}, {}, {}, false, [] { return NextUserOrderNumber(false); }, str("000120") },
        { "user: an increment length of 0 gives the purchase-order sequence", type1At120,
            separators("/", 0, "", 0), userRecord("JS", 8), {}, {}, {}, {}, false,
            [] { return NextUserOrderNumber(false); }, str("000120") },
        { "user: an empty separator gives the purchase-order sequence", type1At120, separators("", 4, "", 0),
            userRecord("JS", 8), {}, {}, {}, {}, false, [] { return NextUserOrderNumber(false); }, str("000120") },
        { "location: prefix, separator and length of the settings", type1At120, separators("", 0, "-", 5), {},
            { { str("location"), str("MAIN") }, { str("poprefix"), str("MN") }, { str("nextpono"), 3 } }, {}, {},
            { str("MN-00003") }, false, [] { return NextLocationOrderNumber(str("main"), false); },
            str("MN-00004"), "location", "nextpono", 5 },
        { "location: an unknown location gives the purchase-order sequence", type1At120,
            separators("", 0, "-", 5), {},
            { { str("location"), str("MAIN") }, { str("poprefix"), str("MN") }, { str("nextpono"), 3 } }, {}, {},
            {}, false, [] { return NextLocationOrderNumber(str("YARD"), false); }, str("000120") },
    };
    for (const NumberingCase& c : cases) {
        SCOPED_TRACE(c.description);
        openFolder(c.poctrl, c.control);
        if (!c.user.isEmpty())
            AppendRecord(folder, str("users"), c.user);
        if (!c.location.isEmpty())
            AppendRecord(folder, str("location"), c.location);
        addOrders("poheader", c.headers);
        addOrders("histpoh", c.history);
        claimForOtherSession(c.claimedByOthers);
        // Set after openFolder, directly before the draw, so that the case's value is the one the
        // draw sees.
        JCPresent = c.jcPresent;

        const QString number = c.draw();

        EXPECT_EQ(number, c.expected);
        // An ordinary draw, outside a run, must leave a claim of this session on the number it
        // returned, whichever sequence the number came from.
        EXPECT_EQ(claimHolder(number), session);
        if (c.counterTable) {
            EXPECT_EQ(FirstValue(folder, str(c.counterTable), str(c.counterField)).toLongLong(), c.counter);
        }
    }
}

// The look-up a settings screen shows: what the next type-1 draw gives, with
// nothing claimed or written by looking.
TEST_F(OrderNumberingTest, ThePeekedNumberIsTheNextDrawsAndLookingTakesNothing)
{
    // With the counter at 120, history holds 000120, an order 000121 and OTHER claims 000122, so
    // 123 is next. A claim of this session does not block: with 000120 claimed by JSMITH, 120 is
    // still the answer. Without a value the caller has to draw, as a prefixed type 1 is not a
    // plain sequence.
    const struct {
        const char* description;
        QVariantMap poctrl;
        QStringList headers;
        QStringList history;
        QStringList claimedByOthers;
        QStringList claimedByThisSession;
        std::optional<qint64> expected;
    } cases[] = {
        { "the counter stays on the last number given", { { str("ponextno"), 5 } },
            { str("000001"), str("000002"), str("000003"), str("000004"), str("000005") }, {}, {}, {}, 6 },
        { "history and other sessions' claims are passed by", { { str("ponextno"), 120 } }, { str("000121") },
            { str("000120") }, { str("000122") }, {}, 123 },
        { "this session's own claim is its next number", { { str("ponextno"), 120 } }, {}, {}, {},
            { str("000120") }, 120 },
        { "a counter never set starts at 1", {}, {}, {}, {}, {}, 1 },
        { "a prefix leaves it to the counter", { { str("ponextno"), 5 }, { str("po1prefix"), str("P") } }, {},
            {}, {}, {}, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        ASSERT_NO_FATAL_FAILURE(arrange(c.poctrl, c.headers, c.history, c.claimedByOthers, c.claimedByThisSession));
        // Counted after arrange, which may itself have written claims, so the later comparison
        // shows only what looking did.
        const int claims = datafixture::RecordCount(folder, str("userlocks"));
        const QVariant counter = FirstValue(folder, str("poctrl"), str("ponextno"));

        EXPECT_EQ(PeekNextOrderSequence(), c.expected);
        // Asked twice because a look that took its number or moved the counter would give a
        // different answer the second time.
        EXPECT_EQ(PeekNextOrderSequence(), c.expected);

        EXPECT_EQ(datafixture::RecordCount(folder, str("userlocks")), claims);
        EXPECT_EQ(FirstValue(folder, str("poctrl"), str("ponextno")), counter);
        if (c.expected) {
            // Drawn last, since this does claim the number and may move the counter.
            EXPECT_EQ(NextOrderNumber(1, false), FormatOrderSequence(*c.expected));
        }
    }
}

// An import's draws in blocks, inside the transactions that store its
// orders, give what drawing number by number gives, claim nothing in
// USERLOCKS and leave the counter on the last number given.
TEST_F(OrderNumberingTest, BlockDrawsGiveTheNumbersOfDrawsOneByOne)
{
    // In the mixed case, counting from 120, the block gives 000120, passes order 000121, gives
    // 000122 although this session claims it, passes history 000123 and OTHER's 000124, and gives
    // 000125 because its claimant GONE is not running. Keys such as 000008-B and 00001 lie near
    // the block's range but take no number; 000008 itself does.
    const struct {
        const char* description;
        QVariantMap poctrl;
        QStringList headers;
        QStringList history;
        QStringList claimedByOthers;
        QStringList claimedByThisSession;
        QStringList claimedByGoneSession;
        // Another generator's draw after the second, its order stored too.
        std::function<QString()> between;
        QString betweenNumber;
        QStringList expected;
        // The counter ends on the last number given, by the block or by the draw in between. In
        // the prefix case nothing is drawn and it must stay at 7.
        qint64 counter;
    } cases[] = {
        { "from the counter on", { { str("ponextno"), 7 } }, {}, {}, {}, {}, {}, {}, {},
            { str("000007"), str("000008"), str("000009") }, 9 },
        { "a counter never set starts at 1", {}, {}, {}, {}, {}, {}, {}, {},
            { str("000001"), str("000002"), str("000003") }, 3 },
        { "orders, history orders and running sessions' claims are passed by", { { str("ponextno"), 120 } },
            { str("000121") }, { str("000123") }, { str("000124") }, { str("000122") }, { str("000125") }, {}, {},
            { str("000120"), str("000122"), str("000125") }, 125 },
        { "a key of the block that is not six digits alone", { { str("ponextno"), 7 } },
            { str("000008"), str("000008-B"), str("00001") }, {}, {}, {}, {}, {}, {},
            { str("000007"), str("000009"), str("000010") }, 10 },
        { "another draw meanwhile reads the counter the draws left", { { str("ponextno"), 7 } }, {}, {}, {}, {},
            {}, [] { return NextOrderNumber(1, true); }, str("000009"),
            { str("000007"), str("000008"), str("000010") }, 10 },
        { "a type 4 sequence without prefix meanwhile", { { str("ponextno"), 7 }, { str("po4nextno"), 8 } }, {},
            {}, {}, {}, {}, [] { return NextOrderNumber(4, true); }, str("000009"),
            { str("000007"), str("000008"), str("000010") }, 10 },
        { "a prefix leaves the drawing to NextOrderNumber", { { str("ponextno"), 7 }, { str("po1prefix"), str("P") } },
            {}, {}, {}, {}, {}, {}, {}, {}, 7 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        ASSERT_NO_FATAL_FAILURE(arrange(c.poctrl, c.headers, c.history, c.claimedByOthers, c.claimedByThisSession));
        for (const QString& number : c.claimedByGoneSession)
            AppendRecord(folder, str("userlocks"),
                { { str("userid"), str("GONE") }, { str("doctype"), DocumentType::PurchaseOrder },
                    { str("docid"), number } });
        // Counted after GONE's rows are added, so they are part of the number that must be
        // unchanged at the end.
        const int claims = datafixture::RecordCount(folder, str("userlocks"));

        // The table is on the same database as the transaction below, so the orders stored through
        // it belong to that transaction.
        TtbTable orders(&QZDM->KQDATA);
        orders.SetTableName(str("poheader"));
        orders.Open();
        const auto store = [&orders](const QString& number) {
            orders.Append();
            orders.FieldByName(str("ponumber")).SetAsString(number);
            orders.Post();
        };
        // Both are needed: KQDATA holds the orders and the counter, GFDATA holds USERLOCKS. Block
        // draws refuse to work outside them, as the last check of this test shows.
        QZDM->KQDATA.StartTransaction();
        GFDM->GFDATA.StartTransaction();
        QStringList drawn;
        {
            OrderSequenceDraws draws(true);
            // At least one pass is made, so the prefix case, which expects no numbers, still calls
            // Next and has to get no value from it.
            for (qsizetype i = 0; i < std::max<qsizetype>(c.expected.size(), 1); ++i) {
                // Falls between the second and the third block draw. With 7 and 8 given, the other
                // draw must read a counter that already stands on 8 and give 000009; the block
                // then has to continue with 000010 and not repeat 9.
                if (i == 2 && c.between) {
                    const QString number = c.between();
                    EXPECT_EQ(number, c.betweenNumber);
                    store(number);
                }
                const std::optional<QString> number = draws.Next();
                if (!number)
                    break;
                // Stored before the next draw, as an import does, so later draws meet the orders
                // of the same open transaction.
                store(*number);
                drawn << *number;
            }
        }
        // The commit keeps the orders and the counter, which are read back below.
        QZDM->KQDATA.Commit();
        GFDM->GFDATA.Rollback();

        EXPECT_EQ(drawn, c.expected);
        EXPECT_EQ(FirstValue(folder, str("poctrl"), str("ponextno")).toLongLong(), c.counter);
        EXPECT_EQ(datafixture::RecordCount(folder, str("userlocks")), claims);
    }
    // Outside the transactions another workstation could store or claim
    // any number of a block meanwhile.
    EXPECT_THROW(OrderSequenceDraws(true).Next(), Exception);
}

// Block draws kept from one transaction to the next (an import storing each
// order in a transaction of its own): what another workstation does between
// two of them to a number of the block read before is seen, and a number
// whose transaction rolled back is given again.
TEST_F(OrderNumberingTest, BlockDrawsKeptAcrossTransactionsPassByWhatOthersTookMeanwhile)
{
    // Counting from 7, the first transaction gives 000007 and 000008 would follow. Once that is
    // taken from outside, the second must give 000009 and leave the counter there. After a
    // rollback neither the order 000007 nor the counter's move remains, so 000007 comes again.
    const struct {
        const char* description;
        // Done between the first transaction and the second, with the
        // number the draws would give next.
        std::function<void(const QString&)> meanwhile;
        // False rolls back the first transaction; the second one commits in each case.
        bool firstCommits;
        QStringList expected;
        qint64 counter;
    } cases[] = {
        { "an order stored", [this](const QString& next) { addOrders("poheader", { next }); },
            true, { str("000007"), str("000009") }, 9 },
        { "a history order stored",
            [this](const QString& next) { addOrders("histpoh", { next }); }, true,
            { str("000007"), str("000009") }, 9 },
        { "a running session's claim",
            [this](const QString& next) { claimForOtherSession({ next }); }, true,
            { str("000007"), str("000009") }, 9 },
        { "nothing, the first transaction rolled back", {}, false, { str("000007"), str("000007") }, 7 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        ASSERT_NO_FATAL_FAILURE(openFolder({ { str("ponextno"), 7 } }));
        const OrderNumberingRun run;
        // Declared outside the loop so that one object serves both transactions and carries over
        // the numbers it has read. The run is declared before it and therefore outlives it.
        OrderSequenceDraws draws(true);
        QStringList drawn;
        for (const bool commit : { c.firstCommits, true }) {
            QZDM->KQDATA.StartTransaction();
            GFDM->GFDATA.StartTransaction();
            const std::optional<QString> number = draws.Next();
            ASSERT_TRUE(number.has_value());
            // The order goes into the open transaction, so it stays or disappears with the commit
            // or rollback below.
            numberingtest::StoreOrder(*number);
            drawn << *number;
            GFDM->GFDATA.Rollback();
            if (commit)
                QZDM->KQDATA.Commit();
            else
                QZDM->KQDATA.Rollback();
            // Runs once, after the first transaction has ended and before the second begins, so
            // the change stands by itself as another workstation's would.
            if (drawn.size() == 1 && c.meanwhile)
                c.meanwhile(str("000008"));
        }
        EXPECT_EQ(drawn, c.expected);
        EXPECT_EQ(FirstValue(folder, str("poctrl"), str("ponextno")).toLongLong(), c.counter);
    }
}

// A number of the kept block that another workstation's run holds when the
// next transaction draws is passed by; the draws hold theirs until they end.
TEST_F(OrderNumberingTest, BlockDrawsKeptAcrossTransactionsPassByANumberAnotherProcessHolds)
{
    openFolder({ { str("ponextno"), 7 } });
    const OrderNumberingRun run;
    OrderSequenceDraws draws(true);
    // One import step: draw, store and commit, with both transactions ended before it returns. An
    // empty string stands for no number drawn and would fail the comparisons below.
    const auto drawInTransaction = [&draws] {
        QZDM->KQDATA.StartTransaction();
        GFDM->GFDATA.StartTransaction();
        const std::optional<QString> number = draws.Next();
        if (number)
            numberingtest::StoreOrder(*number);
        GFDM->GFDATA.Rollback();
        QZDM->KQDATA.Commit();
        return number.value_or(QString());
    };
    EXPECT_EQ(drawInTransaction(), str("000007"));
    QProcess other;
    // Started between the two transactions. The other workstation gets 000008 because 000007 is
    // stored, even though this process may have read 8 as part of its block: numbers read ahead
    // but not yet given are not held.
    EXPECT_EQ(startHoldingRun(other, "WS2"), (QStringList { str("000008"), str("HOLDING") }));
    // The peer stored no order for 000008, so its hold alone makes the block pass the number by.
    EXPECT_EQ(drawInTransaction(), str("000009"));
    // In hold mode the peer waits for input that does not come, so it has to be killed; waiting
    // for its end keeps it from using the folder after the test.
    other.kill();
    ASSERT_TRUE(other.waitForFinished(5000));
}

TEST_F(OrderNumberingTest, JobNumberIsLeftForTheHeaderBuilders)
{
    openFolder({ { str("ponextno"), 5 } });
    // The number itself does not matter here. SetUp left JCPresent false and the folder has no job
    // separator, so the draw falls back to the purchase-order sequence, yet the job must be left
    // in NumberingJob all the same.
    NextJobOrderNumber(str("1200"), false);
    EXPECT_EQ(NumberingJob, str("1200"));
}

TEST_F(OrderNumberingTest, UndrawnNumberIsGivenAgainUntilStored)
{
    openFolder({ { str("ponextno"), 1 } });
    EXPECT_EQ(NextOrderNumber(1, false), str("000001"));
    // The claim from the first draw is this session's own and does not block it, so the same
    // number comes again as long as no order is stored under it.
    EXPECT_EQ(NextOrderNumber(1, false), str("000001"));
    numberingtest::StoreOrder(str("000001"));
    EXPECT_EQ(NextOrderNumber(1, false), str("000002"));
    // Storing the order also released the claim: from then on the order itself keeps the number
    // taken.
    EXPECT_EQ(claimHolder(str("000001")), QString());
}

TEST_F(OrderNumberingTest, FailsAfterTenThousandTakenCandidates)
{
    openFolder({ { str("ponextno"), 1 } });
    {
        // The 10000 records are written in one transaction and committed together. The block
        // closes the table and the guard before the draw below starts.
        TransactionGuard guard(QZDM->KQDATA);
        TtbTable headers(&QZDM->KQDATA);
        headers.SetTableName(str("poheader"));
        headers.Open();
        // Every four-digit increment is taken, so the candidates wrap round to
        // numbers in use: none may be handed out.
        for (int n = 0; n < 10000; ++n) {
            headers.Append();
            headers.FieldByName(str("ponumber")).SetAsString(QStringLiteral("Q-%1").arg(n, 4, 10, QLatin1Char('0')));
            headers.Post();
        }
        guard.Commit();
    }
    try {
        // With a last increment of 0 and no order numbered just Q-, the candidates start at
        // Q-0001, the number the message names.
        NextOrderNumberWithPrefix(str("Q"), str("-"), 4, 0, false);
        // Reached only if the draw returned. A try block is used so that the text of the message
        // can be compared, not just the fact that it threw.
        FAIL() << "a number was handed out";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(),
            str("No free order number was found: the 10000 numbers from Q-0001 on are all in use. "
                "Check the order numbering settings."));
    }
    // A draw that fails must not leave a claim behind on a candidate it tried.
    EXPECT_EQ(claimHolder(str("Q-0001")), QString());
}

TEST_F(OrderNumberingTest, HostCommitmentsAreSkippedUnlessTheSkipFlagIsSet)
{
    const QString company = createJobCostLedger();
    TtbDatabase jcm;
    jcm.SetDirectory(company + str("PVData/master_JCM"));
    {
        // The block closes this table before the host module is built on the same database.
        TtbTable commitments(&jcm);
        commitments.SetTableName(tables::hostTableName(company, str("MASTER_JCM_R12"), str("owner-r12")));
        commitments.Open();
        commitments.Append();
        // One commitment is written right justified, the other as it stands and in lower case; the
        // draws below have to recognise both as taken.
        commitments.FieldByName(str("SUB")).SetAsString(RightJustifyCode12(str("000120")));
        commitments.Post();
        commitments.Append();
        commitments.FieldByName(str("SUB")).SetAsString(str("c-7"));
        commitments.Post();
    }
    FixtureSession hostSession;
    // A message from the host module fails the test at once with its text.
    TKQJCDM jobCost(jcm, hostSession, company, [](const QString& message) { FAIL() << message.toStdString(); });
    // SetUp cleared the flag, so this shows that building the module found the host's job cost
    // data.
    ASSERT_TRUE(JCPresent);
    // The module is a local of this test, so the global is valid only until the test body ends;
    // TearDown clears it.
    KQJCDM = &jobCost;

    openFolder({ { str("ponextno"), 120 }, { str("po2nextno"), 7 }, { str("po2prefix"), str("C") },
        { str("po2sep"), str("-") }, { str("po2segsize"), 1 } });
    JCPresent = true;
    // With the flag set, 000120 is given although the host has a commitment under it, and the
    // commitments table is not even opened. This has to be checked before the draws without the
    // flag, which do look there.
    EXPECT_EQ(NextOrderNumber(1, true), str("000120"));
    EXPECT_FALSE(jobCost.COMMITMENTS.Active());
    // The counter still stands on 120 and the claim on it is this session's own, so it is the host
    // commitment that moves the draw on to 121.
    EXPECT_EQ(NextOrderNumber(1, false), str("000121"));
    // Compared without regard to case.
    EXPECT_EQ(NextOrderNumber(2, false), str("C-8"));
}

// Each pair of workstations draws 200 numbers each at once: one by one with
// claims in USERLOCKS, or (run) as a requisition run draws them, held by the
// process until it has drawn them all.
TEST_F(OrderNumberingTest, TwoWorkstationsNeverDrawTheSameNumber)
{
    openFolder({ { str("ponextno"), 1 }, { str("po2nextno"), 1 }, { str("po2prefix"), str("B") },
        { str("po2sep"), str("-") }, { str("po2segsize"), 5 } });
    // This process lets go of the folder, so the two peers are the only ones drawing on it.
    modules.reset();
    // The mode applies to the first workstation alone. In the third round WS1 therefore draws as a
    // run while WS2 writes claims, which checks that the two ways of holding a number respect each
    // other.
    const std::pair<const char*, const char*> rounds[] = { { "1", "" }, { "2", "" }, { "1", "run" } };
    for (const auto& [type, firstMode] : rounds) {
        SCOPED_TRACE(std::string(type) + " " + firstMode);
        std::vector<std::unique_ptr<QProcess>> peers;
        for (const char* name : { "WS1", "WS2" }) {
            auto peer = std::make_unique<QProcess>();
            QStringList arguments { folder, str(name), str("200"), str(type) };
            if (*firstMode != 0 && peers.empty())
                arguments << str(firstMode);
            // Both peers are started before either is waited for, so that their draws overlap.
            peer->start(str(ORDER_NUMBERING_PEER), arguments);
            ASSERT_TRUE(peer->waitForStarted());
            peers.push_back(std::move(peer));
        }
        QStringList numbers;
        for (auto& peer : peers) {
            ASSERT_TRUE(peer->waitForFinished(120000));
            const QString output = QString::fromUtf8(peer->readAllStandardOutput());
            // A peer reports its error on standard output, so the failure shows the message
            // together with the numbers drawn before it.
            EXPECT_EQ(peer->exitCode(), 0) << output.toStdString();
            numbers << output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
        EXPECT_EQ(numbers.size(), 400);
        // A set drops duplicates: 400 entries from 400 lines mean that no number was given twice.
        EXPECT_EQ(QSet<QString>(numbers.begin(), numbers.end()).size(), 400);
    }
    // Three rounds of two workstations with 200 orders each make 1200. No claims may remain, as
    // each is released when its order is stored and the run writes none.
    EXPECT_EQ(datafixture::RecordCount(folder, str("poheader")), 1200);
    EXPECT_EQ(datafixture::RecordCount(folder, str("userlocks")), 0);
}

// A run passes by the numbers other running sessions claim in USERLOCKS
// and writes no claim of its own.
TEST_F(OrderNumberingTest, ARunSkipsOtherSessionsClaimsAndWritesNone)
{
    openFolder({ { str("ponextno"), 1 } });
    claimForOtherSession({ str("000001") });
    {
        // The numbers are held for as long as this object lives, so the draw and the look at
        // USERLOCKS happen inside its block.
        const OrderNumberingRun run(OrderNumberClaims::UntilRunEnds);
        EXPECT_EQ(NextOrderNumber(1, false), str("000002"));
        EXPECT_EQ(claimHolder(str("000002")), QString());
    }
    // The one row left is OTHER's claim from the start of the test.
    EXPECT_EQ(datafixture::RecordCount(folder, str("userlocks")), 1);
}

// A run's numbers are held by its process alone: no claim is written, every
// other draw passes them by while the run lives, and when it is killed they
// are free at once with nothing left to clear.
TEST_F(OrderNumberingTest, ARunsNumbersAreHeldUntilItsProcessEnds)
{
    openFolder({ { str("ponextno"), 1 } });
    QProcess run;
    EXPECT_EQ(startHoldingRun(run, "WS1"), (QStringList { str("000001"), str("HOLDING") }));
    EXPECT_EQ(datafixture::RecordCount(folder, str("userlocks")), 0);
    // The held number is passed by, also with the counter set back to it.
    const auto setCounterBack = [] {
        // Writes the counter directly, in the control record of the open folder, so that the next
        // draw begins at the held number again.
        TtbTable control(&QZDM->KQDATA);
        control.SetTableName(str("poctrl"));
        control.Open();
        control.Edit();
        control.FieldByName(str("ponextno")).SetAsInteger(1);
        control.Post();
    };
    setCounterBack();
    // Looking has to respect the hold as well, or a settings screen would show a number that the
    // next draw does not give.
    EXPECT_EQ(PeekNextOrderSequence(), 2);
    EXPECT_EQ(NextOrderNumber(1, false), str("000002"));
    // Gives back the claim this draw made, since no order is stored under 000002.
    GFDM->UnlockDocument(DocumentType::PurchaseOrder, str("000002"));

    run.kill();
    // The hold ends with the process, so the draw must not start before the process is really
    // gone.
    ASSERT_TRUE(run.waitForFinished(5000));
    setCounterBack();
    EXPECT_EQ(NextOrderNumber(1, false), str("000001"));
    EXPECT_EQ(claimHolder(str("000001")), session);
}

// Another workstation keeps the workstation store locked far beyond the busy
// timeout, as a long write would: the draw waits it out instead of failing
// with "the file is in use", and succeeds once the store is free.
TEST_F(OrderNumberingTest, ADrawOutlastsAStoreKeptBusyByAnotherWorkstation)
{
    openFolder({ { str("ponextno"), 7 } });
    // A short timeout makes single attempts at the store fail quickly: the peer keeps it for 1500
    // against 50 here, so one attempt could not outlast it and the draw has to try again.
    GFDM->GFDATA.SetBusyTimeout(50);
    gfdmtest::Peer holder(folder);
    // The answer arrives once the store is locked, so the draw below is sure to meet it busy.
    ASSERT_EQ(holder.ask(str("hold-store 1500")), str("HOLDING"));
    EXPECT_EQ(NextOrderNumber(1, false), str("000007"));
    EXPECT_EQ(holder.answer(), str("RELEASED"));
    EXPECT_EQ(claimHolder(str("000007")), session);
    // The waiting must also stay unseen: no message may have been shown to the user.
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// A claim left by a session that is gone does not take its number.
TEST_F(OrderNumberingTest, AClaimOfASessionThatIsGoneIsReplaced)
{
    openFolder({ { str("ponextno"), 7 } });
    // No session row is made for GONE, unlike OTHER in claimForOtherSession, and that is what
    // marks the claim as left behind.
    AppendRecord(folder, str("userlocks"),
        { { str("userid"), str("GONE") }, { str("doctype"), DocumentType::PurchaseOrder },
            { str("docid"), str("000007") } });
    EXPECT_EQ(NextOrderNumber(1, false), str("000007"));
    // The number now stands under this session, so the old claim was replaced and not just
    // ignored.
    EXPECT_EQ(claimHolder(str("000007")), session);
}

}
