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

void BindFocusedHelp(QWidget& window, int fallback)
{
    auto* keys = new KeyPreview(&window);
    keys->bind(Qt::Key_F1, [&window, fallback] {
        const QWidget* focused = window.focusWidget();
        const QVariant topic = focused != nullptr ? focused->property("helpContext") : QVariant();
        const int context = topic.isValid() ? topic.toInt() : fallback;
        if (context != 0)
            ShowHelpContext(context);
    });
}
