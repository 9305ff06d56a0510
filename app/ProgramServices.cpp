#include "app/ProgramServices.h"

#include "app/ProgramWindows.h"
#include "maintenance/Usp.h"
#include "shell/HelpTopics.h"

// A topic opens the help page of the window in front; where the help or a
// browser is missing, the launcher's refusal names the file.
ProgramServices::ProgramServices()
    : helpInstallation_(ProgramHelpViewer())
{
    RegisterProgramWindows();
    InstallSpecialProcessing();
}
