#include "shell/ErrorLog.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "platform/db/FormatSettings.h"

QString LastErrorMessage;

QString ErrorLogLine(
    const QDateTime& when, const QString& sessionName, const QString& message, const QString& credential)
{
    QString text = message;
    if (!credential.isEmpty())
        text.replace(credential, QStringLiteral("*****"));
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return when.date().toString(FormatSettings::ShortDateFormat()) + QStringLiteral("  ")
        + when.time().toString(FormatSettings::LongTimeFormat()) + QStringLiteral("   ") + sessionName
        + QStringLiteral("   ") + text + QLatin1Char('\r');
}

QString AppendErrorLine(const QString& dataFolder, const QString& line)
{
    const QByteArray path = QFile::encodeName(QDir(dataFolder).filePath(QLatin1String(kErrorLogFileName)));
    // O_APPEND moves to the end and writes in one step, so lines of several
    // workstations written at the same moment land one after the other.
    const int descriptor = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const QByteArray bytes = line.toUtf8();
    const ssize_t written = ::write(descriptor, bytes.constData(), std::size_t(bytes.size()));
    const int writeError = errno;
    ::close(descriptor);
    if (written != bytes.size())
        return written < 0 ? QString::fromLocal8Bit(std::strerror(writeError))
                           : QStringLiteral("short write");
    return {};
}
