// Another workstation holding a control record, for the tests of the control
// files' lock handling:
//
// control_record_peer <data folder> <logical table name>
//
// puts the table's first record into edit and says HOLDING; on the line
// "release" cancels the edit and says RELEASED; ends on "quit" or end of
// input.

#include <iostream>
#include <string>

#include <QCoreApplication>

#include "platform/db/Table.h"
#include "tables/TableDefinitions.h"

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::cerr << "usage: control_record_peer <folder> <table>" << std::endl;
        return 2;
    }
    try {
        InstallTableDefinitions();
        TtbDatabase database;
        database.SetDirectory(QString::fromLocal8Bit(argv[1]));
        TtbTable table(&database);
        table.SetTableName(QString::fromLocal8Bit(argv[2]));
        table.Open();
        table.First();
        table.Edit();
        std::cout << "HOLDING" << std::endl;
        std::string line;
        while (std::getline(std::cin, line) && line != "quit") {
            if (line == "release" && table.State() == TDataSetState::dsEdit) {
                table.Cancel();
                std::cout << "RELEASED" << std::endl;
            }
        }
    } catch (const std::exception& error) {
        std::cout << "ERROR " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
