#pragma once
// Running a task of a host program: the user is checked against the company's
// users and rights, the task runs, and one line goes to the run log.

#include <QString>
#include <QStringList>

#include "host/HostPrograms.h"

namespace HostTaskExit {
inline constexpr int Done = 0;
inline constexpr int Refused = 1; // the import file is missing or malformed; nothing was imported
inline constexpr int Usage = 2; // the command line is not understood, or the task is unknown
inline constexpr int Denied = 3; // unknown user, wrong credential, or no right to the task
inline constexpr int NotInstalled = 4; // no host installation, or no company in the folder
}

struct HostTaskResult {
    int exitCode = HostTaskExit::Done;
    QString message;
};

class HostTaskUi;

struct HostRun;

// Writes run's line to the installation's run log with result as its outcome
// ("refused: " + the message unless done); a log that cannot be written adds
// its error to result's message.
void LogHostRun(HostRun run, HostTaskResult& result);

// Runs the task that arguments name for the company in companyFolder, as
// program; ui, when given, lets the task ask the user (the vendor entry).
// Failures come back as the result (with the message the user sees) and are
// logged like successes; nothing is thrown.
HostTaskResult runHostTask(const HostProgram& program, const QStringList& arguments,
    const QString& companyFolder, HostTaskUi* ui = nullptr);
