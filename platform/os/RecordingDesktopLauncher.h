#pragma once
// The launcher of tests: starts nothing, records every request, and can be
// told to fail the next one. While it lives it is the installed launcher.

#include <optional>
#include <vector>

#include "platform/os/DesktopLauncher.h"

enum class LaunchKind { Program, Document, Mail };

struct LaunchRequest {
    LaunchKind kind = LaunchKind::Program;
    QString target; // the program, the file or URL, or the mailto: link (mailToUrl)
    QStringList arguments; // programs only
    QString workingFolder; // programs only
};

class RecordingDesktopLauncher final : public DesktopLauncher {
public:
    RecordingDesktopLauncher();
    ~RecordingDesktopLauncher() override;

    void startProgram(
        const QString& program, const QStringList& arguments, const QString& workingFolder) override;
    void openDocument(const QString& fileOrUrl) override;
    void openMailTo(const QString& addresses, const QString& subject, const QString& body) override;

    // The next request is recorded and then throws Exception(message), as a
    // launcher does when the program cannot be started.
    void failNext(const QString& message) { failure_ = message; }

    const std::vector<LaunchRequest>& requests() const { return requests_; }

private:
    void record(LaunchRequest request);

    DesktopLauncherInstallation installation_;
    std::vector<LaunchRequest> requests_;
    std::optional<QString> failure_;
};
