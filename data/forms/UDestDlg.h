#pragma once
// The destination-folder picker "Destination": a tree of the folders of the
// file system. Callers point it at a starting folder, show it modally and read
// DestinationFolder afterwards.

#include <QDialog>

class QFileSystemModel;
class QPushButton;
class QTreeView;

// The folder last confirmed in the picker, ending with "/"; empty until a
// first choice. Left as it was when the picker is cancelled.
extern QString DestinationFolder;

class TDestDlg final : public QDialog {
    Q_OBJECT
public:
    explicit TDestDlg(QWidget* parent = nullptr);

    // Expands the tree down to folder and selects it.
    void SetFolder(const QString& folder);
    // The selected folder's path; empty when none is selected.
    QString SelectedFolder() const;

    // OK: DestinationFolder := the selected folder with one trailing "/" (a
    // root folder, which ends with one already, unchanged); nothing selected
    // leaves it as it was.
    void accept() override;

    QTreeView* ST = nullptr;
    QPushButton* OKBtn = nullptr;

private:
    QFileSystemModel* folders_ = nullptr;
};
