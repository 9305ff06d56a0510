#include "shell/ProgramEntry.h"

#include <QApplication>

#include "data/ProgramVersion.h"
#include "platform/ui/ApplicationErrors.h"
#include "shell/Splash.h"
#include "shell/StartupArguments.h"
#include "shell/UMain.h"

QString StartupFailureMessage(const QString& message)
{
    return QStringLiteral("Encountered error ") + message
        + QStringLiteral(
            " will attempt to gracefully shut down.  Contact Korrindale's support if this problem "
            "persists.");
}

int ProgramExitCode(int eventLoopCode)
{
    // A start that ended on an error (the company's folder or tables
    // unusable, the installed copy out of date) is a failed run; a task that
    // ends the program once it completed is not.
    return ShutdownRequested && !ShutdownAfterCompletedTask ? 1 : eventLoopCode;
}

int RunProgramEntry()
{
    return runGuardedEntry(
        [] {
            const StartupArguments arguments = StartupArguments::fromCommandLine(QApplication::arguments());
            TSplash splash;
            splash.ShowSplash(QApplication::applicationDirPath() + QLatin1Char('/') + arguments.mode,
                arguments.splashTitle(), ProgramFullVersion(), QStringLiteral("2003"), arguments.splashText,
                30, 0);
            TMainForm mainForm(arguments);
            splash.CloseSplash();
            mainForm.show();
            return ProgramExitCode(QApplication::exec());
        },
        StartupFailureMessage);
}
