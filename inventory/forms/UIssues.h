#pragma once
// TIssues ("Stock Issues"): the lines of one stock issue batch in a grid,
// with the pickers of the line's codes, line notes, "Additional Information"
// (TIssuesZoom) and carry-down of the columns whose titles are marked "*".
// The rules are inventory/IssueEntry; the batch comes from the control
// window's state (inventory/IssueBatchControl).

#include <functional>

#include <QDialog>

#include "inventory/IssueEntry.h"
#include "platform/db/DataSource.h"

class QPushButton;
class TDBGrid;

namespace inventory {
class IssueBatchControl;
}

class TIssues final : public QDialog {
    Q_OBJECT
public:
    TIssues(inventory::IssueBatchControl& control, QWidget* parent = nullptr);
    ~TIssues() override;

    // Finish (F3): the line being edited saved or discarded, the batch's
    // count and value stored, the window closed.
    void FinishClick();
    void DeleteLineClick();
    void DetailClick();
    void NoteClick();
    // F4 on the current column: its picker or its list.
    void PickForColumn();
    void TitleClick(const QString& fieldName);

    inventory::IssueEntry& Entry() { return entry_; }

    // How pickers and dialogs are run (tests replace it).
    std::function<int(QDialog& dialog)> RunDialog;

    TDBGrid* IssuesGrid = nullptr;
    QPushButton* FinishBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void PrepareFields();
    void ShowColumns();
    void BindEditors();
    void TakeCarryMarks();
    int run(QDialog& dialog);
    void putIntoLine(const char* field, const QString& value);

    inventory::IssueEntry entry_;
    TDataSource source_;
    bool finished_ = false;
};
