/*
 * Checks that a window's place and size survive in the registry and are limited when restored.
 * Tests put known values under the form's key, or delete the key, then call RestoreFormPlacement
 * and compare the geometry, which for a child window is that of its MDI frame. The key contains
 * the object name, so a form is named before its values are stored or restored. The default size
 * and left position are globals that a restore uses up, and the fixture clears them after each
 * test.
 */
#include "data/forms/FormPlacement.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

#include <gtest/gtest.h>

#include "platform/settings/Registry.h"
#include "platform/ui/MdiWindows.h"

namespace {

// An empty member means the value is absent from the registry, so a default applies. The order is
// top, left, height, width, whereas QRect takes left, top, width, height.
struct Stored {
    std::optional<int> top, left, height, width;
};

// Deletes the key first; otherwise a value from an earlier case would fill in for one left empty
// here.
void store(const QWidget& form, const Stored& values)
{
    TRegistry registry;
    registry.DeleteKey(FormPlacementKey(form));
    registry.OpenKey(FormPlacementKey(form), true);
    const auto write = [&](const char* name, std::optional<int> value) {
        if (value)
            registry.WriteInteger(QString::fromLatin1(name), *value);
    };
    write("Top", values.top);
    write("Left", values.left);
    write("Height", values.height);
    write("Width", values.width);
}

class FormPlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main.setCentralWidget(area);
        main.resize(800, 600);
        main.show();
    }
    // Zero means no default of the form's own, so a test that fails midway cannot pass its sizes
    // on to the next.
    void TearDown() override { DefaultFormWidth = DefaultFormHeight = DefaultFormLeft = 0; }

    // The name is set before the form enters the area. Its MDI frame then owns it, so deleting the
    // frame deletes the form too.
    QWidget* childForm(const QString& name)
    {
        auto* form = new QWidget;
        form->setObjectName(name);
        AddMdiChild(*area, form);
        return form;
    }

    QMainWindow main;
    QMdiArea* area = new QMdiArea;
};

TEST_F(FormPlacementTest, KeyIsTheProgramAndTheFormName)
{
    QWidget form;
    form.setObjectName(QStringLiteral("POEntry"));
    // The program is the running executable, here the test executable.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    EXPECT_EQ(FormPlacementKey(form), QStringLiteral("\\Software\\Quorvel\\") + program + QStringLiteral("\\POEntry"));
}

TEST_F(FormPlacementTest, ChildWindowsAreCutToFitTheMainWindow)
{
    // First case: left 50 + width 800 passes 770, so the width becomes 770 - 50 = 720, and top 100
    // + height 550 passes 500, leaving 400. Negative positions move to 0 with the size kept. In
    // the last case the default width 600 is cut to 770 - 200 = 570.
    struct Case {
        Stored stored;
        QRect expected;
    };
    // Main window 800 x 600: a child may reach down to 500 and right to 770.
    const std::vector<Case> cases = {
        { { 100, 50, 550, 800 }, QRect(50, 100, 720, 400) },
        { { 20, 30, 300, 400 }, QRect(30, 20, 400, 300) },
        { { -5, -20, 200, 300 }, QRect(0, 0, 300, 200) },
        { {}, QRect(10, 0, 600, 400) }, // never placed: the defaults
        { { std::nullopt, 200, std::nullopt, std::nullopt }, QRect(200, 0, 570, 400) },
    };
    for (const Case& c : cases) {
        QWidget* form = childForm(QStringLiteral("Clamped"));
        store(*form, c.stored);
        RestoreFormPlacement(*form);
        EXPECT_EQ(MdiFrameOf(form)->geometry(), c.expected);
        delete MdiFrameOf(form);
    }
}

TEST_F(FormPlacementTest, FormsSetTheirOwnDefaultSize)
{
    // Must be set before the restore that uses them. 40 + 405 = 445 and 0 + 405 stay within 770
    // and 500, so nothing is cut.
    DefaultFormWidth = 405;
    DefaultFormHeight = 405;
    DefaultFormLeft = 40;
    QWidget* form = childForm(QStringLiteral("TaxDistribution"));
    TRegistry().DeleteKey(FormPlacementKey(*form));
    RestoreFormPlacement(*form);
    EXPECT_EQ(MdiFrameOf(form)->geometry(), QRect(40, 0, 405, 405));
    // They were that form's: the next form without defaults of its own
    // opens at the fallback size.
    QWidget* next = childForm(QStringLiteral("NextForm"));
    TRegistry().DeleteKey(FormPlacementKey(*next));
    RestoreFormPlacement(*next);
    EXPECT_EQ(MdiFrameOf(next)->geometry(), QRect(10, 0, 600, 400));
}

TEST_F(FormPlacementTest, SavedPlacementComesBackAndAMaximisedFormKeepsItsLastSize)
{
    QWidget* form = childForm(QStringLiteral("RoundTrip"));
    TRegistry().DeleteKey(FormPlacementKey(*form));
    ShowMdiChild(*area, form);
    MdiFrameOf(form)->setGeometry(15, 25, 300, 200);
    SaveFormPlacement(*form);
    MdiFrameOf(form)->showMaximized();
    // Saving while maximised must record the state yet leave 15, 25, 300, 200 in place, or
    // showNormal below would have no normal size to return to.
    SaveFormPlacement(*form);
    delete MdiFrameOf(form);

    QWidget* again = childForm(QStringLiteral("RoundTrip"));
    RestoreFormPlacement(*again);
    // The flag is already set before the window is shown; showing it must then keep it.
    EXPECT_TRUE(MdiFrameOf(again)->windowState() & Qt::WindowMaximized);
    ShowMdiChild(*area, again);
    EXPECT_TRUE(MdiFrameOf(again)->isMaximized());
    MdiFrameOf(again)->showNormal();
    EXPECT_EQ(MdiFrameOf(again)->geometry(), QRect(15, 25, 300, 200));
}

// A dialog is not cut to the main window, but it stays whole on its screen;
// one never placed opens centred over the window it belongs to, not at the
// screen's corner over the main window's menu.
TEST_F(FormPlacementTest, TopLevelWindowsStayWholeOnTheirScreenAndOpenCentred)
{
    const QRect screen = main.screen()->availableGeometry();
    QDialog form(&main);
    form.setObjectName(QStringLiteral("Dialog"));
    store(form, { 20, 30, 200, 300 });
    RestoreFormPlacement(form);
    EXPECT_EQ(form.geometry(), QRect(30, 20, 300, 200)) << "placed where it was left";
    // The stored position lies 100 beyond the screen's far corner and the size exceeds the screen
    // both ways, so size and position are both corrected, ending at exactly the available area.
    store(form, { screen.height() + 100, screen.width() + 100, screen.height() + 300, screen.width() + 200 });
    RestoreFormPlacement(form);
    EXPECT_EQ(form.geometry(), screen) << "no larger than the screen and on it";

    // Moves the main window off the screen's corner, so that a dialog centred over it cannot be
    // mistaken for one placed at the corner.
    main.move(screen.topLeft() + QPoint(40, 30));
    main.resize(640, 480);
    QDialog dialog(&main);
    dialog.setObjectName(QStringLiteral("NeverPlaced"));
    TRegistry().DeleteKey(FormPlacementKey(dialog));
    DefaultFormWidth = 300;
    DefaultFormHeight = 200;
    RestoreFormPlacement(dialog);
    EXPECT_EQ(dialog.size(), QSize(300, 200));
    // Halving odd sizes can shift a centre by a pixel in each direction, hence the tolerance of 2.
    EXPECT_LE((dialog.geometry().center() - main.frameGeometry().center()).manhattanLength(), 2);
}

}
