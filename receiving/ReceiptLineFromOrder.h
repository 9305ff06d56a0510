#pragma once
// What a new receipt line takes from the order line it receives, the same
// whether the clerk receives the line on screen or a receipt file imports it:
// the codes that say where its cost goes, its location when the order line
// names one, and the order line's description, so the receipt's lines, the
// invoice lines made from them and the stock rows tell one line from another.

class TDataSet;

// Copies orderLine's codes, location and description into receiptLine, which
// is being appended.
void CopyOrderLineIntoReceiptLine(const TDataSet& orderLine, TDataSet& receiptLine);
