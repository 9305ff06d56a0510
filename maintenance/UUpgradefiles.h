#pragma once
// TUpgradefiles ("Upgrade Files"): the modal window of the data upgrade,
// opened from "&Upgrade Files" and by start-up when the data need it.

#include <functional>

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class TUpgradefiles final : public QDialog {
    Q_OBJECT
public:
    // releaseData frees the program's data modules before the folders move.
    explicit TUpgradefiles(std::function<void()> releaseData, QWidget* parent = nullptr);

    // "&Start": refuses while db.ver holds the marker (and asks the program
    // to end), asks, writes the marker and runs the migration. Sets
    // UpgradeDone when the upgraded folder took the data folder's place.
    void StartClick();
    // "&View Log": UPGRADE.LOG of the data folder in the text editor.
    void ViewLogClick();

    QPushButton* StartBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
    QPushButton* ViewLogBtn = nullptr;
    QLabel* StatusLabel = nullptr;
    QLabel* CompressLabel = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

private:
    std::function<void()> releaseData_;
};
