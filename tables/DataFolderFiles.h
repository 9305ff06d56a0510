#pragma once
// The empty data files of a data folder: what a new company's data folder
// receives (directly at start-up, or unpacked from the empty-data archive),
// built from the compiled definitions so that the folder's dictionary always
// agrees with them.

#include <vector>

#include <QString>
#include <QStringList>

#include "platform/db/TableDef.h"

class TtbDatabase;

namespace tables {

// Every layout a data folder receives: dataFolderDefinitions of
// Store::Documents, then of Store::Workstation.
std::vector<const TableDef*> dataFolderLayouts();

// Gives the data folder every file of its two stores that it lacks: the
// documents store with the dictionary (FILE.DDF), every own layout of the
// documents store including the dictionary-only ICCLASSDISC, and the
// workstation store with the workstation files (dataFolderLayouts). Each file
// is created empty under its definition name as logical name, with its file
// name and keys. Files the
// folder already has (by logical or file name) are left exactly as they are,
// records and layout alike, so calling it again on a complete folder changes
// nothing. Creates the folder when missing.
// Needs no installed definitions (it reads the compiled ones). All files are
// added in one transaction, so a second program doing the same at once waits
// and then finds them made.
// Returns the logical names of the files it created, documents store first,
// each store's sorted by name; empty when the folder had every file.
// Errors: throws EDatabaseError with status 2 when the folder cannot be
// created, 46 when the folder or one of its stores cannot be written (both
// messages name the folder), 30 when a store in it is damaged or not a store
// of this system, and the store's status when a write fails; the folder's
// dictionary then holds none of the files of this call (a workstation table
// made before the failure stays unused until a later call registers it).
QStringList createDataFiles(const QString& folder);

// For a data folder of an earlier layout, at the opening of the company data:
// gives it the files of our own that came after its first layout (the owed
// work-order costs WOOWED, service quantities SMOWED and lines imports took
// IMPLINES) when it lacks them, and every key of dataFolderLayouts its files
// lack, through the stores of data, the component that opens the folder
// (DatabaseFolder::UpdateLayout). Reads only when the folder is up to date.
// Throws as DatabaseFolder::UpdateLayout.
void updateDataFolderLayout(TtbDatabase& data);

}
