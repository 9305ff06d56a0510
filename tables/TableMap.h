#pragma once
// The table map: how a table name is read, which store each layout's file
// lives in, and where the host ledger files lie below a ledger folder.
//
// A table component names its file in one of three forms:
//   1. a logical name looked up in the dictionary of the database's folder
//      ("poctrl", "PORetRule", "PARTS"), any letter case;
//   2. a file of the database's folder with a compiled definition
//      ("PODetail.DAT;RES:PODETAIL"), the file part in any letter case;
//   3. a full path with a compiled definition, for host ledger files
//      (ledger folder + "PVData\master_GLM\GLM_r1.MKD;RES:MASTER_GLM_R1"),
//      followed by ";Owner:" and the owner name when the file is written.
// Parsing is pure text work; nothing here opens a file.

#include <vector>

#include <QString>

#include "platform/db/TableDef.h"

namespace tables {

enum class TableNameForm { Logical, FileAndDefinition, PathAndDefinition };

struct TableName {
    TableNameForm form = TableNameForm::Logical;
    QString logicalName; // form 1: the name as written; empty otherwise
    QString file; // form 2: the file name; form 3: the full path with '/' between folders
    QString definition; // forms 2 and 3: the name after ";RES:" as written
    QString owner; // the text after ";Owner:"; empty when the name carries none

    // Forms 2 and 3: the file without regard to letter case (Windows file
    // names), so "PODetail.DAT" and "PODETAIL.DAT" give one key. Form 1: empty,
    // the dictionary decides the file.
    QString fileKey() const;
};

// Reads a table name in any of the three forms (";RES:" and ";Owner:" in any
// letter case; a file part holding '\' or '/' makes form 3, '\' becoming '/').
// Errors: throws Exception for an empty name, an empty file, definition or
// owner part, a logical name holding a folder separator, and a form-2 file
// "." or "..".
TableName parseTableName(const QString& tableName);

// Where a layout's file lives.
enum class Store {
    Documents, // the data folder's documents database (every own file but the workstation ones)
    Workstation, // the data folder's workstation store: users, locks, sessions, posting flags, menus,
                 // journals
    HostLedger, // a host ledger file below a ledger folder (definitions named LEDGER_KIND_Rn)
    ServiceManagement, // the host's service-management folder (PARTS, LOCITEMS), reached through its
                       // dictionary
};

// The store of the layout of that name (compiled or dictionary-only), without
// regard to case. Host ledger definitions are those whose name holds '_'.
Store storeOf(const QString& definitionName);

// The layouts a new data folder receives in one store (Documents or
// Workstation), sorted by name: the compiled own definitions of that store
// and, for Documents, the dictionary-only layouts; without ICCAT, the earlier
// name of the item class file that only the data upgrade reads from old folders.
// Its dictionary names each by its definition name with its file.
std::vector<const TableDef*> dataFolderDefinitions(Store store);

// The layout behind a logical name of the data folder's dictionary ("poctrl",
// "icclassdisc"), without regard to case, or nullptr when the data folder has
// no such file.
const TableDef* findDataFolderDefinition(const QString& logicalName);

// The path of a host ledger file below a ledger folder, '/' between folders:
// hostFilePath("/co/", "MASTER_GLM_R1") = "/co/PVData/master_GLM/GLM_r1.MKD".
// Errors: throws Exception when the definition is unknown or not a host ledger file.
QString hostFilePath(const QString& ledgerFolder, const QString& definitionName);

// The form-3 table name of a host ledger file: hostFilePath + ";RES:" + the
// definition, + ";Owner:" + owner when `owner` is not empty.
// Errors: as hostFilePath.
QString hostTableName(const QString& ledgerFolder, const QString& definitionName, const QString& owner = {});

}
