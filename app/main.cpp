#include "platform/os/XdgDesktopLauncher.h"
#include "platform/report/window/QtPrinterService.h"
#include "platform/ui/QtDialogService.h"
#include "platform/ui/QzApplication.h"
#include "shell/ProgramEntry.h"

int main(int argc, char** argv)
{
    QzApplication application(argc, argv);
    QtDialogService dialogService;
    const DialogServiceInstallation dialogInstallation(dialogService);
    XdgDesktopLauncher launcher;
    const DesktopLauncherInstallation launcherInstallation(launcher);
    report::QtPrinterService printerService;
    const report::PrinterServiceInstallation printerInstallation(printerService);
    return RunProgramEntry();
}
