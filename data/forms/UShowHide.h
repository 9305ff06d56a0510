#pragma once
// The "Show/Hide Columns" dialog: a check list of the columns a grid offers
// (see ShowHideLines) with OK and Cancel.

#include <vector>

#include <QDialog>

#include "data/GridColumnChoice.h"

class QListWidget;
class QPushButton;

class TShowHide final : public QDialog {
    Q_OBJECT
public:
    explicit TShowHide(QWidget* parent = nullptr);

    // Fills the check list. Each line shows its label; the lines of a column
    // group tick and untick together and name their companions in a tip.
    void SetLines(const std::vector<ShowHideLine>& lines);
    // The lines with the user's ticks.
    std::vector<ShowHideLine> Lines() const;

    QListWidget* CheckList = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    void followGroup(int row);

    bool following_ = false;
};
