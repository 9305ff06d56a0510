#pragma once
// tables/: the record layouts of every file the system reads or writes.
//
// Each layout is a data file, tables/defs/<NAME>.tdef (format in
// tables/defs/README.md). At build time the definition compiler
// (tables/tools/tdefc) turns them into the binary definition form
// (tables/DefinitionBinary.h) with their file names and keys beside them; at
// start the program decodes them once and installs the lookup into
// platform/db's TableDefRegistry, where the record manager finds the layout
// named after ";RES:" in a table name. Layouts that live only in the data
// folder's dictionary (tables/dictionary/*.tdef) are compiled alongside but
// are not found through ";RES:". tables/TableMap.h says which file each
// layout belongs to and how table names are read.

#include <vector>

#include <QString>
#include <QStringList>

#include "platform/db/TableDef.h"

// Decodes the compiled definitions (once) and installs their lookup into
// TableDefRegistry. Called at program start and by tests; calling it again
// re-installs the same lookup.
// Errors: throws Exception when a compiled definition does not decode (a
// fault of the build, not of the user's data).
void InstallTableDefinitions();

namespace tables {

// Every compiled definition, sorted by name, with file name and keys.
// Errors: as InstallTableDefinitions.
const std::vector<TableDef>& compiledDefinitions();

// The compiled definition of that name, without regard to case, or nullptr.
const TableDef* findDefinition(const QString& name);

// The names of all compiled definitions, sorted.
QStringList definitionNames();

// Layouts that have no compiled definition but a data-folder dictionary entry
// (ICCLASSDISC), with file name and keys.
const std::vector<TableDef>& dictionaryOnlyDefinitions();

}
