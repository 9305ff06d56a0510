/*
 * Prepares data folders for tests and reads back what the code under test has stored. An empty
 * folder is copied from a template, after which the functions add or read records by logical table
 * name. Most open a database of their own on the folder for the length of the call, so they work
 * beside a module that has the same files open. RunningSession differs: it uses the caller's
 * database and hands back an open table whose lock stands for a live session.
 */
#include "tests/data/DataFixture.h"

#include <QDir>
#include <QFile>

#include "platform/core/Errors.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/Table.h"
#include "tables/TableDefinitions.h"
#include "tables/TableMap.h"
#include "tests/support/TemplateFolders.h"

namespace datafixture {

namespace {

    // Creating every file costs as much as most tests, so the empty folder
    // is made once per build of the test program, copied once per process,
    // and copied from there for each call.
    QString EmptyTemplateFolder()
    {
        // A local static, so the template is copied on the first call and later calls reuse that
        // path.
        static const QString folder
            = testsupport::copyOfTemplate(QStringLiteral("empty-data-template"), [](const QString& created) {
                  for (const tables::Store store : { tables::Store::Documents, tables::Store::Workstation })
                      for (const TableDef* def : tables::dataFolderDefinitions(store))
                          DatabaseFolder::CreateFile(created, *def);
              });
        return folder;
    }

}

void CreateEmptyDataFolder(const QString& folder)
{
    InstallTableDefinitions();
    const QDir source(EmptyTemplateFolder());
    QDir().mkpath(folder);
    for (const QString& name : source.entryList(QDir::Files)) {
        const QString target = QDir(folder).filePath(name);
        // QFile::copy does not overwrite, so an older file of the same name has to go first. Files
        // that the template does not contain are left in place.
        QFile::remove(target);
        if (!QFile::copy(source.filePath(name), target))
            throw Exception(QStringLiteral("Cannot copy the empty data folder to ") + folder);
    }
}

void AppendRecord(const QString& folder, const QString& logicalName, const QVariantMap& values)
{
    TtbDatabase database;
    database.SetDirectory(folder);
    TtbTable table(&database);
    table.SetTableName(logicalName);
    table.Open();
    table.Append();
    // An empty map skips this loop and stores a record of defaults, which is how the control
    // records of the lock tests are made.
    for (auto it = values.begin(); it != values.end(); ++it)
        table.FieldByName(it.key()).SetValue(it.value());
    table.Post();
}

void AppendRecords(const QString& folder, const std::vector<FixtureRecord>& records)
{
    TtbDatabase database;
    database.SetDirectory(folder);
    // The transaction belongs to this database, so all tables in the loop must use it too. An
    // exception on the way leaves before Commit is reached.
    TransactionGuard transaction(database);
    for (const FixtureRecord& record : records) {
        // A new table object for each record, because neighbouring records may belong to different
        // files.
        TtbTable table(&database);
        table.SetTableName(record.logicalName);
        table.Open();
        table.Append();
        for (auto it = record.values.begin(); it != record.values.end(); ++it)
            table.FieldByName(it.key()).SetValue(it.value());
        table.Post();
    }
    transaction.Commit();
}

int RecordCount(const QString& folder, const QString& logicalName)
{
    TtbDatabase database;
    database.SetDirectory(folder);
    TtbTable table(&database);
    table.SetTableName(logicalName);
    table.Open();
    return table.RecordCount();
}

QVariant FirstValue(const QString& folder, const QString& logicalName, const QString& field)
{
    TtbDatabase database;
    database.SetDirectory(folder);
    TtbTable table(&database);
    table.SetTableName(logicalName);
    table.Open();
    table.First();
    return table.IsEmpty() ? QVariant() : table.FieldByName(field).Value();
}

std::unique_ptr<TtbTable> RunningSession(TtbDatabase& workstation, const QString& sessionName)
{
    auto session = std::make_unique<TtbTable>(&workstation);
    session->SetTableName(QStringLiteral("usercurr"));
    session->Open();
    session->Append();
    session->FieldByName(QStringLiteral("username")).SetAsString(sessionName);
    session->Post();
    // Finding the row by its key makes it the current record, which is the one held next. If it is
    // missing, the exception keeps a test from running with no session behind the name.
    if (!session->FindKey({ sessionName }))
        throw Exception(
            QStringLiteral("The session row of ") + sessionName + QStringLiteral(" was not stored."));
    // The hold lasts as long as the returned table, so the caller must keep the pointer, and must
    // keep workstation alive longer still.
    session->HoldCurrentRecord();
    return session;
}
}
