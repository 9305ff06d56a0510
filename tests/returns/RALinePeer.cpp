// A workstation drawing RA numbers and RA line numbers on a shared data
// folder, for the test that two workstations never receive the same number:
//
// ra_line_peer <folder> <session name> <count>
//
// draws count line numbers and count RA numbers (each RA stored at once) and
// prints each on its own line; a failure prints "ERROR <message>" and ends
// with status 1.

#include <iostream>

#include <QCoreApplication>

#include "data/LockHandler.h"
#include "data/UQZDM.h"
#include "platform/db/Table.h"
#include "platform/ui/ScriptedDialogService.h"
#include "returns/RANumbering.h"
#include "tests/data/NumberingModules.h"

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 4) {
        std::cerr << "usage: ra_line_peer <folder> <session name> <count>" << std::endl;
        return 2;
    }
    ScriptedDialogService dialogs;
    const DialogServiceInstallation installed(dialogs);
    try {
        const numberingtest::NumberingModules modules(
            QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
        const int count = QByteArray(argv[3]).toInt();
        TtbTable headers(&QZDM->KQDATA);
        headers.SetTableName(QStringLiteral("raheader"));
        headers.OnPostError = LockedRecordHandler(QStringLiteral("RA header"));
        headers.Open();
        for (int drawn = 0; drawn < count; ++drawn) {
            std::cout << NextRALineNo(*QZDM) << std::endl;
            const QString number = NextRANumber(*QZDM);
            headers.Append();
            headers.FieldByName(QStringLiteral("ranumber")).SetAsString(number);
            headers.Post();
            std::cout << number.toStdString() << std::endl;
        }
    } catch (const std::exception& error) {
        std::cout << "ERROR " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
