#include "maintenance/UpgradeLog.h"

#include <QDateTime>
#include <QFile>

#include "platform/core/Errors.h"
#include "platform/db/FormatSettings.h"
#include "platform/settings/Paths.h"

UpgradeLog::UpgradeLog(const QString& folder)
    : path_(Paths::JoinPath(folder, QLatin1String(kUpgradeLogFileName)))
{
}

void UpgradeLog::Add(const QString& line)
{
    QFile file(path_);
    const QByteArray text = line.toUtf8() + "\r\n";
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(text) != text.size())
        throw Exception(QStringLiteral("Cannot write ") + path_ + QStringLiteral(": ") + file.errorString());
}

QString LogTimestamp()
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.date().toString(FormatSettings::ShortDateFormat()) + QLatin1Char(' ')
        + now.time().toString(FormatSettings::LongTimeFormat());
}
