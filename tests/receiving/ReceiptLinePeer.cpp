// A workstation drawing receipt line numbers on a shared data folder, for the
// test that two workstations never receive the same number:
//
// receipt_line_peer <folder> <session name> <count>
//
// prints each number drawn on its own line; a failure prints
// "ERROR <message>" and ends with status 1.

#include <iostream>

#include <QCoreApplication>

#include "data/UQZDM.h"
#include "platform/ui/ScriptedDialogService.h"
#include "receiving/ReceiptNumbering.h"
#include "tests/data/NumberingModules.h"

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 4) {
        std::cerr << "usage: receipt_line_peer <folder> <session name> <count>" << std::endl;
        return 2;
    }
    ScriptedDialogService dialogs;
    const DialogServiceInstallation installed(dialogs);
    try {
        const numberingtest::NumberingModules modules(
            QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
        const int count = QByteArray(argv[3]).toInt();
        for (int drawn = 0; drawn < count; ++drawn)
            std::cout << NextRecLineNo(*QZDM) << std::endl;
    } catch (const std::exception& error) {
        std::cout << "ERROR " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
