/*
 * Shows orders under the host's jobs and adds a button that changes how they are linked; KQJCDM
 * must exist first.
 */
#include "inquiries/forms/UPObyJob.h"

#include <QToolBar>

#include "data/host/UKQJCDM.h"
#include "platform/ui/GuardedStep.h"

TPObyJob::TPObyJob(QWidget* parent)
    : TOrdersByMaster(OrdersByMaster::Job, KQJCDM->JOBS1, QStringLiteral("POs by Job"), QStringLiteral("PObyJob"), 1706,
          parent)
{
    QAction* toggle = Tools->addAction(QStringLiteral("Switch"));
    toggle->setToolTip(QStringLiteral("Switch job link from order header to order lines"));
    connect(toggle, &QAction::triggered, this, [this] { guarded([this] { SwitchClick(); }); });
}

void TPObyJob::SwitchClick()
{
    // The mode changes first, because the rebuilt tree reads its rows by it.
    Data().Switch();
    BuildTree();
}
