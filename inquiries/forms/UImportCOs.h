#pragma once
// TImportCOs ("Import Change Orders"): the spreadsheet named in the edit is
// read by its data module TImportCOsDM on "Start"; every row's outcome goes
// to ImportCOLog.txt beside it, and the window ends on a summary and, for a
// committed import, the change orders left pending over the user's limit.
// "Import CO's as Committed" takes the right to commit change orders (that
// of the change-order window), checked when the window opens and again on
// "Start".

#include <QDialog>
#include <memory>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TImportCOsDM;
class TQZDM;

class TImportCOs final : public QDialog {
    Q_OBJECT
public:
    explicit TImportCOs(TQZDM& module, QWidget* parent = nullptr);
    ~TImportCOs() override;

    void BrowseClick();
    // "Start": opens the sheet and imports it.
    void StartClick();

    QLineEdit* FileEdit = nullptr;
    QPushButton* BrowseBtn = nullptr;
    QCheckBox* AsCommitted = nullptr;
    QPushButton* StartBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
    QProgressBar* Progress = nullptr;

private:
    std::unique_ptr<TImportCOsDM> data_;
};
