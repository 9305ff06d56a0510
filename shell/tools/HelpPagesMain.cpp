// qz-help-pages <source tree> <help folder>: writes the program's help pages
// from the user guide (shell/HelpPages.h); the build runs it into build/help.

#include <cstdio>

#include <QGuiApplication>

#include "platform/core/Errors.h"
#include "shell/HelpPages.h"

int main(int argc, char** argv)
{
    // The pages are laid out by Qt's text engine, which needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fputs("usage: qz-help-pages <source tree> <help folder>\n", stderr);
        return 2;
    }
    try {
        WriteHelpPages(arguments.at(1), arguments.at(2));
    } catch (const Exception& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
