#pragma once
// Tsp ("Special Processing"): the small modal window that runs the pending
// special-processing steps as soon as it is activated, showing each step's
// text and a progress bar.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class TQZDM;

class Tsp final : public QDialog {
    Q_OBJECT
public:
    // startStep: the first step to run (1-6), as sp.ver gives it.
    Tsp(TQZDM& data, int startStep, QWidget* parent = nullptr);

    // Runs the steps (SpecialProcessing::Run). After the last one: "Special
    // Processing Complete", OK enabled and the window accepted. A failing
    // step has rolled back and sp.ver is unchanged: the failure goes to the
    // application-wide handler (the error log and its box) and the window is
    // rejected, so the session goes on and the steps run at the next start.
    void FormActivate();

    QLabel* Description = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* OKBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TQZDM& data_;
    int startStep_ = 1;
    bool activated_ = false;
};

// Makes the central data module's start-up show Tsp while sp.ver shows steps left.
void InstallSpecialProcessing();
