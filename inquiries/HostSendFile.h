#pragma once
// Telling the host send apart from an order file. JCCommit.TXT, which Send
// Orders to Job Cost writes for the host's job cost, shares its C and CI
// records' layout with the order files the CSV order import reads, but it is
// no order: its lines leave out the item, equipment, account and location,
// the quantity unless the host keeps units and the rate unless the company
// uses them, and its amount includes the tax. Imported, it would make orders
// that only look like the ones sent, so the import refuses it whole.
//
// A send is known by records only the send writes: change orders (CCO) and
// their lines (CCOI), and a C record carrying the send's own fields 8 to 10
// (the "Send Orders as Committed" flag, then 0 and 1), which an order file
// leaves to the host.

#include <QString>
#include <QStringList>

// Empty when lines (a file's, whole or its start) are no host send; else why
// the file named by path is refused.
QString HostSendRefusal(const QStringList& lines, const QString& path);
