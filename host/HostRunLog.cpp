/*
 * Turns one host program run into a single line of text and appends it to the log as UTF-8,
 * keeping earlier lines.
 */
#include "host/HostRunLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/core/Errors.h"

namespace HostRunLog {

QString line(const HostRun& run, const QDateTime& when)
{
    // A line break inside a message would split the entry in two.
    QString outcome = run.outcome;
    outcome.replace(u'\n', u' ').replace(u'\r', u' ');
    // One arg call fills all places at once, so a "%1" inside an outcome stays plain text.
    return QStringLiteral("%1 %2 mti %3 user %4 company %5: %6")
        .arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), run.program, run.task,
            run.userId.isEmpty() ? QStringLiteral("(none)") : run.userId,
            QDir::toNativeSeparators(run.company), outcome);
}

void append(const QString& logFile, const HostRun& run)
{
    QDir().mkpath(QFileInfo(logFile).path());
    QFile file(logFile);
    const QByteArray text = line(run, QDateTime::currentDateTime()).toUtf8() + '\n';
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(text) != text.size())
        throw Exception(QStringLiteral("Cannot write the log %1.").arg(QDir::toNativeSeparators(logFile)));
}

}
