// A second workstation for the multi-process tests: opens a data folder and
// does one thing to it, saying READY on stdout when it holds what the test
// waits for, then waits for a line on stdin ("quit", "commit") or its death.
//
// db_test_peer <folder> hold-edit <ponumber>
// db_test_peer <folder> hold-open <table>
// db_test_peer <folder> increment <ponumber> <times>
// db_test_peer <folder> hold-transaction <ponumber>
// db_test_peer <folder> hold-all (every record edited in one transaction)
// db_test_peer <folder> hold-store (the documents store's exclusive lock, as a
//                                   commit holds it, until "commit")
// db_test_peer <folder> try-edit (then a ponumber a line: answers OK when it
//                                 could edit it, else the status)
// db_test_peer <folder> hold-name <space> <name> (a name claim of the folder's
//                                 lock file: READY when held, TAKEN when not)
// db_test_peer <folder> write-back-to-back (short transactions one after
//                                 another: READY after the first, DONE after
//                                 the one during which a line came)

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include <poll.h>

#include <QCoreApplication>
#include <QDir>

#include "platform/db/LockFile.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"

namespace {

void say(const char* text) { std::cout << text << std::endl; }

// Whether a line (or the end of input) waits on stdin; does not wait.
bool lineWaiting()
{
    struct pollfd input { 0, POLLIN, 0 };
    return ::poll(&input, 1, 0) > 0;
}

std::string waitForLine()
{
    std::string line;
    std::getline(std::cin, line);
    return line;
}

int run(const QStringList& args)
{
    const QString folder = args.value(1);
    const QString command = args.value(2);
    if (command == QLatin1String("hold-store")) {
        db::SqlConnection store(
            QDir(folder).filePath(QStringLiteral("documents.qzdb")), db::SqlConnection::Mode::OpenExisting, 1000);
        store.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        say("READY");
        waitForLine();
        store.exec(QStringLiteral("COMMIT"));
        say("DONE");
        return 0;
    }
    if (command == QLatin1String("hold-name")) {
        const auto locks = db::LockFile::forFolder(folder);
        if (!locks->claimName(args.value(3).toInt(), args.value(4))) {
            say("TAKEN");
            return 0;
        }
        say("READY");
        waitForLine();
        return 0;
    }
    TtbDatabase database;
    database.SetDirectory(folder);
    TtbTable table(&database);
    table.SetTableName(command == QLatin1String("hold-open") ? args.value(3) : QStringLiteral("ORDERS"));
    table.Open();
    if (command == QLatin1String("hold-edit")) {
        table.FindKey({ args.value(3) });
        table.Edit();
        say("READY");
        waitForLine();
        table.Cancel();
    } else if (command == QLatin1String("hold-open")) {
        say("READY");
        waitForLine();
    } else if (command == QLatin1String("increment")) {
        const int times = args.value(4).toInt();
        for (int done = 0; done < times;) {
            try {
                table.FindKey({ args.value(3) });
                table.Edit();
                TField& qty = table.FieldByName(QStringLiteral("qty"));
                qty.SetAsInteger(qty.AsInteger() + 1);
                table.Post();
                ++done;
            } catch (const EDatabaseError& e) {
                if (e.status() != BtrieveStatus::RecordInUse)
                    throw;
                table.Cancel();
                std::this_thread::yield();
            }
        }
        say("DONE");
    } else if (command == QLatin1String("hold-transaction")) {
        database.StartTransaction();
        table.FindKey({ args.value(3) });
        table.Edit();
        table.FieldByName(QStringLiteral("amount")).SetAsFloat(-1);
        table.Post();
        table.Append();
        table.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("UNCOMMITTED"));
        table.Post();
        say("READY");
        if (waitForLine() == "commit")
            database.Commit();
        say("DONE");
    } else if (command == QLatin1String("try-edit")) {
        say("READY");
        for (std::string number = waitForLine(); !number.empty() && number != "quit"; number = waitForLine()) {
            table.FindKey({ QString::fromStdString(number) });
            try {
                table.Edit();
                table.Cancel();
                say("OK");
            } catch (const EDatabaseError& e) {
                say(std::to_string(e.status()).c_str());
            }
        }
    } else if (command == QLatin1String("write-back-to-back")) {
        for (int round = 0;; ++round) {
            database.StartTransaction();
            for (int row = 0; row < 1000; ++row) {
                table.Append();
                table.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("B%1-%2").arg(round).arg(row));
                table.Post();
            }
            database.Commit();
            if (round == 0)
                say("READY");
            if (lineWaiting())
                break;
        }
        say("DONE");
    } else if (command == QLatin1String("hold-all")) {
        database.StartTransaction();
        for (table.First(); !table.Eof(); table.Next()) {
            table.Edit();
            table.Post();
        }
        say("READY");
        waitForLine();
        database.Commit();
        say("DONE");
    }
    return 0;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        return run(app.arguments());
    } catch (const Exception& e) {
        std::cout << "FAILED " << e.what() << std::endl;
        return 2;
    }
}
