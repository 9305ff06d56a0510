#pragma once
// TRecordView ("Record View"): the current record of a grid laid out as a
// form, one row per grid column in the grid's order: the column's title, and
// the field's value in a box as wide as the column. Opened from a grid's
// indicator button. It only shows: changes go through the grid, where the
// window's line rules see them.

#include <vector>

#include <QDialog>

#include "platform/ui/GridColumn.h"

class QLineEdit;
class TDataSet;

class TRecordView final : public QDialog {
    Q_OBJECT
public:
    // entries: the grid's columns (field, width, title); a column whose
    // field record lacks shows an empty value.
    TRecordView(const TDataSet& record, std::vector<GridColumn> entries, QWidget* parent = nullptr);

    const std::vector<GridColumn>& Entries() const { return entries_; }
    // The value box of the entry at index, in entry order.
    QLineEdit* ValueBox(std::size_t index) const { return boxes_.at(index); }

private:
    std::vector<GridColumn> entries_;
    std::vector<QLineEdit*> boxes_;
};
