#pragma once
// "Customize": the user ticks the tool bar's commands per menu category for
// the current view (ToolbarCommands.h); OK builds the main window's tool bar.

#include <functional>
#include <vector>

#include <QDialog>

#include "shell/ToolbarCommands.h"

class QListWidget;

class TToolbarForm final : public QDialog {
    Q_OBJECT
public:
    // orders: the view edited; apply builds the main window's tool bar.
    TToolbarForm(bool orders, std::function<void()> apply, QWidget* parent = nullptr);

    QListWidget* Categories = nullptr;
    QListWidget* Commands = nullptr; // check list of the chosen category

    // Lists the category's commands offered in the view, ticked as chosen.
    void ShowCategory(int index);
    // OK: builds the tool bar and closes.
    void OkClick();

private:
    void WriteBack();

    bool orders_;
    std::function<void()> apply_;
    std::vector<const toolbar::ToolbarCommand*> shown_;
    bool listing_ = false;
};
