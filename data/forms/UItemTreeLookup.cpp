/*
 * Picks an item from the class tree alone and returns its code in LookupTreeItemCode. The OK
 * button, a double click and Enter all ask ItemSelected before accept, so a class node cannot end
 * the dialog with OK. done then copies the code from Classes.
 */
#include "data/forms/UItemTreeLookup.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/UQZDM.h"
#include "data/forms/ItemClassTree.h"
#include "platform/ui/DBTreeView.h"

QString LookupTreeItemCode;

TItemTreeLookup::TItemTreeLookup(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Item Lookup"));
    Classes = std::make_unique<ItemClassTree>(
        *QZDM->Items.Database(), QZDM->ubICCat.TableName(), QZDM->Items.TableName(), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(ok, &QPushButton::clicked, this, [this] {
        if (Classes->ItemSelected())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Classes->Tree, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (Classes->ItemSelected())
            accept();
    });
    // Lets this dialog see Enter before the tree handles it.
    Classes->Tree->installEventFilter(this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Classes->Tree, 1);
    layout->addLayout(buttons);
    Classes->Tree->Rebuild();
    resize(420, 420);
}

// Defined here because the unique_ptr needs the full ItemClassTree to delete it, and the header
// only declares that class.
TItemTreeLookup::~TItemTreeLookup() = default;

void TItemTreeLookup::done(int result)
{
    // Cancel skips this, so the code of an earlier choice stays in the global.
    if (result == Accepted)
        LookupTreeItemCode = Classes->ItemCode;
    QDialog::done(result);
}

bool TItemTreeLookup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Classes->Tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (Classes->ItemSelected())
                accept();
            // Swallowed with or without an item, so Enter on a class node does not go on to the
            // default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
