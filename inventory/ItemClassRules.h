#pragma once
// The rules of the item classes (ICCLASS) as their window keeps them: the
// class code in upper case and never changed once stored, the three ledger
// accounts found in the host and held in key form (a base account when the
// host ledger uses prefixes, else a full account), the tax group in key form
// and, with tax in use, a host tax group, and no deletion of a class an item
// names. A refused value keeps the old one.

#include <QString>

class TtbDatabase;
class TtbTable;

namespace inventory {

// The key form of a typed class account as the host has it: the value as
// typed when the host has it so, else its key form. Throws Exception with
// the window's text when the host has neither ("Base Account X not found."
// with prefixes, " Account X not found." without).
QString FoundClassAccount(const QString& typed);

// The first item (in item-code order) that names the class, or empty. Reads
// only that class's items.
QString ItemOfClass(TtbDatabase& database, const QString& itemClass);

// "This class is currently assigned to an Item Code " + item + " and cannot
// be deleted."
QString ClassInUseMessage(const QString& item);

// Installs the field rules and the deletion check on an open or unopened
// ICCLASS table; a duplicate class code stops the save silently.
void AttachItemClassRules(TtbTable& classes);

}
