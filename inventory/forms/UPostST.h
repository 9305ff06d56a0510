#pragma once
// TPostSt ("Post Physical"): posts the physical count of one location on an
// accounting date, after its posting journal has been printed or previewed.
// The posting is inventory/PhysicalPosting.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QDateEdit;
class QProgressBar;
class QPushButton;
class TQZDM;

class TPostSt final : public QWidget {
    Q_OBJECT
public:
    explicit TPostSt(TQZDM& module, QWidget* parent = nullptr);

    QComboBox* Location = nullptr;
    QDateEdit* ACDate = nullptr;
    QLabel* PName = nullptr;
    QCheckBox* PrintToFile = nullptr;
    QComboBox* FileFormat = nullptr;
    QPushButton* Print = nullptr;
    QPushButton* Preview = nullptr;
    QPushButton* PrinterSetup = nullptr;
    QPushButton* Post = nullptr;
    QProgressBar* Progress = nullptr;
    // The design the journal runs with: kind 18's, until Preview makes it
    // the preview design for good.
    QString ReportDesignName;

    void PostClick();
    // Runs the journal of the chosen location: 1 preview, 2 printer or file.
    void RunJournal(int kind);
    void PreviewClick();
    void PrinterSetupClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TQZDM& module_;
    QString adjustmentAccount_;
};
