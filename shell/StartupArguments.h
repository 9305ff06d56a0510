#pragma once
// The command line as the host suite starts the program:
//   qzcommon <1> <mode> <splash text> <user id> <credential> [<kind> <file> <data root>]
// Positions count the program itself as argument 0; argument 1 is not used.
// The last three are read in import-only mode ("bo") only. An absent argument
// reads as empty. Display-free: reading the command line needs no window.

#include <QString>
#include <QStringList>

enum class StartupMode {
    Purchasing, // "po"
    Inventory, // "iv"
    ImportOnly, // "bo": import one order file, then close
    Other, // anything else: no view is chosen
};

struct StartupArguments {
    QString mode; // argument 2 as given
    QString splashText; // argument 3
    QString hostUserId; // argument 4
    QString credential; // argument 5; handed on to the host, never stored
    QString importKind; // argument 6: "csv" or "xml"
    QString importFile; // argument 7
    QString importDataRoot; // argument 8

    // arguments as QCoreApplication::arguments() gives them.
    static StartupArguments fromCommandLine(const QStringList& arguments);

    // The mode compared case-insensitively.
    StartupMode startupMode() const;
    // "Inventory" in mode "iv", "Purchasing" in every other mode.
    QString applicationTitle() const;
    // "Purchasing" in mode "po", "Inventory" in every other mode.
    QString splashTitle() const;
};
