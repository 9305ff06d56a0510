#pragma once
// A shown main window whose central widget is an MDI area, for tests of child
// windows: the frame, focus and size rules need a real, shown host.

#include <QMainWindow>
#include <QMdiArea>

struct MdiHost {
    explicit MdiHost(int width = 800, int height = 600)
        : area(new QMdiArea(&main))
    {
        main.setCentralWidget(area);
        main.resize(width, height);
        main.show();
    }

    QMainWindow main;
    QMdiArea* area;
};
