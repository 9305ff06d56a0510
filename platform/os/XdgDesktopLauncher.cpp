#include "platform/os/XdgDesktopLauncher.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "platform/core/Errors.h"

namespace {

// A URL needs a scheme of two letters or more, so that a Windows-style
// "C:\..." is never taken for one.
bool isUrl(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme().size() > 1;
}

}

void XdgDesktopLauncher::startProgram(
    const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    if (program.isEmpty() || !QProcess::startDetached(program, arguments, workingFolder))
        throw Exception(QStringLiteral("The program %1 could not be started.").arg(program));
}

void XdgDesktopLauncher::openDocument(const QString& fileOrUrl)
{
    const QFileInfo file(fileOrUrl);
    QString target;
    // An absolute path never begins with "-", so the opener cannot take a
    // file name for one of its options.
    if (!fileOrUrl.isEmpty() && file.exists())
        target = file.absoluteFilePath();
    else if (isUrl(fileOrUrl))
        target = fileOrUrl;
    else
        throw Exception(QStringLiteral("The file %1 does not exist.").arg(fileOrUrl));
    startProgram(QStringLiteral("xdg-open"), { target }, QString());
}

void XdgDesktopLauncher::openMailTo(const QString& addresses, const QString& subject, const QString& body)
{
    startProgram(QStringLiteral("xdg-email"), { mailToUrl(addresses, subject, body) }, QString());
}
