// The main window's tool bar: the view's chosen commands, each button
// clicking its menu item and enabled as it is (so the user's rights govern
// it), and the recent-reports box.

#include "shell/UMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QToolBar>
#include <QWhatsThis>

#include "data/FolderSettings.h"
#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "platform/ui/DialogService.h"
#include "shell/MenuCatalogue.h"
#include "shell/ToolbarCommands.h"

namespace {

// The recent-reports box: filled each time it opens.
class RecentReportsBox final : public QComboBox {
public:
    RecentReportsBox(std::function<void(QComboBox&)> dropDown, QWidget* parent)
        : QComboBox(parent)
        , dropDown_(std::move(dropDown))
    {
    }
    void showPopup() override
    {
        dropDown_(*this);
        QComboBox::showPopup();
    }

private:
    std::function<void(QComboBox&)> dropDown_;
};

}

void TMainForm::BuildToolBar()
{
    const bool orders = ModeKey == QLatin1String("orders");
    ToolBarStrip->clear();
    ToolBarStrip->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const toolbar::ToolbarGroup& group : toolbar::ChosenCommands(orders)) {
        ToolBarStrip->addSeparator();
        for (const toolbar::ToolbarCommand* command : group.commands) {
            if (command->special == toolbar::Special::RecentReports) {
                auto* box = new RecentReportsBox(
                    [this](QComboBox& shown) { RecentReportsDropDown(shown); }, ToolBarStrip);
                box->setObjectName(QStringLiteral("RecentReports"));
                box->setFixedSize(150, 21);
                box->setToolTip(command->hint);
                connect(box, &QComboBox::textActivated, this, &TMainForm::RecentReportsSelect);
                ToolBarStrip->addWidget(box);
                continue;
            }
            QAction* button = ToolBarStrip->addAction(command->hint.trimmed());
            button->setToolTip(command->hint.trimmed());
            button->setObjectName(
                QStringLiteral("Button_") + (command->command.isEmpty() ? command->hint : command->command));
            QAction* item = Command(command->command);
            if (item != nullptr && !item->icon().isNull())
                button->setIcon(item->icon());
            // A button looks as usable as the menu item it stands for, so a
            // command the user has no right to is greyed out here too.
            if (command->special == toolbar::Special::SendInventoryCosts)
                item = Command(QStringLiteral("ic7"));
            if (item != nullptr) {
                button->setEnabled(item->isEnabled());
                connect(item, &QAction::enabledChanged, button, &QAction::setEnabled);
            }
            const toolbar::ToolbarCommand* described = command;
            connect(
                button, &QAction::triggered, this, [this, described] { ToolbarCommandClick(*described); });
        }
    }
}

void TMainForm::ToolbarCommandClick(const toolbar::ToolbarCommand& command)
{
    switch (command.special) {
    case toolbar::Special::WhatsThis:
        QWhatsThis::enterWhatsThisMode();
        return;
    case toolbar::Special::SendInventoryCosts:
        SendInventoryCostsClick();
        return;
    case toolbar::Special::RecentReports:
        return;
    case toolbar::Special::None:
        // A disabled item (no right) ignores the click.
        Command(command.command)->trigger();
        return;
    }
}

void TMainForm::SendInventoryCostsClick()
{
    // Unlike the menu item, the button refuses also on the workstation whose
    // posting window is open; like the other buttons it needs the right.
    if (!Command(QStringLiteral("ic7"))->isEnabled())
        return;
    if (PostingFlagSet(*GFDM, PostingFlag::SendInventoryCosts)) {
        dialogs().showMessage(PostingFlagRefusal(PostingFlag::SendInventoryCosts));
        return;
    }
    ShowTaskWindow(*FindMenuCommand(QStringLiteral("ic7")));
}

void TMainForm::RecentReportsDropDown(QComboBox& box)
{
    box.clear();
    box.addItems(RecentReportList());
}
