#pragma once
// The folders of the order commit benchmark: an order "100" of n stock lines
// (item i, location MAIN, units 10 + i % 7), each line's item on file, half
// of them with a row at MAIN; user BUYER with limits no order reaches.

#include <QString>

namespace bench {

inline const QString kOrder = QStringLiteral("100");

// The folder of an order of n lines, made on first use.
const QString& orderFolder(int lines);
// A fresh copy of it.
QString freshCopy(int lines);
// A fresh copy of an empty data folder (every file, no record).
QString emptyFolderCopy();
// A fresh copy of a prepared folder.
QString freshCopyOf(const QString& source);
// The documents store of a folder.
QString storeOf(const QString& folder);

}
