#pragma once
// TToolBar: the tool bar of a window whose commands sit only there. Its
// buttons take no focus, so the keyboard reaches a command by the letter its
// caption marks ("&Commit"): Alt and that letter run it, as they open a
// menu, and its button shows the letter underlined. A button the window adds
// itself (addWidget) answers its own caption's letter the same way.
//
// The keys act while the focus is in the bar's window (its child window of a
// multi-document area, or else its top-level window), and there they come
// before the main window's menus: in a window in front Alt+F is its
// "&Finish", not the File menu. A command disabled or hidden leaves its key
// to the menus; a caption changed later ("&Commit" to "Unco&mmit") takes its
// key along.
//
//     auto* tools = new TToolBar(this);
//     connect(tools->addAction("&Commit"), &QAction::triggered, ...);

#include <QToolBar>

class TToolBar final : public QToolBar {
public:
    explicit TToolBar(QWidget* parent);
    ~TToolBar() override;

    // Whether a command answers Alt and key (a Qt::Key): its caption marks
    // that letter and it is enabled and shown, in a bar shown and enabled.
    bool AnswersAltKey(int key) const;
    // Runs the command that answers Alt and key, if any.
    void RunAltKey(int key);

protected:
    void actionEvent(QActionEvent* event) override;

private:
    QAction* altKeyAction(int key) const;
    void showAltKey(QAction* action);
};
