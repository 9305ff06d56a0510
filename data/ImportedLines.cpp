#include "data/ImportedLines.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include "data/LockHandler.h"
#include "data/TableScope.h"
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
              return QStringLiteral("taken %1:%2:%3:%4.%5:%6")
                  .arg(identity.device)
                  .arg(identity.inode)
                  .arg(identity.size)
                  .arg(identity.changedSeconds)
                  .arg(identity.changedNanoseconds)
                  .arg(QString::fromLatin1(importFile.Digest()));
          }(),
          Keyed::AsGiven)
{
    wholeFile_ = QString::fromLatin1(importFile.Digest());
}

bool ImportedLines::WholeFileTaken() const { return Taken(wholeFile_); }

void ImportedLines::RecordWholeFile(const QString& document) { Record(document, { wholeFile_ }); }

bool ImportedLines::Taken(const QString& line) const
{
    return !taken_.isEmpty() && taken_.contains(lineHash(line));
}

void ImportedLines::Record(const QString& document, const QStringList& lines)
{
    try {
        for (qsizetype first = 0; first < lines.size(); first += kHashesPerRow) {
            QString hashes;
            for (qsizetype i = first; i < std::min(lines.size(), first + kHashesPerRow); ++i)
                hashes += lineHash(lines.at(i));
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
