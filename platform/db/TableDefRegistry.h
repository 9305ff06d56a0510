#pragma once
// Where the record manager finds a compiled definition by name (the part after
// ";RES:" of a table name, and the definitions a new data folder is made from).
// The definitions live in tables/, a layer above platform/db, which installs
// its lookup here at start; tests may install their own.

#include <functional>

#include "platform/db/TableDef.h"

namespace TableDefRegistry {

using Lookup = std::function<const TableDef*(const QString& definitionName)>;

// Replaces the lookup. Not thread-safe: called at start or in test set-up.
void install(Lookup lookup);

// The definition of that name (case-insensitive), or nullptr when unknown or
// when no lookup is installed.
const TableDef* find(const QString& definitionName);

}
