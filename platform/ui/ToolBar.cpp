#include "platform/ui/ToolBar.h"

#include <algorithm>
#include <vector>

#include <QAbstractButton>
#include <QActionEvent>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QToolButton>
#include <QWidgetAction>

#include "platform/ui/MdiWindows.h"

namespace {

// The button a window added to the bar itself, or nullptr for a command's
// own button.
QAbstractButton* addedButton(const QToolBar& bar, QAction* action)
{
    return qobject_cast<QWidgetAction*>(action) != nullptr
        ? qobject_cast<QAbstractButton*>(bar.widgetForAction(action))
        : nullptr;
}

// Alt keys reach the focused control first, and the shortcuts of the main
// window's menus before that, so only an application-wide filter can give
// them to the bar of the window in front. It claims the key as the shortcut
// override (no menu then sees it) and runs the command on the press.
class ToolBarAltKeyFilter final : public QObject {
public:
    // The application's filter, installed with the first bar.
    static ToolBarAltKeyFilter& Installed()
    {
        QPointer<ToolBarAltKeyFilter>& filter = slot();
        if (filter.isNull()) {
            filter = new ToolBarAltKeyFilter(qApp);
            qApp->installEventFilter(filter);
        }
        return *filter;
    }
    // The filter while the application has it, else nullptr.
    static ToolBarAltKeyFilter* Existing() { return slot().data(); }

    void add(TToolBar* bar) { bars_.push_back(bar); }
    void remove(TToolBar* bar) { std::erase(bars_, bar); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool claim = event->type() == QEvent::ShortcutOverride;
        if (!claim && event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        auto* focused = qobject_cast<QWidget*>(watched);
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier || focused == nullptr)
            return false;
        TToolBar* bar = barAnswering(*focused, key->key());
        if (bar == nullptr)
            return false;
        if (claim)
            key->accept();
        else if (!key->isAutoRepeat())
            bar->RunAltKey(key->key());
        return true;
    }

private:
    using QObject::QObject;

    static QPointer<ToolBarAltKeyFilter>& slot()
    {
        static QPointer<ToolBarAltKeyFilter> filter;
        return filter;
    }

    // The bar of focused's window that answers key; a bar nearer to the
    // focus (a panel's own bar) before the window's.
    TToolBar* barAnswering(const QWidget& focused, int key) const
    {
        const QWidget* frame = WindowFrameOf(focused);
        const auto distance = [&focused](const TToolBar* bar) {
            int steps = 0;
            for (const QWidget* w = &focused; w != nullptr; w = w->parentWidget(), ++steps)
                if (w == bar->parentWidget())
                    return steps;
            return steps;
        };
        TToolBar* nearest = nullptr;
        int nearestDistance = 0;
        for (TToolBar* bar : bars_) {
            if (WindowFrameOf(*bar) != frame || !bar->AnswersAltKey(key))
                continue;
            const int d = distance(bar);
            if (nearest == nullptr || d < nearestDistance) {
                nearest = bar;
                nearestDistance = d;
            }
        }
        return nearest;
    }

    std::vector<TToolBar*> bars_;
};

}

TToolBar::TToolBar(QWidget* parent)
    : QToolBar(parent)
{
    ToolBarAltKeyFilter::Installed().add(this);
}

TToolBar::~TToolBar()
{
    if (ToolBarAltKeyFilter* filter = ToolBarAltKeyFilter::Existing())
        filter->remove(this);
}

QAction* TToolBar::altKeyAction(int key) const
{
    if (!isVisible() || !isEnabled())
        return nullptr;
    const QKeySequence wanted(QKeyCombination(Qt::AltModifier, Qt::Key(key)));
    for (QAction* action : actions()) {
        if (!action->isVisible() || !action->isEnabled())
            continue;
        const QAbstractButton* added = addedButton(*this, action);
        const QString caption = added != nullptr ? added->text() : action->text();
        if ((added == nullptr || added->isEnabled()) && QKeySequence::mnemonic(caption) == wanted)
            return action;
    }
    return nullptr;
}

bool TToolBar::AnswersAltKey(int key) const { return altKeyAction(key) != nullptr; }

void TToolBar::RunAltKey(int key)
{
    QAction* action = altKeyAction(key);
    if (action == nullptr)
        return;
    if (QAbstractButton* added = addedButton(*this, action))
        added->click();
    else
        action->trigger();
}

void TToolBar::actionEvent(QActionEvent* event)
{
    QToolBar::actionEvent(event);
    QAction* action = event->action();
    if (event->type() == QEvent::ActionAdded) {
        showAltKey(action);
        // The button takes the new caption from the command before the
        // command says it changed.
        connect(action, &QAction::changed, this, [this, action] { showAltKey(action); });
    } else if (event->type() == QEvent::ActionRemoved) {
        disconnect(action, &QAction::changed, this, nullptr);
    }
}

void TToolBar::showAltKey(QAction* action)
{
    // A command's button shows its caption without the mark; given the
    // caption whole, it underlines the letter.
    auto* button = qobject_cast<QToolButton*>(widgetForAction(action));
    if (button != nullptr && addedButton(*this, action) == nullptr
        && !QKeySequence::mnemonic(action->text()).isEmpty() && button->text() != action->text())
        button->setText(action->text());
}
