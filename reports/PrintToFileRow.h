#pragma once
// The "Print to f&ile" check box of the document print dialogs with the list
// of file types beside it: the export types at their positions (a position
// is the export file type), for the order documents an empty tenth entry,
// "CSV Text" shown, the list enabled only while the box is ticked.

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QWidget;

struct PrintToFileRow {
    QCheckBox* box = nullptr;
    QComboBox* types = nullptr;
};

enum class PrintToFileEntries { WithEmptyEntry, ExportTypesOnly };

// Adds the row to layout; owner becomes the controls' parent.
PrintToFileRow AddPrintToFileRow(
    QBoxLayout& layout, QWidget* owner, PrintToFileEntries entries = PrintToFileEntries::WithEmptyEntry);
