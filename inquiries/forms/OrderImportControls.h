#pragma once
// The controls both order import dialogs (CSV and XML) lay out alike: the
// tool bar, the import file with its "..." button, how orders are numbered,
// "Automatically commit" and the progress bar (hidden until a write); and the
// order-import posting flag both hold while open.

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

// The order-import posting flag a dialog holds while it is open, so that two
// workstations never import orders at once.
class HeldOrderImportFlag final {
public:
    // Claims the flag unless claim is false (the import-only mode, whose
    // main window holds it); throws Exception with the flag's refusal when
    // another workstation holds it.
    explicit HeldOrderImportFlag(bool claim);
    // Releases a flag it claimed (a failure is shown).
    ~HeldOrderImportFlag();
    HeldOrderImportFlag(const HeldOrderImportFlag&) = delete;
    HeldOrderImportFlag& operator=(const HeldOrderImportFlag&) = delete;

private:
    bool claimed_ = false;
};
