// A workstation drawing order numbers on a shared data folder, for the test
// that two workstations never receive the same number:
//
// order_numbering_peer <folder> <session name> <count> <order type>
//
// draws count numbers of the order type, stores an order under each (and
// releases its claim) and prints each number on its own line; a failure
// prints "ERROR <message>" and ends with status 1.

#include <iostream>

#include <QCoreApplication>

#include "data/OrderNumbering.h"
#include "platform/core/Errors.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/data/NumberingModules.h"

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 5) {
        std::cerr << "usage: order_numbering_peer <folder> <session name> <count> <order type>" << std::endl;
        return 2;
    }
    ScriptedDialogService dialogs;
    try {
        const numberingtest::NumberingModules modules(
            QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
        const int count = QByteArray(argv[3]).toInt();
        const int type = QByteArray(argv[4]).toInt();
        for (int drawn = 0; drawn < count; ++drawn) {
            const QString number = NextOrderNumber(type, false);
            numberingtest::StoreOrder(number);
            std::cout << number.toStdString() << std::endl;
        }
    } catch (const std::exception& error) {
        std::cout << "ERROR " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
