/*
 * Fills a check list from a set of lines and reads the same lines back with the user's ticks.
 * SetLines keeps each line's text and group as item data beside the visible label, and Lines
 * rebuilds the set from them. A tick raises itemChanged, which runs followGroup to copy the state
 * to the rest of the group. Both SetLines and followGroup hold following_ while they change items,
 * so their own changes do not set off another pass.
 */
#include "data/forms/UShowHide.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/core/ScopedFlag.h"

namespace {

constexpr int lineRole = Qt::UserRole;
constexpr int groupRole = Qt::UserRole + 1;

}

TShowHide::TShowHide(QWidget* parent)
    : QDialog(parent)
    , CheckList(new QListWidget(this))
    , OKBtn(new QPushButton(QStringLiteral("OK"), this))
    , CancelBtn(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("ShowHide"));
    setWindowTitle(QStringLiteral("Show/Hide Columns"));
    CheckList->setObjectName(QStringLiteral("CheckList"));
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(CheckList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { followGroup(CheckList->row(item)); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CheckList);
    layout->addLayout(buttons);
    resize(300, 380);
}

void TShowHide::SetLines(const std::vector<ShowHideLine>& lines)
{
    // Giving an item its check state raises itemChanged. Without the flag, adding an unticked line
    // of group 2 would untick the group 2 lines already added.
    const ScopedFlag filling(following_);
    CheckList->clear();
    for (const ShowHideLine& line : lines) {
        auto* item = new QListWidgetItem(line.label, CheckList);
        item->setData(lineRole, line.text);
        item->setData(groupRole, line.group);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(line.checked ? Qt::Checked : Qt::Unchecked);
        if (line.group == 0)
            continue;
        QStringList companions;
        // A line is told from its companions by text, not by label or position.
        for (const ShowHideLine& other : lines)
            if (other.group == line.group && other.text != line.text)
                companions << other.label;
        if (!companions.isEmpty())
            item->setToolTip(QStringLiteral("Shown and hidden together with ") + companions.join(QStringLiteral(", ")));
    }
}

void TShowHide::followGroup(int row)
{
    if (following_)
        return;
    // Each setCheckState below can re-enter this method through itemChanged; the flag makes those
    // nested calls return at once.
    const ScopedFlag following(following_);
    const QListWidgetItem* changed = CheckList->item(row);
    const int group = changed->data(groupRole).toInt();
    if (group == 0)
        return;
    for (int other = 0; other < CheckList->count(); ++other)
        if (QListWidgetItem* item = CheckList->item(other); item->data(groupRole).toInt() == group)
            item->setCheckState(changed->checkState());
}

std::vector<ShowHideLine> TShowHide::Lines() const
{
    std::vector<ShowHideLine> lines;
    for (int row = 0; row < CheckList->count(); ++row) {
        const QListWidgetItem* item = CheckList->item(row);
        lines.push_back({ item->data(lineRole).toString(), item->checkState() == Qt::Checked, item->text(),
            item->data(groupRole).toInt() });
    }
    return lines;
}
