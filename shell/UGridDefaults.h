#pragma once
// The "Grid Defaults" page of the settings editor: the list "Entry Grids" and
// the check list of the chosen grid's offered columns (GridDefaults.h). The
// editor embeds the page and calls SaveGridDefaults when another page is
// chosen while this one is active and when it closes with this page active;
// changing the grid saves the previous one first.

#include <vector>

#include <QWidget>

#include "data/GridDefaults.h"

class QListWidget;
class QListWidgetItem;

class TGridDefaultsPage final : public QWidget {
    Q_OBJECT
public:
    // dataFolder ends with a separator; terms and features as the host and
    // the company's custom descriptions give them.
    TGridDefaultsPage(const QString& dataFolder, const GridLabelTerms& terms,
        const GridHostFeatures& features, QWidget* parent = nullptr);

    // Fills the check list of the selected grid from PO.ini.
    void LoadGridDefaults();
    // Writes the selected grid's ticked columns to PO.ini. Throws Exception
    // when the file cannot be written.
    void SaveGridDefaults();
    EntryGrid SelectedGrid() const;

    QListWidget* EntryGridList = nullptr;
    QListWidget* ColumnList = nullptr;

private:
    void itemChanged(QListWidgetItem* item);
    void showEntries();

    QString fileName_;
    GridLabelTerms terms_;
    GridHostFeatures features_;
    EntryGrid loadedGrid_ = EntryGrid::PODetail;
    std::vector<GridDefaultsEntry> entries_;
    bool showing_ = false;
};
