#pragma once
// What the spreadsheet exchange dialogs of price lists and item lists share:
// the .xls chosen in the data folder, and the gauge with the row of
// "&Finish", "&Export", "&Import" and "&Help" under the dialog's choices.

#include <functional>

#include <QString>

class QDialog;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The .xls chosen in the data folder, or empty when none was.
QString ChooseSheetFile(bool forWriting);

struct SheetExchangeControls {
    QProgressBar* gauge = nullptr;
    QPushButton* finish = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* importButton = nullptr;
};

// Adds the gauge and the buttons to layout; Finish accepts the dialog,
// Export and Import run their steps guarded, Help shows helpTopic.
SheetExchangeControls AddSheetExchangeControls(QDialog& dialog, QVBoxLayout& layout, int helpTopic,
    std::function<void()> exportStep, std::function<void()> importStep);
