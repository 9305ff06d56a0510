/*
 * Sets up the application object, then the dialogs, then the other services, and returns
 * RunProgramEntry's result as the exit code; locals are destroyed in reverse.
 */
#include "app/ProgramServices.h"
#include "platform/ui/QtDialogService.h"
#include "platform/ui/QzApplication.h"
#include "shell/ProgramEntry.h"

int main(int argc, char** argv)
{
    QzApplication application(argc, argv);
    QtDialogService dialogService;
    const DialogServiceInstallation dialogInstallation(dialogService);
    const ProgramServices services;
    return RunProgramEntry();
}
