#pragma once
// The launcher of the running program: QProcess for programs, the freedesktop
// tools xdg-open (files and URLs) and xdg-email (mail) for the desktop's choice
// of program.

#include "platform/os/DesktopLauncher.h"

class XdgDesktopLauncher final : public DesktopLauncher {
public:
    XdgDesktopLauncher() = default;

    void startProgram(
        const QString& program, const QStringList& arguments, const QString& workingFolder) override;
    void openDocument(const QString& fileOrUrl) override;
    void openMailTo(const QString& addresses, const QString& subject, const QString& body) override;
};
