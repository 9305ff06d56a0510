// A workstation drawing order numbers on a shared data folder, for the tests
// that two workstations never receive the same number:
//
// order_numbering_peer <folder> <session name> <count> <order type> [run | hold]
//
// draws count numbers of the order type, stores an order under each (and
// releases its claim) and prints each number on its own line; a failure
// prints "ERROR <message>" and ends with status 1.
// run: the numbers are drawn as a requisition run draws them, held by this
// process until the run ends (each order is stored at once, not in the run's
// transaction, which would keep the other workstation's counter waiting).
// hold: the numbers are drawn as in a run, stored nowhere, and held: the
// peer prints "HOLDING" and waits to be killed.

#include <iostream>
#include <optional>
#include <string>

#include <QCoreApplication>

#include "data/OrderNumbering.h"
#include "platform/core/Errors.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/data/NumberingModules.h"

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 5 && argc != 6) {
        std::cerr << "usage: order_numbering_peer <folder> <session name> <count> <order type> [run | hold]"
                  << std::endl;
        return 2;
    }
    ScriptedDialogService dialogs;
    try {
        const numberingtest::NumberingModules modules(
            QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
        const int count = QByteArray(argv[3]).toInt();
        const int type = QByteArray(argv[4]).toInt();
        const QByteArray mode = argc == 6 ? QByteArray(argv[5]) : QByteArray();
        std::optional<OrderNumberingRun> numbering;
        if (!mode.isEmpty())
            numbering.emplace(OrderNumberClaims::UntilRunEnds);
        for (int drawn = 0; drawn < count; ++drawn) {
            const QString number = NextOrderNumber(type, false);
            if (mode != "hold")
                numberingtest::StoreOrder(number);
            std::cout << number.toStdString() << std::endl;
        }
        if (mode == "hold") {
            std::cout << "HOLDING" << std::endl;
            std::string line;
            std::getline(std::cin, line);
        }
    } catch (const std::exception& error) {
        std::cout << "ERROR " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
