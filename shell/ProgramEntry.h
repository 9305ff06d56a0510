#pragma once
// The program entry: from the command line to the running main window.

#include <QString>

// "Encountered error " + message + " will attempt to gracefully shut down.  ..."
QString StartupFailureMessage(const QString& message);

// The program's exit code once its event loop ended with eventLoopCode: 1
// when start-up found a reason to stop (ShutdownRequested) or a task that
// ends the program failed; eventLoopCode otherwise, also after a task that
// ends the program completed (the file tools' backup or restore).
int ProgramExitCode(int eventLoopCode);

// Assumes the application object exists and a dialog service is installed.
// Creates the main window from the application's command line, sets the
// application title ("Purchasing", or "Inventory" in mode "iv"), shows the
// window and runs the event loop. Returns the exit code: 0 after a normal end;
// 1 after an exception escaped start-up, which is first shown with
// StartupFailureMessage through the dialog service.
int RunProgramEntry();
