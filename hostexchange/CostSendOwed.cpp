#include "hostexchange/CostSendOwed.h"

#include <algorithm>
#include <vector>

#include <QDateTime>
#include <QFileInfo>

#include "hostexchange/CostSendDoubt.h"

namespace costsend {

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
    bool answered(const PendingFile& file) const
    {
        return answers_.count(QFileInfo(file.path).fileName()) != 0;
    }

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

}
