/*
 * Builds a row of tool buttons that act on the data set behind link_. Clicks go through BtnClick,
 * while link callbacks lead to updateButtons, which works out every button's enabled state afresh
 * from the data set. Visibility is kept apart from that: a hidden button is still enabled and
 * disabled like the others.
 */
#include "platform/ui/DBNavigator.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

#include "platform/db/DataSet.h"
#include "platform/ui/DialogService.h"

namespace {

struct ButtonLook {
    TNavigateBtn button;
    QStyle::StandardPixmap icon;
    const char* hint;
};

// The order here is the order on screen. Each TNavigateBtn needs a row, because updateButtons
// looks all of them up in buttons_, and a missing one would yield a null pointer.
const ButtonLook looks[] = {
    { TNavigateBtn::nbFirst, QStyle::SP_MediaSkipBackward, "First record" },
    { TNavigateBtn::nbPrior, QStyle::SP_MediaSeekBackward, "Prior record" },
    { TNavigateBtn::nbNext, QStyle::SP_MediaSeekForward, "Next record" },
    { TNavigateBtn::nbLast, QStyle::SP_MediaSkipForward, "Last record" },
    { TNavigateBtn::nbInsert, QStyle::SP_FileDialogNewFolder, "Insert record" },
    { TNavigateBtn::nbDelete, QStyle::SP_TrashIcon, "Delete record" },
    { TNavigateBtn::nbEdit, QStyle::SP_FileDialogDetailedView, "Edit record" },
    { TNavigateBtn::nbPost, QStyle::SP_DialogApplyButton, "Post edit" },
    { TNavigateBtn::nbCancel, QStyle::SP_DialogCancelButton, "Cancel edit" },
    { TNavigateBtn::nbRefresh, QStyle::SP_BrowserReload, "Refresh data" },
};

}

TDBNavigator::TDBNavigator(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const ButtonLook& look : looks) {
        auto* button = new QToolButton(this);
        button->setIcon(style()->standardIcon(look.icon));
        button->setToolTip(QString::fromLatin1(look.hint));
        connect(button, &QToolButton::clicked, this, [this, which = look.button] { BtnClick(which); });
        layout->addWidget(button);
        buttons_[look.button] = button;
        // After the loop all ten bits are set, 0x3FF, so every button starts out visible.
        visible_ |= look.button;
    }
    link_.OnActiveChange = [this] { updateButtons(); };
    link_.OnDataSetChange = [this] { updateButtons(); };
    link_.OnEditingChange = [this] { updateButtons(); };
    // No source is set yet, so this first call disables all the buttons.
    updateButtons();
}

void TDBNavigator::SetDataSource(TDataSource* source)
{
    link_.SetDataSource(source);
    updateButtons();
}

void TDBNavigator::SetVisibleButtons(TNavigateButtons buttons)
{
    visible_ = buttons;
    // For example, nbFirst | nbLast is 0x009 and leaves just those two showing.
    for (const auto& [which, button] : buttons_)
        button->setVisible(buttons.testFlag(which));
}

void TDBNavigator::updateButtons()
{
    // An inactive link counts as no data set, which turns every condition below false.
    TDataSet* dataSet = link_.Active() ? link_.DataSet() : nullptr;
    const bool browsing = dataSet && dataSet->State() == TDataSetState::dsBrowse;
    // Any state other than dsBrowse counts as editing, so Post and Cancel are also offered while a
    // new record is being inserted.
    const bool editing = dataSet && !browsing;
    const bool canModify = dataSet && dataSet->CanModify();
    const bool empty = !dataSet || dataSet->IsEmpty();
    // In a modifiable but empty data set being browsed, Insert and Refresh are enabled, while
    // Delete, Edit, Post and Cancel are not.
    const std::map<TNavigateBtn, bool> enabled = {
        { TNavigateBtn::nbFirst, dataSet && !dataSet->Bof() },
        { TNavigateBtn::nbPrior, dataSet && !dataSet->Bof() },
        { TNavigateBtn::nbNext, dataSet && !dataSet->Eof() },
        { TNavigateBtn::nbLast, dataSet && !dataSet->Eof() },
        { TNavigateBtn::nbInsert, canModify },
        { TNavigateBtn::nbDelete, canModify && !empty },
        { TNavigateBtn::nbEdit, canModify && browsing && !empty },
        { TNavigateBtn::nbPost, canModify && editing },
        { TNavigateBtn::nbCancel, canModify && editing },
        { TNavigateBtn::nbRefresh, dataSet != nullptr },
    };
    for (const auto& [which, on] : enabled)
        buttons_[which]->setEnabled(on);
}

// Does not look at the enabled state; a caller in code gets the action even where the button is
// disabled, and nothing happens only when the link is inactive.
void TDBNavigator::BtnClick(TNavigateBtn button)
{
    TDataSet* dataSet = link_.Active() ? link_.DataSet() : nullptr;
    if (!dataSet)
        return;
    switch (button) {
    case TNavigateBtn::nbFirst:
        dataSet->First();
        break;
    case TNavigateBtn::nbPrior:
        dataSet->Prior();
        break;
    case TNavigateBtn::nbNext:
        dataSet->Next();
        break;
    case TNavigateBtn::nbLast:
        dataSet->Last();
        break;
    case TNavigateBtn::nbInsert:
        dataSet->Insert();
        break;
    case TNavigateBtn::nbDelete:
        // With ConfirmDelete off, the dialog service is not touched at all.
        if (!ConfirmDelete || dialogs().confirmOkCancel(QStringLiteral("Delete record?")))
            dataSet->Delete();
        break;
    case TNavigateBtn::nbEdit:
        dataSet->Edit();
        break;
    case TNavigateBtn::nbPost:
        dataSet->Post();
        break;
    case TNavigateBtn::nbCancel:
        dataSet->Cancel();
        break;
    case TNavigateBtn::nbRefresh:
        dataSet->Refresh();
        break;
    }
    updateButtons();
}
