#pragma once
// "Terms": the vendors' payment terms (ARTERMS) that orders carry and
// receiving and invoice entry compute pay and discount dates from.
#include "shell/SetupListWindow.h"

class TTerms final : public TSetupListWindow {
    Q_OBJECT
public:
    explicit TTerms(TtbDatabase& database, QWidget* parent = nullptr);

protected:
    void Closing() override;
};
