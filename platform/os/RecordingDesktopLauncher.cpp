/*
 * Turns each launch call into a LaunchRequest and stores it through record, so a test can read
 * back in order what would have been started.
 */
#include "platform/os/RecordingDesktopLauncher.h"

#include <utility>

#include "platform/core/Errors.h"

RecordingDesktopLauncher::RecordingDesktopLauncher()
    : installation_(*this)
{
}

RecordingDesktopLauncher::~RecordingDesktopLauncher() = default;

void RecordingDesktopLauncher::startProgram(
    const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    record({ LaunchKind::Program, program, arguments, workingFolder });
}

void RecordingDesktopLauncher::openDocument(const QString& fileOrUrl)
{
    record({ LaunchKind::Document, fileOrUrl, {}, {} });
}

void RecordingDesktopLauncher::openMailTo(
    const QString& addresses, const QString& subject, const QString& body)
{
    record({ LaunchKind::Mail, mailToUrl(addresses, subject, body), {}, {} });
}

// Stores the request before throwing, so a failed launch is still listed. The exchange empties
// failure_ before the throw, so one failNext fails one request.
void RecordingDesktopLauncher::record(LaunchRequest request)
{
    requests_.push_back(std::move(request));
    if (failure_)
        throw Exception(*std::exchange(failure_, std::nullopt));
}
