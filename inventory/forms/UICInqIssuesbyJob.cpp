/*
 * Sets up the shared issues inquiry on the host's job table, so KQJCDM must exist before this
 * window is created.
 */
#include "inventory/forms/UICInqIssuesbyJob.h"

#include "data/host/UKQJCDM.h"

TICIssuesbyJob::TICIssuesbyJob(QWidget* parent)
    : TIssuesByMaster(inventory::IssuesByMaster::Job, KQJCDM->JOBS1, QStringLiteral("Issues by Job"),
          QStringLiteral("IssuesbyJobTransGrid"), 2701, parent)
{
}
