#pragma once
// TDBNavigator: the buttons that move through a data set and edit it (first,
// prior, next, last, insert, delete, edit, post, cancel, refresh). Each button
// is enabled only where its action makes sense (no "next" on the last record,
// post and cancel only while editing, no changes to a read-only data set).

#include <map>

#include <QFlags>
#include <QWidget>

#include "platform/ui/DataSetLink.h"

class QToolButton;

enum class TNavigateBtn {
    nbFirst = 0x001,
    nbPrior = 0x002,
    nbNext = 0x004,
    nbLast = 0x008,
    nbInsert = 0x010,
    nbDelete = 0x020,
    nbEdit = 0x040,
    nbPost = 0x080,
    nbCancel = 0x100,
    nbRefresh = 0x200,
};
Q_DECLARE_FLAGS(TNavigateButtons, TNavigateBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(TNavigateButtons)

class TDBNavigator final : public QWidget {
    Q_OBJECT
public:
    explicit TDBNavigator(QWidget* parent = nullptr);

    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* source);
    TNavigateButtons VisibleButtons() const { return visible_; }
    void SetVisibleButtons(TNavigateButtons buttons);
    // Delete asks "Delete record?" first.
    bool ConfirmDelete = true;

    QToolButton* Button(TNavigateBtn button) const { return buttons_.at(button); }
    // Runs the button's action (as a click does).
    void BtnClick(TNavigateBtn button);

private:
    void updateButtons();

    DataSetLink link_;
    TNavigateButtons visible_;
    std::map<TNavigateBtn, QToolButton*> buttons_;
};
