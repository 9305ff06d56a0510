#pragma once
// The controls both order import dialogs (CSV and XML) lay out alike: the
// tool bar, the import file with its "..." button, how orders are numbered,
// "Automatically commit" and the progress bar (hidden until a write).

#include <QList>
#include <QString>

class QCheckBox;
class QDialog;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

struct OrderImportControls {
    QPushButton* FinishBtn = nullptr;
    QPushButton* ImportBtn = nullptr;
    QPushButton* RejectsBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    QLineEdit* FileEdit = nullptr;
    QPushButton* BrowseBtn = nullptr;
    QRadioButton* AssignNewNumbers = nullptr;
    QRadioButton* FileNumbers = nullptr;
    QCheckBox* AutoCommit = nullptr;
    QProgressBar* Progress = nullptr;
};

// Lays the controls out in dialog (which gets its layout here); the numbering
// choices are captioned assignNew (chosen) and fromFile; moreTools stand in
// the tool bar between "&Rejects" and "&Help".
OrderImportControls AddOrderImportControls(QDialog& dialog, const QString& assignNew, const QString& fromFile,
    const QList<QPushButton*>& moreTools = {});
