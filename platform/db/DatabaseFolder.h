#pragma once
// A folder that the program opens as a database (the data folder, a host
// ledger folder): its stores on disk and the questions asked of it without a
// database component (does file X exist, create a file, set an owner name).

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/db/TableDef.h"

class TtbDatabase;

namespace db {
class SharedDocuments;
}

namespace DatabaseFolder {

// The store of every file of the folder but the workstation files.
inline constexpr auto kDocumentsStore = "documents.qzdb";
// The store of the workstation files, so that their writes (session rows,
// document claims) never wait for a transaction on the documents.
inline constexpr auto kWorkstationStore = "workstation.qzdb";
// Byte-range locks of the folder's open files.
inline constexpr auto kLockFile = "documents.qzdb-locks";
// The files of the byte-range locks of the folder's records (see LockFile.h).
inline constexpr auto kRecordLockFolder = "documents.qzdb-locks.d";

// The files (by file name, upper case) kept in the workstation store:
// USERS, USERGRP, USERLOCK, USERPOST, USERCURR, RMENU, SYSJRNLS (.DAT).
bool IsWorkstationFile(const QString& fileName);

// Whether the folder holds a documents store (and so a dictionary).
bool Exists(const QString& folder);

// Creates the folder (when missing) and its documents store with an empty
// dictionary; does nothing when the store exists. Throws EDatabaseError
// (status 30) when a file of another kind is in the way.
void Create(const QString& folder);

// The folder's documents store held open for this process: while a holder
// lives, FileExists, FileNames and every database component on the folder
// read its dictionary through this one connection (the store's schema read
// once for all of them). Null for a folder without stores; throws
// EDatabaseError when the store is damaged or foreign.
std::shared_ptr<db::SharedDocuments> Hold(const QString& folder);

// "Does file X exist": FILE.DDF exists when the folder has a dictionary; any
// other name when the dictionary lists a file of that file name or logical
// name, any case ("podetail.dat", "PODETAIL"). False for a folder without
// stores; throws EDatabaseError when the store is damaged or foreign.
bool FileExists(const QString& folder, const QString& fileName);

// Logical names of the folder's files, in creation order.
QStringList FileNames(const QString& folder);

// Creates a file from a definition: the dictionary entry and its table with
// the keys as indexes, in the workstation store for the workstation files.
// logicalName defaults to def.name, fileName to the last part of def.fileName.
// Creates the folder's stores when missing. Throws EDatabaseError when the
// file exists or the definition is inconsistent (status 1 or 6).
void CreateFile(const QString& folder, const TableDef& def, const QString& logicalName = {},
    const QString& fileName = {});

// Creates, as CreateFile does under their own names and file names, every
// definition of defs that the folder lacks (by logical name or file name) in
// one transaction on the documents store, so a new folder's files cost one
// commit. Files the folder has are left as they are. Returns the logical
// names created, in the order of defs. Creates the folder's stores when
// missing. Throws EDatabaseError as CreateFile; on a failure no dictionary
// entry of this call remains.
QStringList CreateMissingFiles(const QString& folder, const std::vector<const TableDef*>& defs);

// Gives each file of the folder that defs describes (by logical name or file
// name) every key of its definition whose number the folder's dictionary
// lacks for it: the dictionary rows and the index, so a folder made before a
// definition gained a key opens on that key. A key the folder has under the
// same number is kept as it is, even when it differs; no key is dropped;
// files and definitions the other lacks are skipped. Reads only when nothing
// is missing, so calling it again changes nothing; otherwise one transaction
// on the documents store. Returns "NAME key N" for each key added. Does
// nothing for a folder without stores. Throws EDatabaseError when a new key
// names a field the stored file lacks (status 6) or is unique while stored
// records share a value of it (status 5, naming the file and key); no key of
// the call is then added.
QStringList AddMissingKeys(const QString& folder, const std::vector<const TableDef*>& defs);

// Brings a folder made under an earlier layout up to date in one opening of
// its stores: it gets every file of newFiles it lacks, as CreateMissingFiles
// gives them, then every key of layouts it lacks, as AddMissingKeys gives
// them, all in one transaction on the documents store. Reads only when
// nothing is missing; does nothing for a folder without stores. Returns the
// logical names created, then "NAME key N" for each key added. Throws as
// CreateMissingFiles and AddMissingKeys; on a failure nothing of the call is
// added.
QStringList UpdateLayout(
    const QString& folder, const std::vector<const TableDef*>& newFiles, const std::vector<const TableDef*>& layouts);
// The same through the stores of a database component's folder, as the
// component reaches them (opened here when it has not yet), so that opening
// the folder for its layout costs the component no second connection. Call
// it outside the component's transactions and read scopes; the folder's
// workstation store, when a key of one of its files is missing, must exist.
// The component's dictionary follows the change, and forgets it on a failure.
QStringList UpdateLayout(
    TtbDatabase& database, const std::vector<const TableDef*>& newFiles, const std::vector<const TableDef*>& layouts);

// Sets the owner name of a file ("" removes it). A table then writes the file
// only when its name carries ";Owner:" and that name; without one it reads.
// Used by the host stand-in's vendor session. Throws EDatabaseError status 12
// when the folder has no such file.
void SetOwnerName(const QString& folder, const QString& fileName, const QString& ownerName);

}
