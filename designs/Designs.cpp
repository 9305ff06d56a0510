/*
 * Lists, reads and installs the report designs built into the program as resources. InstallDesigns
 * takes each shipped name, looks for a file of that name in the report folder, and writes the
 * content that ShippedDesign returns unless the file is there and must be kept.
 */
#include "designs/Designs.h"

#include <QDir>
#include <QFile>

#include "platform/core/Errors.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/settings/Paths.h"

namespace designs {

namespace {

    inline constexpr auto kResourceFolder = ":/designs";

}

QStringList ShippedDesignNames()
{
    QStringList names
        = QDir(QLatin1String(kResourceFolder)).entryList({ QStringLiteral("*.crs") }, QDir::Files);
    names.sort(Qt::CaseInsensitive);
    return names;
}

QByteArray ShippedDesign(const QString& fileName)
{
    // A name with a slash could reach outside the flat list of designs, so it counts as unknown.
    if (fileName.contains(u'/'))
        return {};
    QFile file(QLatin1String(kResourceFolder) + u'/' + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QStringList InstallDesigns(const QString& reportFolder, bool overwrite)
{
    const QString folder = Paths::NativePath(reportFolder);
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("The report folder %1 could not be created.").arg(folder));
    QStringList written;
    for (const QString& name : ShippedDesignNames()) {
        const QString existing = Paths::FindCaseInsensitive(Paths::JoinPath(folder, name));
        if (QFile::exists(existing) && !overwrite)
            continue;
        // An existing file is rewritten under its own spelling: with "po.crs" on disk, "PO.crs"
        // would otherwise land beside it on a case-sensitive file system.
        const QString failure = SaveFileWhole(
            QFile::exists(existing) ? existing : Paths::JoinPath(folder, name), ShippedDesign(name));
        if (!failure.isEmpty())
            throw Exception(
                QStringLiteral("The report design %1 could not be written: %2").arg(name, failure));
        written << name;
    }
    return written;
}

}
