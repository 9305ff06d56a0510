#pragma once
// What both stock batch entry windows ("Stock Transfers", "Stock Receipts")
// share: the batch and its lines (linked by batch number), the line grid
// with its pop-up, the item pickers, Delete Line, the line's description in
// the tool bar, and closing, which stores or drops the line being edited,
// writes the batch's count and value, releases its claim and refreshes the
// control window's list. The line rules are the subclass's.

#include <functional>
#include <initializer_list>
#include <memory>

#include <QDialog>
#include <QWidget>

#include "inventory/StockBatches.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"
#include "platform/ui/GridDelegate.h"

class QAction;
class QLineEdit;
class QMenu;
class QToolBar;
class TDBGrid;

class StockLinesWindow : public QWidget {
    Q_OBJECT
public:
    // batchFile/lineFile: the batch and line files; batch: the batch shown
    // ("Batch Number not Set" when it is not on file); closed runs when the
    // window has closed (the control window's refresh).
    StockLinesWindow(const char* batchFile, const inventory::StockBatchKind& kind, int batch,
        std::function<void()> closed, QWidget* parent);
    ~StockLinesWindow() override;

    // Delete Line: a stored line after question (Yes deletes), a new one is dropped.
    void DeleteLineClick();
    // The item picker (vendor: the vendor whose items are offered first, empty for all).
    void PickItem(const QString& vendor);
    // F5 in the item column: the item class tree.
    void PickTreeItem();

    TtbTable Batch;
    TDataSource DSBatch { &Batch };
    TtbTable Lines;
    TDataSource DSLines { &Lines };
    TtbTable Items;
    TDBGrid* Grid = nullptr;
    QToolBar* Tools = nullptr;
    QAction* FinishAction = nullptr;
    QAction* DeleteLineAction = nullptr;
    QLineEdit* DescriptionBox = nullptr;
    QMenu* GridMenu = nullptr;

    // Shows the modal dialogs (pickers, notes); tests replace it.
    std::function<int(QDialog& dialog)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };

protected:
    // After the subclass attached its rules: opens the lines and builds the
    // grid with columns (when the user keeps no layout under layoutSection),
    // then the pop-up, keys and tool bar items the two windows share.
    void OpenLines(const QStringList& columns, const QString& layoutSection, const QString& deleteQuestion);
    // The drop-down list of field's cells, read from source when it opens.
    std::shared_ptr<ListColumnEditor> AddList(const char* field, std::function<ListChoices()> source);
    // The lists both line grids share: the stock locations of the location
    // fields, the line item's units of unitField, the host GL accounts of
    // debitac and creditac (typed from the right, as the host keeps them).
    void AddSharedLists(std::initializer_list<const char*> locationFields, const char* unitField);
    // Puts the line into edit (a new one when there is none) so that a picker can fill it.
    void EditLine();
    QString ItemDescription(const QString& item);
    void closeEvent(QCloseEvent* event) override;

    const inventory::StockBatchKind& kind_;

private:
    void showDescription();

    std::function<void()> closed_;
    QString deleteQuestion_;
    bool closedDown_ = false;
};
