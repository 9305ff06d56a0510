/*
 * Shows two lists side by side: selecting a category fills the second list with its commands, and
 * each tick there is stored at once through toolbar::SetChosen. OK stores nothing more; it runs
 * the caller's callback, if there is one, and accepts.
 */
#include "shell/UToolbarForm.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/Help.h"

namespace {

constexpr int customizeHelp = 915;

}

TToolbarForm::TToolbarForm(bool orders, std::function<void()> apply, QWidget* parent)
    : QDialog(parent)
    , orders_(orders)
    , apply_(std::move(apply))
{
    setWindowTitle(QStringLiteral("Customize"));
    Categories = new QListWidget(this);
    Categories->addItems(toolbar::Categories());
    Commands = new QListWidget(this);
    auto* lists = new QHBoxLayout;
    lists->addWidget(Categories, 1);
    lists->addWidget(Commands, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Help, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addWidget(buttons);
    resize(480, 360);
    connect(Categories, &QListWidget::currentRowChanged, this, &TToolbarForm::ShowCategory);
    connect(Commands, &QListWidget::itemChanged, this, [this] { WriteBack(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &TToolbarForm::OkClick);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { ShowHelpContext(customizeHelp); });
    // Selected after the connections are made, so that the signal lists the first category.
    Categories->setCurrentRow(0);
}

void TToolbarForm::ShowCategory(int index)
{
    // Adding and ticking lines fires itemChanged. Without this flag WriteBack would run while the
    // list is half filled: with three commands and one line added, item(1) would be null.
    listing_ = true;
    Commands->clear();
    // Row -1 means no category is selected; it gives an empty list instead of an index below zero.
    shown_ = index < 0 ? std::vector<const toolbar::ToolbarCommand*> {}
                       : toolbar::OfferedCommands(toolbar::Categories().at(index), orders_);
    for (const toolbar::ToolbarCommand* command : shown_) {
        auto* line = new QListWidgetItem(command->hint.trimmed(), Commands);
        line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
        line->setCheckState(toolbar::IsChosen(orders_, *command) ? Qt::Checked : Qt::Unchecked);
    }
    listing_ = false;
}

void TToolbarForm::WriteBack()
{
    if (listing_)
        return;
    // Line n of the list belongs to shown_[n], so both must be filled together; the whole category
    // is written, not just the changed line.
    for (int row = 0; row < static_cast<int>(shown_.size()); ++row)
        toolbar::SetChosen(orders_, *shown_[row], Commands->item(row)->checkState() == Qt::Checked);
}

void TToolbarForm::OkClick()
{
    if (apply_)
        apply_();
    accept();
}
