#include "app/ProgramWindows.h"
#include "maintenance/Usp.h"
#include "platform/os/XdgDesktopLauncher.h"
#include "platform/report/window/QtPrinterService.h"
#include "platform/ui/Help.h"
#include "platform/ui/QtDialogService.h"
#include "platform/ui/QzApplication.h"
#include "shell/ProgramEntry.h"
#include "shell/StartupHandOffs.h"

int main(int argc, char** argv)
{
    QzApplication application(argc, argv);
    QtDialogService dialogService;
    const DialogServiceInstallation dialogInstallation(dialogService);
    XdgDesktopLauncher launcher;
    const DesktopLauncherInstallation launcherInstallation(launcher);
    report::QtPrinterService printerService;
    const report::PrinterServiceInstallation printerInstallation(printerService);
    // Every topic opens the host's help file; where it or a program for it is
    // missing, the launcher's refusal names the file.
    const HelpViewerInstallation helpInstallation([](int) { OpenHelpFile(); });
    RegisterProgramWindows();
    InstallSpecialProcessing();
    return RunProgramEntry();
}
