/*
 * Answers questions about a folder's stores and changes their layout, mostly without a database
 * component. Each entry point opens the folder first, names its stores through that opened folder,
 * and works on a dictionary read from the documents store. Questions go through the shared store
 * that Hold returns, while changes open stores of their own for one call or borrow those of a
 * TtbDatabase. Layout changes meet in LayoutEdit, which puts a new file's table in the store its
 * file name selects and its entry in the dictionary. They run in one write transaction on the
 * documents store, so a failed call leaves no dictionary entry behind.
 */
#include "platform/db/DatabaseFolder.h"

#include <algorithm>
#include <functional>

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/SharedDocuments.h"
#include "platform/db/Store.h"
#include "platform/db/StoreFolder.h"

namespace DatabaseFolder {

namespace {

    // Milliseconds, handed to each store opened in this namespace. The UpdateLayout overload
    // taking a TtbDatabase uses the component's stores instead, so that component's own timeout
    // applies there.
    constexpr int kBusyTimeoutMs = 5000;

    // The folder opened as the stores are reached (StoreFolder); throws
    // status 12 when it is missing.
    std::unique_ptr<db::StoreFolder> openFolder(const QString& folder)
    {
        std::unique_ptr<db::StoreFolder> opened = db::StoreFolder::Open(folder);
        if (!opened)
            throw EDatabaseError(
                QStringLiteral("The folder '%1' does not exist").arg(folder), BtrieveStatus::FileNotFound);
        return opened;
    }

    QString storeName(const db::StoreFolder& folder, const char* name)
    {
        return folder.NameOf(QLatin1String(name));
    }

    // The folder opened, when it holds a documents store; else null.
    std::unique_ptr<db::StoreFolder> folderWithStores(const QString& folder)
    {
        // Null stands for two cases, a folder that could not be found and one without a documents
        // store; callers that must tell them apart use openFolder, which throws for the first.
        std::unique_ptr<db::StoreFolder> opened = db::StoreFolder::Open(folder);
        if (opened && !opened->Holds(QLatin1String(kDocumentsStore)))
            opened.reset();
        return opened;
    }

    // Runs work inside one write transaction of the documents store.
    template <typename Work> void inTransaction(db::Store& store, Work work)
    {
        // IMMEDIATE takes SQLite's write lock before work runs, so what work reads cannot be
        // changed by another writer before the commit. It stands outside the try because a failed
        // BEGIN leaves nothing to roll back.
        store.sql().exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            work();
            // Inside the try, so that a COMMIT that fails is rolled back like a failure of work.
            store.sql().exec(QStringLiteral("COMMIT"));
        } catch (...) {
            // SQLite ends the transaction by itself on some errors, such as a full disk. A
            // ROLLBACK would then fail too, and its error would replace the one being rethrown.
            if (store.sql().inTransaction())
                store.sql().exec(QStringLiteral("ROLLBACK"));
            throw;
        }
    }

}

// Compares the whole string, ignoring case: "users.dat" matches, "DATA/USERS.DAT" does not. Pass
// the bare file name, as defaultLocation gives it.
bool IsWorkstationFile(const QString& fileName)
{
    static const QStringList files { QStringLiteral("USERS.DAT"), QStringLiteral("USERGRP.DAT"),
        QStringLiteral("USERLOCK.DAT"), QStringLiteral("USERPOST.DAT"), QStringLiteral("USERCURR.DAT"),
        QStringLiteral("RMENU.DAT"), QStringLiteral("SYSJRNLS.DAT") };
    return files.contains(fileName, Qt::CaseInsensitive);
}

bool Exists(const QString& folder) { return folderWithStores(folder) != nullptr; }

void Create(const QString& folder)
{
    // mkpath also succeeds when the folder is already there, so repeated calls pass this point.
    if (!QDir().mkpath(folder))
        throw EDatabaseError(
            QStringLiteral("The folder %1 cannot be created").arg(folder), BtrieveStatus::IoError);
    const auto opened = openFolder(folder);
    // The store is a temporary: constructing it with the create flag makes the file, and it is
    // closed again at the end of this statement, before the opened folder is released.
    db::Store(storeName(*opened, kDocumentsStore), db::StoreKind::Documents, true, kBusyTimeoutMs, nullptr);
}

std::shared_ptr<db::SharedDocuments> Hold(const QString& folder)
{
    std::unique_ptr<db::StoreFolder> opened = folderWithStores(folder);
    return opened ? db::SharedDocuments::Of(std::move(opened), kBusyTimeoutMs) : nullptr;
}

bool FileExists(const QString& folder, const QString& fileName)
{
    const auto held = Hold(folder);
    return held && held->FolderDictionary().find(fileName) != nullptr;
}

QStringList FileNames(const QString& folder)
{
    QStringList names;
    if (const auto held = Hold(folder))
        for (const auto& file : held->FolderDictionary().files())
            names << file->name;
    return names;
}

namespace {

    // Reduces a definition's path to its last part, with either kind of slash: "DATA\USERS.DAT"
    // becomes "DATA/USERS.DAT" and then "USERS.DAT". A name without a slash comes back whole.
    QString defaultLocation(const TableDef& def)
    {
        QString location = def.fileName;
        location.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return location.section(QLatin1Char('/'), -1);
    }

    // The stores of a folder while its layout changes: its documents store
    // with the dictionary, and its workstation store reached when the first
    // workstation file needs it.
    struct LayoutEdit {
        db::Store& documents;
        db::Dictionary& dictionary;
        // A function rather than a reference, so that a change touching no workstation file never
        // reaches for that store.
        std::function<db::Store&()> workstation;

        // Call inside a transaction on the documents store.
        void add(const TableDef& def, const QString& name, const QString& location)
        {
            // The file name decides the store, not the logical name.
            const db::StoreKind kind
                = IsWorkstationFile(location) ? db::StoreKind::Workstation : db::StoreKind::Documents;
            // A workstation file's table is made in its own store first; when the
            // dictionary entry then fails, the empty table is left unused and a later
            // creation of the same file makes it again.
            if (kind == db::StoreKind::Workstation)
                for (const QString& statement : db::Dictionary::tableStatements(def, location, true))
                    workstation().sql().exec(statement);
            // A documents file gets its table through this connection, in the same transaction as
            // its entry. A workstation file passes null because its table was made above, in the
            // other store.
            dictionary.add(
                def, name, location, kind, kind == db::StoreKind::Workstation ? nullptr : &documents.sql());
        }
    };

    // The stores of a folder opened for a change of its layout alone.
    struct FileCreation {
        // Opens the documents store without the create flag, so callers first run Create or check
        // Exists.
        explicit FileCreation(const QString& path)
            : folder(openFolder(path))
            , documents(storeName(*folder, kDocumentsStore), db::StoreKind::Documents, false, kBusyTimeoutMs,
                  nullptr)
            , dictionary(documents.sql())
        {
        }

        LayoutEdit edit()
        {
            // The result refers to this object's members and captures this, so it must not outlive
            // the FileCreation. The workstation store is opened on the first request, created if
            // need be, and reused for later files.
            return { documents, dictionary, [this]() -> db::Store& {
                        if (!workstation)
                            workstation = std::make_unique<db::Store>(storeName(*folder, kWorkstationStore),
                                db::StoreKind::Workstation, true, kBusyTimeoutMs, nullptr);
                        return *workstation;
                    } };
        }

        // The order of these members matters: the folder is opened first because the stores are
        // named through it, and it is released last, after the dictionary and both stores.
        std::unique_ptr<db::StoreFolder> folder;
        db::Store documents;
        std::unique_ptr<db::Store> workstation;
        db::Dictionary dictionary;
    };

}

void CreateFile(
    const QString& folder, const TableDef& def, const QString& logicalName, const QString& fileName)
{
    Create(folder);
    FileCreation creation(folder);
    inTransaction(creation.documents, [&] {
        // A fileName given by the caller is used as it stands, without being cut to its last part,
        // and it also selects the store.
        creation.edit().add(def, logicalName.isEmpty() ? def.name : logicalName,
            fileName.isEmpty() ? defaultLocation(def) : fileName);
    });
}

namespace {

    // The definitions of defs whose file the dictionary lacks, by logical or
    // file name.
    std::vector<const TableDef*> missingFiles(db::Dictionary& dictionary, const std::vector<const TableDef*>& defs)
    {
        // Logical and file names share one upper-case set, so a definition counts as present when
        // either of its names matches either name of a stored file. Definitions are not compared
        // with each other, so defs should name each file once.
        QSet<QString> taken;
        for (const auto& file : dictionary.files())
            taken << file->name.toUpper() << file->location.toUpper();
        std::vector<const TableDef*> missing;
        for (const TableDef* def : defs)
            if (!taken.contains(def->name.toUpper()) && !taken.contains(defaultLocation(*def).toUpper()))
                missing.push_back(def);
        return missing;
    }

}

QStringList CreateMissingFiles(const QString& folder, const std::vector<const TableDef*>& defs)
{
    Create(folder);
    FileCreation creation(folder);
    QStringList created;
    LayoutEdit edit = creation.edit();
    inTransaction(creation.documents, [&] {
        // The list is worked out once, under the write lock and before the first add, so another
        // program cannot create one of these files in between.
        for (const TableDef* def : missingFiles(creation.dictionary, defs)) {
            edit.add(*def, def->name, defaultLocation(*def));
            created << def->name;
        }
    });
    return created;
}

namespace {

    struct MissingKey {
        // Shared ownership keeps the file's description alive while its keys are being added.
        std::shared_ptr<const db::StoredFile> file;
        KeyDef key;
    };

    std::vector<MissingKey> missingKeys(db::Dictionary& dictionary, const std::vector<const TableDef*>& defs)
    {
        std::vector<MissingKey> missing;
        const auto files = dictionary.files();
        for (const TableDef* def : defs) {
            const QString location = defaultLocation(*def);
            for (const auto& file : files) {
                // Either name is enough for a match, and the break below stops at the first
                // matching file in dictionary order.
                if (file->name.compare(def->name, Qt::CaseInsensitive) != 0
                    && file->location.compare(location, Qt::CaseInsensitive) != 0)
                    continue;
                const auto& stored = file->def.keys;
                // Keys are compared by number alone: with keys 0, 1 and 2 defined and 0 and 1
                // stored, only key 2 is reported.
                for (const KeyDef& key : def->keys)
                    if (std::none_of(stored.begin(), stored.end(),
                            [&key](const KeyDef& have) { return have.number == key.number; }))
                        missing.push_back({ file, key });
                break;
            }
        }
        return missing;
    }

}

QStringList AddMissingKeys(const QString& folder, const std::vector<const TableDef*>& defs)
{
    return UpdateLayout(folder, {}, defs);
}

namespace {

    QStringList updateLayout(
        LayoutEdit& edit, const std::vector<const TableDef*>& newFiles, const std::vector<const TableDef*>& layouts)
    {
        QStringList changed;
        // This first look runs outside a transaction, so a folder already up to date is not made
        // to wait for the write lock.
        if (missingFiles(edit.dictionary, newFiles).empty() && missingKeys(edit.dictionary, layouts).empty())
            return changed;
        inTransaction(edit.documents, [&] {
            // Another program may have brought the folder up to date since the first look.
            for (const TableDef* def : missingFiles(edit.dictionary, newFiles)) {
                edit.add(*def, def->name, defaultLocation(*def));
                changed << def->name;
            }
            // Runs after the new files are added, so the keys are checked against a dictionary
            // that includes them.
            for (const MissingKey& missing : missingKeys(edit.dictionary, layouts)) {
                // The index has to be made in the store that holds the file's table, whereas the
                // dictionary is that of the documents store.
                db::Store& tableStore
                    = missing.file->store == db::StoreKind::Workstation ? edit.workstation() : edit.documents;
                edit.dictionary.addKey(*missing.file, missing.key, tableStore.sql());
                changed << QStringLiteral("%1 key %2").arg(missing.file->name).arg(missing.key.number);
            }
        });
        return changed;
    }

}

QStringList UpdateLayout(
    const QString& folder, const std::vector<const TableDef*>& newFiles, const std::vector<const TableDef*>& layouts)
{
    // Checked first because FileCreation throws for a missing folder, while this call is meant to
    // return an empty list.
    if (!Exists(folder))
        return {};
    FileCreation creation(folder);
    LayoutEdit edit = creation.edit();
    return updateLayout(edit, newFiles, layouts);
}

QStringList UpdateLayout(
    TtbDatabase& database, const std::vector<const TableDef*>& newFiles, const std::vector<const TableDef*>& layouts)
{
    db::FolderStores* stores = nullptr;
    db::Store* documents = nullptr;
    // The step may run several times while the store is busy; it only looks up and assigns the two
    // pointers, so repeating it is harmless. The layout change below is outside this retry, and a
    // busy store there ends the call with an error.
    database.WhileStoreBusy([&] {
        stores = &database.folder(database.Directory());
        // Only the store kind is filled in, since no particular file is meant; it tells storeOf
        // which store to return.
        db::StoredFile documentsFile;
        documentsFile.store = db::StoreKind::Documents;
        documents = &database.storeOf(*stores, documentsFile);
    });
    LayoutEdit edit { *documents, *stores->dictionary, [&database, stores]() -> db::Store& {
                         db::StoredFile workstationFile;
                         workstationFile.store = db::StoreKind::Workstation;
                         return database.storeOf(*stores, workstationFile);
                     } };
    try {
        return updateLayout(edit, newFiles, layouts);
    } catch (...) {
        // The entries of the call rolled back are forgotten with it.
        stores->dictionary->reload();
        throw;
    }
}

void SetOwnerName(const QString& folder, const QString& fileName, const QString& ownerName)
{
    const auto opened = folderWithStores(folder);
    if (!opened)
        throw EDatabaseError(
            QStringLiteral("%1: the file does not exist").arg(fileName), BtrieveStatus::FileNotFound);
    db::Store documents(
        storeName(*opened, kDocumentsStore), db::StoreKind::Documents, false, kBusyTimeoutMs, nullptr);
    db::Dictionary dictionary(documents.sql());
    const auto file = dictionary.find(fileName);
    // A dictionary view is refused with the same status as a file that is not there, so no owner
    // name can be set on it.
    if (!file || file->isDictionaryView)
        throw EDatabaseError(
            QStringLiteral("%1: the file does not exist").arg(fileName), BtrieveStatus::FileNotFound);
    inTransaction(documents, [&] { dictionary.setOwner(file->id, ownerName); });
}

}
