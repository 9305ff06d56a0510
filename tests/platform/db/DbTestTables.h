#pragma once
// Small record layouts for the record manager's tests, and a folder made
// from them. Shared by the test binaries and the peer process of the
// multi-process tests.

#include <QString>

#include "platform/db/TableDef.h"

namespace dbtest {

// ORDERS.DAT: ponumber (ZSTRING 12, key 0 unique, case-insensitive),
// supplier (STRING 10), amount (MONEY 2 decimals), podate (DATE),
// committed/voided (BIT masks 1 and 2 of one byte), qty (INTEGER 2),
// note (NOTE 2048); key 1 duplicates supplier+ponumber, key 2 duplicates qty.
const TableDef& orders();
// LINES.DAT: ponumber, polineno (INTEGER 4), descr (STRING 30), cost (FLOAT 8);
// key 0 unique ponumber+polineno; key 1 duplicates descr (case-sensitive);
// key 2 duplicates cost descending.
const TableDef& lines();
// NOTES.DAT: ponumber, polineno, noteno, text (STRING 20); key 0 duplicates ponumber+polineno.
const TableDef& notes();
// USERCURR.DAT (workstation store): username (STRING 20, key 0 duplicates), date.
const TableDef& userCurr();
// Installs a lookup of the layouts above (by definition name) in TableDefRegistry.
void installDefinitions();
// A fresh data folder holding ORDERS, LINES, NOTES and USERCURR.
QString makeFolder(const QString& hint = QStringLiteral("data"));

// Field builder: name, logical type, stored type, size (characters), length
// (bytes), decimals or bit mask.
FieldDef field(const QString& name, LogicalType logical, BtrieveType stored, int size, int length, int extra = 0);
KeyDef key(int number, bool unique, const QStringList& segments, bool caseInsensitive = true);

}
