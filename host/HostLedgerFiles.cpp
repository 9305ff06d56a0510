/*
 * Maps a table definition to its ledger folder and file, and creates or opens that file. Creating
 * and writing derive the owner name from the same three inputs (installation key, folder name,
 * file name), so the same key must be used for both. A LedgerDatabase is bound to one folder and
 * hands its tables a plain pointer to its database component, so keep it alive while they are in
 * use.
 */
#include "host/HostLedgerFiles.h"

#include <QDir>

#include <map>

#include "host/OwnerNames.h"
#include "platform/core/Errors.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/settings/Paths.h"
#include "tables/TableDefinitions.h"
#include "tables/TableMap.h"

namespace HostLedgerFiles {

namespace {

    // The ledger each ledger folder belongs to: the folder lies below that
    // ledger's base folder.
    QString codeOfFolder(const QString& folderName)
    {
        // Keys must be lower case, because the folder name is lowered before the lookup. Several
        // folders can share a ledger: current_jct and new_jct both give JCM.
        static const std::map<QString, QString> codes = {
            { QStringLiteral("master_apm"), QStringLiteral("APM") },
            { QStringLiteral("new_api"), QStringLiteral("APM") },
            { QStringLiteral("billed_bli"), QStringLiteral("BLI") },
            { QStringLiteral("unbilled_bli"), QStringLiteral("BLI") },
            { QStringLiteral("standard_bls"), QStringLiteral("BLS") },
            { QStringLiteral("master_eqm"), QStringLiteral("EQM") },
            { QStringLiteral("standard_eqs"), QStringLiteral("EQS") },
            { QStringLiteral("master_glm"), QStringLiteral("GLM") },
            { QStringLiteral("master_jcm"), QStringLiteral("JCM") },
            { QStringLiteral("current_jct"), QStringLiteral("JCM") },
            { QStringLiteral("new_jct"), QStringLiteral("JCM") },
            { QStringLiteral("master_txm"), QStringLiteral("TXM") },
            { QStringLiteral("master_abm"), QStringLiteral("ABM") },
        };
        const auto it = codes.find(folderName.toLower());
        return it == codes.end() ? QString() : it->second;
    }

}

LedgerFile ledgerFileOf(const TableDef& def)
{
    const QStringList parts = Paths::NativePath(def.fileName).split(u'/', Qt::SkipEmptyParts);
    // "PVData\master_JCM\JCM_r12.MKD" gives three parts and the code JCM. Any other depth leaves
    // the code empty, and testing that first keeps parts[0] from being read on an empty list.
    const QString code = parts.size() == 3 ? codeOfFolder(parts[1]) : QString();
    if (code.isEmpty() || parts[0].compare(QLatin1String("PVData"), Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("%1 is not a host ledger file.").arg(def.name));
    return LedgerFile { code, parts[1], parts[2] };
}

QString ledgerFolder(const QString& base, const QString& folderName)
{
    return Paths::FindCaseInsensitive(Paths::JoinPath(base, QStringLiteral("PVData/") + folderName));
}

void create(const QString& base, const TableDef& def, const QByteArray& installationKey)
{
    const LedgerFile file = ledgerFileOf(def);
    const QString folder = ledgerFolder(base, file.folderName);
    DatabaseFolder::CreateFile(folder, def, def.name, file.fileName);
    // The folder part of the owner name comes from the resolved path, as it does in open, not from
    // the spelling in the definition.
    DatabaseFolder::SetOwnerName(
        folder, file.fileName, OwnerNames::ownerName(installationKey, QDir(folder).dirName(), file.fileName));
}

LedgerDatabase::LedgerDatabase(const QString& base, const QString& folderName, QByteArray installationKey)
    : base_(Paths::WithTrailingSeparator(base))
    , folder_(ledgerFolder(base, folderName))
    , key_(std::move(installationKey))
    , database_(std::make_unique<TtbDatabase>())
{
    database_->DatabaseName = codeOfFolder(folderName);
    database_->SetDirectory(folder_);
}

// Defined here because the header only forward-declares TtbDatabase, and the unique_ptr needs the
// complete type to delete it.
LedgerDatabase::~LedgerDatabase() = default;

std::unique_ptr<TtbTable> LedgerDatabase::openForWriting(const QString& definition)
{
    return open(definition, true);
}

std::unique_ptr<TtbTable> LedgerDatabase::openForReading(const QString& definition)
{
    return open(definition, false);
}

std::unique_ptr<TtbTable> LedgerDatabase::open(const QString& definition, bool writing)
{
    const TableDef* def = tables::findDefinition(definition);
    if (def == nullptr)
        throw Exception(QStringLiteral("%1 is not a host ledger file.").arg(definition));
    const LedgerFile file = ledgerFileOf(*def);
    // Compares folders, not ledger codes: a definition in new_jct is refused by an object on
    // master_jcm, although both belong to JCM.
    if (ledgerFolder(base_, file.folderName) != folder_)
        throw Exception(
            QStringLiteral("%1 is not a file of %2.").arg(definition, QDir::toNativeSeparators(folder_)));
    auto table = std::make_unique<TtbTable>(database_.get());
    // The key is used only for writing; a reading table gets an empty owner name.
    table->SetTableName(tables::hostTableName(base_, def->name,
        writing ? OwnerNames::ownerName(key_, QDir(folder_).dirName(), file.fileName) : QString()));
    table->Open();
    return table;
}

}
