// qz-older-data <data folder> <new folder>: writes a copy of a data folder's
// records in the layouts of an earlier version, to try the data upgrade on.

#include <cstdio>

#include <QCoreApplication>
#include <QFileInfo>

#include "maintenance/tools/OlderDataFolder.h"
#include "platform/core/Errors.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/settings/Paths.h"

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: qz-older-data <data folder> <new folder>\n");
        return 2;
    }
    // Names differ in letter case: a data folder given under another
    // spelling is found, one that is not there is told, never copied as empty.
    const QString source = Paths::FindCaseInsensitive(arguments[1]);
    if (!DatabaseFolder::Exists(source)) {
        std::fprintf(stderr,
            "qz-older-data: no data folder was found at %s (its data files were looked for)\n",
            qUtf8Printable(arguments[1]));
        return 2;
    }
    if (QFileInfo::exists(arguments[2])) {
        std::fprintf(stderr, "qz-older-data: %s exists already\n", qUtf8Printable(arguments[2]));
        return 2;
    }
    try {
        olderdata::CreateOlderDataFolder(arguments[2]);
        const qint64 records = olderdata::CopyIntoOlderFolder(source, arguments[2]);
        std::printf(
            "%lld records written to %s\n", static_cast<long long>(records), qUtf8Printable(arguments[2]));
    } catch (const Exception& error) {
        std::fprintf(stderr, "qz-older-data: %s\n", qUtf8Printable(error.message()));
        return 1;
    }
    return 0;
}
