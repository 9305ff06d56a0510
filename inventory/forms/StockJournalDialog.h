#pragma once
// The posting-journal dialog of a stock batch ("Stock Transfers Posting
// Journal", "Stock Receipts Posting Journal"): the batch printed or
// previewed with the report design of its journal kind, handed the batch
// number as "Batch", and "Pos&t", which the control window's posting decides.
// The design in use is TCRPEDM's ReportDesignName.

#include <functional>
#include <memory>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TCRPEDM;

namespace report {
class MemoryRowSource;
}

class StockJournalDialog : public QDialog {
    Q_OBJECT
public:
    // caption: the line above the printer. Throws Exception without the report module.
    StockJournalDialog(const QString& title, const QString& caption, int batch, QWidget* parent);

    // "P&rint" (kind 2) and "&Preview" (kind 1).
    void RunJournal(int kind);
    void PrinterSetupClick();
    // "Pos&t": refused while a report runs; else Post, and the dialog closes
    // unless Post says it stopped before writing anything.
    void PostClick();
    void CancelClick();

    // The batch the dialog lists.
    int Batch() const { return batch_; }

    // Posts the batch; false when it stopped at a check and the dialog stays.
    std::function<bool()> Post;

    QLabel* PName = nullptr;
    QDateEdit* ReportDate = nullptr;
    QCheckBox* PrintToFile = nullptr;
    QComboBox* FileFormat = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* PreviewBtn = nullptr;
    QPushButton* PrinterSetupBtn = nullptr;
    QPushButton* PostBtn = nullptr;

protected:
    // A run of kind 2 (to the printer or a file) ended.
    virtual void Printed() { }
    // Tables of the program's own the document reads (a posting journal's
    // figures), worked out afresh for each run; none by default.
    virtual std::shared_ptr<report::MemoryRowSource> ProgramTables() { return nullptr; }
    void showEvent(QShowEvent* event) override;
    // Where a subclass adds its own controls, above the caption and the printer.
    QVBoxLayout* Body = nullptr;
    TCRPEDM& module_;

private:
    const int batch_;
};
