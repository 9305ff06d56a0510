#include "shell/UAbout.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/FolderSettings.h"
#include "data/ProgramVersion.h"
#include "platform/os/DesktopLauncher.h"
#include "platform/settings/Registry.h"
#include "shell/StartupChecks.h"
#include "shell/TaskWindows.h"

QString HostWebAddress()
{
    TRegistry registry(RegistryRoot::LocalMachine);
    if (!registry.OpenKeyReadOnly(QStringLiteral("Software\\Quorvel\\Settings")))
        return {};
    return registry.ReadString(QStringLiteral("HostWebSite")).trimmed();
}

namespace {

// The installed copy's version (the first line of the version file beside
// it), or nothing when it cannot be read.
QString installedVersion()
{
    if (HostSystemFolder.isEmpty())
        return {};
    const std::optional<QString> line
        = ReadFirstLine(FileIn(HostSystemFolder, QStringLiteral("QZcommon")) + QStringLiteral(".version"));
    return line ? line->trimmed() : QString();
}

}

TAboutBox::TAboutBox(bool orders, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    const QString product = orders ? QStringLiteral("Purchasing") : QStringLiteral("Inventory");
    setWindowTitle(QStringLiteral("About ") + product);
    ProductName = new QLabel(product, this);
    QFont large = ProductName->font();
    large.setPointSize(large.pointSize() * 2);
    large.setBold(true);
    ProductName->setFont(large);
    // Without an installed copy's version file the running program's own
    // version is the one to quote to support.
    const QString version = installedVersion();
    Version = new QLabel(
        version.isEmpty() ? QStringLiteral("Version ") + ProgramFullVersion() : version, this);
    CurrentUser = new QLabel(QStringLiteral("Current User ID : ") + SessionUserName, this);
    const QString address = HostWebAddress();
    WebLink = new QLabel(address, this);
    WebLink->setVisible(!address.isEmpty());
    connect(WebLink, &QLabel::linkActivated, this, [address] { desktopLauncher().openDocument(address); });
    WebLink->setText(QStringLiteral("<a href=\"web\">") + address.toHtmlEscaped() + QStringLiteral("</a>"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* userInfo = buttons->addButton(QStringLiteral("&User Info"), QDialogButtonBox::ActionRole);
    connect(userInfo, &QPushButton::clicked, this, &TAboutBox::UserInfoClick);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    for (QWidget* widget : { static_cast<QWidget*>(ProductName), static_cast<QWidget*>(Version),
             static_cast<QWidget*>(CurrentUser), static_cast<QWidget*>(WebLink) })
        layout->addWidget(widget);
    layout->addWidget(buttons);
}

void TAboutBox::UserInfoClick() { ShowTaskWindowModally(QStringLiteral("TAdminUsers"), this); }
