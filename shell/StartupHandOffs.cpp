/*
 * Keeps the table of order imports and runs one of them for import-only mode, and works out the
 * help file's path. RegisterOrderImport must have filled the table before RunOrderImport looks a
 * kind up; both put the kind in lower case, so its spelling does not matter.
 */
#include "shell/StartupHandOffs.h"

#include <map>

#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "platform/core/Errors.h"
#include "platform/settings/Paths.h"
#include "platform/ui/DialogService.h"
#include "shell/UserRights.h"

QString HelpFile;

QString HelpFileFor(const QString& hostSystemFolder, StartupMode mode)
{
    const QString folder = hostSystemFolder.isEmpty() ? QStringLiteral("/") : hostSystemFolder;
    const QString relative = mode == StartupMode::Purchasing ? QStringLiteral("Winhelp/PO.htm")
                                                             : QStringLiteral("WINHELP/IV.htm");
    return Paths::FindCaseInsensitive(Paths::JoinPath(folder, relative));
}

namespace {

std::map<QString, OrderImportRunner>& orderImports()
{
    // Built on first use, so a registration made during static initialisation finds the table
    // ready.
    static std::map<QString, OrderImportRunner> runners;
    return runners;
}

QString importCaption(const QString& importKind)
{
    return importKind.compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0
        ? QStringLiteral("Import XML Orders")
        : QStringLiteral("Import CSV Orders");
}

}

void RegisterOrderImport(const QString& importKind, OrderImportRunner runner)
{
    // A second registration for the same kind replaces the first.
    orderImports()[importKind.toLower()] = std::move(runner);
}

QString OrderImportRightRefusal(const QString& importKind)
{
    return QStringLiteral("You do not have permission to use \"") + importCaption(importKind)
        + QStringLiteral("\".\rThe file was not imported.");
}

void RunOrderImport(const QString& importKind, const QString& importFile)
{
    const bool xml = importKind.compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0;
    // The right is tested before the flag is claimed, so a refused user never holds up other
    // workstations.
    if (!UserHasRight(xml ? QStringLiteral("ImportXMLOrders") : QStringLiteral("ImportCSVOrders"))) {
        dialogs().showMessage(OrderImportRightRefusal(importKind));
        return;
    }
    TGFDM* flags = GFDM;
    // Without a data module there is no flag to claim, and the import runs without one.
    if (flags != nullptr && !ClaimPostingFlag(*flags, PostingFlag::ImportOrders)) {
        dialogs().showMessage(PostingFlagRefusal(PostingFlag::ImportOrders));
        return;
    }
    // The lambda keeps the pointer used for the claim, so the release goes to the same module even
    // if GFDM has changed meanwhile.
    const auto release = [flags] {
        if (flags != nullptr)
            ReleasePostingFlag(*flags, PostingFlag::ImportOrders);
    };
    try {
        const auto found = orderImports().find(importKind.toLower());
        // Thrown inside the try block so that the claimed flag is given back for an unregistered
        // kind too.
        if (found == orderImports().end() || !found->second)
            throw Exception(QStringLiteral("No order import is registered for ") + importKind + QLatin1Char('.'));
        found->second(importFile);
    } catch (...) {
        // An import that throws must not leave the flag set, so it is released before the error
        // travels on.
        release();
        throw;
    }
    release();
}
