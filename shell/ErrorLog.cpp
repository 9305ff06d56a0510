/*
 * Turns an exception message into one log line and appends it to a shared text file. LogError
 * gathers the session's values, ErrorLogLine formats them and AppendErrorLine writes the UTF-8
 * bytes; the reason for a failed write is handed back up as text.
 */
#include "shell/ErrorLog.h"

#include <QDir>

#include "data/FolderSettings.h"
#include "platform/db/FormatSettings.h"
#include "platform/os/LinkSafeFiles.h"

QString LastErrorMessage;

QString ErrorLogLine(
    const QDateTime& when, const QString& sessionName, const QString& message, const QString& credential)
{
    QString text = message;
    // The test is needed because an empty search text would match at every position.
    if (!credential.isEmpty())
        text.replace(credential, QStringLiteral("*****"));
    // The pair goes first, so a carriage return with line feed becomes one blank, not two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return when.date().toString(FormatSettings::ShortDateFormat()) + QStringLiteral("  ")
        + when.time().toString(FormatSettings::LongTimeFormat()) + QStringLiteral("   ") + sessionName
        + QStringLiteral("   ") + text + QStringLiteral("\r\n");
}

QString AppendErrorLine(const QString& dataFolder, const QString& line)
{
    // One write at the end, so lines of several workstations written at the
    // same moment land one after the other.
    return AppendToFile(QDir(dataFolder).filePath(QLatin1String(kErrorLogFileName)), line.toUtf8());
}

QString LogError(const QString& message)
{
    const QString failure = AppendErrorLine(
        DataFolder, ErrorLogLine(QDateTime::currentDateTime(), SessionUserName, message, UserCredential));
    if (!failure.isEmpty())
        qWarning("%s could not be written: %s", kErrorLogFileName, qUtf8Printable(failure));
    return failure;
}
