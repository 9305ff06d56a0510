// store_writer_peer <data folder>: another workstation writing the data
// folder, for the backup test. Appends items in transactions of twenty until
// it is killed; says "writing" once the first transaction is committed.

#include <cstdio>

#include <QCoreApplication>

#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "tables/TableDefinitions.h"

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2)
        return 2;
    InstallTableDefinitions();
    TtbDatabase database;
    database.SetDirectory(QString::fromLocal8Bit(argv[1]));
    TtbTable items(&database);
    items.SetTableName(QStringLiteral("ITMMASTR"));
    items.Open();
    for (int batch = 0;; ++batch) {
        TransactionGuard transaction(database);
        for (int i = 0; i < 20; ++i) {
            items.Append();
            items.FieldByName(QStringLiteral("itemcode"))
                .SetAsString(QStringLiteral("PEER-%1-%2").arg(batch).arg(i));
            items.FieldByName(QStringLiteral("itemdescription")).SetAsString(QString(40, QLatin1Char('x')));
            items.Post();
        }
        transaction.Commit();
        if (batch == 0) {
            std::puts("writing");
            std::fflush(stdout);
        }
    }
}
