#pragma once
// The controls of the small print dialogs of one journal or document (the
// invoice print, the import audit list): the printer's name, "Report Date",
// "Print to f&ile" with its file types, and the buttons "&Cancel" (closes),
// "P&rint", "&Preview" and "Printer &Setup".

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDialog;
class QFormLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

struct JournalPrintControls {
    QLabel* PrinterName = nullptr;
    QDateEdit* ReportDate = nullptr;
    QCheckBox* PrintToFile = nullptr;
    QComboBox* FileFormat = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* PreviewBtn = nullptr;
    QPushButton* PrinterSetupBtn = nullptr;
};

// Adds the printer and date rows to form (after the rows the caller put
// there), form to layout, then the file row and the buttons.
JournalPrintControls AddJournalPrintControls(QDialog& dialog, QVBoxLayout& layout, QFormLayout& form);
