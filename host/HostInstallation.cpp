/*
 * Sets up the host's installation on disk and in the machine registry, finds it again and answers
 * its settings. create writes folders, settings, version file and owner key first and the registry
 * last, so a first set-up that fails midway is not yet found by fromRegistry. Settings are read
 * from their files on each call, not kept in the object. parseHostDate stands apart and reads a
 * text by a date style number such as dateStyle returns.
 */
#include "host/HostInstallation.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>

#include "host/HostStandIn.h"
#include "platform/core/Errors.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/Paths.h"
#include "platform/settings/Registry.h"

namespace {

const QString GeneralSection = QStringLiteral("General");
const QString OwnerKeyFile = QStringLiteral("Security/owner.key");
constexpr int OwnerKeyBytes = 32;

void writeFile(const QString& path, const QByteArray& content, QFileDevice::Permissions permissions = {})
{
    QSaveFile file(path);
    // QSaveFile replaces the target only at commit, so a failed write leaves the earlier file in
    // place.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw Exception(QStringLiteral("Cannot write %1.").arg(QDir::toNativeSeparators(path)));
    if (permissions != QFileDevice::Permissions())
        QFile::setPermissions(path, permissions);
}

}

HostInstallation::HostInstallation(QString systemFolder, QString sharedFolder)
    : systemFolder_(std::move(systemFolder))
    , sharedFolder_(std::move(sharedFolder))
{
}

// A missing key and a blank system directory both mean that there is no installation; the shared
// directory may be empty.
std::optional<HostInstallation> HostInstallation::fromRegistry()
{
    TRegistry reg(RegistryRoot::LocalMachine);
    if (!reg.OpenKeyReadOnly(HostStandIn::GeneralKey))
        return std::nullopt;
    const QString system = reg.ReadString(HostStandIn::SystemDirectoryValue);
    if (system.trimmed().isEmpty())
        return std::nullopt;
    return HostInstallation(system, reg.ReadString(HostStandIn::SharedDirectoryValue));
}

QString HostInstallation::hostIniPath() const
{
    return Paths::FindCaseInsensitive(Paths::JoinPath(systemFolder_, HostStandIn::HostIniFileName));
}

QString HostInstallation::versionFilePath() const
{
    return Paths::FindCaseInsensitive(Paths::JoinPath(systemFolder_, HostStandIn::VersionFileName));
}

QString HostInstallation::logFilePath() const
{
    return Paths::JoinPath(systemFolder_, QStringLiteral("Logs/KQHost.log"));
}

void HostInstallation::create(const QString& version, int dateStyle) const
{
    // The folders come first because the files below are written into them. Folders that exist
    // already are no error, so create can be run again, but it then replaces the owner key with a
    // new random one.
    for (const QString& folder : { systemFolder_, Paths::JoinPath(systemFolder_, QStringLiteral("Logs")),
             Paths::JoinPath(systemFolder_, QStringLiteral("Security")) })
        if (!QDir().mkpath(folder))
            throw Exception(
                QStringLiteral("Cannot create the folder %1.").arg(QDir::toNativeSeparators(folder)));
    if (!sharedFolder_.isEmpty())
        QDir().mkpath(sharedFolder_);
    // Owner only; the execute bit is what lets the owner enter the folder.
    QFile::setPermissions(Paths::JoinPath(systemFolder_, QStringLiteral("Security")),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    TIniFile ini(Paths::JoinPath(systemFolder_, HostStandIn::HostIniFileName));
    // The value 1 makes dateStyle() read the style from this file, where the next line puts it.
    ini.WriteInteger(GeneralSection, QStringLiteral("Preferences Storage"), 1);
    ini.WriteInteger(GeneralSection, QStringLiteral("Date Style"), dateStyle);

    writeFile(Paths::JoinPath(systemFolder_, HostStandIn::VersionFileName), version.toUtf8() + "\r\n");

    // 32 random bytes, each 0 to 255, are stored as 64 hex digits; ownerNameKey turns them back
    // into bytes.
    QByteArray key(OwnerKeyBytes, Qt::Uninitialized);
    for (char& byte : key)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    writeFile(Paths::JoinPath(systemFolder_, OwnerKeyFile), key.toHex(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    writeRegistry();
}

void HostInstallation::writeRegistry() const
{
    TRegistry reg(RegistryRoot::LocalMachine);
    if (!reg.OpenKey(HostStandIn::GeneralKey, true))
        throw Exception(
            QStringLiteral("Cannot write the machine registry key %1.").arg(HostStandIn::GeneralKey));
    // Both values are written even when the shared folder is empty, so an earlier shared folder
    // does not linger in the registry.
    reg.WriteString(HostStandIn::SystemDirectoryValue, systemFolder_);
    reg.WriteString(HostStandIn::SharedDirectoryValue, sharedFolder_);
}

QByteArray HostInstallation::ownerNameKey() const
{
    QFile file(Paths::JoinPath(systemFolder_, OwnerKeyFile));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The accounting installation in %1 has no owner-name key.")
                            .arg(QDir::toNativeSeparators(systemFolder_)));
    // fromHex skips characters that are not hex digits, so damage shows only as a short key. Fewer
    // than 16 bytes (32 digits) is refused; a file written by create gives 32 bytes.
    const QByteArray key = QByteArray::fromHex(file.readAll().trimmed());
    if (key.size() < 16)
        throw Exception(QStringLiteral("The owner-name key of the accounting installation in %1 is damaged.")
                            .arg(QDir::toNativeSeparators(systemFolder_)));
    return key;
}

int HostInstallation::dateStyle(const QString& companyFolder) const
{
    const TIniFile hostIni(hostIniPath());
    // Storage 1, also assumed when the entry is absent, means one date style for the whole
    // installation; another value hands the choice to the company's own file. Either way a missing
    // style counts as 1.
    if (hostIni.ReadInteger(GeneralSection, QStringLiteral("Preferences Storage"), 1) == 1)
        return hostIni.ReadInteger(GeneralSection, QStringLiteral("Date Style"), 1);
    const TIniFile companyIni(
        Paths::FindCaseInsensitive(Paths::JoinPath(companyFolder, HostStandIn::CompanyIniFileName)));
    return companyIni.ReadInteger(GeneralSection, QStringLiteral("Date Style"), 1);
}

// A blank or missing entry falls back to exportFolder, so setImportFolder with an empty text
// returns a program to that default.
QString HostInstallation::importFolder(const QString& programSection, const QString& exportFolder) const
{
    const QString configured = TIniFile(hostIniPath())
                                   .ReadString(programSection, QStringLiteral("Import Folder"), QString())
                                   .trimmed();
    return Paths::WithTrailingSeparator(configured.isEmpty() ? exportFolder : configured);
}

void HostInstallation::setImportFolder(const QString& programSection, const QString& folder) const
{
    TIniFile(hostIniPath()).WriteString(programSection, QStringLiteral("Import Folder"), folder);
}

void HostInstallation::registerVendor(const QString& product, const QString& identifier)
{
    TRegistry reg(RegistryRoot::LocalMachine);
    if (!reg.OpenKey(HostStandIn::VendorsKey, true))
        throw Exception(
            QStringLiteral("Cannot write the machine registry key %1.").arg(HostStandIn::VendorsKey));
    // The product is the value's name, so registering the same product again replaces its
    // identifier.
    reg.WriteString(product, identifier);
}

bool HostInstallation::isRegisteredVendor(const QString& identifier)
{
    const QString id = identifier.trimmed();
    // Stops a blank identifier from matching a registered product whose value is empty.
    if (id.isEmpty())
        return false;
    TRegistry reg(RegistryRoot::LocalMachine);
    if (!reg.OpenKeyReadOnly(HostStandIn::VendorsKey))
        return false;
    // The identifier is compared with the values' contents, not with their names, which are the
    // products.
    for (const QString& name : reg.GetValueNames())
        if (reg.ReadString(name).compare(id, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

std::optional<QDate> parseHostDate(const QString& text, int dateStyle)
{
    // The \2 demands the same separator twice: "3/4/2024" and "3-4-2024" pass, "3/4-2024" does
    // not.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,4})([-/])(\\d{1,2})\\2(\\d{1,4})$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const int a = m.captured(1).toInt();
    const int b = m.captured(3).toInt();
    const int c = m.captured(4).toInt();
    const int yearWidth = 4;
    QDate date;
    // Styles 1 and 4, and unknown numbers, read month, day, year; 2 and 5 day, month, year; 3 and
    // 6 year, month, day. "03/04/2024" is 4 March in style 1 and 3 April in style 2. In style 3 it
    // is refused, as the year must come first.
    switch (dateStyle) {
    case 1:
    case 4:
    default:
        if (m.captured(4).size() == yearWidth)
            date = QDate(c, a, b);
        break;
    case 2:
    case 5:
        if (m.captured(4).size() == yearWidth)
            date = QDate(c, b, a);
        break;
    case 3:
    case 6:
        if (m.captured(1).size() == yearWidth)
            date = QDate(a, b, c);
        break;
    }
    // Catches impossible days such as 02/30/2024, and also a year not written with four digits:
    // "3/4/24" leaves date unset, which is invalid, so no century is guessed.
    if (!date.isValid())
        return std::nullopt;
    return date;
}
