#include "hostexchange/CostSend.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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
#include "platform/settings/Paths.h"

// Named, so that a build merging the sources of the folder keeps these
// apart from the other sends'.
namespace costsend {

using fieldaccess::fieldOf;
using fieldaccess::text;

struct PendingFile {
    QString path;
    int first = 0;
    int last = 0;
};

std::vector<PendingFile> pendingFiles(const QString& destination, const QString& fileName)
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
        if (match.hasMatch())
            found.push_back({ folder.filePath(name), match.captured(1).toInt(), match.captured(2).toInt() });
    }
    return found;
}

void removeFile(const QString& path)
{
    if (QFile::exists(path) && !QFile::remove(path))
        throw Exception(QStringLiteral("The file %1 cannot be removed.").arg(QDir::toNativeSeparators(path)));
}

// A pending file's first line: the size the host's journal had when the
// file was written. Only a run the host recorded after it can have taken
// the file's lines: an earlier run of the same lines was another send's.
const QString journalMark = QStringLiteral("#host journal at ");

struct PendingContent {
    qint64 journalAt = 0;
    QStringList lines;
};

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The file %1 cannot be read.").arg(QDir::toNativeSeparators(path)));
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

PendingContent readPending(const QString& path)
{
    PendingContent content { 0, readLines(path) };
    if (!content.lines.isEmpty() && content.lines.first().startsWith(journalMark))
        content.journalAt = content.lines.takeFirst().mid(journalMark.size()).toLongLong();
    return content;
}

qint64 journalSize(const QString& journal) { return journal.isEmpty() ? 0 : QFileInfo(journal).size(); }

// Whether the host's journal records, from the offset on, a run that took
// exactly lines.
bool hostTook(const QString& journal, const PendingContent& sent)
{
    if (journal.isEmpty() || !QFileInfo::exists(journal))
        return false;
    QFile file(journal);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(std::min(sent.journalAt, file.size())))
        throw Exception(QStringLiteral("The host's import journal %1 cannot be read.")
                            .arg(QDir::toNativeSeparators(journal)));
    std::optional<QStringList> run;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QLatin1Char('#'))) {
            if (run == sent.lines)
                return true;
            run.emplace();
        } else if (run && !line.isEmpty()) {
            *run << line;
        }
    }
    return run == sent.lines;
}

struct OwedFile {
    PendingFile file;
    QStringList lines;
};

// The pending files of committed sequences whose lines the host has not
// taken, oldest first. Files of sequences never committed, files whose
// sequences another file covers and files the host took are removed.
std::vector<OwedFile> owedFiles(const QString& destination, const QString& fileName, int committed,
    const QString& journal)
{
    std::vector<PendingFile> committedFiles;
    for (const PendingFile& file : pendingFiles(destination, fileName)) {
        if (file.last > committed)
            removeFile(file.path);
        else
            committedFiles.push_back(file);
    }
    std::vector<OwedFile> owed;
    for (const PendingFile& file : committedFiles) {
        const bool covered
            = std::any_of(committedFiles.begin(), committedFiles.end(), [&file](const PendingFile& other) {
                  return &other != &file && other.first <= file.first && file.last <= other.last;
              });
        const PendingContent content = covered ? PendingContent() : readPending(file.path);
        if (covered || content.lines.isEmpty() || hostTook(journal, content))
            removeFile(file.path);
        else
            owed.push_back({ file, content.lines });
    }
    std::sort(owed.begin(), owed.end(),
        [](const OwedFile& a, const OwedFile& b) { return a.file.first < b.file.first; });
    return owed;
}

// The send's lines of one file after the lines owed from earlier sends.
void takeOwed(CostSendFile& file, const QString& destination, int committed, const QString& journal, int& first)
{
    QStringList lines;
    for (const OwedFile& owed : owedFiles(destination, file.fileName, committed, journal)) {
        lines << owed.lines;
        file.covered << owed.file.path;
        first = std::min(first, owed.file.first);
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
        // Files of a sequence that is not committed are never delivered.
        QFile::remove(result.jobCost.pending);
        if (!result.equipment.pending.isEmpty())
            QFile::remove(result.equipment.pending);
        throw;
    }
    return result;
}

void CostSend::Deliver(const CostSendResult& sent, const QString& destination)
{
    for (const CostSendFile* file : { &sent.jobCost, &sent.equipment }) {
        if (!file->written)
            continue;
        // The files this one covers go first: its pending file, which stays
        // until the host takes its lines, owes theirs too.
        for (const QString& covered : file->covered)
            costsend::removeFile(covered);
        ImportFiles::Save(destination, file->fileName, file->lines);
    }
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
