#pragma once
// TIssuesZoom ("Additional Information"): what the current issue line
// touches, one page each: its job, extra, cost code and category with their
// descriptions and the budget figures of the job cost, the item with its
// alternates, vendors, locations and set, and its equipment. "&Replace" puts
// the chosen alternate into the line's item code.

#include <QDialog>

class QPushButton;
class QTabWidget;
class QTableWidget;

namespace inventory {
class IssueEntry;
}

class TIssuesZoom final : public QDialog {
    Q_OBJECT
public:
    TIssuesZoom(inventory::IssueEntry& entry, QWidget* parent = nullptr);

    void ReplaceClick();

    QTabWidget* Pages = nullptr;
    QTableWidget* Alternates = nullptr;
    QPushButton* ReplaceBtn = nullptr;

private:
    inventory::IssueEntry& entry_;
};
