#pragma once
// What the program installs before its start, but the dialog service: the
// desktop launcher, the printers, the help viewer, every window by its class
// name and special processing. Made once in main, and by the start's
// benchmark, which scripts the dialogs instead, so that both start alike.

#include "platform/os/XdgDesktopLauncher.h"
#include "platform/report/window/QtPrinterService.h"
#include "platform/ui/Help.h"

class ProgramServices final {
public:
    // Assumes the application object exists.
    ProgramServices();
    ProgramServices(const ProgramServices&) = delete;
    ProgramServices& operator=(const ProgramServices&) = delete;

private:
    XdgDesktopLauncher launcher_;
    DesktopLauncherInstallation launcherInstallation_ { launcher_ };
    report::QtPrinterService printerService_;
    report::PrinterServiceInstallation printerInstallation_ { printerService_ };
    HelpViewerInstallation helpInstallation_;
};
