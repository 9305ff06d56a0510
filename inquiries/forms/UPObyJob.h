#pragma once
// TPObyJob ("POs by Job"): the live orders under the host's jobs, with Switch
// between the orders of a job (header mode) and the order lines charged to it
// (line mode). One window at a time (the main window's PObyJobOpen).

#include "inquiries/forms/UOrdersByMaster.h"

class TPObyJob final : public TOrdersByMaster {
    Q_OBJECT
public:
    explicit TPObyJob(QWidget* parent = nullptr);

    // Toggles header and line mode; the tree is read again.
    void SwitchClick();
};
