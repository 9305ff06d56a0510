// The window's order and issue runs: the controls rest while a run works.

#include "requisitions/forms/URequ.h"

#include <QAction>
#include <QToolBar>

#include "platform/ui/DBGrid.h"
#include "requisitions/ReqOrderOptions.h"
#include "requisitions/forms/URequGenPO.h"

namespace {

// The tool bar and the line grid stay disabled while a run lasts, whatever
// its outcome.
class ControlsResting final {
public:
    ControlsResting(QWidget& tools, QWidget& grid)
        : tools_(tools)
        , grid_(grid)
    {
        tools_.setEnabled(false);
        grid_.setEnabled(false);
    }
    ~ControlsResting()
    {
        tools_.setEnabled(true);
        grid_.setEnabled(true);
    }
    ControlsResting(const ControlsResting&) = delete;
    ControlsResting& operator=(const ControlsResting&) = delete;

private:
    QWidget& tools_;
    QWidget& grid_;
};

}

void TRequisition::BtnProcessClick()
{
    DM().LockRequisition();
    TRequGenPO dialog(DM(), this);
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    const ReqOrderOptions options = dialog.Options();
    const ControlsResting resting(*Tools, *ReqGrid);
    DM().GenerateOrders(options);
}

void TRequisition::BtnIssueClick()
{
    const ControlsResting resting(*Tools, *ReqGrid);
    DM().GenerateIssues();
}
