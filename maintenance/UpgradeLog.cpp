#include "maintenance/UpgradeLog.h"

#include <QDateTime>

#include "platform/core/Errors.h"
#include "platform/core/ShownNames.h"
#include "platform/db/FormatSettings.h"
#include "platform/os/DescriptorPaths.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/settings/Paths.h"

UpgradeLog::UpgradeLog(const QString& folder)
    : path_(Paths::JoinPath(folder, QLatin1String(kUpgradeLogFileName)))
{
}

void UpgradeLog::Add(const QString& line)
{
    // One record a line: a name in it (a file of the data folder, chosen by
    // whoever can write there) cannot break it or add a line of its own.
    const QString failure = AppendToFile(path_, ShownName(line).toUtf8() + "\r\n");
    if (!failure.isEmpty())
        throw Exception(QStringLiteral("Cannot write ") + ShownPath(path_) + QStringLiteral(": ") + failure);
}

QString LogTimestamp()
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.date().toString(FormatSettings::ShortDateFormat()) + QLatin1Char(' ')
        + now.time().toString(FormatSettings::LongTimeFormat());
}
