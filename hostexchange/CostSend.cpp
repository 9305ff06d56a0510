#include "hostexchange/CostSend.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "data/FolderSettings.h"
#include "data/host/HostAccountRules.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQEQDM.h"
#include "data/host/UKQJCDM.h"
#include "hostexchange/HostSend.h"
#include "hostexchange/ImportFiles.h"
#include "hostexchange/OrderSend.h"
#include "inventory/StockTransactions.h"
#include "maintenance/StoreTables.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Dictionary.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"
#include "platform/os/InheritedLock.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/settings/Paths.h"

// Named, so that a build merging the sources of the folder keeps these
// apart from the other sends'.
namespace costsend {

using fieldaccess::fieldOf;
using fieldaccess::text;

// A pending file, read: the sequences it accounts for, the size the host's
// journal had when it was written and its lines.
struct PendingFile {
    QString path;
    int first = 0;
    int last = 0;
    qint64 journalAt = 0;
    QStringList lines;
};

// A link at the name is removed, never what it points at.
void removeFile(const QString& path)
{
    if (const QString failure = RemoveFile(path); !failure.isEmpty())
        throw Exception(
            QStringLiteral("The file %1 cannot be removed: %2").arg(QDir::toNativeSeparators(path), failure));
}

// A pending file's first line: the size the host's journal had when the
// file was written. Only a run the host recorded after it can have taken
// the file's lines: an earlier run of the same lines was another send's.
const QString journalMark = QStringLiteral("#host journal at ");

// Read as a plain file of its own: a link, pipe or hard link a neighbour put
// at the name since the folder was listed is refused, so that nothing else
// reaches the host's file.
QStringList readLines(const QString& path)
{
    QByteArray bytes;
    if (const QString failure = ReadFileWhole(path, bytes); !failure.isEmpty())
        throw Exception(
            QStringLiteral("The file %1 cannot be read: %2").arg(QDir::toNativeSeparators(path), failure));
    QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void readPending(PendingFile& file)
{
    file.lines = readLines(file.path);
    if (!file.lines.isEmpty() && file.lines.first().startsWith(journalMark))
        file.journalAt = file.lines.takeFirst().mid(journalMark.size()).toLongLong();
}

// The pending files of fileName in destination whose sequences the database
// committed, read, by their first sequence; the files of sequences it never
// committed (the send died before its commit) are removed: their rows are
// still unsent.
std::vector<PendingFile> committedFiles(const QString& destination, const QString& fileName, int committed)
{
    const QRegularExpression pattern(QStringLiteral("^%1\\.(\\d+)-(\\d+)\\.pending$")
                                         .arg(QRegularExpression::escape(fileName)),
        QRegularExpression::CaseInsensitiveOption);
    const QDir folder(ImportFiles::Path(destination, QString()));
    std::vector<PendingFile> found;
    // A link under a pending file's name is not ours: what it points at
    // never goes into the host's file.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        PendingFile file;
        file.path = folder.filePath(name);
        file.first = match.captured(1).toInt();
        file.last = match.captured(2).toInt();
        if (file.last > committed) {
            removeFile(file.path);
            continue;
        }
        readPending(file);
        found.push_back(std::move(file));
    }
    std::sort(found.begin(), found.end(),
        [](const PendingFile& a, const PendingFile& b) { return a.first < b.first; });
    return found;
}

qint64 journalSize(const QString& journal) { return journal.isEmpty() ? 0 : QFileInfo(journal).size(); }

// Whether the host's journal records, from the offset on, a run that took
// exactly lines.
bool hostTook(const QString& journal, qint64 from, const QStringList& lines)
{
    if (journal.isEmpty() || !QFileInfo::exists(journal))
        return false;
    QByteArray content;
    if (const QString failure = ReadFileWhole(journal, content); !failure.isEmpty())
        throw Exception(QStringLiteral("The host's import journal %1 cannot be read: %2.")
                            .arg(QDir::toNativeSeparators(journal), failure));
    std::optional<QStringList> run;
    for (const QString& line :
        QString::fromUtf8(content.mid(std::min(from, content.size()))).split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QLatin1Char('#'))) {
            if (run == lines)
                return true;
            run.emplace();
        } else if (run && !line.isEmpty()) {
            *run << line;
        }
    }
    return run == lines;
}

bool covers(const PendingFile& outer, const PendingFile& inner)
{
    return &outer != &inner && outer.first <= inner.first && inner.last <= outer.last;
}

// How many of file's leading lines the host has taken: all of them when its
// journal shows a run of them after the file was written; else the lines of
// the longest earlier file it covers whose lines lead its own and which the
// host took. That earlier file was in the host's folder when the send that
// wrote file died before delivering it, and an import run by hand took it.
qsizetype linesTaken(const PendingFile& file, const std::vector<PendingFile>& files, const QString& journal)
{
    if (file.lines.isEmpty() || hostTook(journal, file.journalAt, file.lines))
        return file.lines.size();
    qsizetype taken = 0;
    for (const PendingFile& earlier : files) {
        if (covers(file, earlier) && earlier.lines.size() > taken
            && file.lines.mid(0, earlier.lines.size()) == earlier.lines
            && hostTook(journal, earlier.journalAt, earlier.lines))
            taken = earlier.lines.size();
    }
    return taken;
}

// Puts in front of the send's lines of one file what earlier sends owe the
// host of it: of each pending file no other covers, the lines the host has
// not taken. Every committed pending file is left for Deliver to remove once
// the send's own file is in the host's folder: until then they tell what
// the host may still take from it. first becomes the first sequence owed.
void takeOwed(CostSendFile& file, const QString& destination, int committed, const QString& journal, int& first)
{
    const std::vector<PendingFile> files = committedFiles(destination, file.fileName, committed);
    QStringList lines;
    for (const PendingFile& pending : files) {
        file.covered << pending.path;
        const bool covered = std::any_of(
            files.begin(), files.end(), [&pending](const PendingFile& other) { return covers(other, pending); });
        if (covered)
            continue;
        const qsizetype taken = linesTaken(pending, files, journal);
        if (taken == pending.lines.size())
            continue;
        lines << pending.lines.mid(taken);
        first = std::min(first, pending.first);
    }
    file.lines = lines + file.lines;
}

class SendRun final {
public:
    explicit SendRun(TtbDatabase& data)
        : control(&data)
        , transactions(&data)
        , items(&data)
        , classes(&data)
        , locations(&data)
        , store(FindStoreTable(data, QStringLiteral("ictrans")))
    {
        control.SetTableName(QStringLiteral("control"));
        OpenForSend(transactions, "ictrans", "counter", QStringLiteral("stock transaction"));
        OpenForSend(items, "itmmastr", "itemcode", QStringLiteral("item"));
        OpenForSend(classes, "icclass", "class", QStringLiteral("item class"));
        OpenForSend(locations, "location", "location", QStringLiteral("location"));
    }

    const CostItem& item(const QString& code)
    {
        const QString key = code.toLower();
        auto found = items_.find(key);
        if (found == items_.end()) {
            CostItem read;
            if (items.Locate(QStringLiteral("itemcode"), code, loCaseInsensitive)) {
                read.description = text(items, "itemdescription");
                read.costingMethod = fieldOf(items, "costingmethod").AsInteger();
                const QString itemClass = text(items, "class");
                if (classes.Locate(QStringLiteral("class"), itemClass, loCaseInsensitive)) {
                    read.stockAccount = text(classes, "stockaccount").trimmed();
                    read.costAccount = text(classes, "costaccount").trimmed();
                    read.revenueAccount = text(classes, "revaccount").trimmed();
                }
            }
            found = items_.emplace(key, read).first;
        }
        return found->second;
    }

    const QString& prefix(const QString& location)
    {
        auto found = prefixes_.find(location);
        if (found == prefixes_.end())
            found = prefixes_
                        .emplace(location,
                            locations.Locate(QStringLiteral("location"), location, loCaseInsensitive)
                                ? text(locations, "prefix")
                                : QString())
                        .first;
        return found->second;
    }

    void markSent(const std::vector<qint64>& rows, int sequence)
    {
        MarkRows(store, rows, { { QStringLiteral("kqupdate"), inventory::SentFlag() },
                                  { QStringLiteral("kqpostseq"), sequence } });
    }

    TtbTable control, transactions, items, classes, locations;
    StoreTable store;

private:
    std::map<QString, CostItem> items_;
    std::map<QString, QString> prefixes_;
};

// The rows a send takes, in key order: a normal send the unsent ones (every
// row before the first flagged "T" on kqupdate;counter), claimed for the
// marks; a re-send those of its sequence.
std::vector<CostTransaction> selectRows(SendRun& run, std::optional<int> resend, std::vector<qint64>& claimed)
{
    TtbTable& t = run.transactions;
    std::vector<CostTransaction> rows;
    const CostTransactionReader reader(t);
    if (resend) {
        t.SetIndexFieldNames(QStringLiteral("kqpostseq"));
        t.SetRange({ *resend }, { *resend });
        for (t.First(); !t.Eof(); t.Next())
            rows.push_back(reader.read());
        t.CancelRange();
        return rows;
    }
    t.SetIndexFieldNames(QStringLiteral("kqupdate;counter"));
    for (t.First(); !t.Eof(); t.Next()) {
        if (text(t, "kqupdate").compare(inventory::SentFlag(), Qt::CaseInsensitive) >= 0)
            break;
        rows.push_back(reader.read());
        claimed.push_back(t.ClaimCurrentForTransaction());
    }
    return rows;
}

// The refusal while an import holds the destination's import lock; record
// is what the send that started it wrote there (sequence, session, time).
QString importRunningMessage(const QByteArray& record)
{
    const QStringList parts = QString::fromUtf8(record).split(QLatin1Char('\n'));
    if (parts.size() != 3)
        return QStringLiteral("The host's import of inventory costs started by an earlier send has not ended "
                              "yet. Send again once it has ended.");
    return QStringLiteral("The host's import of the inventory costs sent by %1 at %2 (sequence %3) has not "
                          "ended yet. Send again once it has ended.")
        .arg(parts[1], parts[2], parts[0]);
}

void writePending(CostSendFile& file, const QString& destination, int first, int last, const QString& journal)
{
    file.pending = ImportFiles::Path(destination, CostSend::PendingName(file.fileName, first, last));
    ImportFiles::Save(destination, QFileInfo(file.pending).fileName(),
        QStringList { journalMark + QString::number(journalSize(journal)) } + file.lines);
}

}

CostSend::CostSend(TtbDatabase& data, CostAccountRules rules, std::function<void(int, int)> progress)
    : data_(data)
    , rules_(std::move(rules))
    , progress_(std::move(progress))
{
}

QString CostSend::PendingName(const QString& fileName, int first, int last)
{
    return QStringLiteral("%1.%2-%3.pending").arg(fileName).arg(first).arg(last);
}

CostSendResult CostSend::Run(const CostSendOptions& options)
{
    using costsend::fieldOf;
    CostSendResult result;
    result.jobCost.fileName = JobCostFile;
    result.equipment.fileName = EquipmentFile;
    result.resend = options.resendSequence.has_value();
    // An import still running may yet take the files this send would
    // replace, or be taking them now.
    if (const std::optional<QString> running = ImportRunning(options.destination))
        throw Exception(*running);

    TransactionGuard transaction(data_);
    costsend::SendRun run(data_);
    OpenControl(run.control);
    CostFileSettings file;
    file.control = CostControlAccounts::read(run.control);
    file.rules = rules_;
    file.dateFormat = options.dateFormat;
    file.reference1 = JCUseRef1;
    file.reference2 = JCUseRef2;
    file.billingItem = options.sendItems;
    const int committed = fieldOf(run.control, "kqpostseq").AsInteger();
    result.sequence = result.resend ? *options.resendSequence
                                    : RaiseSendSequence(run.control, SendKinds::InventoryCosts());
    file.sequence = result.sequence;

    std::vector<qint64> claimed;
    const std::vector<CostTransaction> rows = costsend::selectRows(run, options.resendSequence, claimed);
    result.rows = int(rows.size());
    CostLines lines;
    int done = 0;
    for (const CostTransaction& row : rows) {
        if (row.carriesValue()) {
            const bool transfer = row.type == int(inventory::StockTransactionType::TransferOut);
            CostRecords::write(row, run.item(row.itemCode), run.prefix(row.location),
                transfer ? run.prefix(row.receivingLocation) : QString(), file, lines);
        }
        if (progress_)
            progress_(++done, result.rows);
    }
    result.jobCost.lines = lines.jobCost;
    result.equipment.lines = lines.equipment;
    if (result.resend) {
        result.jobCost.written = true;
        result.equipment.written = !lines.equipment.isEmpty();
        return result;
    }
    run.markSent(claimed, result.sequence);

    // What earlier sends delivered and the host never took, in front of
    // this send's.
    const CostImportJournals& journals = options.journals;
    int first = result.sequence;
    costsend::takeOwed(result.jobCost, options.destination, committed, journals.jobCost, first);
    int equipmentFirst = result.sequence;
    costsend::takeOwed(result.equipment, options.destination, committed, journals.equipment, equipmentFirst);
    result.jobCost.written = true;
    result.equipment.written = !result.equipment.lines.isEmpty();
    try {
        costsend::writePending(result.jobCost, options.destination, first, result.sequence, journals.jobCost);
        if (result.equipment.written)
            costsend::writePending(
                result.equipment, options.destination, equipmentFirst, result.sequence, journals.equipment);
        transaction.Commit();
    } catch (...) {
        // Files of a sequence that is not committed are never delivered. A
        // file left here by a failed removal is removed by the next send,
        // which finds its sequence uncommitted; the send's own error is the
        // one to report.
        (void)RemoveFile(result.jobCost.pending);
        if (!result.equipment.pending.isEmpty())
            (void)RemoveFile(result.equipment.pending);
        throw;
    }
    return result;
}

void CostSend::Deliver(const CostSendResult& sent, const QString& destination)
{
    for (const CostSendFile* file : { &sent.jobCost, &sent.equipment }) {
        if (file->written) {
            ImportFiles::Save(destination, file->fileName, file->lines);
        } else if (!sent.resend
            && QFileInfo::exists(Paths::FindCaseInsensitive(ImportFiles::Path(destination, file->fileName)))) {
            // Nothing of it is owed any more: the host took what it holds, and
            // an import run by hand would take it again.
            ImportFiles::Save(destination, file->fileName, {});
        }
        // The earlier pending files go once the import file no longer holds
        // what they held: until then they tell what the host may still take
        // from it.
        for (const QString& covered : file->covered)
            costsend::removeFile(covered);
    }
}

std::optional<QString> CostSend::ImportRunning(const QString& destination)
{
    const std::optional<QByteArray> record = InheritedLock::HeldRecord(destination, ImportLockFile);
    if (!record)
        return std::nullopt;
    return costsend::importRunningMessage(*record);
}

std::unique_ptr<InheritedLock> CostSend::LockImports(const QString& destination, int sequence)
{
    const QString record = QStringList { QString::number(sequence), SessionUserName,
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) }
                               .join(QLatin1Char('\n'));
    std::unique_ptr<InheritedLock> lock = InheritedLock::Take(destination, ImportLockFile, record.toUtf8());
    if (!lock)
        throw Exception(costsend::importRunningMessage(
            InheritedLock::HeldRecord(destination, ImportLockFile).value_or(QByteArray())));
    return lock;
}

CostImportJournals CostSend::HostJournals(const TKQJCDM* jobCost, const TKQEQDM* equipment)
{
    CostImportJournals journals;
    if (jobCost != nullptr)
        journals.jobCost = Paths::JoinPath(jobCost->HostReportPathJC, QStringLiteral("ImportedDirectCosts.txt"));
    if (equipment != nullptr)
        journals.equipment
            = Paths::JoinPath(equipment->HostReportPathEQ, QStringLiteral("ImportedEquipmentCosts.txt"));
    return journals;
}

CostAccountRules CostSend::HostRules(TKQJCDM* jobCost)
{
    // The host's answers are read once per send: a send of thousands of rows
    // asks the same few accounts again and again.
    auto prefixed = std::make_shared<std::map<QString, QString>>();
    auto jobAccounts = std::make_shared<std::map<QStringList, QString>>();
    auto units = std::make_shared<std::map<QStringList, bool>>();
    auto balancing = std::make_shared<std::map<QString, BalancingAccounts>>();
    CostAccountRules rules;
    rules.prefixBalanceSheet = [prefixed](const QString& account) {
        auto found = prefixed->find(account);
        if (found == prefixed->end())
            found = prefixed->emplace(account, PrefixBalanceSheetAccount(account)).first;
        return found->second;
    };
    rules.balancingPrefix = [balancing](const QString& account) {
        auto found = balancing->find(account);
        if (found == balancing->end()) {
            BalancingAccounts accounts;
            accounts.prefix = BalancingPrefix(account);
            accounts.receivable = IntercompanyReceivableAccount;
            accounts.payable = IntercompanyPayableAccount;
            found = balancing->emplace(account, accounts).first;
        }
        return found->second;
    };
    rules.jobCostAccount
        = [jobAccounts](const QString& job, const QString& extra, const QString& costCode, const QString& category) {
              const QStringList key { QStringLiteral("J"), job, extra, costCode, category };
              auto found = jobAccounts->find(key);
              if (found == jobAccounts->end())
                  found = jobAccounts
                              ->emplace(key,
                                  DefaultGLAccount(job, extra, costCode, category, {}, {}, {}, {}, {}))
                              .first;
              return found->second;
          };
    rules.equipmentCostAccount = [jobAccounts](const QString& equipment, const QString& equipCostCode) {
        const QStringList key { QStringLiteral("E"), equipment, equipCostCode };
        auto found = jobAccounts->find(key);
        if (found == jobAccounts->end())
            found = jobAccounts->emplace(key, DefaultGLAccount({}, {}, {}, {}, equipment, equipCostCode, {}, {}, {}))
                        .first;
        return found->second;
    };
    rules.keepsUnits = [units, jobCost](const QString& costCode, const QString& category) {
        if (jobCost == nullptr)
            return false;
        const QStringList key { costCode, category };
        auto found = units->find(key);
        if (found == units->end())
            found = units->emplace(key, OrderSend::KeepsUnits(*jobCost, costCode, category)).first;
        return found->second;
    };
    rules.suspenseAccount = SuspenseAccount;
    return rules;
}

QStringList CostSend::Sequences(TtbDatabase& data)
{
    const StoreTable store = FindStoreTable(data, QStringLiteral("ictrans"));
    db::StatementScope read(store.sql().cached(
        QStringLiteral("SELECT DISTINCT coalesce(kqpostseq, 0) FROM %1 ORDER BY 1").arg(store.table)));
    std::set<qint64> sequences;
    while (read->step())
        sequences.insert(read->columnInt(0));
    QStringList list;
    for (const qint64 sequence : sequences)
        list << QString::number(sequence).rightJustified(10, QLatin1Char(' '));
    return list;
}
