/*
 * A read-only master-detail pair feeds the tree: the current class row limits the item table to
 * that class, and the view draws the two sources as levels 0 and 1. Node pictures, the remembered
 * item and ItemSelected all go by that level number, so the order passed to SetLevels must stay
 * class first, item second.
 */
#include "data/forms/ItemClassTree.h"

#include <QApplication>
#include <QStyle>

#include "platform/ui/DBTreeView.h"

namespace {

// The values index Tree->Images, so their order must match the order in which the constructor
// fills that list.
enum Image { ClosedFolder, OpenFolder, ItemImage };

}

ItemClassTree::ItemClassTree(
    TtbDatabase& database, const QString& classTable, const QString& itemTable, QWidget* parent)
    : Tree(new TDBTreeView(parent))
{
    Classes.SetDatabase(&database);
    Classes.SetTableName(classTable);
    Classes.SetReadOnly(true);
    Classes.SetIndexFieldNames(QStringLiteral("class"));
    Classes.Open();
    Items.SetDatabase(&database);
    Items.SetTableName(itemTable);
    Items.SetReadOnly(true);
    Items.SetIndexFieldNames(QStringLiteral("class"));
    Items.SetMasterSource(&dsClasses);
    Items.SetMasterFields(QStringLiteral("class"));
    Items.Open();

    QStyle* style = QApplication::style();
    Tree->Images = { style->standardIcon(QStyle::SP_DirClosedIcon),
        style->standardIcon(QStyle::SP_DirOpenIcon), style->standardIcon(QStyle::SP_FileIcon) };
    Tree->OnCalcNodeAttributes = [](TreeNodeAttributes& node) {
        node.hasChildren = node.level == 0;
        node.imageIndex = node.level == 0 ? (node.expanded ? OpenFolder : ClosedFolder) : ItemImage;
    };
    Tree->OnChange = [this](int level) {
        // A class node leaves the last item's code and description in place, so ask ItemSelected
        // before using them as the current choice.
        if (level != 1)
            return;
        ItemCode = Items.FieldByName(QStringLiteral("itemcode")).AsString();
        ItemDescription = Items.FieldByName(QStringLiteral("itemdescription")).AsString();
    };
    Tree->SetLevels({ { &dsClasses, { QStringLiteral("class"), QStringLiteral("description") } },
        { &dsItems, { QStringLiteral("itemcode"), QStringLiteral("itemdescription") } } });
}

ItemClassTree::~ItemClassTree()
{
    Items.Close();
    Classes.Close();
}

bool ItemClassTree::ItemSelected() const { return Tree->SelectedLevel() == 1; }
