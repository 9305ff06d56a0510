#include "shell/ProgramEntry.h"

#include <QApplication>

#include "platform/ui/ApplicationErrors.h"
#include "shell/StartupArguments.h"
#include "shell/UMain.h"

QString StartupFailureMessage(const QString& message)
{
    return QStringLiteral("Encountered error ") + message
        + QStringLiteral(
            " will attempt to gracefully shut down.  Contact Korrindale's support if this problem "
            "persists.");
}

int RunProgramEntry()
{
    return runGuardedEntry(
        [] {
            const StartupArguments arguments = StartupArguments::fromCommandLine(QApplication::arguments());
            TMainForm mainForm(arguments);
            QApplication::setApplicationDisplayName(arguments.applicationTitle());
            mainForm.show();
            return QApplication::exec();
        },
        StartupFailureMessage);
}
