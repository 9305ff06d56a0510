// A second workstation for the tests of the users-and-locks module: opens the
// module on a data folder, then runs one command per line of stdin and
// answers each with one line on stdout.
//
// gfdm_test_peer <folder>
//   reset                      FIRST | NOT-FIRST
//   register <user id or ->    the session name | REFUSED
//   unregister                 OK
//   claim <type> <id>          CLAIMED | HELD <holder>
//   unlock <type> <id>         OK
//   flag-claim <n>             WON | SET
//   flag-release <n>           OK
//   hold-user <userid> <ms>    HOLDING, then the edit of that USERS record is
//                              cancelled after ms (no answer)
//   hold-store <ms>            HOLDING once the workstation store is locked
//                              as a long write locks it (no one reads it),
//                              RELEASED after ms
//   quit                       (ends)

#include <iostream>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include "data/PostingFlags.h"
#include "data/Sessions.h"
#include "data/UGFDM.h"
#include "platform/db/Sqlite.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tables/TableDefinitions.h"

namespace {

void say(const QString& text) { std::cout << text.toStdString() << std::endl; }

QString run(TGFDM& module, const QStringList& words)
{
    const QString command = words.value(0);
    if (command == QLatin1String("reset"))
        return ResetLocksIfFirstSession(module) ? QStringLiteral("FIRST") : QStringLiteral("NOT-FIRST");
    if (command == QLatin1String("register")) {
        const QString userId = words.value(1) == QLatin1String("-") ? QString() : words.value(1);
        try {
            return RegisterSession(module, userId);
        } catch (const EDatabaseError&) {
            throw;
        } catch (const Exception&) {
            return QStringLiteral("REFUSED");
        }
    }
    if (command == QLatin1String("unregister")) {
        UnregisterSession(module);
        return QStringLiteral("OK");
    }
    if (command == QLatin1String("claim")) {
        const auto holder = module.ClaimDocument(words.value(1).toInt(), words.value(2));
        return holder ? QStringLiteral("HELD ") + *holder : QStringLiteral("CLAIMED");
    }
    if (command == QLatin1String("unlock")) {
        module.UnlockDocument(words.value(1).toInt(), words.value(2));
        return QStringLiteral("OK");
    }
    if (command == QLatin1String("flag-claim"))
        return ClaimPostingFlag(module, words.value(1).toInt()) ? QStringLiteral("WON")
                                                                : QStringLiteral("SET");
    if (command == QLatin1String("flag-release")) {
        ReleasePostingFlag(module, words.value(1).toInt());
        return QStringLiteral("OK");
    }
    if (command == QLatin1String("hold-user")) {
        module.Users.Open();
        module.Users.FindKey({ words.value(1) });
        module.Users.Edit();
        say(QStringLiteral("HOLDING"));
        std::this_thread::sleep_for(std::chrono::milliseconds(words.value(2).toInt()));
        module.Users.Cancel();
        module.Users.Close();
        return {};
    }
    if (command == QLatin1String("hold-store")) {
        // The store file by its name: the data layer's global DataFolder hides
        // the record manager's namespace of that name here.
        db::SqlConnection store(QDir(module.GFDATA.Directory()).filePath(QStringLiteral("workstation.qzdb")),
            db::SqlConnection::Mode::OpenExisting, 0);
        store.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        say(QStringLiteral("HOLDING"));
        std::this_thread::sleep_for(std::chrono::milliseconds(words.value(1).toInt()));
        store.exec(QStringLiteral("COMMIT"));
        return QStringLiteral("RELEASED");
    }
    return QStringLiteral("UNKNOWN ") + command;
}

}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ScriptedDialogService dialogs;
    InstallTableDefinitions();
    TGFDM module(QString::fromLocal8Bit(argv[1]));
    GFDM = &module;
    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
        try {
            const QString answer = run(module, QString::fromStdString(line).split(QLatin1Char(' ')));
            if (!answer.isEmpty())
                say(answer);
        } catch (const std::exception& error) {
            say(QStringLiteral("ERROR ") + QString::fromUtf8(error.what()));
        }
    }
    return 0;
}
