#pragma once
// The note and file links of an order line (PODETNT, memo "POLineNote", and
// PODTATCH, both by the line's polineno) in TAttachments, shared by the
// windows that show order lines.

#include <functional>

class QDialog;
class QWidget;
class TDataSource;

// Shows the notes of the current line of lines, titled "Order Line Note",
// through runDialog. Nothing for a line whose polineno is not above 0. After
// OK the line's notesflag becomes whether it has a note or a file link; the
// line is put into edit only when the flag changes (the caller stores it).
// Returns whether the dialog ended with OK.
bool EditOrderLineNote(QWidget* parent, TDataSource& lines, const std::function<int(QDialog&)>& runDialog);
