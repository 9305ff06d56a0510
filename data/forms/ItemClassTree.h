#pragma once
// The class tree of the item pickers: the item classes in class order, each
// with its items (item master by class) below it. A class node shows an open
// or closed folder, an item node an item picture. Selecting an item node
// remembers its code and description; selecting a class node does not.

#include <QString>

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class TDBTreeView;
class QWidget;
class TtbDatabase;

class ItemClassTree final {
public:
    // Views of their own over the class list (ICCAT) and the item master of
    // database, named as the central data module names them; opened here.
    ItemClassTree(
        TtbDatabase& database, const QString& classTable, const QString& itemTable, QWidget* parent);
    ~ItemClassTree();
    ItemClassTree(const ItemClassTree&) = delete;
    ItemClassTree& operator=(const ItemClassTree&) = delete;

    // Whether the selected node is an item node.
    bool ItemSelected() const;

    TtbTable Classes, Items;
    TDataSource dsClasses { &Classes };
    TDataSource dsItems { &Items };
    TDBTreeView* Tree = nullptr;
    // The item node selected last.
    QString ItemCode;
    QString ItemDescription;
};
