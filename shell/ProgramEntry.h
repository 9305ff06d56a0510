#pragma once
// The program entry: from the command line to the running main window.

#include <QString>

// "Encountered error " + message + " will attempt to gracefully shut down.  ..."
QString StartupFailureMessage(const QString& message);

// Assumes the application object exists and a dialog service is installed.
// Creates the main window from the application's command line, sets the
// application title ("Purchasing", or "Inventory" in mode "iv"), shows the
// window and runs the event loop. Returns the exit code: 0 after a normal end;
// 1 after an exception escaped start-up, which is first shown with
// StartupFailureMessage through the dialog service.
int RunProgramEntry();
