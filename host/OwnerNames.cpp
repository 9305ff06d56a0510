/*
 * Turns the path of a data file into its ledger folder and record file names, and derives owner
 * names from such names with HMAC-SHA256. parseDataFile does the splitting and HostDataFile builds
 * the names that ownerName then hashes.
 */
#include "host/OwnerNames.h"

#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>

#include "platform/settings/Paths.h"

namespace OwnerNames {

QString HostDataFile::ledgerFolder() const
{
    return Paths::FindCaseInsensitive(base + QStringLiteral("PVData/") + folderName);
}

QString HostDataFile::recordFile(int recordType) const
{
    return extension + QStringLiteral("_r") + QString::number(recordType) + QStringLiteral(".MKD");
}

std::optional<HostDataFile> parseDataFile(const QString& path)
{
    static const QRegularExpression name(QStringLiteral("^([A-Za-z0-9]+)\\.([A-Za-z0-9]{3})$"));
    const QString native = Paths::NativePath(path);
    const QFileInfo info(native);
    const QRegularExpressionMatch m = name.match(info.fileName());
    if (!m.hasMatch() || native.endsWith(u'/'))
        return std::nullopt;
    HostDataFile file;
    file.base = Paths::WithTrailingSeparator(info.path());
    file.folderName = m.captured(1) + u'_' + m.captured(2);
    file.extension = m.captured(2).toUpper();
    return file;
}

QString ownerName(const QByteArray& installationKey, const QString& folderName, const QString& fileName)
{
    // Lower-casing makes the hash independent of how a caller spells the names: "master_JCM" and
    // "JCM_r12.MKD" are hashed as "master_jcm/jcm_r12.mkd". Changing this text in any way changes
    // every owner name.
    const QByteArray message = (folderName + u'/' + fileName).toLower().toUtf8();
    // The digest has 64 hexadecimal digits; the first 24 stand for its first 12 bytes.
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(message, installationKey, QCryptographicHash::Sha256)
            .toHex()
            .left(24));
}

}
