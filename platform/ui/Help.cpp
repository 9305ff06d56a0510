/*
 * Turns F1 and help requests into a topic number and hands it to the one installed viewer. A
 * window's binding meets the key first, through KeyPreview; a topic of 0 makes it decline. The key
 * then climbs to the top-level window, where the application-wide filter passes the focused
 * control's topic, or 0, to the viewer.
 */
#include "platform/ui/Help.h"

#include <utility>

#include <QApplication>
#include <QKeyEvent>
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

namespace {

    // Key events go from the focused control up its parents until one
    // accepts them; the top-level window is the last to see one. An
    // application-wide filter sees each step, so F1 that reaches the window
    // was answered by nothing below it.
    class UnansweredHelpKey final : public QObject {
    public:
        UnansweredHelpKey() { qApp->installEventFilter(this); }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() != QEvent::KeyPress)
                return false;
            auto* key = static_cast<QKeyEvent*>(event);
            auto* window = qobject_cast<QWidget*>(watched);
            // The keypad flag is ignored, but Shift+F1 and other modified forms pass on.
            if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier
                || window == nullptr || !window->isWindow())
                return false;
            ShowHelpContext(FocusedHelpContext(*window, 0));
            return true;
        }
    };

}

// The former viewer is kept for the destructor, so nested installations must end in reverse order.
// Without a QApplication only the viewer is installed, no F1 filter.
HelpViewerInstallation::HelpViewerInstallation(HelpViewer viewer)
    : previous_(std::exchange(installedViewer, std::move(viewer)))
{
    if (qApp != nullptr)
        unansweredKey_ = std::make_unique<UnansweredHelpKey>();
}

HelpViewerInstallation::~HelpViewerInstallation() { installedViewer = std::move(previous_); }

int FocusedHelpContext(const QWidget& window, int fallback)
{
    // A control's inner widget (a grid's cell editor) answers with the control's topic.
    QVariant topic;
    // The walk stops below window, so a property on window itself is not read. A property of 0 is
    // valid too and ends the walk with topic 0.
    for (const QWidget* w = window.focusWidget(); w != nullptr && !topic.isValid() && w != &window;
         w = w->parentWidget())
        topic = w->property("helpContext");
    return topic.isValid() ? topic.toInt() : fallback;
}

void BindFocusedHelp(QWidget& window, int fallback)
{
    auto* keys = new KeyPreview(&window);
    keys->bindIf(Qt::Key_F1, [&window, fallback] {
        const int context = FocusedHelpContext(window, fallback);
        if (context != 0)
            ShowHelpContext(context);
        return context != 0;
    });
}

int ColumnHelpContext(ColumnHelpTopics topics, const QString& field, int fallback)
{
    for (const auto& [name, topic] : topics)
        if (field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return topic;
    return fallback;
}

// topics is a span: the array behind it must outlive the binding, as must grid, which is held by
// reference.
void BindColumnHelp(QWidget& window, const QWidget& grid, std::function<QString()> currentField,
    ColumnHelpTopics topics, int fallback)
{
    auto* keys = new KeyPreview(&window);
    keys->bindIf(Qt::Key_F1, [&window, &grid, currentField = std::move(currentField), topics, fallback] {
        const QWidget* focused = window.focusWidget();
        const bool inGrid = focused != nullptr && (focused == &grid || grid.isAncestorOf(focused));
        // currentField is asked at each F1, so the topic follows the current column; a column not
        // in topics gives fallback, not the grid's own helpContext.
        const int context
            = inGrid ? ColumnHelpContext(topics, currentField(), fallback) : FocusedHelpContext(window, fallback);
        if (context != 0)
            ShowHelpContext(context);
        return context != 0;
    });
}
