/*
 * Filters the application's key events for one window and runs the handler bound to key, modifiers
 * and moment. What the handler returns decides whether the focused control sees the key; a refused
 * press is remembered so that its release can follow it.
 */
#include "platform/ui/KeyPreview.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

KeyPreview::KeyPreview(QWidget* window)
    : QObject(window)
    , window_(window)
{
    // Key events go to the focused control, so only an application-wide
    // filter sees them all; covers() keeps it to this window.
    qApp->installEventFilter(this);
}

void KeyPreview::bind(int key, Handler handler, KeyMoment moment, Qt::KeyboardModifiers modifiers)
{
    bindIf(
        key,
        [handler = std::move(handler)] {
            handler();
            return true;
        },
        moment, modifiers);
}

void KeyPreview::bindIf(
    int key, std::function<bool()> handler, KeyMoment moment, Qt::KeyboardModifiers modifiers)
{
    // Dropping the old entry first leaves at most one binding per key, modifiers and moment, so
    // eventFilter never has to choose between two.
    std::erase_if(bindings_,
        [&](const Binding& b) { return b.key == key && b.modifiers == modifiers && b.moment == moment; });
    bindings_.push_back({ key, modifiers, moment, std::move(handler) });
}

bool KeyPreview::covers(QObject* receiver) const
{
    // Receivers that are no widgets are not covered, nor are widgets of other windows:
    // isAncestorOf stops at window borders.
    auto* widget = qobject_cast<QWidget*>(receiver);
    return widget && (widget == window_ || window_->isAncestorOf(widget));
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event)
{
    const bool press = event->type() == QEvent::KeyPress;
    const bool release = event->type() == QEvent::KeyRelease;
    if ((!press && !release) || !covers(watched))
        return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int key = keyEvent->key();
    // The keypad flag is not part of a binding.
    const Qt::KeyboardModifiers modifiers = keyEvent->modifiers() & ~Qt::KeypadModifier;
    bool bound = false;
    for (const Binding& binding : bindings_) {
        if (binding.key != key || binding.modifiers != modifiers)
            continue;
        bound = true;
        // With F3 bound to Release, its press matches the key but not the moment: bound is set, no
        // handler runs and the press is swallowed below.
        const bool moment = (binding.moment == KeyMoment::Press) == press;
        if (!moment || keyEvent->isAutoRepeat())
            continue;
        // Copied: the handler may rebind keys or close the window.
        const std::function<bool()> handler = binding.handler;
        if (handler())
            return true;
        if (press)
            declinedPresses_.push_back(key);
        return false;
    }
    if (!bound)
        return false;
    if (release) {
        // A release whose press was declined uses up one entry and goes on to the control.
        const auto declined = std::find(declinedPresses_.begin(), declinedPresses_.end(), key);
        if (declined != declinedPresses_.end()) {
            declinedPresses_.erase(declined);
            return false;
        }
    }
    return true;
}
