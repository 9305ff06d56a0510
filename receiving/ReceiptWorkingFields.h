#pragma once
// What the receipt shown received on each line of one of its documents comes
// from that receipt's own lines: the receipt line of the same receipt, the
// same document and the same line number. A line of another document that
// happens to carry the same number (a return authority's line beside an
// order's, another order's) never counts, and neither does the receipt-line
// view of the window, which may still hold the lines of the receipt just
// left while the window moves to another.

#include <map>

#include <QString>

class TtbDatabase;
class TtbTable;

// What one receipt line holds for the order line or return line it receives on.
struct ReceiptLineHeld {
    qint64 line = 0; // poline: the number the clerk reads in the grid
    double quantity = 0;
    double value = 0;
    double rate = 0;
    bool complete = false;
    bool toSite = false;
    QString uom;
    double conversion = 0;
    double stockingUnits = 0;
    double retention = 0;
    double tax = 0;
    int condition = 0;
    bool noted = false;
};

// The receipt's lines of one document by the line number they receive on
// (polineno); two lines for one number are both kept.
using DocumentReceiptLines = std::multimap<qint64, ReceiptLineHeld>;
DocumentReceiptLines ReadDocumentReceiptLines(
    TtbDatabase& database, const QString& receipt, const QString& document);

// Every line of the receipt, read at once, by its document (trimmed, in
// capitals) and then as ReadDocumentReceiptLines gives them.
std::map<QString, DocumentReceiptLines> ReadReceiptLinesByDocument(TtbDatabase& database, const QString& receipt);

// The first receipt line of lines for line number, or nullptr.
const ReceiptLineHeld* HeldFor(const DocumentReceiptLines& lines, qint64 number);

// The current order line of lines takes the working fields of held, or those
// of a line this receipt did not receive on when held is nullptr; its
// to-date fields are left as they are. The line is stored only when one of
// its working fields changes.
void FillOrderLineWorkingFields(TtbTable& lines, const ReceiptLineHeld* held);
