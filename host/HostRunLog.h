#pragma once
// The run log of the host programs: one line per run in the installation's
// Logs/KQHost.log. A line is built from the parts of a run only, so a
// credential can never reach the log.

#include <QDateTime>
#include <QString>

struct HostRun {
    QString program; // "kqjc", "kqap", "kqeq"
    QString task; // "7045"
    QString userId;
    QString company; // the company folder
    QString outcome; // "imported ...", "refused: ..."
};

namespace HostRunLog {

// "2024-03-20 14:02:11 kqjc mti 7045 user DEMO company /data/harbour: imported ..."
QString line(const HostRun& run, const QDateTime& when);

// Appends the line for run (stamped now) to logFile, creating its folder.
// Throws Exception when the log cannot be written.
void append(const QString& logFile, const HostRun& run);

}
