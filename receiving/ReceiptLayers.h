#pragma once
// The receipt side of the cost layers of LIFO and FIFO items (ICVTRANS), on
// the layer unit of inventory/CostLayers: opening a layer for a receipt
// line's stock transaction, and taking a quantity out of the layers of its
// item and location, the newest first for LIFO (costingmethod 3), the oldest
// first otherwise. They run inside the caller's transaction and throw what
// the tables throw; not enough stock in the layers is no error (the rest is
// not taken). Values are rounded to four decimals, ties away from zero.
//
// stockTran is the line's stock transaction (ICTRANS: itemcode, location,
// quantity, cost, counter). Where a step takes tables, they are open on
// ICVTRANS and its caller keeps them open for a whole run: layers as
// inventory::OpenLayerTable opens it, byTransaction by ictranid; the step
// leaves them without a range.

#include <QtGlobal>

class QDate;
class QString;
class TDataSet;
class TQZDM;
class TtbTable;

// Appends a layer (kind 1) numbered from CONTROL.iccostseq for stockTran to
// layers (an open ICVTRANS table), holding quantity and value from recDate on.
void OpenReceiptLayer(TQZDM& module, TtbTable& layers, const TDataSet& stockTran, const QDate& recDate,
    double quantity, double value);

// Takes quantity out of the layers of stockTran's item and location without
// a record of it.
void ConsumeReceiptLayers(TQZDM& module, const TDataSet& stockTran, double quantity);

// quantity >= 0: a layer of stockTran's quantity and cost. quantity < 0: its
// absolute value is taken out of the layers with one record (kind 3) per
// layer touched, and stockTran's cost becomes minus the value taken (stored).
void AdjustReceiptLayers(TQZDM& module, TDataSet& stockTran, const QDate& recDate, double quantity);

// Takes quantity out of layers like ConsumeReceiptLayers, with one record
// (kind 3) per layer touched appended to records (any open ICVTRANS table),
// dated date and carrying stockTran's counter. Returns the value taken.
double DrawReceiptLayers(TQZDM& module, TtbTable& layers, TtbTable& records, const TDataSet& stockTran,
    const QDate& date, double quantity);

// Moves the layer numbered layer by quantity and value, with a record
// (kind 3) of the change dated date and carrying stockTran's counter.
// layers may be in either order; when its current row is the layer (as
// LayerOpenedBy leaves it), that row is taken without a search.
void ShiftReceiptLayer(TtbTable& layers, const TDataSet& stockTran, long long layer, const QDate& date,
    double quantity, double value);

// The number of the layer (kind 1) that the stock transaction counter
// opened, or -1; when found, byTransaction is left on it.
long long LayerOpenedBy(TtbTable& byTransaction, qint64 counter);

// The layer an issue would draw on next: of the item at location, with stock
// left, the newest for LIFO, else the oldest; -1 when none has stock.
long long NextLayerWithStock(TQZDM& module, TtbTable& layers, const QString& item, const QString& location);

// Undoes every record (kind 3) carrying the stock transaction counter: its
// change is taken off its layer and the record deleted.
void ReverseLayerRecords(TtbTable& byTransaction, TtbTable& layers, qint64 counter);
