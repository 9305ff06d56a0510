/*
 * Lays out a complete sample installation on disk and registers it. create() clears the old
 * folders, lets HostInstallation make the host's side, links or copies in what the options name,
 * and then writes the company through SampleCompany and SampleCompanyData. registerCopy() does
 * only the registration, for folders that are already there. Both take their paths from
 * foldersIn(), so a copy is looked for exactly where create() puts things. Failures are thrown as
 * Exception and leave behind what was made so far; the next create() on the same root clears those
 * folders.
 */
#include "host/sample/SampleInstallation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include "host/HostInstallation.h"
#include "host/HostPrograms.h"
#include "host/MacroRunner.h"
#include "host/sample/SampleCompanyData.h"
#include "platform/core/Errors.h"
#include "platform/settings/Paths.h"

namespace {

void makeFolder(const QString& folder)
{
    // mkpath also makes missing parents and succeeds when the folder already exists, so callers
    // need not check first.
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Cannot create the folder %1.").arg(QDir::toNativeSeparators(folder)));
}

// A link, so that the installation follows the build it was made from.
void link(const QString& target, const QString& linkPath)
{
    // QFile::link does not replace an existing entry. The result is ignored because having nothing
    // to remove is the normal case.
    QFile::remove(linkPath);
    // The target is made absolute because a relative one would be resolved from the folder of the
    // link, not from the current folder.
    if (!QFile::link(QFileInfo(target).absoluteFilePath(), linkPath))
        throw Exception(QStringLiteral("Cannot link %1 to %2.")
                            .arg(QDir::toNativeSeparators(linkPath), QDir::toNativeSeparators(target)));
}

// The designs folder of the source tree also holds the code that builds the
// designs into the program: only the design files belong in a report folder.
void copyReportDesigns(const QString& from, const QString& to)
{
    makeFolder(to);
    QDirIterator it(
        from, { QStringLiteral("*.crs") }, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // The path below from is kept: a design in from/orders/a.crs lands in to/orders/a.crs.
        // Subfolders without designs are not made.
        const QString target = Paths::JoinPath(to, QDir(from).relativeFilePath(source));
        makeFolder(QFileInfo(target).path());
        // QFile::copy refuses to overwrite, so an earlier copy has to go first.
        QFile::remove(target);
        if (!QFile::copy(source, target))
            throw Exception(QStringLiteral("Cannot copy %1.").arg(QDir::toNativeSeparators(source)));
    }
}

// The folders of an installation in root.
SampleInstallation foldersIn(const QString& root)
{
    // Only computes paths. vendorApplicationId stays empty until the caller registers the vendor.
    SampleInstallation result;
    result.systemFolder = Paths::JoinPath(root, QStringLiteral("System"));
    result.sharedFolder = Paths::JoinPath(root, QStringLiteral("Shared"));
    result.companyFolder = Paths::JoinPath(root, QStringLiteral("Harbour Ridge"));
    return result;
}

QString registerNewVendorId()
{
    // A fresh identifier on every call, so a copied installation never shares the one of its
    // source.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    HostInstallation::registerVendor(QStringLiteral("Quorvel"), id);
    return id;
}

}

SampleInstallation SampleInstallation::registerCopy(const QString& root)
{
    SampleInstallation result = foldersIn(QDir(root).absolutePath());
    HostInstallation(result.systemFolder, result.sharedFolder).writeRegistry();
    result.vendorApplicationId = registerNewVendorId();
    return result;
}

SampleInstallation SampleInstallation::create(const SampleInstallationOptions& options)
{
    // An empty path would resolve to the current folder, and the removal below would then delete
    // folders there.
    if (options.root.trimmed().isEmpty())
        throw Exception(QStringLiteral("The sample installation needs a folder."));
    const QString root = QDir(options.root).absolutePath();
    SampleInstallation result = foldersIn(root);
    // Just these three folders are removed; anything else in root stays.
    for (const QString& folder : { result.systemFolder, result.sharedFolder, result.companyFolder })
        if (QFileInfo::exists(folder) && !QDir(folder).removeRecursively())
            throw Exception(
                QStringLiteral("Cannot replace the folder %1.").arg(QDir::toNativeSeparators(folder)));

    const HostInstallation installation(result.systemFolder, result.sharedFolder);
    installation.create(options.hostVersion, options.dateStyle);
    result.vendorApplicationId = registerNewVendorId();

    if (!options.hostProgram.isEmpty()) {
        // One executable is linked under several names, the macro runner's among them.
        for (const QString& name : HostPrograms::fileNames())
            link(options.hostProgram, Paths::JoinPath(result.systemFolder, name));
        link(options.hostProgram, Paths::JoinPath(result.systemFolder, MacroRunner::ProgramName));
    }
    if (!options.coreLibrary.isEmpty())
        link(options.coreLibrary, Paths::JoinPath(result.systemFolder, QStringLiteral("libkqxcore.so")));
    if (!options.purchasingProgram.isEmpty())
        link(options.purchasingProgram, Paths::JoinPath(result.systemFolder, QStringLiteral("QZcommon")));
    // Made even when no designs are given, so the folder exists in either case.
    makeFolder(Paths::JoinPath(result.systemFolder, QStringLiteral("Report")));
    if (!options.designsFolder.isEmpty())
        copyReportDesigns(
            options.designsFolder, Paths::JoinPath(result.systemFolder, QStringLiteral("Report")));

    const HostCompanyFile company = SampleCompany::companyFile(options.company);
    company.save(result.companyFolder);
    // fileFolder's result is dereferenced untested, so the company file has to know these codes.
    for (const QString& code : { QStringLiteral("TXT"), QStringLiteral("PRN"), QStringLiteral("SMD") })
        makeFolder(*company.fileFolder(code, result.companyFolder));
    SampleCompanyData::writeLedgers(
        result.companyFolder, company, installation.ownerNameKey(), options.company.missingLedgers);
    // Comes after the loop above, which makes the SMD folder.
    SampleCompanyData::writeDictionaryFiles(result.companyFolder, company);
    if (options.emptyDataTemplate)
        SampleCompanyData::writeEmptyDataTemplate(
            Paths::JoinPath(result.systemFolder, QStringLiteral("MISC/QzEpdata.epd")));
    if (!options.dataVersion.isEmpty())
        SampleCompanyData::writeDataFolder(
            result.companyFolder, options.dataVersion, options.company.demoUser);
    return result;
}
