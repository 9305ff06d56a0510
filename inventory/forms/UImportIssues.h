#pragma once
// TImportIssues ("Import Issues"): the issue import of a text file chosen in
// the window (inventory/IssueImport), its reject files opened through the
// desktop, and the audit list of the batches it created
// (TImportIssuePrintJnl).

#include <functional>

#include <QDialog>

#include "inventory/IssueImport.h"

class QLineEdit;
class QProgressBar;
class QPushButton;
class TQZDM;

class TImportIssues final : public QDialog {
    Q_OBJECT
public:
    explicit TImportIssues(TQZDM& module, QWidget* parent = nullptr);

    void BrowseClick();
    void ImportClick();
    void RejectsClick();
    void PrintClick();
    void FileFormatClick();

    // The format help text with the sample records.
    static QString FileFormatText();

    // How the audit list is run (tests replace it).
    std::function<int(QDialog& dialog)> RunDialog;

    QLineEdit* FileEdit = nullptr;
    QPushButton* BrowseBtn = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* FinishBtn = nullptr;
    QPushButton* ImportBtn = nullptr;
    QPushButton* RejectsBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* FormatBtn = nullptr;

    const QList<int>& CreatedBatches() const { return import_.CreatedBatches; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    inventory::IssueImport import_;
};

// "Import Issue Print Audit": the audit list of the created batches (journal
// kind 21), selected by their numbers.
class QCheckBox;
class QComboBox;
class QLabel;

class TImportIssuePrintJnl final : public QDialog {
    Q_OBJECT
public:
    TImportIssuePrintJnl(const QList<int>& batches, QWidget* parent = nullptr);

    // "{icissuesbtch.batchno} in [n,m,...]".
    static QString BatchSelection(const QList<int>& batches);

    void PrintClick();
    void PreviewClick();
    void PrinterSetupClick();

    QLabel* PrinterName = nullptr;
    QCheckBox* PrintToFile = nullptr;
    QComboBox* FileFormat = nullptr;

private:
    void RunAudit(int kind);

    QList<int> batches_;
    QString design_;
};
