// qz-handheld-count <data folder> <item> <location> <count>: writes one count
// into PITEMLOC as a handheld counting device's software does, for trying
// "Import Mobile Count" on the sample company.

#include <cstdio>

#include <QCoreApplication>
#include <QDir>

#include "inventory/PhysicalCounts.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "tables/TableDefinitions.h"

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    bool isNumber = false;
    const double count = arguments.size() == 5 ? arguments[4].toDouble(&isNumber) : 0;
    if (!isNumber) {
        std::fprintf(stderr, "usage: qz-handheld-count <data folder> <item> <location> <count>\n");
        return 2;
    }
    try {
        InstallTableDefinitions();
        TtbDatabase database;
        database.DatabaseName = QStringLiteral("Handheld");
        database.SetDirectory(QDir(arguments[1]).absolutePath() + QLatin1Char('/'));
        database.Open();
        inventory::WriteMobileCount(database, arguments[2], arguments[3], count);
        std::printf("%s at %s: %s\n", qUtf8Printable(arguments[2]), qUtf8Printable(arguments[3]),
            qUtf8Printable(inventory::CountText(count)));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qz-handheld-count: %s\n", error.what());
        return 1;
    }
    return 0;
}
