#include "data/ImportedLines.h"

#include <algorithm>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include "data/LockHandler.h"
#include "data/TableScope.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "platform/core/TextLines.h"
#include "platform/os/OpenedImportFile.h"

namespace {

using fieldaccess::fieldOf;

constexpr int kHashCharacters = 16;
// Hashes a row holds: what its memo field takes.
constexpr int kHashesPerRow = 2047 / kHashCharacters;
constexpr int kDocumentWidth = 12;
// How a question about a row another workstation holds names it.
constexpr const char* kRowDescription = "import record";

QString shortHashOf(QByteArrayView bytes)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(kHashCharacters));
}

QString shortHash(const QString& text) { return shortHashOf(text.toUtf8()); }

// The UTF-8 of the line's case folding. A line of ASCII alone (what the
// exporters write, the XML escaped) folds by lowering A to Z and is its own
// UTF-8: one pass over it, where folding and encoding take one each.
QByteArray foldedUtf8(const QString& line)
{
    QByteArray bytes(line.size(), Qt::Uninitialized);
    char* out = bytes.data();
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return line.toCaseFolded().toUtf8();
        *out++ = char(u >= u'A' && u <= u'Z' ? u - u'A' + u'a' : u);
    }
    return bytes;
}

QString lineHash(const QString& line) { return shortHashOf(foldedUtf8(line)); }

QString partDigest(const OpenedImportFile& file, qsizetype length)
{
    return QString::fromLatin1(file.DigestOf(length).left(kHashCharacters));
}

// The key of the parts of a file taken whole: one no absolute path can be,
// as it starts with no slash.
QString partKeyOf(const QString& path) { return QStringLiteral("part ") + QFileInfo(path).absoluteFilePath(); }

void openRowsOf(TtbTable& rows, const QString& fileKey)
{
    // A record another workstation holds is waited for, as the import's own
    // records are.
    OpenGuardedTable(rows, "implines", "filekey", kRowDescription);
    rows.SetRange({ fileKey }, { fileKey });
}

}

ImportedLines::ImportedLines(TtbDatabase& database, const QString& importFile)
    : ImportedLines(database, QFileInfo(importFile).absoluteFilePath(), Keyed::AsGiven)
{
}

ImportedLines::ImportedLines(TtbDatabase& database, const QString& key, Keyed)
    : database_(database)
    , fileKey_(shortHash(key))
    , rows_(&database)
{
    openRowsOf(rows_, fileKey_);
    for (rows_.First(); !rows_.Eof(); rows_.Next()) {
        const QString hashes = fieldOf(rows_, "lines").AsString();
        for (qsizetype at = 0; at + kHashCharacters <= hashes.size(); at += kHashCharacters)
            taken_.insert(hashes.mid(at, kHashCharacters));
    }
}

ImportedLines::ImportedLines(TtbDatabase& database, const OpenedImportFile& importFile)
    : ImportedLines(database, partKeyOf(importFile.Path()), Keyed::AsGiven)
{
    file_ = &importFile;
    takeUpTo_ = importFile.Bytes().size();
    // A part is a pair of hash-wide fields, its length and its digest.
    for (rows_.First(); !rows_.Eof(); rows_.Next()) {
        const QString parts = fieldOf(rows_, "lines").AsString();
        for (qsizetype at = 0; at + 2 * kHashCharacters <= parts.size(); at += 2 * kHashCharacters) {
            const qsizetype length = parts.mid(at, kHashCharacters).toLongLong();
            if (length > takenLength_ && length <= importFile.Bytes().size()
                && partDigest(importFile, length) == parts.mid(at + kHashCharacters, kHashCharacters))
                takenLength_ = length;
        }
    }
}

QStringList ImportedLines::TakenWholeDigests(TtbDatabase& database, const QString& path)
{
    ImportedLines record(database, partKeyOf(path), Keyed::AsGiven);
    QStringList digests;
    for (record.rows_.First(); !record.rows_.Eof(); record.rows_.Next()) {
        const QString parts = fieldOf(record.rows_, "lines").AsString();
        for (qsizetype at = 0; at + 2 * kHashCharacters <= parts.size(); at += 2 * kHashCharacters)
            digests << parts.mid(at + kHashCharacters, kHashCharacters);
    }
    return digests;
}

void ImportedLines::ForgetTakenWhole(TtbDatabase& database, const QString& path)
{
    ImportedLines(database, partKeyOf(path), Keyed::AsGiven).Forget();
}

bool ImportedLines::WholeFileTaken() const
{
    return takenLength_ > 0 && takenLength_ == file_->Bytes().size();
}

void ImportedLines::RecordWholeFile(const QString& document) { recordPart(document, file_->Bytes().size()); }

ImportedLines::GroupedLines ImportedLines::NewGroupedLines(QStringView header)
{
    GroupedLines found;
    const QList<TextLineSpan> spans = SplitTextLineSpans(file_->Bytes(), &found.encoding);
    // A last header with no line after it yet is not recorded taken.
    auto last = std::find_if(
        spans.crbegin(), spans.crend(), [](const TextLineSpan& line) { return !line.text.isEmpty(); });
    if (last != spans.crend() && last->start >= takenLength_ && last->text.startsWith(header))
        takeUpTo_ = last->start;
    if (!spans.isEmpty())
        found.firstLine = spans.first().text;
    bool grouped = false;
    for (const TextLineSpan& line : spans) {
        // Taken whole; or taken but for its line end (an LF after the CR
        // the part ended with).
        if (line.textEnd <= takenLength_)
            continue;
        // Taken before its writer had finished it: more of it came since.
        if (line.start < takenLength_) {
            found.continuing << line.text;
            continue;
        }
        grouped = grouped || line.text.startsWith(header);
        if (grouped)
            found.lines << line.text;
        else if (!line.text.isEmpty())
            found.continuing << line.text;
    }
    nothingNew_ = takenLength_ > 0 && found.continuing.isEmpty()
        && std::none_of(spans.cbegin(), spans.cend(), [this](const TextLineSpan& line) {
               return line.start >= takenLength_ && line.start < takeUpTo_ && !line.text.isEmpty();
           });
    return found;
}

void ImportedLines::RecordTaken(const QString& document) { recordPart(document, takeUpTo_); }

void ImportedLines::recordPart(const QString& document, qsizetype length)
{
    // No more than an earlier run took: nothing to record.
    if (length <= takenLength_)
        return;
    Record(document,
        { QStringLiteral("%1").arg(length, kHashCharacters, 10, QChar(u'0')) + partDigest(*file_, length) },
        Hashed::No);
}

QString ImportedLines::FinishFile(const QString& records)
{
    const QString path = QDir::toNativeSeparators(file_->Path());
    const QString earlier = takenLength_ > 0 && !NothingNew()
        ? QStringLiteral("An earlier import had taken the first lines of %1; only the lines after them were "
                         "imported now.\n")
              .arg(path)
        : QString();
    const QString failure = file_->RemoveIfUnchanged();
    if (failure.isEmpty()) {
        Forget();
        return {};
    }
    if (failure == OpenedImportFile::ChangedReason())
        return earlier + ImportFileLeftMessage(file_->Path());
    return earlier + QStringLiteral("The file %1 could not be checked or removed after the import: %2. Its %3 are in; "
                          "importing it again takes only what was not imported.")
        .arg(path, failure, records);
}

bool ImportedLines::Taken(const QString& line) const
{
    return !taken_.isEmpty() && taken_.contains(lineHash(line));
}

void ImportedLines::Record(const QString& document, const QStringList& lines) { Record(document, lines, Hashed::Yes); }

void ImportedLines::Record(const QString& document, const QStringList& lines, Hashed hashed)
{
    try {
        for (qsizetype first = 0; first < lines.size(); first += kHashesPerRow) {
            QString hashes;
            for (qsizetype i = first; i < std::min(lines.size(), first + kHashesPerRow); ++i)
                hashes += hashed == Hashed::Yes ? lineHash(lines.at(i)) : lines.at(i);
            rows_.Append();
            fieldOf(rows_, "filekey").SetAsString(fileKey_);
            fieldOf(rows_, "document").SetAsString(document.left(kDocumentWidth));
            fieldOf(rows_, "lines").SetAsString(hashes);
            rows_.Post();
        }
    } catch (...) {
        if (rows_.State() != TDataSetState::dsBrowse)
            rows_.Cancel();
        throw;
    }
}

void ImportedLines::RecordKeptBeside(const QStringList& lines)
{
    TransactionGuard transaction(database_);
    Record(QStringLiteral("kept beside"), lines);
    transaction.Commit();
}

void ImportedLines::ForgetAllBut(const QStringList& lines)
{
    rows_.Refresh();
    if (rows_.IsEmpty() && lines.isEmpty())
        return;
    TransactionGuard transaction(database_);
    // One statement for the file's rows, not a delete and a re-read for
    // each; a row another workstation holds is waited for as a delete's is.
    RetryBusyRead(rows_, QLatin1String(kRowDescription), [this] { return rows_.DeleteKey({ fileKey_ }); });
    Record(QStringLiteral("kept"), lines);
    transaction.Commit();
    taken_.clear();
    for (const QString& line : lines)
        taken_.insert(lineHash(line));
}
