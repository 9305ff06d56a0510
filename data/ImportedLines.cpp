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
#include "platform/os/OpenedImportFile.h"
#include "tables/DataFolderFiles.h"

namespace {

using fieldaccess::fieldOf;

const QString importedLinesFile = QStringLiteral("IMPLINES");
constexpr int kHashCharacters = 16;
// Hashes a row holds: what its memo field takes.
constexpr int kHashesPerRow = 2047 / kHashCharacters;
constexpr int kDocumentWidth = 12;

QString shortHash(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(kHashCharacters));
}

QString lineHash(const QString& line) { return shortHash(line.toCaseFolded()); }

QString partDigest(const OpenedImportFile& file, qsizetype length)
{
    return QString::fromLatin1(file.DigestOf(length).left(kHashCharacters));
}

void openRowsOf(TtbTable& rows, const QString& fileKey)
{
    // A record another workstation holds is waited for, as the import's own
    // records are.
    OpenGuardedTable(rows, "implines", "filekey", "import record");
    rows.SetRange({ fileKey }, { fileKey });
}

}

void EnsureImportedLinesFile(const QString& folder) { tables::addMissingFile(folder, importedLinesFile); }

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
    : ImportedLines(database,
          [&importFile] {
              const ImportFileIdentity& identity = importFile.Identity();
              // A key no absolute path can be: it starts with no slash.
              return QStringLiteral("part %1:%2:%3")
                  .arg(identity.device)
                  .arg(identity.inode)
                  .arg(QFileInfo(importFile.Path()).absoluteFilePath());
          }(),
          Keyed::AsGiven)
{
    file_ = &importFile;
    takeUpTo_ = importFile.CompleteLength();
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

bool ImportedLines::NothingNew() const { return takenLength_ > 0 && takenLength_ >= takeUpTo_; }

QByteArray ImportedLines::NewRecords() const
{
    const QByteArray& bytes = file_->Bytes();
    const qsizetype from = std::min(takenLength_, takeUpTo_);
    QByteArray records = bytes.mid(from, takeUpTo_ - from);
    // The rest of a marked file is read as the file is.
    if (from > 0)
        for (const char* mark : { "\xef\xbb\xbf", "\xff\xfe", "\xfe\xff" })
            if (bytes.startsWith(mark))
                return mark + records;
    return records;
}

bool ImportedLines::WholeFileTaken() const
{
    return takenLength_ > 0 && takenLength_ == file_->Bytes().size();
}

void ImportedLines::RecordWholeFile(const QString& document) { recordPart(document, file_->Bytes().size()); }

void ImportedLines::HoldBackLastGroup(const QByteArray& header)
{
    const QByteArray& bytes = file_->Bytes();
    if (file_->CompleteLength() == bytes.size())
        return;
    const qsizetype from = std::min(takenLength_, takeUpTo_);
    qsizetype at = takeUpTo_;
    while (at > from) {
        --at;
        const bool lineStart = at == 0 || bytes.at(at - 1) == '\n' || bytes.at(at - 1) == '\r'
            || (at == 3 && bytes.startsWith("\xef\xbb\xbf"));
        if (lineStart && QByteArrayView(bytes).sliced(at).startsWith(header))
            break;
    }
    takeUpTo_ = at;
    if (takeUpTo_ <= from)
        throw Exception(file_->StillBeingWritten());
}

void ImportedLines::RecordTaken(const QString& document) { recordPart(document, takeUpTo_); }

void ImportedLines::recordPart(const QString& document, qsizetype length)
{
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
    if (takeUpTo_ < file_->Bytes().size())
        return earlier + ImportFileUnendedMessage(file_->Path());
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

void ImportedLines::Forget()
{
    rows_.Refresh();
    if (rows_.IsEmpty())
        return;
    TransactionGuard transaction(database_);
    rows_.First();
    while (!rows_.Eof())
        rows_.Delete();
    transaction.Commit();
    taken_.clear();
}
