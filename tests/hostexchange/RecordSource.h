#pragma once
// Records for the import-file writers to read: an empty data folder where
// each appended record is opened again and left current, as the sends hand
// their data sets to the writers.

#include <memory>
#include <vector>

#include <QVariantMap>

#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "tables/TableDefinitions.h"
#include "tests/data/DataFixture.h"
#include "tests/support/TestSupport.h"

class RecordSource final {
public:
    explicit RecordSource(const QString& name)
    {
        InstallTableDefinitions();
        folder = testsupport::freshDir(name);
        datafixture::CreateEmptyDataFolder(folder);
        database.SetDirectory(folder);
    }

    // The record of table after appending values, current in a table of its own.
    TtbTable& record(const char* table, const QVariantMap& values)
    {
        datafixture::AppendRecord(folder, QString::fromLatin1(table), values);
        TtbTable& opened = open(table);
        opened.Last();
        return opened;
    }

    // A table of the folder, open, kept for the test.
    TtbTable& open(const char* table)
    {
        auto opened = std::make_unique<TtbTable>(&database);
        opened->SetTableName(QString::fromLatin1(table));
        opened->Open();
        tables_.push_back(std::move(opened));
        return *tables_.back();
    }

    QString folder;
    TtbDatabase database;

private:
    std::vector<std::unique_ptr<TtbTable>> tables_;
};
