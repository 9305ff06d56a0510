#pragma once
// "Standard Text Setup": the standard texts an order line's description can
// be filled from (ARINVSTD). A stored code cannot change; the text is
// edited in the grid or, on a double click or F4, in a memo dialog.
#include <functional>

#include <QDialog>

#include "shell/SetupListWindow.h"

class TStdTextMaint final : public TSetupListWindow {
    Q_OBJECT
public:
    explicit TStdTextMaint(TtbDatabase& database, QWidget* parent = nullptr);
    // "Increase Row Height" and "Reduce Row Height": 100 percent a click.
    void IncreaseRowHeightClick();
    void ReduceRowHeightClick();
    int RowHeightPercent = 100;
    // Double click or F4 in the grid: the row's text in the memo dialog.
    void EditTextClick();
    std::function<int(QDialog& dialog)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };

protected:
    void Closing() override;
    // The text column widens with the window.
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
