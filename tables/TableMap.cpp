/*
 * Splits table names into their parts, assigns each layout to a store by its name, and builds the
 * names of host ledger files. The store rule in storeOf is what the other functions rest on: it
 * decides which layouts a data folder receives, which logical names it answers to, and which
 * definitions may be given a ledger path. Definitions come from the shared catalogue, so the
 * returned pointers are not owned by the caller. hostTableName writes the same form that
 * parseTableName reads.
 */
#include "tables/TableMap.h"

#include <algorithm>

#include <QDir>

#include "platform/core/Errors.h"
#include "tables/TableDefinitions.h"

namespace tables {

namespace {

    const QString resMarker = QStringLiteral(";RES:");
    const QString ownerMarker = QStringLiteral(";Owner:");

    // The workstation files sit in their own database so that writes of users,
    // locks and sessions never wait on a document transaction.
    const QStringList workstationDefinitions = {
        QStringLiteral("RMENU"),
        QStringLiteral("SYSJRNLS"),
        QStringLiteral("USERCURR"),
        QStringLiteral("USERGROUP"),
        QStringLiteral("USERLOCKS"),
        QStringLiteral("USERPOST"),
        QStringLiteral("USERS"),
    };

    // Neither name holds '_', so without this list storeOf would place both in Documents.
    const QStringList serviceManagementDefinitions = {
        QStringLiteral("LOCITEMS"),
        QStringLiteral("PARTS"),
    };

    // The old item class file: the data upgrade converts it when an old folder
    // has it and logs every other table that the new folder lacks, so new folders
    // must not have it.
    const QString supersededDefinition = QStringLiteral("ICCAT");

    bool hasSeparator(const QString& text)
    {
        return text.contains(QLatin1Char('\\')) || text.contains(QLatin1Char('/'));
    }

    [[noreturn]] void badName(const QString& tableName, const QString& why)
    {
        throw Exception(QStringLiteral("Invalid table name \"%1\": %2").arg(tableName, why));
    }

    // Compiled definitions win when a name exists in both sets. The second set is searched one by
    // one, ignoring case.
    const TableDef* findAnyDefinition(const QString& name)
    {
        if (const TableDef* def = findDefinition(name))
            return def;
        for (const TableDef& def : dictionaryOnlyDefinitions())
            if (def.name.compare(name, Qt::CaseInsensitive) == 0)
                return &def;
        return nullptr;
    }

    // Checks the store as well as the name, so a known layout such as USERS is still refused.
    const TableDef& hostDefinition(const QString& definitionName)
    {
        const TableDef* def = findDefinition(definitionName);
        if (!def)
            throw Exception(QStringLiteral("Unknown table definition %1").arg(definitionName));
        if (storeOf(def->name) != Store::HostLedger)
            throw Exception(QStringLiteral("Table definition %1 is not a host ledger file").arg(def->name));
        return *def;
    }

}

// The definition is not part of the key: two names that open one file through different
// definitions share it.
QString TableName::fileKey() const { return form == TableNameForm::Logical ? QString() : file.toUpper(); }

TableName parseTableName(const QString& tableName)
{
    TableName result;
    QString rest = tableName.trimmed();
    if (rest.isEmpty())
        badName(tableName, QStringLiteral("the name is empty"));

    // The owner is cut off first because it stands last; otherwise it would end up in the
    // definition name. "a/b.MKD;RES:X_R1;Owner:me" gives the owner "me" and leaves
    // "a/b.MKD;RES:X_R1" for the steps below. Everything after the marker belongs to the owner, so
    // ";RES:" must come before it.
    const qsizetype ownerAt = rest.indexOf(ownerMarker, 0, Qt::CaseInsensitive);
    if (ownerAt >= 0) {
        result.owner = rest.mid(ownerAt + ownerMarker.size());
        rest.truncate(ownerAt);
        if (result.owner.isEmpty())
            badName(tableName, QStringLiteral("the owner name after \";Owner:\" is empty"));
    }

    const qsizetype resAt = rest.indexOf(resMarker, 0, Qt::CaseInsensitive);
    if (resAt < 0) {
        // Reached when the text holds nothing but an owner part, such as ";Owner:me".
        if (rest.isEmpty())
            badName(tableName, QStringLiteral("the logical name is empty"));
        if (hasSeparator(rest))
            badName(tableName, QStringLiteral("a file path needs \";RES:\" and a definition name"));
        result.form = TableNameForm::Logical;
        result.logicalName = rest;
        return result;
    }

    result.definition = rest.mid(resAt + resMarker.size()).trimmed();
    result.file = rest.left(resAt).trimmed();
    if (result.definition.isEmpty())
        badName(tableName, QStringLiteral("the definition name after \";RES:\" is empty"));
    if (result.file.isEmpty())
        badName(tableName, QStringLiteral("the file before \";RES:\" is empty"));
    if (hasSeparator(result.file)) {
        result.form = TableNameForm::PathAndDefinition;
        result.file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    } else {
        // A bare file name stays inside the database's folder.
        if (result.file == QLatin1String(".") || result.file == QLatin1String(".."))
            badName(tableName, QStringLiteral("\"%1\" is not a file name").arg(result.file));
        result.form = TableNameForm::FileAndDefinition;
    }
    return result;
}

// The lists are tested before the '_' rule, and whatever matches nothing falls to Documents. An
// unknown name therefore gets a store too, so the result does not show that a layout exists.
Store storeOf(const QString& definitionName)
{
    const QString name = definitionName.toUpper();
    if (workstationDefinitions.contains(name))
        return Store::Workstation;
    if (serviceManagementDefinitions.contains(name))
        return Store::ServiceManagement;
    if (name.contains(QLatin1Char('_')))
        return Store::HostLedger;
    return Store::Documents;
}

std::vector<const TableDef*> dataFolderDefinitions(Store store)
{
    std::vector<const TableDef*> result;
    for (const TableDef& def : compiledDefinitions())
        if (storeOf(def.name) == store && def.name != supersededDefinition)
            result.push_back(&def);
    // Dictionary-only layouts are added without asking storeOf.
    if (store == Store::Documents)
        for (const TableDef& def : dictionaryOnlyDefinitions())
            result.push_back(&def);
    // The compiled list is already in order, but the dictionary-only layouts were appended behind
    // it.
    std::sort(
        result.begin(), result.end(), [](const TableDef* a, const TableDef* b) { return a->name < b->name; });
    return result;
}

const TableDef* findDataFolderDefinition(const QString& logicalName)
{
    const TableDef* def = findAnyDefinition(logicalName);
    // Compares the definition's own spelling, so "iccat" is turned away like "ICCAT".
    if (!def || def->name == supersededDefinition)
        return nullptr;
    const Store store = storeOf(def->name);
    // A layout can exist and still give nullptr: PARTS belongs to ServiceManagement, so the data
    // folder does not answer for it.
    return store == Store::Documents || store == Store::Workstation ? def : nullptr;
}

QString hostFilePath(const QString& ledgerFolder, const QString& definitionName)
{
    QString relative = hostDefinition(definitionName).fileName;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // cleanPath removes the doubled '/' left by a folder that already ends in one: "/co/" first
    // gives "/co//PVData/...", then "/co/PVData/...".
    return QDir::cleanPath(ledgerFolder + QLatin1Char('/') + relative);
}

QString hostTableName(const QString& ledgerFolder, const QString& definitionName, const QString& owner)
{
    // Takes the name from the definition, not from the argument, so "master_glm_r1" still yields
    // ";RES:MASTER_GLM_R1".
    QString name
        = hostFilePath(ledgerFolder, definitionName) + resMarker + hostDefinition(definitionName).name;
    // The owner must go last, where parseTableName expects it. An empty one is left out with its
    // marker, since the parser rejects a bare ";Owner:".
    if (!owner.isEmpty())
        name += ownerMarker + owner;
    return name;
}

}
