#pragma once
// TIssuesByMaster: what the windows of issues by job (TICIssuesbyJob) and by
// equipment (TIssuesbyEquip) share: a tree of the host's master records
// (equipment with its transactions below), the grid of the current record's
// stock transactions, the locate and filter dialogs over the master list, the
// incremental search on it, and F3 or "Finish" to close. Nothing in them
// changes data; closing takes the filter off the master list.

#include <functional>

#include <QWidget>

#include "inventory/IssuesByMasterData.h"

class QDialog;
class TDBGrid;
class TDBTreeView;

class TIssuesByMaster : public QWidget {
    Q_OBJECT
public:
    ~TIssuesByMaster() override;

    void SearchClick();
    void FilterClick();
    void FinishClick();
    // A typed key for the incremental search on the master list.
    bool TypeSearchKey(QChar key);

    inventory::IssuesByMasterData& Data() { return data_; }
    std::function<int(QDialog&)> RunDialog;

    TDBTreeView* Tree = nullptr;
    TDBGrid* TransGrid = nullptr;

protected:
    // section: the grid's layout section (also the first-use key); caption
    // and help topic the window's.
    TIssuesByMaster(inventory::IssuesByMaster window, TDataSet& master, const QString& caption,
        const QString& section, int helpContext, QWidget* parent);
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PrepareColumns();

    inventory::IssuesByMasterData data_;
    bool closedDown_ = false;
};
