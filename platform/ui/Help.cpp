#include "platform/ui/Help.h"

#include <utility>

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
