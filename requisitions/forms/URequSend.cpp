// The requisition window's import, bulk edit, print and approval mail: each
// gathers the user's choices in its dialog and hands them to the rules
// (ReqImport, ReqBulkEdit, ReqApprovalMail) or to the report module.

#include "requisitions/forms/URequ.h"

#include <QApplication>
#include <QCursor>
#include <QProgressBar>

#include "data/FolderSettings.h"
#include "data/Uutils.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"
#include "requisitions/ReqApprovalMail.h"
#include "requisitions/ReqBulkEdit.h"
#include "requisitions/forms/UReqImportOptions.h"
#include "requisitions/forms/UReqPrintDialog.h"
#include "requisitions/forms/URequDetailEdit.h"

namespace {

// The hourglass for the length of a scope.
struct RequBusyCursor {
    RequBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~RequBusyCursor() { QApplication::restoreOverrideCursor(); }
    RequBusyCursor(const RequBusyCursor&) = delete;
    RequBusyCursor& operator=(const RequBusyCursor&) = delete;
};

// The gauge hidden when the scope ends, also by an exception.
struct RequProgressShown {
    RequisitionView& view;
    ~RequProgressShown() { view.HideProgress(); }
};

}

void TRequisition::ImportClick()
{
    dm_->ReqDetail.CheckBrowseMode();
    dm_->LockRequisition();
    std::optional<ReqImportOptions> options;
    if (AskImportOptions) {
        options = AskImportOptions();
    } else {
        TReqImportOptions dialog(this);
        if (RunDialog(dialog) == QDialog::Accepted)
            options = dialog.Options();
    }
    if (!options)
        return;
    FileRequest request;
    request.startFolder = CompanyFolder;
    request.filter = QStringLiteral("Excel|*.xls;*.xlsx");
    const std::optional<QString> file = dialogs().chooseOpenFile(request);
    if (!file)
        return;
    if (const std::optional<ReqImportResult> finished = FinishRequisitionImportLeftUnnamed(*dm_, *file)) {
        dialogs().showMessage(finished->Message());
        return;
    }
    ReqImportResult result;
    {
        const RequBusyCursor busy;
        // Read and checked before anything is stored.
        RequisitionWorkbook workbook = ReadRequisitionWorkbook(*file);
        const GridUpdatesPaused paused(*this);
        const RequProgressShown progress { *this };
        ShowProgress(QStringLiteral("Importing File "), int(workbook.rows.size()));
        result = ImportRequisitionWorkbook(*dm_, workbook, *options);
        ShowRequisitionNumber(
            dm_->ReqHeader.FieldByName(QStringLiteral("requisitionno")).AsString().trimmed());
        RefreshRequisitionList();
        ShowProgress(QStringLiteral("Validating File "), 0);
        dm_->ValidateAllLines(result.checkedLines);
        dm_->ReqDetail.First();
    }
    dialogs().showMessage(result.Message());
}

void TRequisition::EditSelectedLines()
{
    const std::vector<TBookmark> rows = ReqGrid->SelectedRows();
    if (rows.empty())
        return;
    TRequDetailEdit dialog(this, &Pickers());
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    const RequBusyCursor busy;
    const GridUpdatesPaused paused(*this);
    const RequProgressShown progress { *this };
    ShowProgress(QString(), int(rows.size()));
    ApplyRequDetailEdit(*dm_, rows, dialog.Values(), [this] { AdvanceProgress(); });
    ClearLineSelection();
}

void TRequisition::PrintPOClick()
{
    const QString number = dm_->ReqHeader.FieldByName(QStringLiteral("requisitionno")).AsString().trimmed();
    if (number.isEmpty())
        return;
    // A failed store stops the print with its message: the paper must show
    // what the screen shows.
    dm_->ReqDetail.CheckBrowseMode();
    if (dm_->ReqHeader.State() != TDataSetState::dsBrowse)
        dm_->ReqHeader.Post();
    TReqPrintDialog dialog(this, number);
    RunDialog(dialog);
}

void TRequisition::SendApprvlClick()
{
    dm_->ReqDetail.CheckBrowseMode();
    SendRequisitionApproval(*dm_);
}
