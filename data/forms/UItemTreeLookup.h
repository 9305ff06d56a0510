#pragma once
// TItemTreeLookup ("Item Lookup"): picks a stock item from the tree of item
// classes. A double click on an item node, or Enter while one is selected,
// ends it with OK.

#include <memory>

#include <QDialog>

class ItemClassTree;

// The chosen item; written only when the dialog closes with OK.
extern QString LookupTreeItemCode;

class TItemTreeLookup final : public QDialog {
    Q_OBJECT
public:
    // Assumes the central data module (QZDM).
    explicit TItemTreeLookup(QWidget* parent = nullptr);
    ~TItemTreeLookup() override;

    void done(int result) override;

    std::unique_ptr<ItemClassTree> Classes;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
