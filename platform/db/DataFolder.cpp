/*
 * Manages the documents store of a data folder, whose dictionary lists the files kept there by
 * name. Functions that read or change the dictionary open the store for that one call and close it
 * on return, so calls share no open connection. Lookups take a folder without a store as one
 * without files, while CreateFile makes the folder and store first. A workstation file has its
 * table in a second store, but its dictionary entry still goes into the documents store.
 */
#include "platform/db/DataFolder.h"

#include <QDir>
#include <QFileInfo>

#include "platform/core/Errors.h"
#include "platform/db/Store.h"

namespace DataFolder {

namespace {

constexpr int kBusyTimeoutMs = 5000;

QString storePath(const QString& folder, const char* name)
{
    return QDir(folder).filePath(QLatin1String(name));
}

// Runs work inside one write transaction of the documents store.
template <typename Work>
void inTransaction(db::Store& store, Work work)
{
    // SQLite takes the write lock here, not at the first write, so a competing writer is met
    // before work has run at all.
    store.sql().exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        work();
        store.sql().exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // SQLite ends the transaction by itself on some errors; a ROLLBACK would then fail and its
        // error would replace the one being rethrown.
        if (store.sql().inTransaction())
            store.sql().exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

}

// Compares the whole name, ignoring case: "users.dat" matches, "DATA/USERS.DAT" does not, so any
// folder part must be removed beforehand.
bool IsWorkstationFile(const QString& fileName)
{
    static const QStringList files{QStringLiteral("USERS.DAT"),    QStringLiteral("USERGRP.DAT"), QStringLiteral("USERLOCK.DAT"),
                                   QStringLiteral("USERPOST.DAT"), QStringLiteral("USERCURR.DAT"), QStringLiteral("RMENU.DAT"),
                                   QStringLiteral("SYSJRNLS.DAT")};
    return files.contains(fileName, Qt::CaseInsensitive);
}

bool Exists(const QString& folder)
{
    return QFileInfo::exists(storePath(folder, kDocumentsStore));
}

void Create(const QString& folder)
{
    if (!QDir().mkpath(folder))
        throw EDatabaseError(QStringLiteral("The folder %1 cannot be created").arg(folder), BtrieveStatus::IoError);
    // The unnamed store is destroyed at the end of this statement; callers open their own.
    db::Store(storePath(folder, kDocumentsStore), db::StoreKind::Documents, true, kBusyTimeoutMs, nullptr);
}

bool FileExists(const QString& folder, const QString& fileName)
{
    if (!Exists(folder))
        return false;
    db::Store store(storePath(folder, kDocumentsStore), db::StoreKind::Documents, false, kBusyTimeoutMs, nullptr);
    db::Dictionary dictionary(store.sql());
    return dictionary.find(fileName) != nullptr;
}

QStringList FileNames(const QString& folder)
{
    QStringList names;
    if (!Exists(folder))
        return names;
    db::Store store(storePath(folder, kDocumentsStore), db::StoreKind::Documents, false, kBusyTimeoutMs, nullptr);
    db::Dictionary dictionary(store.sql());
    for (const auto& file : dictionary.files())
        names << file->name;
    return names;
}

void CreateFile(const QString& folder, const TableDef& def, const QString& logicalName, const QString& fileName)
{
    Create(folder);
    const QString name = logicalName.isEmpty() ? def.name : logicalName;
    QString location = fileName;
    // Only a location taken from the definition loses its folders: "DATA\USERS.DAT" becomes
    // "DATA/USERS.DAT", then "USERS.DAT", which selects the workstation store. A fileName passed
    // in is used as it stands.
    if (location.isEmpty()) {
        location = def.fileName;
        location.replace(QLatin1Char('\\'), QLatin1Char('/'));
        location = location.section(QLatin1Char('/'), -1);
    }
    const db::StoreKind kind = IsWorkstationFile(location) ? db::StoreKind::Workstation : db::StoreKind::Documents;
    db::Store documents(storePath(folder, kDocumentsStore), db::StoreKind::Documents, false, kBusyTimeoutMs, nullptr);
    std::unique_ptr<db::Store> workstation;
    if (kind == db::StoreKind::Workstation)
        workstation = std::make_unique<db::Store>(storePath(folder, kWorkstationStore), db::StoreKind::Workstation, true,
                                                  kBusyTimeoutMs, nullptr);
    db::Dictionary dictionary(documents.sql());
    // A workstation file's table is made in its own store first; when the
    // dictionary entry then fails, the empty table is left unused and a later
    // creation of the same file makes it again.
    if (workstation)
        for (const QString& statement : db::Dictionary::tableStatements(def, location, true))
            workstation->sql().exec(statement);
    // A workstation file's table was made above, so add gets a null connection for it; otherwise
    // it gets the one this transaction runs on.
    inTransaction(documents, [&] { dictionary.add(def, name, location, kind, workstation ? nullptr : &documents.sql()); });
}

void SetOwnerName(const QString& folder, const QString& fileName, const QString& ownerName)
{
    if (!Exists(folder))
        throw EDatabaseError(QStringLiteral("%1: the file does not exist").arg(fileName), BtrieveStatus::FileNotFound);
    db::Store documents(storePath(folder, kDocumentsStore), db::StoreKind::Documents, false, kBusyTimeoutMs, nullptr);
    db::Dictionary dictionary(documents.sql());
    const auto file = dictionary.find(fileName);
    // A dictionary view is refused with the same error as an unknown name.
    if (!file || file->isDictionaryView)
        throw EDatabaseError(QStringLiteral("%1: the file does not exist").arg(fileName), BtrieveStatus::FileNotFound);
    inTransaction(documents, [&] { dictionary.setOwner(file->id, ownerName); });
}

}
