// kqhost: the host programs Job Cost, Accounts Payable and Equipment, and the
// macro runner (started as kqmacro; host/MacroRunner.h). Started
// under the name of one of them (kqjc, kqap, kqeq), or as
// "kqhost <JC|AP|EQ> mti <task> <user id> <credential> ...", in the company
// folder. The outcome goes to standard error, to the run log and, when a
// display is available, to a message window; the vendor entry then also asks
// for a new vendor's details in a window.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "host/HostPrograms.h"
#include "host/HostTasks.h"
#include "host/MacroRunner.h"
#include "host/programs/VendorEntryDialog.h"
#include "tables/TableDefinitions.h"

namespace {

bool displayAvailable()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform == "offscreen" || platform == "minimal")
        return false;
    return !qgetenv("DISPLAY").isEmpty() || !qgetenv("WAYLAND_DISPLAY").isEmpty();
}

}

int main(int argc, char** argv)
{
    InstallTableDefinitions();
    const bool windows = displayAvailable();
    std::unique_ptr<QCoreApplication> app = windows ? std::make_unique<QApplication>(argc, argv)
                                                    : std::make_unique<QCoreApplication>(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    const QString name = QFileInfo(arguments.takeFirst()).fileName();
    if (name == MacroRunner::ProgramName) {
        const HostTaskResult result = MacroRunner::run(arguments, QDir::currentPath());
        std::fprintf(stderr, "%s\n", result.message.toLocal8Bit().constData());
        return result.exitCode;
    }
    const HostProgram* program = HostPrograms::byFileName(name);
    if (program == nullptr && !arguments.isEmpty()) {
        program = HostPrograms::byCode(arguments.first());
        if (program != nullptr)
            arguments.removeFirst();
    }
    if (program == nullptr) {
        std::fprintf(
            stderr, "Usage: kqhost <JC|AP|EQ> mti <task> <user id> <credential> [<task arguments>]\n");
        return 2;
    }

    WindowTaskUi windowUi;
    const HostTaskResult result
        = runHostTask(*program, arguments, QDir::currentPath(), windows ? &windowUi : nullptr);
    std::fprintf(stderr, "%s\n", result.message.toLocal8Bit().constData());
    if (windows) {
        const QString title = QStringLiteral("Korrindale ") + program->settingsSection;
        if (result.exitCode == 0)
            QMessageBox::information(nullptr, title, result.message);
        else
            QMessageBox::warning(nullptr, title, result.message);
    }
    return result.exitCode;
}
