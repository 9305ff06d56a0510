#include "hostexchange/CostSend.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// What the host's journal held when a pending file was written: its size
// and digests of its first and of its last bytes up to that size, so that a
// journal the host moved aside, emptied, replaced or cut at the front (a
// year-end, a log rotation) is never read as if it still held them; and
// when the file was written. A file written before the digests were kept
// has the size alone.
struct JournalMark {
    qint64 size = 0;
    QByteArray head;
    QByteArray tail;
    QString written; // ISO date and time
};

// Whether Deliver wrote the import file from a pending file.
enum class Delivery {
    // Not recorded: a file written before sends recorded their deliveries,
    // or one whose send died between writing the import file, which still
    // holds its lines, and recording it. It may have been delivered.
    Unrecorded,
    // Not delivered: its send recorded so before its commit, and died or
    // failed before writing the import file.
    NotYet,
    // Delivered: which import file, and when, is recorded.
    Done,
};

// A pending file, read: the sequences it accounts for, the host's journal
// when it was written, the import file delivered from it and its lines.
struct PendingFile {
    QString path;
    int first = 0;
    int last = 0;
    JournalMark journal;
    Delivery delivery = Delivery::Unrecorded;
    QByteArray deliveredAs; // fileIdentity of the import file Deliver wrote (Done)
    QString deliveredAt; // when, ISO date and time; empty: not recorded
    QStringList lines;
};

// The import file in the host's folder as the send found it: its lines and
// which file it is (fileIdentity).
struct HostImportFile {
    QStringList lines;
    QByteArray identity;
};

// The host's journal of one import file as the send found it.
struct HostJournal {
    QString path;
    std::optional<QByteArray> bytes; // none: there is no journal
};

// A link at the name is removed, never what it points at.
void removeFile(const QString& path)
{
    if (const QString failure = RemoveFile(path); !failure.isEmpty())
        throw Exception(
            QStringLiteral("The file %1 cannot be removed: %2").arg(QDir::toNativeSeparators(path), failure));
}

// A pending file's first line: the host's journal when the file was
// written (JournalMark). Only a run the host recorded after it can have
// taken the file's lines: an earlier run of the same lines was another
// send's.
const QString journalMark = QStringLiteral("#host journal at ");

// The bytes each digest of a journal covers at most.
constexpr qint64 digestSpan = 4096;

QByteArray digest(const QByteArray& bytes, qint64 from, qint64 count)
{
    return QCryptographicHash::hash(QByteArrayView(bytes).sliced(from, count), QCryptographicHash::Sha256)
        .toHex()
        .left(32);
}

JournalMark markOf(const HostJournal& journal)
{
    JournalMark mark;
    mark.written = QDateTime::currentDateTime().toString(Qt::ISODate);
    const QByteArray bytes = journal.bytes.value_or(QByteArray());
    mark.size = bytes.size();
    const qint64 span = std::min(mark.size, digestSpan);
    mark.head = digest(bytes, 0, span);
    mark.tail = digest(bytes, mark.size - span, span);
    return mark;
}

QString markLine(const JournalMark& mark)
{
    return journalMark + QString::number(mark.size) + QLatin1Char(' ') + QString::fromLatin1(mark.head)
        + QLatin1Char(' ') + QString::fromLatin1(mark.tail) + QLatin1Char(' ') + mark.written;
}

JournalMark parseMark(const QString& line)
{
    const QStringList parts = line.mid(journalMark.size()).split(QLatin1Char(' '));
    JournalMark mark;
    mark.size = parts.value(0).toLongLong();
    if (parts.size() >= 4) {
        mark.head = parts[1].toLatin1();
        mark.tail = parts[2].toLatin1();
        mark.written = parts[3];
    }
    return mark;
}

// Whether the journal still holds what it held at mark: one that is gone,
// shorter, or whose first or last bytes up to the mark differ does not. Nor
// does one that held nothing then: there is nothing to compare, and a
// journal moved aside, emptied or replaced since would pass.
bool stillHolds(const HostJournal& journal, const JournalMark& mark)
{
    if (mark.size == 0)
        return false;
    if (!journal.bytes || journal.bytes->size() < mark.size)
        return false;
    if (mark.head.isEmpty())
        return true;
    const qint64 span = std::min(mark.size, digestSpan);
    return digest(*journal.bytes, 0, span) == mark.head && digest(*journal.bytes, mark.size - span, span) == mark.tail;
}

QStringList splitLines(const QByteArray& bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Read as a plain file of its own: a link, pipe or hard link a neighbour put
// at the name since the folder was listed is refused, so that nothing else
// reaches the host's file.
QStringList readLines(const QString& path)
{
    QByteArray bytes;
    if (const QString failure = ReadFileWhole(path, bytes); !failure.isEmpty())
        throw Exception(
            QStringLiteral("The file %1 cannot be read: %2").arg(QDir::toNativeSeparators(path), failure));
    return splitLines(bytes);
}

// A pending file's line after the journal's mark: the import file Deliver
// wrote from it (fileIdentity) and when; nothing after the mark until then,
// which a program that recorded only which file was delivered reads as a
// file of which nothing is recorded, and judges as it judged every file.
const QString deliveredMark = QStringLiteral("#delivered as ");

void readPending(PendingFile& file)
{
    file.lines = readLines(file.path);
    if (!file.lines.isEmpty() && file.lines.first().startsWith(journalMark))
        file.journal = parseMark(file.lines.takeFirst());
    if (file.lines.isEmpty() || !file.lines.first().startsWith(deliveredMark))
        return;
    const QStringList delivered = file.lines.takeFirst().mid(deliveredMark.size()).split(QLatin1Char(' '));
    if (delivered.first().isEmpty()) {
        file.delivery = Delivery::NotYet;
        return;
    }
    file.delivery = Delivery::Done;
    file.deliveredAs = delivered.first().toLatin1();
    file.deliveredAt = delivered.value(1);
}

// Which file the status is of: a digest of its inode, time of change and
// size, so that a copy put back under its name, even one of the same bytes,
// is told from it. The device is left out: each workstation numbers the
// shared folder's device its own way.
QByteArray fileIdentity(const struct stat& status)
{
    const QByteArray facts = QByteArray::number(quint64(status.st_ino)) + ' '
        + QByteArray::number(qint64(status.st_ctim.tv_sec)) + '.'
        + QByteArray::number(qint64(status.st_ctim.tv_nsec)) + ' ' + QByteArray::number(qint64(status.st_size));
    return QCryptographicHash::hash(facts, QCryptographicHash::Sha256).toHex().left(32);
}

// The import file fileName in destination, read through a descriptor of its
// own; nothing when there is no such file or it is not a plain file of its
// own (then it is nothing a send wrote, and the next delivery replaces it).
HostImportFile readImportFile(const QString& destination, const QString& fileName)
{
    HostImportFile found;
    QString failure;
    const QString path = Paths::FindCaseInsensitive(ImportFiles::Path(destination, fileName));
    const int descriptor = OpenPlainFile(path, O_RDONLY, failure);
    if (descriptor < 0)
        return found;
    struct stat status { };
    QFile file;
    if (::fstat(descriptor, &status) == 0
        && file.open(descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        found.lines = splitLines(file.readAll());
        found.identity = fileIdentity(status);
    }
    ::close(descriptor);
    return found;
}

QRegularExpression pendingPattern(const QString& fileName)
{
    return QRegularExpression(
        QStringLiteral("^%1\\.(\\d+)-(\\d+)\\.pending$").arg(QRegularExpression::escape(fileName)),
        QRegularExpression::CaseInsensitiveOption);
}

// The names of the pending files of both import files in destination.
QStringList pendingNames(const QString& destination)
{
    const QRegularExpression jobCost = pendingPattern(CostSend::JobCostFile);
    const QRegularExpression equipment = pendingPattern(CostSend::EquipmentFile);
    QStringList names;
    for (const QString& name : QDir(ImportFiles::Path(destination, QString()))
                                   .entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name))
        if (jobCost.match(name).hasMatch() || equipment.match(name).hasMatch())
            names << name;
    return names;
}

// The pending files of fileName in destination whose sequences the database
// committed, read, by their first sequence; the files of sequences it never
// committed (the send died before its commit) are removed: their rows are
// still unsent.
std::vector<PendingFile> committedFiles(const QString& destination, const QString& fileName, int committed)
{
    const QRegularExpression pattern = pendingPattern(fileName);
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

// The host's journal at path, read whole as a plain file of its own.
HostJournal readJournal(const QString& path)
{
    HostJournal journal { path, std::nullopt };
    if (path.isEmpty() || !QFileInfo(path).exists())
        return journal;
    QByteArray bytes;
    if (const QString failure = ReadFileWhole(path, bytes); !failure.isEmpty())
        throw Exception(QStringLiteral("The host's import journal %1 cannot be read: %2")
                            .arg(QDir::toNativeSeparators(path), failure));
    journal.bytes = std::move(bytes);
    return journal;
}

// Whether the host's journal records, from the offset on, a run that took
// exactly lines.
bool hostTook(const HostJournal& journal, qint64 from, const QStringList& lines)
{
    if (!journal.bytes)
        return false;
    const QByteArray after = journal.bytes->mid(std::min<qint64>(from, journal.bytes->size()));
    std::optional<QStringList> run;
    for (const QString& line : QString::fromUtf8(after).split(QStringLiteral("\r\n"))) {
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

// Whether the host took a pending file's lines, or why the program cannot
// tell (took empty).
struct Verdict {
    std::optional<bool> took;
    CostSendDoubt::Reason doubt = CostSendDoubt::Reason::ImportMayRun;
};

// Whether the host took the lines of pending files: the user's answer where
// one was given, else the journal's where it can show it.
class TakenFiles final {
public:
    TakenFiles(const HostJournal& journal, const HostImportFile& inHostFolder,
        const std::vector<PendingFile>& files, const std::map<QString, bool>& answers)
        : journal_(journal)
        , inHostFolder_(inHostFolder)
        , files_(files)
        , answers_(answers)
    {
    }

    Verdict judge(const PendingFile& file) const
    {
        using Reason = CostSendDoubt::Reason;
        if (const auto answer = answers_.find(QFileInfo(file.path).fileName()); answer != answers_.end())
            return { answer->second };
        if (file.lines.isEmpty())
            return { true };
        // What the host took of the earlier files it carries is theirs to
        // tell (linesTaken).
        if (file.delivery == Delivery::NotYet)
            return { false };
        // A journal that held nothing then shows a run of the file wherever
        // it stands; one that changed since is not read from the mark on.
        const bool holds = stillHolds(journal_, file.journal);
        if ((holds || file.journal.size == 0) && hostTook(journal_, file.journal.size, file.lines))
            return { true };
        if (file.journal.size == 0)
            return { std::nullopt, Reason::JournalWasEmpty };
        if (!holds)
            return { std::nullopt, Reason::JournalChanged };
        // A copy put back (a backup of the export folder restored while the
        // host imports) frees the locks the import holds: it may be taking
        // the file the copy replaced.
        if (file.delivery == Delivery::Done && deliveredLast(file)
            && inHostFolder_.identity != file.deliveredAs)
            return { std::nullopt, Reason::ImportFileReplaced };
        return { false };
    }
    bool answered(const PendingFile& file) const { return answers_.count(QFileInfo(file.path).fileName()) != 0; }

private:
    // Whether no file delivered after file covers it: then the import file in
    // the host's folder is the one Deliver wrote from it unless someone
    // replaced it.
    bool deliveredLast(const PendingFile& file) const
    {
        return std::none_of(files_.begin(), files_.end(), [&file](const PendingFile& other) {
            return other.delivery != Delivery::NotYet && covers(other, file);
        });
    }

    const HostJournal& journal_;
    const HostImportFile& inHostFolder_;
    const std::vector<PendingFile>& files_;
    const std::map<QString, bool>& answers_;
};

// A pending file the program cannot tell alone whether the host took, and why.
struct Unsure {
    const PendingFile* file = nullptr;
    CostSendDoubt::Reason reason = CostSendDoubt::Reason::ImportMayRun;
};

// How many of file's leading lines the host has taken: all of them when it
// took the file; else the lines of the longest earlier file it covers whose
// lines lead its own and which the host took. That earlier file was in the
// host's folder when the send that wrote file died before delivering it,
// and an import run by hand took it. Nothing, naming the file in doubt,
// when the host may have taken one of them but the program cannot tell.
std::optional<qsizetype> linesTaken(
    const PendingFile& file, const std::vector<PendingFile>& files, const TakenFiles& taken, Unsure& unsure)
{
    const Verdict verdict = taken.judge(file);
    if (!verdict.took) {
        unsure = { &file, verdict.doubt };
        return std::nullopt;
    }
    if (*verdict.took)
        return file.lines.size();
    qsizetype count = 0;
    for (const PendingFile& earlier : files) {
        if (!covers(file, earlier) || earlier.lines.size() <= count
            || file.lines.mid(0, earlier.lines.size()) != earlier.lines)
            continue;
        const Verdict earlierVerdict = taken.judge(earlier);
        if (!earlierVerdict.took) {
            unsure = { &earlier, earlierVerdict.doubt };
            return std::nullopt;
        }
        if (*earlierVerdict.took)
            count = earlier.lines.size();
    }
    return count;
}

bool outermost(const PendingFile& file, const std::vector<PendingFile>& files)
{
    return std::none_of(
        files.begin(), files.end(), [&file](const PendingFile& other) { return covers(other, file); });
}

// The doubt over a delivered file, with what the program knows: when it was
// delivered, and the file of a later send that carries it and was never
// delivered.
CostSendDoubt doubtOf(const Unsure& unsure, const std::vector<PendingFile>& files, const QString& fileName,
    const HostJournal& journal)
{
    const PendingFile& file = *unsure.file;
    CostSendDoubt doubt;
    doubt.pendingName = QFileInfo(file.path).fileName();
    doubt.fileName = fileName;
    doubt.first = file.first;
    doubt.last = file.last;
    doubt.written = QDateTime::fromString(file.journal.written, Qt::ISODate);
    doubt.delivered = QDateTime::fromString(file.deliveredAt, Qt::ISODate);
    doubt.records = int(file.lines.size());
    doubt.journal = journal.path;
    doubt.reason = unsure.reason;
    for (const PendingFile& later : files)
        if (covers(later, file) && outermost(later, files) && later.delivery == Delivery::NotYet)
            doubt.neverDelivered = CostSendDoubt::NeverDelivered { later.first, later.last,
                QDateTime::fromString(later.journal.written, Qt::ISODate), int(later.lines.size()),
                later.lines.mid(0, file.lines.size()) == file.lines };
    return doubt;
}

// A file recorded as not yet delivered was delivered all the same when its
// send died between writing the import file and recording it: the import
// file then holds its lines, and is not the one recorded delivered from
// another file (a later send carrying no records of its own holds the same
// lines as the file it carries). Which file was delivered, the record does
// not tell.
void settleDeliveries(std::vector<PendingFile>& files, const HostImportFile& inHostFolder)
{
    const bool recordedElsewhere
        = std::any_of(files.begin(), files.end(), [&inHostFolder](const PendingFile& file) {
              return file.delivery == Delivery::Done && file.deliveredAs == inHostFolder.identity;
          });
    if (inHostFolder.lines.isEmpty() || recordedElsewhere)
        return;
    for (PendingFile& file : files)
        if (file.delivery == Delivery::NotYet && file.lines == inHostFolder.lines)
            file.delivery = Delivery::Unrecorded;
}

// What earlier sends owe the host of one import file, found before the send
// changes anything: of each pending file no other covers, the lines the
// host has not taken, and the first sequence owed. Every committed pending
// file is listed for Deliver to remove once the send's own file is in the
// host's folder: until then they tell what the host may still take from it.
struct Owed {
    QStringList lines;
    int first = std::numeric_limits<int>::max();
    QStringList covered;
    bool emptyImportFile = false; // the host took what the import file holds
};

// Finds what is owed of fileName. A file never delivered is owed in full,
// less what the host took of the delivered files it carries. Where the
// program cannot tell alone whether the host took a delivered file, the
// user's answer in answers (by the file's name) decides; without one the
// send is refused (CostSendDoubtful). That is so when the journal cannot
// show it (it no longer holds what it held when the file was written, or
// held nothing then), when the import file in the host's folder is no
// longer the one delivered from the file, and when that import file still
// holds lines its journal does not show taken: an import run by hand in the
// host, which holds no lock, may be taking them now. Changes nothing: an
// import file the host has taken is to be emptied (emptyImportFile) only
// once no file of the send is in doubt.
Owed findOwed(const QString& destination, const QString& fileName, int committed, const HostJournal& journal,
    const std::map<QString, bool>& answers)
{
    std::vector<PendingFile> files = committedFiles(destination, fileName, committed);
    const HostImportFile inHostFolder = readImportFile(destination, fileName);
    settleDeliveries(files, inHostFolder);
    const TakenFiles taken(journal, inHostFolder, files, answers);
    Unsure doubtful; // the first file in doubt
    const auto noteDoubt = [&doubtful](const Unsure& unsure) {
        if (doubtful.file == nullptr)
            doubtful = unsure;
    };

    Owed owed;
    const PendingFile* delivered = nullptr;
    for (const PendingFile& pending : files)
        if (!inHostFolder.lines.isEmpty() && pending.lines == inHostFolder.lines
            && pending.delivery != Delivery::NotYet)
            delivered = &pending;
    if (delivered != nullptr) {
        const Verdict verdict = taken.judge(*delivered);
        if (!verdict.took)
            noteDoubt({ delivered, verdict.doubt });
        else if (*verdict.took)
            owed.emptyImportFile = true;
        else if (!taken.answered(*delivered))
            noteDoubt({ delivered, CostSendDoubt::Reason::ImportMayRun });
    }

    for (const PendingFile& pending : files) {
        owed.covered << pending.path;
        if (!outermost(pending, files))
            continue;
        Unsure unsure;
        const std::optional<qsizetype> count = linesTaken(pending, files, taken, unsure);
        if (!count) {
            noteDoubt(unsure);
            continue;
        }
        if (*count == pending.lines.size())
            continue;
        owed.lines << pending.lines.mid(*count);
        owed.first = std::min(owed.first, pending.first);
    }
    if (doubtful.file != nullptr)
        throw CostSendDoubtful(doubtOf(doubtful, files, fileName, journal));
    return owed;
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

// The send's pending file, recording that it is not yet delivered: it counts
// only once the send's transaction has committed its sequence, and then
// tells the next send, should this one die or fail before Deliver has
// written the import file, that the host cannot have taken it.
void writePending(CostSendFile& file, const QString& destination, int first, int last, const HostJournal& journal)
{
    file.pending = ImportFiles::Path(destination, CostSend::PendingName(file.fileName, first, last));
    ImportFiles::Save(destination, QFileInfo(file.pending).fileName(),
        QStringList { markLine(markOf(journal)), deliveredMark } + file.lines);
}

// Records in the send's pending file that Deliver wrote the import file from
// it, which file that is and when, so that the next send tells that file
// from a copy put back under its name. Written again when Deliver runs
// again. An import file that cannot be read back at once was replaced
// already: it is recorded as one no file in the folder matches.
void recordDelivery(const CostSendFile& file, const QString& destination)
{
    const QByteArray identity = readImportFile(destination, file.fileName).identity;
    QStringList lines = readLines(file.pending);
    QStringList marked;
    if (!lines.isEmpty() && lines.first().startsWith(journalMark))
        marked << lines.takeFirst();
    if (!lines.isEmpty() && lines.first().startsWith(deliveredMark))
        lines.removeFirst();
    marked << deliveredMark
            + (identity.isEmpty() ? QStringLiteral("replaced") : QString::fromLatin1(identity))
            + QLatin1Char(' ') + QDateTime::currentDateTime().toString(Qt::ISODate);
    ImportFiles::Save(destination, QFileInfo(file.pending).fileName(), marked + lines);
}

}

namespace costsend {

QString sequencesText(int first, int last)
{
    return first == last ? QStringLiteral("sequence %1").arg(last)
                         : QStringLiteral("sequences %1 to %2").arg(first).arg(last);
}

// "the 40 records of sequence 3"
QString recordsText(int records, int first, int last)
{
    return records == 1 ? QStringLiteral("the record of %1").arg(sequencesText(first, last))
                        : QStringLiteral("the %1 records of %2").arg(records).arg(sequencesText(first, last));
}

QString recordsText(const CostSendDoubt& doubt)
{
    return recordsText(doubt.records, doubt.first, doubt.last);
}

QString capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

QString timeText(const QDateTime& time) { return time.toString(QStringLiteral("yyyy-MM-dd HH:mm")); }

QString hostModule(const CostSendDoubt& doubt)
{
    return doubt.fileName == CostSend::EquipmentFile ? QStringLiteral("Equipment") : QStringLiteral("Job Cost");
}

// Which file was delivered and when: "The 40 records of sequence 3 went to
// icexport.Txt on 2026-12-16 14:02." Of a file whose delivery is not
// recorded, when it was sent.
QString deliveryText(const CostSendDoubt& doubt)
{
    const QString records = capitalised(recordsText(doubt));
    if (doubt.delivered.isValid())
        return QStringLiteral("%1 went to %2 on %3.").arg(records, doubt.fileName, timeText(doubt.delivered));
    if (doubt.written.isValid())
        return QStringLiteral("%1 sent on %2 went to %3.")
            .arg(records, timeText(doubt.written), doubt.fileName);
    return QStringLiteral("%1 went to %2.").arg(records, doubt.fileName);
}

// What the host's journal shows of them, and so why the program cannot tell
// whether the host took them.
QString journalText(const CostSendDoubt& doubt)
{
    const QString journal = QDir::toNativeSeparators(doubt.journal);
    switch (doubt.reason) {
    case CostSendDoubt::Reason::JournalChanged:
        return QStringLiteral(
            "The host's journal of its %1 imports (%2) no longer holds what it held when they were "
            "sent: it was moved, emptied, replaced or cut since, and cannot show whether the host "
            "took them.")
            .arg(hostModule(doubt), journal);
    case CostSendDoubt::Reason::JournalWasEmpty:
        return QStringLiteral(
            "The host's journal of its %1 imports (%2) held nothing when they were sent, and it does "
            "not show them imported: the host may have taken them before the journal was moved, "
            "emptied or replaced, an import run in the host's %1 may be taking them now, or the "
            "host never took them.")
            .arg(hostModule(doubt), journal);
    case CostSendDoubt::Reason::ImportFileReplaced:
        return QStringLiteral(
            "%1 is no longer that file: it was replaced since, as by a copy of the export folder put "
            "back, and the host's journal of its %2 imports (%3) does not show them imported. The "
            "host's import started with them may still be taking the file it replaced.")
            .arg(doubt.fileName, hostModule(doubt), journal);
    case CostSendDoubt::Reason::ImportMayRun:
        break;
    }
    return QStringLiteral(
        "%1 still holds them, and the host's journal of its %2 imports (%3) does not show them "
        "imported: an import run in the host's %2 may be taking them now.")
        .arg(doubt.fileName, hostModule(doubt), journal);
}

// What was never delivered, and so goes whatever the answer; empty when
// nothing.
QString neverDeliveredText(const CostSendDoubt& doubt)
{
    if (!doubt.neverDelivered)
        return {};
    const CostSendDoubt::NeverDelivered& later = *doubt.neverDelivered;
    QString text = capitalised(recordsText(later.records, later.first, later.last));
    if (later.written.isValid())
        text += QStringLiteral(" written on %1").arg(timeText(later.written));
    text += QStringLiteral(" never went to %1: this send sends %2")
                .arg(doubt.fileName, later.records == 1 ? QStringLiteral("it") : QStringLiteral("them"));
    if (later.leadsWithThese)
        text += QStringLiteral(", less %1 if the host has taken %2")
                    .arg(recordsText(doubt),
                        doubt.records == 1 ? QStringLiteral("that") : QStringLiteral("those"));
    return QLatin1Char(' ') + text + QLatin1Char('.');
}

// All the program knows of the delivered file in doubt.
QString knownText(const CostSendDoubt& doubt)
{
    return deliveryText(doubt) + QLatin1Char(' ') + journalText(doubt) + neverDeliveredText(doubt);
}
}

QString CostSendDoubt::Question() const
{
    return costsend::knownText(*this)
        + QStringLiteral(
            "\n\nHas the host's %1 taken %2?\n\nYes: the host holds them; they are not sent again.\nNo: "
            "the host does not hold them and no import of them runs; they are sent again.\nCancel: "
            "nothing is sent.")
              .arg(costsend::hostModule(*this), costsend::recordsText(*this));
}

QString CostSendDoubt::Refusal() const
{
    return QStringLiteral("Nothing was sent. ") + costsend::knownText(*this)
        + QStringLiteral(
            " Check in the host's %1 whether it holds %2 and that no import of them runs, then send "
            "again and answer whether the host has taken them.")
              .arg(costsend::hostModule(*this), costsend::recordsText(*this));
}

CostSendDoubtful::CostSendDoubtful(CostSendDoubt doubt)
    : Exception(doubt.Refusal())
    , doubt_(std::move(doubt))
{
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
