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

// How long an opener is given to say that no program can take the request:
// the xdg tools then end at once with a code other than 0. When a program
// can, the tool becomes that program, which is left to run.
constexpr int openerAnswerMs = 3000;

void runOpener(const QString& tool, const QString& argument, const QString& failure)
{
    auto* process = new QProcess;
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(tool, { argument });
    if (!process->waitForStarted()) {
        delete process;
        throw Exception(QStringLiteral("The program %1 could not be started.").arg(tool));
    }
    if (process->waitForFinished(openerAnswerMs)) {
        const bool failed = process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0;
        delete process;
        if (failed)
            throw Exception(failure);
        return;
    }
    // The chosen program runs on, also after this program ends: nothing that
    // would end it owns its process; the object goes when it ends.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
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
    runOpener(QStringLiteral("xdg-open"), target,
        QStringLiteral("No program was found to open %1.").arg(fileOrUrl));
}

void XdgDesktopLauncher::openMailTo(const QString& addresses, const QString& subject, const QString& body)
{
    runOpener(QStringLiteral("xdg-email"), mailToUrl(addresses, subject, body),
        addresses.trimmed().isEmpty()
            ? QStringLiteral("No mail program was found to write a new mail.")
            : QStringLiteral("No mail program was found to write to %1.").arg(addresses.trimmed()));
}
