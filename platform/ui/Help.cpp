#include "platform/ui/Help.h"

#include <utility>

#include <QString>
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

int ColumnHelpContext(ColumnHelpTopics topics, const QString& field, int fallback)
{
    for (const auto& [name, topic] : topics)
        if (field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return topic;
    return fallback;
}

void BindColumnHelp(QWidget& window, const QWidget& grid, std::function<QString()> currentField,
    ColumnHelpTopics topics, int fallback)
{
    auto* keys = new KeyPreview(&window);
    keys->bind(Qt::Key_F1, [&window, &grid, currentField = std::move(currentField), topics, fallback] {
        const QWidget* focused = window.focusWidget();
        const bool inGrid = focused != nullptr && (focused == &grid || grid.isAncestorOf(focused));
        const int context
            = inGrid ? ColumnHelpContext(topics, currentField(), fallback) : FocusedHelpContext(window, fallback);
        if (context != 0)
            ShowHelpContext(context);
    });
}
