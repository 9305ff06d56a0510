#include "app/ProgramWindows.h"
#include "maintenance/Usp.h"
#include "platform/os/XdgDesktopLauncher.h"
#include "platform/report/window/QtPrinterService.h"
#include "platform/ui/Help.h"
#include "platform/ui/QtDialogService.h"
#include "platform/ui/QzApplication.h"
#include "shell/ProgramEntry.h"
#include "shell/HelpTopics.h"

int main(int argc, char** argv)
{
    QzApplication application(argc, argv);
    QtDialogService dialogService;
    const DialogServiceInstallation dialogInstallation(dialogService);
    XdgDesktopLauncher launcher;
    const DesktopLauncherInstallation launcherInstallation(launcher);
    report::QtPrinterService printerService;
    const report::PrinterServiceInstallation printerInstallation(printerService);
    // A topic opens the help page of the window in front; where the help or a
    // browser is missing, the launcher's refusal names the file.
    const HelpViewerInstallation helpInstallation(ProgramHelpViewer());
    RegisterProgramWindows();
    InstallSpecialProcessing();
    return RunProgramEntry();
}
