#pragma once
// "Standard Text Setup": the standard texts an order line's description can
// be filled from (ARINVSTD). A stored code cannot change; the text is
// edited in the grid or, on a double click or F4, in a memo dialog.
#include "shell/SetupListWindow.h"

class TStdTextMaint final : public TSetupListWindow {
    Q_OBJECT
public:
    explicit TStdTextMaint(TtbDatabase& database, QWidget* parent = nullptr);
    // "Increase Row Height" and "Reduce Row Height": 100 percent a click.
    void IncreaseRowHeightClick();
    void ReduceRowHeightClick();
    int RowHeightPercent = 100;

protected:
    void Closing() override;
};
