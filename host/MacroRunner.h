#pragma once
// The host's macro runner (kqmacro): runs the tasks of a macro file one after
// another, as the user would run them in each program. A macro file holds one
// task per line, a module code and a task number ("JC 7045"); blank lines and
// lines starting with ";" are skipped. The company is the folder the runner
// is started in, or the nearest folder above it that holds KQ.Ctl. The run
// stops at the first task that does not end as done; the runner writes its
// own line to the run log besides the lines of the tasks.
//
//     kqmacro <macro file> <user id> <credential>

#include <QString>
#include <QStringList>

#include "host/HostTasks.h"

namespace MacroRunner {

inline const QString ProgramName = QStringLiteral("kqmacro");

HostTaskResult run(const QStringList& arguments, const QString& workingFolder);

}
