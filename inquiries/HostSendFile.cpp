/*
 * Scans a file's lines for a record that marks it as a host send and turns the first hit into the
 * refusal text, so one such line is enough to refuse the whole file.
 */
#include "inquiries/HostSendFile.h"

#include <QFileInfo>

#include "data/ImportFileFields.h"

namespace {

bool sentOnly(const QString& line)
{
    if (line.startsWith(QLatin1String("CCO,")) || line.startsWith(QLatin1String("CCOI,")))
        return true;
    if (!line.startsWith(QLatin1String("C,")))
        return false;
    // All four fields must match: a C line with 3 = "1", 8 = "0", 9 = "0" and 10 = "1" marks a
    // send, the same line with field 10 blank does not.
    const CsvFields field(line);
    const QString type = field(3), committed = field(8);
    return (type == QLatin1String("1") || type == QLatin1String("2"))
        && (committed == QLatin1String("0") || committed == QLatin1String("1")) && field(9) == QLatin1String("0")
        && field(10) == QLatin1String("1");
}

}

QString HostSendRefusal(const QStringList& lines, const QString& path)
{
    for (const QString& line : lines)
        if (sentOnly(line))
            return QFileInfo(path).fileName()
                + QStringLiteral(" is a host send (orders sent to the host's job cost), not an order file: its "
                                 "lines lack their items, equipment, accounts and locations. To import orders "
                                 "again, export them as XML and import that file.");
    return {};
}
