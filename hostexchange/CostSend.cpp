#include "hostexchange/CostSend.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <QDateTime>
#include <QFileInfo>

#include "data/FolderSettings.h"
#include "data/host/HostAccountRules.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQEQDM.h"
#include "data/host/UKQJCDM.h"
#include "hostexchange/CostPendingFiles.h"
#include "hostexchange/CostSendOwed.h"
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
    // What earlier sends delivered and the host never took, found before
    // anything is written: a kill from here on leaves no import file in the
    // host's folder that the host has taken.
    costsend::HostJournal jobCostJournal;
    costsend::HostJournal equipmentJournal;
    costsend::Owed owedJobCost;
    costsend::Owed owedEquipment;
    if (!result.resend) {
        jobCostJournal = costsend::readJournal(options.journals.jobCost);
        equipmentJournal = costsend::readJournal(options.journals.equipment);
        owedJobCost = costsend::findOwed(options.destination, JobCostFile, committed, jobCostJournal, options.hostTook);
        owedEquipment
            = costsend::findOwed(options.destination, EquipmentFile, committed, equipmentJournal, options.hostTook);
        // Emptied only once neither file is in doubt: a question cancelled
        // leaves the host's folder as it was. Emptied first, before anything
        // is written: this send may die before delivering its own, and an
        // import run by hand would take them again.
        for (const auto& [name, owed] :
            { std::pair { &JobCostFile, &owedJobCost }, std::pair { &EquipmentFile, &owedEquipment } })
            if (owed->emptyImportFile)
                ImportFiles::Save(options.destination, *name, {});
    }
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

    // What earlier sends owe the host, in front of this send's.
    for (auto [file, owed] : { std::pair { &result.jobCost, &owedJobCost }, std::pair { &result.equipment, &owedEquipment } }) {
        file->lines = owed->lines + file->lines;
        file->covered = owed->covered;
    }
    result.jobCost.written = true;
    result.equipment.written = !result.equipment.lines.isEmpty();
    try {
        costsend::writePending(result.jobCost, options.destination, std::min(owedJobCost.first, result.sequence),
            result.sequence, jobCostJournal);
        if (result.equipment.written)
            costsend::writePending(result.equipment, options.destination,
                std::min(owedEquipment.first, result.sequence), result.sequence, equipmentJournal);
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
            if (!file->pending.isEmpty())
                costsend::recordDelivery(*file, destination);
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
    if (const std::optional<QByteArray> record = InheritedLock::HeldRecord(destination, ImportLockFile))
        return costsend::importRunningMessage(*record);
    // The pending files the host's programs were started on hold their lock
    // whatever became of the lock file.
    for (const QString& name : costsend::pendingNames(destination)) {
        if (InheritedLock::HeldRecord(destination, name))
            return costsend::importRunningMessage(QByteArray());
    }
    return std::nullopt;
}

std::vector<std::unique_ptr<InheritedLock>> CostSend::LockImports(const QString& destination, const CostSendResult& sent)
{
    const QString record = QStringList { QString::number(sent.sequence), SessionUserName,
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) }
                               .join(QLatin1Char('\n'));
    std::vector<std::unique_ptr<InheritedLock>> locks;
    locks.push_back(InheritedLock::Take(destination, ImportLockFile, record.toUtf8()));
    if (!locks.back())
        throw Exception(costsend::importRunningMessage(
            InheritedLock::HeldRecord(destination, ImportLockFile).value_or(QByteArray())));
    for (const CostSendFile* file : { &sent.jobCost, &sent.equipment }) {
        if (file->pending.isEmpty())
            continue;
        locks.push_back(InheritedLock::Hold(destination, QFileInfo(file->pending).fileName()));
        if (!locks.back())
            throw Exception(costsend::importRunningMessage(QByteArray()));
    }
    return locks;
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
