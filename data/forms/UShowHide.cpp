#include "data/forms/UShowHide.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int lineRole = Qt::UserRole;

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
    CheckList->clear();
    for (const ShowHideLine& line : lines) {
        auto* item = new QListWidgetItem(line.text.left(showHideLabelWidth).trimmed(), CheckList);
        item->setData(lineRole, line.text);
        item->setFlags(line.enabled ? (Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable)
                                    : Qt::ItemIsUserCheckable);
        item->setCheckState(line.checked ? Qt::Checked : Qt::Unchecked);
    }
}

std::vector<ShowHideLine> TShowHide::Lines() const
{
    std::vector<ShowHideLine> lines;
    for (int row = 0; row < CheckList->count(); ++row) {
        const QListWidgetItem* item = CheckList->item(row);
        lines.push_back({ item->data(lineRole).toString(), item->checkState() == Qt::Checked,
            (item->flags() & Qt::ItemIsEnabled) != 0 });
    }
    return lines;
}
