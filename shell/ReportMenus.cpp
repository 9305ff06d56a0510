// The main window's Reports menus: built from the report registry RMENU,
// running a registered design through the report dialog, the recent reports
// of each view and the registration of new designs.

#include "shell/UMain.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QProgressDialog>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/UGFDM.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/HourglassCursor.h"
#include "reports/UCRPEDM.h"
#include "reports/UPrintDlg.h"
#include "shell/ReportModuleSetup.h"
#include "shell/ReportRegistry.h"

using namespace reportregistry;

namespace {

// Removes every item after the Report Manager item and its separator.
void clearReportEntries(QMenu& menu)
{
    // This list is a copy, so removing actions from the menu does not shift the indexes of the
    // loop.
    const QList<QAction*> actions = menu.actions();
    for (qsizetype index = 2; index < actions.size(); ++index) {
        // removeAction takes the action out of the menu without deleting it. A submenu owns the
        // action that represents it, so deleting the submenu is enough there; a plain action is
        // deleted itself. deleteLater postpones both until control is back in the event loop, in
        // case one of them is still handling a signal.
        menu.removeAction(actions[index]);
        if (QMenu* submenu = actions[index]->menu())
            submenu->deleteLater();
        else
            actions[index]->deleteLater();
    }
}

}

// Works in a cycle with UpdateReportMenus, which calls it again after registering designs. The
// cycle ends because an update that leaves the registry empty sets ReportMenuIncomplete, so the
// nested call warns instead of offering another update.
void TMainForm::BuildReportMenus()
{
    if (GFDM == nullptr)
        return;
    if (ReportMenuEmpty(GFDM->GFDATA)) {
        if (ReportMenuIncomplete)
            dialogs().warning(QStringLiteral(
                "There are no reports installed. Your software may not have been correctly installed."));
        else
            OfferReportMenuUpdate();
        // The update rebuilds the menus when it registered anything.
        if (!ReportMenuEmpty(GFDM->GFDATA))
            return;
    }
    // Also reached with an empty registry, after the warning or a declined update; the menus are
    // then cleared and get no groups.
    for (auto [menu, type] :
        { std::pair { ReportsIC, inventoryReports }, std::pair { ReportsPO, purchasingReports } }) {
        clearReportEntries(*menu);
        for (const ReportMenuGroup& group : ReportMenuGroups(GFDM->GFDATA, type)) {
            QMenu* submenu = menu->addMenu(group.caption);
            for (const ReportMenuRow& row : group.entries) {
                QAction* item = submenu->addAction(row.title);
                connect(item, &QAction::triggered, this, [this, item] { DoReport(item); });
            }
        }
    }
}

// The title is put on the recent list before the file is looked up, so a report that cannot be
// opened is listed too.
void TMainForm::DoReport(QAction* item)
{
    const QString title = item->text().remove(QLatin1Char('&'));
    AddRecentReport(title);
    RunReportOfFile(title, ReportFileOfTitle(GFDM->GFDATA, title));
}

// Runs the report without recording it again, so choosing a recent report leaves the order of the
// list as it was.
void TMainForm::RecentReportsSelect(const QString& title)
{
    RunReportOfFile(title, ReportFileOfTitle(GFDM->GFDATA, title));
}

// Tells two failures apart: no registry row has the title, or the row names a design that is not
// in the report folder. A registered name that contains a folder makes ReportDesignPath throw
// before the existence test.
void TMainForm::RunReportOfFile(const QString& title, const std::optional<QString>& fileName)
{
    if (!fileName) {
        dialogs().showMessage(QStringLiteral("Report ") + title + QStringLiteral(" File Not Found"));
        return;
    }
    const QString menuReportFile = ReportDesignPath(ReportFolder, *fileName);
    if (!QFile::exists(menuReportFile)) {
        dialogs().showMessage(
            QStringLiteral("Report does not exist in the reports location. Please add the report to the ")
            + ReportFolder + QStringLiteral(" directory."));
        return;
    }
    // The dialog takes the module by reference, so the module has to exist before the dialog is
    // constructed.
    if (CRPEDM == nullptr)
        CreateReportModule(*this);
    TPrintDlg dialog(*CRPEDM, menuReportFile, this);
    dialog.exec();
}

void TMainForm::AddRecentReport(const QString& title)
{
    WriteRecentReports(ModeKey, WithRecentReport(ReadRecentReports(ModeKey), title));
}

QStringList TMainForm::RecentReportList() const { return ReadRecentReports(ModeKey); }

void TMainForm::OfferReportMenuUpdate()
{
    if (!dialogs().confirmOkCancel(QStringLiteral("Lumvero will now update your report Menu\r")
            + QStringLiteral("Do you wish to proceed with this  ?")))
        return;
    UpdateReportMenus();
}

void TMainForm::UpdateReportMenus()
{
    if (CRPEDM == nullptr)
        CreateReportModule(*this);
    dialogs().showMessage(QStringLiteral("This procedure will now update your report menus"));
    QProgressDialog progress(this);
    progress.setWindowTitle(QStringLiteral("Report Menu Update"));
    // A null button removes Cancel; the registration loop has no means of stopping halfway.
    progress.setCancelButton(nullptr);
    // UpdateReportMenuRows reports progress once for each design file, including those it skips,
    // so twelve files make twelve steps.
    progress.setMaximum(static_cast<int>(ReportDesignFiles(ReportFolder).size()));
    progress.show();
    {
        // The inner block ends the hourglass before the menus are rebuilt, as the rebuild may show
        // a warning.
        const HourglassCursor hourglass;
        const ReportMenuUpdate update = UpdateReportMenuRows(
            GFDM->GFDATA, ReportFolder, [&progress] { progress.setValue(progress.value() + 1); });
        // A folder whose designs all fail to open registers nothing either;
        // the next build must warn instead of offering the update again.
        ReportMenuIncomplete = update.incomplete || ReportMenuEmpty(GFDM->GFDATA);
    }
    progress.close();
    BuildReportMenus();
}
