#pragma once
// Small data folders for tests of the data modules and of start-up.

#include <memory>
#include <vector>

#include <QString>
#include <QVariantMap>

class TtbDatabase;
class TtbTable;

namespace datafixture {

// Creates every file a new data folder holds (both stores), empty, in
// `folder`, and installs the table definitions.
void CreateEmptyDataFolder(const QString& folder);

// Appends one record to the data folder's file of that logical name, with the
// given field values (other fields at their defaults).
void AppendRecord(const QString& folder, const QString& logicalName, const QVariantMap& values);

// One record for AppendRecords: the file's logical name and field values.
struct FixtureRecord {
    QString logicalName;
    QVariantMap values;
};

// Appends the records in order, in one transaction (much faster than one
// AppendRecord each).
void AppendRecords(const QString& folder, const std::vector<FixtureRecord>& records);

// The number of records of the file.
int RecordCount(const QString& folder, const QString& logicalName);

// The first record's value of a field, or an invalid value when the file is empty.
QVariant FirstValue(const QString& folder, const QString& logicalName, const QString& field);

// Another program's running session, for tests of document claims: appends
// the USERCURR row of sessionName through workstation (a data module's
// GFDATA) and holds its lock while the returned table lives, as that program
// would, so that claims under that name are a running session's.
std::unique_ptr<TtbTable> RunningSession(TtbDatabase& workstation, const QString& sessionName);
}
