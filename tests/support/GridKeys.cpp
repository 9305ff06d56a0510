#include "tests/support/GridKeys.h"

#include <QApplication>
#include <QTableView>
#include <QTest>

#include "platform/ui/DBGrid.h"

namespace gridkeys {

void Press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    QApplication::processEvents();
}

bool TabTo(TDBGrid& grid, const QString& field)
{
    const int target = grid.Model().ColumnOf(field);
    if (target < 0)
        return false;
    QTableView& view = grid.View();
    for (int step = 0; step < 60 && view.currentIndex().column() != target; ++step) {
        const bool back = view.currentIndex().column() > target;
        Press(back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    }
    return view.currentIndex().column() == target;
}

void Type(const QString& text)
{
    for (const QChar c : text) {
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QApplication::processEvents();
    }
}

}
