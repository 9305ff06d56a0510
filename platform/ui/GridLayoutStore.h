#pragma once
// Per-user grid layouts in the registry. A window names the key of each grid
// ("Software\Quorvel\PO" and the section "POEntryPODetailGrid" give the key
// "\Software\Quorvel\PO\POEntryPODetailGrid"); the layout is the grid's column
// list, one value per column ("Column1", "Column2", ...), the parts of a
// column joined with ";;", and the fields the grid knew when it was saved
// ("Fields"), so that fields added to the program later can be told from
// fields the user hid.

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/ui/GridColumn.h"

// The full key of a layout: a leading "\", the registry path, "\", the section.
QString GridLayoutKey(const QString& registryPath, const QString& section);

// True when a layout is stored under key (current user).
bool GridLayoutExists(const QString& key);

// The stored columns, with every column of designColumns whose field was not
// known when the layout was saved added at the end (fields new to the program
// appear without the user losing the layout); nothing when no layout is
// stored.
std::optional<std::vector<GridColumn>> LoadGridLayout(
    const QString& key, const std::vector<GridColumn>& designColumns);

// Replaces the layout stored under key; knownFields are every field the grid
// could show (the columns' fields count as known in any case). Throws
// ERegistryException when the registry cannot be written.
void SaveGridLayout(
    const QString& key, const std::vector<GridColumn>& columns, const QStringList& knownFields);
