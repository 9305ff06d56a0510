/*
 * Sets the bar and paints it by repaint, as a queued update would need the event loop.
 */
#include "platform/ui/ProgressNow.h"

#include <QProgressBar>

void ShowFileWaitNow(QProgressBar& bar, int waited, int longest)
{
    bar.setVisible(true);
    bar.setFormat(QStringLiteral("Waiting for the file to stand still ..."));
    bar.setTextVisible(true);
    // The maximum goes first: QProgressBar ignores a value outside its range.
    bar.setMaximum(longest);
    bar.setValue(waited);
    bar.repaint();
}
