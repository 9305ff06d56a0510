#pragma once
// TBuyout ("Import XML Orders"): an XML order file is checked order by order,
// the good orders written as pending orders (committed at once with
// "Automatically commit") and taken out of the file, which keeps the rejected
// and failed ones for correction; "&Rejects" opens the file itself.

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TQZDM;

class TBuyout final : public QDialog {
    Q_OBJECT
public:
    explicit TBuyout(TQZDM& module, QWidget* parent = nullptr);

    void BrowseClick();
    // "&Import": checks, asks, writes, commits and shortens the file.
    void importClick();
    // "&Rejects": the import file in the text editor.
    void rejectClick();

    QLineEdit* FileEdit = nullptr;
    QPushButton* BrowseBtn = nullptr;
    QRadioButton* AssignNewNumbers = nullptr;
    QRadioButton* FileNumbers = nullptr;
    QCheckBox* AutoCommit = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* FinishBtn = nullptr;
    QPushButton* ImportBtn = nullptr;
    QPushButton* RejectsBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

    // Every order written since the dialog opened.
    const QStringList& WrittenOrders() const { return written_; }

private:
    TQZDM& module_;
    QStringList written_;
};
