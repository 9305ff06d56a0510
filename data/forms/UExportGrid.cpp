/*
 * Asks for a destination and a format through two boxes of radio buttons and keeps both answers
 * only as the checked buttons. Button ids equal the enum values, so the getters and setters cast
 * between the two. The constructor builds the boxes first and then presets both choices, which the
 * setters can do only once the buttons exist.
 */
#include "data/forms/UExportGrid.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/ui/Help.h"

namespace {

// Each item's position in items becomes its button id in group. The group belongs to the caller,
// which reads the choice from it; the box owns only the buttons and their layout.
QGroupBox* radioGroup(QWidget* parent, const QString& title, const QStringList& items, QButtonGroup* group)
{
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    for (int id = 0; id < items.size(); ++id) {
        auto* button = new QRadioButton(items[id], box);
        group->addButton(button, id);
        layout->addWidget(button);
    }
    return box;
}

}

TExportGridDialog::TExportGridDialog(QWidget* parent)
    : QDialog(parent)
    , targets_(new QButtonGroup(this))
    , formats_(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("ExportGridDialog"));
    setWindowTitle(QStringLiteral("Export Grid"));
    // The captions must keep the order of ExportTarget: "File" is the second one, gets id 1 and so
    // reads back as ExportTarget::File.
    ExportTo = radioGroup(this, QStringLiteral("Export to "),
        { QStringLiteral("Clipboard"), QStringLiteral("File") }, targets_);
    ExportTo->setObjectName(QStringLiteral("ExportTo"));
    // Ids 0, 1 and 2 are cast to GridExportFormat, so a caption added or moved here needs the same
    // change in that enum.
    FileFormat = radioGroup(this, QStringLiteral("File Format"),
        { QStringLiteral("HTML"), QStringLiteral("SYLK"), QStringLiteral("Text") }, formats_);
    FileFormat->setObjectName(QStringLiteral("FileFormat"));
    FileFormat->setToolTip(QStringLiteral(
        "Hint - Excel 2000 uses HTML whereas ealier spreadsheets will handle SYLK (Symbolic Link) Format"));
    // Without a preset checkedId would be -1, which is no enum value. Once a button is checked,
    // the exclusive group keeps exactly one checked.
    SetTarget(ExportTarget::Clipboard);
    SetFormat(GridExportFormat::Html);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [] { ShowHelpContext(HelpContext); });

    auto* groups = new QHBoxLayout;
    groups->addWidget(ExportTo);
    groups->addWidget(FileFormat);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(buttons);
}

ExportTarget TExportGridDialog::Target() const { return static_cast<ExportTarget>(targets_->checkedId()); }

void TExportGridDialog::SetTarget(ExportTarget target)
{
    // button() gives null for an id outside the group, so target must be a value that has a radio
    // button.
    targets_->button(static_cast<int>(target))->setChecked(true);
}

GridExportFormat TExportGridDialog::Format() const
{
    return static_cast<GridExportFormat>(formats_->checkedId());
}

void TExportGridDialog::SetFormat(GridExportFormat format)
{
    formats_->button(static_cast<int>(format))->setChecked(true);
}
