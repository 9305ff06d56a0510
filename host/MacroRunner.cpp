/*
 * Runs the tasks listed in a text file one after another through runHostTask and folds their
 * outcomes into one result. run looks for the company folder first, because both the tasks and the
 * log line need it, then lets runTasks work and logs whatever comes back. Usage errors and
 * unreadable macro files therefore reach the run log as well.
 */
#include "host/MacroRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "host/HostPrograms.h"
#include "host/HostRunLog.h"

namespace MacroRunner {

namespace {

    // Tests the starting folder itself, then each parent until cdUp fails at the root. When KQ.Ctl
    // is found nowhere, the starting folder comes back unchanged, and it is left to runHostTask to
    // judge it.
    QString companyFolderFrom(const QString& workingFolder)
    {
        QDir folder(workingFolder);
        do {
            if (QFileInfo::exists(folder.filePath(QStringLiteral("KQ.Ctl"))))
                return folder.absolutePath();
        } while (folder.cdUp());
        return workingFolder;
    }

    HostTaskResult runTasks(const QStringList& arguments, const QString& company)
    {
        if (arguments.size() != 3)
            return { HostTaskExit::Usage, QStringLiteral("Usage: kqmacro <macro file> <user id> <credential>") };
        QFile file(arguments[0]);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return { HostTaskExit::Refused, QStringLiteral("The macro file %1 cannot be read.").arg(arguments[0]) };
        int done = 0;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (const QString& raw : lines) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(u';'))
                continue;
            const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
            // Lines are checked only as they are reached, so the tasks above a bad line have
            // already run when it stops the macro.
            const HostProgram* program = words.size() == 2 ? HostPrograms::byCode(words[0]) : nullptr;
            if (program == nullptr)
                return { HostTaskExit::Usage, QStringLiteral("\"%1\" is not a task of a macro file.").arg(line) };
            const HostTaskResult result = runHostTask(
                *program, { QStringLiteral("mti"), words[1], arguments[1], arguments[2] }, company);
            if (result.exitCode != HostTaskExit::Done)
                return { result.exitCode, QStringLiteral("%1 stopped the macro: %2").arg(line, result.message) };
            ++done;
        }
        return { HostTaskExit::Done, QStringLiteral("Ran %1 tasks of %2.").arg(done).arg(arguments[0]) };
    }

}

HostTaskResult run(const QStringList& arguments, const QString& workingFolder)
{
    const QString company = companyFolderFrom(workingFolder);
    HostTaskResult result = runTasks(arguments, company);
    // value() gives an empty string for a missing argument, so a run with too few arguments can
    // still be logged. The credential is not passed on. LogHostRun may add to result's message, so
    // it has to come before the return.
    LogHostRun(HostRun { ProgramName, arguments.value(0), arguments.value(1), company, QString() }, result);
    return result;
}

}
