#pragma once
// TICIssuesbyJob ("Issues by Job"): the stock issues charged to a host job, its jobs listed in a tree (inventory/forms/UIssuesByMaster.h).

#include "inventory/forms/UIssuesByMaster.h"

class TICIssuesbyJob final : public TIssuesByMaster {
    Q_OBJECT
public:
    explicit TICIssuesbyJob(QWidget* parent = nullptr);
};
