// A window's tool bar answers the Alt keys its captions mark, typed where the
// focus is, before the main window's menus and only in the window in front.

#include "platform/ui/ToolBar.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "platform/ui/MdiWindows.h"
#include "tests/support/GridKeys.h"
#include "tests/support/MdiHost.h"

namespace {

class ToolBarKeys : public ::testing::Test {
protected:
    ToolBarKeys()
    {
        QMenu* file = host.main.menuBar()->addMenu(QStringLiteral("&File"));
        file->addAction(QStringLiteral("E&xit"));
        QObject::connect(file, &QMenu::aboutToShow, [this] { ran << QStringLiteral("File menu"); });

        auto* layout = new QVBoxLayout(form);
        layout->addWidget(tools);
        layout->addWidget(edit);
        const auto command = [this](const QString& caption) {
            QAction* action = tools->addAction(caption);
            QObject::connect(action, &QAction::triggered, [this, action] { ran << action->text(); });
            return action;
        };
        finish = command(QStringLiteral("&Finish"));
        commit = command(QStringLiteral("&Commit"));
        command(QStringLiteral("Print"));
        auto* post = new QToolButton(tools);
        post->setText(QStringLiteral("P&ost"));
        tools->addWidget(post);
        QObject::connect(post, &QToolButton::clicked, [this] { ran << QStringLiteral("Post button"); });

        (new QVBoxLayout(other))->addWidget(otherEdit);
        ShowMdiChild(*host.area, other);
        ShowMdiChild(*host.area, form);
        QApplication::setActiveWindow(&host.main);
        edit->setFocus();
        QApplication::processEvents();
    }
    ~ToolBarKeys() override
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
    QToolButton* buttonOf(QAction* action) { return qobject_cast<QToolButton*>(tools->widgetForAction(action)); }

    MdiHost host;
    QWidget* form = new QWidget;
    TToolBar* tools = new TToolBar(form);
    QLineEdit* edit = new QLineEdit(form);
    QWidget* other = new QWidget;
    QLineEdit* otherEdit = new QLineEdit(other);
    QAction* finish = nullptr;
    QAction* commit = nullptr;
    QStringList ran;
};

// Alt and a caption's letter run its command, the window's own buttons too:
// the File menu does not open for Alt+F and the focused box takes no letter.
TEST_F(ToolBarKeys, AltAndTheMarkedLetterRunTheCommandBeforeTheMenus)
{
    ASSERT_EQ(QApplication::focusWidget(), edit);
    for (Qt::Key key : { Qt::Key_F, Qt::Key_C, Qt::Key_O })
        gridkeys::Press(key, Qt::AltModifier);
    EXPECT_EQ(ran, (QStringList { "&Finish", "&Commit", "Post button" }));
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(QApplication::focusWidget(), edit);
    // The buttons show the letters underlined.
    EXPECT_EQ(buttonOf(finish)->text(), QStringLiteral("&Finish"));
}

// A caption changed takes its key along; a disabled or hidden command, or a
// window behind, leaves the key to the menus.
TEST_F(ToolBarKeys, TheKeyFollowsTheCommandsCaptionAndState)
{
    commit->setText(QStringLiteral("Unco&mmit"));
    EXPECT_EQ(buttonOf(commit)->text(), QStringLiteral("Unco&mmit"));
    gridkeys::Press(Qt::Key_C, Qt::AltModifier);
    gridkeys::Press(Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(ran, QStringList { "Unco&mmit" });

    ran.clear();
    commit->setEnabled(false);
    EXPECT_EQ(buttonOf(commit)->text(), QStringLiteral("Unco&mmit"));
    gridkeys::Press(Qt::Key_M, Qt::AltModifier);
    finish->setVisible(false);
    gridkeys::Press(Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(ran, QStringList { "File menu" });
    QApplication::activePopupWidget()->close();

    ran.clear();
    finish->setVisible(true);
    host.area->setActiveSubWindow(MdiFrameOf(other));
    otherEdit->setFocus();
    gridkeys::Press(Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(ran, QStringList { "File menu" });
}

}
