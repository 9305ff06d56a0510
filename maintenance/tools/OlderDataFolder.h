#pragma once
// A data folder in the layouts of an earlier version, for testing the data
// upgrade and for trying it on a copy of a company's data: the item classes
// under their earlier name ICCAT (with category for class), change-order
// numbers (POVAR, POVARDET povarno) stored as whole numbers, a field the
// order lines no longer have (oldcostflag), a field the items lack
// (binlocation) and a file this version no longer has (OLDNOTES).

#include <QString>

namespace olderdata {

// Creates the empty files of the older layouts in folder (created when
// missing) and a db.ver holding version. With textChangeOrderNumbers,
// povarno stays text, as in the versions before the numeric one.
void CreateOlderDataFolder(const QString& folder, const QString& version = QStringLiteral("8.2.0"),
    bool textChangeOrderNumbers = false);

// Copies every record of the data folder source into the older folder, field
// by field by name (ICCLASS into ICCAT, class into category; povarno as a
// number when the older file stores one). Returns the records copied.
// Throws Exception when a file cannot be read or written.
qint64 CopyIntoOlderFolder(const QString& source, const QString& older);

}
