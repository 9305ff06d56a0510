#pragma once
// The "Print to f&ile" check box of the document print dialogs with the list
// of file types beside it: the export types at their positions (a position
// is the export file type), "CSV Text" shown, the list enabled only while
// the box is ticked.

#include <QString>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QWidget;

struct PrintToFileRow {
    QCheckBox* box = nullptr;
    QComboBox* types = nullptr;
};

// Adds the row to layout; owner becomes the controls' parent.
PrintToFileRow AddPrintToFileRow(QBoxLayout& layout, QWidget* owner);

class QDateEdit;
class QLabel;

// The head of a journal's print dialog: its bold caption, the printer's
// name, "Report Date" (today) and the "Print to f&ile" row.
struct JournalPrintHead {
    QLabel* printerName = nullptr;
    QDateEdit* reportDate = nullptr;
    PrintToFileRow toFile;
};

JournalPrintHead AddJournalPrintHead(QBoxLayout& layout, QWidget* owner, const QString& caption);
