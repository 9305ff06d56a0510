#pragma once
// The header note of an order (POHEADER pohnote) in the memo dialog, shared
// by order entry and the order card. A plain note is a log: each sitting
// adds the current date and time as a new last line.

#include <functional>

#include <QString>

class QDialog;
class QWidget;
class TDataSet;

struct OrderHeaderNoteOptions {
    QString plainCaption;
    QString richCaption;
    int maxLength = 0;
    // A rich-text note is shown but not changed.
    bool richReadOnly = false;
    // The plain dialog whatever the company's rich-text setting (history's
    // notes are kept as typed).
    bool alwaysPlain = false;
};

// Nothing for an order without a number or a vendor. Otherwise the header
// enters edit (an empty note becomes one blank), the note is shown through
// runDialog and, on OK, written into the field; the caller stores the header.
void EditOrderHeaderNote(QWidget* parent, TDataSet& header, const OrderHeaderNoteOptions& options,
    const std::function<int(QDialog&)>& runDialog);
