#include "platform/ui/Help.h"

#include <utility>

#include <QVariant>
#include <QWidget>

#include "platform/ui/KeyPreview.h"

namespace {

HelpViewer installedViewer;

}

void ShowHelpContext(int context)
{
    if (installedViewer)
        installedViewer(context);
}

HelpViewerInstallation::HelpViewerInstallation(HelpViewer viewer)
    : previous_(std::exchange(installedViewer, std::move(viewer)))
{
}

HelpViewerInstallation::~HelpViewerInstallation() { installedViewer = std::move(previous_); }

int FocusedHelpContext(const QWidget& window, int fallback)
{
    // A control's inner widget (a grid's cell editor) answers with the control's topic.
    QVariant topic;
    for (const QWidget* w = window.focusWidget(); w != nullptr && !topic.isValid() && w != &window;
         w = w->parentWidget())
        topic = w->property("helpContext");
    return topic.isValid() ? topic.toInt() : fallback;
}

void BindFocusedHelp(QWidget& window, int fallback)
{
    auto* keys = new KeyPreview(&window);
    keys->bind(Qt::Key_F1, [&window, fallback] {
        if (const int context = FocusedHelpContext(window, fallback); context != 0)
            ShowHelpContext(context);
    });
}
