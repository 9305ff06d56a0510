#pragma once
// TBackup ("Purchasing And Inventory File Tools"): the three-step wizard that
// zips a data folder into a named file or restores such a file into the data
// folder of a chosen company. Both release the program's data first and end
// the program afterwards.

#include <functional>

#include <QDialog>

class QCheckBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeView;

class TBackup final : public QDialog {
    Q_OBJECT
public:
    // releaseData frees the data modules (throws when it cannot); endProgram
    // ends the program once an operation has run, told whether it completed
    // (a failed one ends the program too: the data were released).
    TBackup(std::function<void()> releaseData, std::function<void(bool completed)> endProgram,
        QWidget* parent = nullptr);

    // Page 1's choice: "Backup" (0) or "Restore" (1).
    void SelectTask(int task);
    // The source tree's folder (the file list shows its files). The folder
    // highlighted in either tree, by a click or by typing its name, is the
    // one chosen.
    void SelectSourceFolder(const QString& folder);
    // A file of the source list (restore: the zip file).
    void SelectSourceFile(const QString& file);
    // The target tree's selection: a folder (backup) or KQ.CTL (restore).
    void SelectTarget(const QString& path);
    // The action button: backup or restore with the checks of each.
    void ActionClick();
    // Moves one page (not before the first, not past the third).
    void NextClick();
    void BackClick();
    int CurrentPage() const;

    QListWidget* TaskList = nullptr;
    QLabel* Description = nullptr;
    QLabel* HintLabel = nullptr;
    QLabel* RestoreHint = nullptr;
    QLabel* NameLabel = nullptr;
    // Page 3 of a restore: which file to pick in the target tree.
    QLabel* RestoreTargetLabel = nullptr;
    QLineEdit* BackupName = nullptr;
    QCheckBox* PromptOverwrite = nullptr;
    QPushButton* ActionBtn = nullptr;
    QProgressBar* Gauge = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DoBackup();
    void DoRestore();
    // Releases the data; false after showing the release failure.
    bool ReleaseData();
    void Finish();
    // The highlighted entry of each tree as the chosen one.
    void SourceHighlighted(const QString& folder);

    std::function<void()> releaseData_;
    std::function<void(bool completed)> endProgram_;
    QStackedWidget* pages_ = nullptr;
    QFileSystemModel* folders_ = nullptr;
    QFileSystemModel* files_ = nullptr;
    QFileSystemModel* targets_ = nullptr;
    QTreeView* sourceTree_ = nullptr;
    QListView* fileList_ = nullptr;
    QTreeView* targetTree_ = nullptr;
    QString sourceFolder_;
    QString sourceFile_;
    QString target_;
    bool backup_ = true;
};
