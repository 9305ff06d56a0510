#pragma once
// Where start-up hands over to the import-only mode's order import, and the
// help file it sets.

#include <functional>

#include <QString>

#include "shell/StartupArguments.h"

// The program's help file, the entry page of the help pages beside it: set
// at start-up from the host system folder (HelpFileFor), opened by the help
// viewer (shell/HelpTopics).
extern QString HelpFile;

// hostSystemFolder + "/Winhelp/PO.htm" in Purchasing, "/WINHELP/IV.htm" in
// every other mode (found whatever the case of the names). An empty host
// folder puts the file below the root folder.
QString HelpFileFor(const QString& hostSystemFolder, StartupMode mode);

// The import-only mode's dialog for an import kind ("csv" or "xml"), given
// the file named on the command line; registered by the program at start.
using OrderImportRunner = std::function<void(const QString& importFile)>;
void RegisterOrderImport(const QString& importKind, OrderImportRunner runner);

// The refusal of the import-only mode's import of importKind to a user
// without its right (the right of the menu items that open the same import).
QString OrderImportRightRefusal(const QString& importKind);

// Runs the dialog registered for importKind (any case) and returns when it
// has closed. As the menu path does, it first needs the import's right (else
// OrderImportRightRefusal is shown) and claims the order-import posting flag
// for the dialog's time (while another workstation holds it, that flag's
// refusal is shown and nothing runs); it releases only a flag it claimed.
// Throws Exception when no dialog is registered for importKind (the program
// registers both kinds; start-up passes only those).
void RunOrderImport(const QString& importKind, const QString& importFile);
