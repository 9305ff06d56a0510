#pragma once
// TDBTreeView: a tree over data sets linked master to detail. Level 0 lists the
// records of the first data source's data set; the nodes under a record list
// the records of the next level's data set while that record is current (the
// next data set follows the previous one as its detail). A node shows the
// display texts of its level's fields; the window may give each node a
// picture and say whether it can have children (OnCalcNodeAttributes).
// Children are read when a node is first expanded. The top level is read a
// chunk at a time, the next one when the view is scrolled to its end, so a
// list of any size opens at once. Selecting a node makes its record, and the
// records above it, current (scrolls, with their events); a top-level record
// made current by other means (a search, typed keys) selects its node, so
// the highlight always shows the record the window holds.

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <QIcon>
#include <QList>
#include <QStringList>
#include <QTreeWidget>

#include "platform/db/DataSet.h"
#include "platform/ui/DataSetModel.h"

class DataSetLink;
class TDataSource;

struct TreeLevel {
    TDataSource* source = nullptr;
    QStringList displayFields;
    QString separator = QStringLiteral(" - ");
};

// A node as it is shown: its level, its record's values, its picture (an index
// into Images, -1 for none), whether it can have children and its text (the
// level's display texts joined, which the window may replace).
struct TreeNodeAttributes {
    int level = 0;
    const GridRow& values;
    bool expanded = false;
    int imageIndex = -1;
    bool hasChildren = true;
    QString text;
};

class TDBTreeView final : public QTreeWidget {
    Q_OBJECT
public:
    explicit TDBTreeView(QWidget* parent = nullptr);
    ~TDBTreeView() override;

    void SetLevels(std::vector<TreeLevel> levels);
    QList<QIcon> Images;
    std::function<void(TreeNodeAttributes& node)> OnCalcNodeAttributes;
    // Runs after a node was selected and its records made current.
    std::function<void(int level)> OnChange;

    // Reads the top level again (collapsing every node).
    void Rebuild();
    // Reads the next chunk of the top level; false when it was read whole.
    bool ReadMore();
    // How many records of the top level a chunk reads.
    static constexpr int ChunkSize = 100;
    // The level of the selected node; -1 when none is selected.
    int SelectedLevel() const;

    // Room for the widest node of the top level and one level below it (up
    // to a third of a wide screen): a window never cuts a node's text at its
    // opening size.
    QSize minimumSizeHint() const override;

private:
    // Reads the records of level from position first on (count of them, or
    // all when count is negative); returns how many were read.
    int addNodes(QTreeWidgetItem* parent, int level, int first = 0, int count = -1);
    void expandNode(QTreeWidgetItem* item);
    void applyAttributes(QTreeWidgetItem* item);
    void selectNode(QTreeWidgetItem* item);
    int levelOf(const QTreeWidgetItem* item) const;
    TDataSet* dataSetOf(int level) const;
    // Makes the records from the top down to item current.
    void positionOn(QTreeWidgetItem* item);
    // Selects the node of the top level's current record unless the
    // selection is already on it or below it, reading chunks until it is found.
    void followTopRecord();

    struct Node {
        GridRow values;
        int level = 0;
        bool loaded = false;
    };
    std::vector<TreeLevel> levels_;
    std::unique_ptr<DataSetLink> topLink_;
    std::unordered_map<const QTreeWidgetItem*, Node> nodes_;
    bool building_ = false;
    int topRead_ = 0;
    bool topComplete_ = true;
};
