/*
 * Keeps the launcher in use as a plain pointer, which installations swap and put back, and builds
 * mail links.
 */
#include "platform/os/DesktopLauncher.h"

#include <stdexcept>

#include <QUrl>

namespace {

DesktopLauncher* installedLauncher = nullptr;

QString encoded(const QString& text, const QByteArray& keep = {})
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
}

}

DesktopLauncher& desktopLauncher()
{
    if (!installedLauncher)
        throw std::logic_error("No desktop launcher is installed");
    return *installedLauncher;
}

DesktopLauncherInstallation::DesktopLauncherInstallation(DesktopLauncher& launcher)
    : previous_(installedLauncher)
{
    // Only the address is kept, so the launcher must outlive this installation.
    installedLauncher = &launcher;
}

DesktopLauncherInstallation::~DesktopLauncherInstallation() { installedLauncher = previous_; }

QString mailToUrl(const QString& addresses, const QString& subject, const QString& body)
{
    QStringList recipients;
    for (const QString& address : addresses.split(QLatin1Char(','), Qt::SkipEmptyParts))
        recipients << address.trimmed();
    // The recipients keep '@', ',' and '+' as they are, so the list stays separated; a subject "a
    // & b" becomes "a%20%26%20b".
    return QStringLiteral("mailto:") + encoded(recipients.join(QLatin1Char(',')), "@,+")
        + QStringLiteral("?subject=") + encoded(subject) + QStringLiteral("&body=") + encoded(body);
}
