#pragma once
// The pickers of an order line's codes, shared by the windows that edit
// order lines (order entry, change-order entry): job, cost code, category
// and item. Each is shown through runDialog; on OK its choice goes into the
// line's field, the line entering edit state first, so that the field's
// rules run as if the code had been typed.

#include <functional>

#include <QString>

class QDialog;
class QWidget;
class TDataSet;

using PickerRun = std::function<int(QDialog& dialog)>;

// The picker of field ("job", "costcode", "category" or "itemcode", any
// case) on the current line; false for another field. vendor limits the item
// picker; typedItem is the text of the item cell's editor.
bool OpenOrderLinePicker(QWidget* parent, const QString& field, TDataSet& lines, const QString& vendor,
    const QString& typedItem, const PickerRun& runDialog);

// The job picker into target's "job" (a line or a header).
void PickJob(QWidget* parent, TDataSet& target, const PickerRun& runDialog);
