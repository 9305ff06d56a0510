#include "platform/ui/ProgressNow.h"

#include <QProgressBar>

void ShowProgressNow(QProgressBar& bar, int done, int total)
{
    bar.setVisible(true);
    bar.setMaximum(total);
    bar.setValue(done);
    bar.repaint();
}
