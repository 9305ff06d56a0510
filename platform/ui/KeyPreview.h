#pragma once
// Key preview: a window sees the function keys the screens use (F3 closes on
// release, F4 opens the picker or list of the focused control, F7/F8 previous
// and next document, F9 notes, F11 new) before the control that has the focus.
// A bound key is taken away from the control; every other key reaches it as
// usual.

#include <functional>
#include <vector>

#include <QObject>

class QWidget;

enum class KeyMoment { Press, Release };

class KeyPreview final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    // Previews keys typed into window or any of its controls (not into other
    // windows it opens). The preview lives as long as window (its parent).
    explicit KeyPreview(QWidget* window);

    // Runs handler when key (a Qt::Key) with exactly modifiers is pressed or,
    // with KeyMoment::Release, released (auto-repeat ignored). The press and
    // the release of a bound key are both kept from the focused control.
    // A later binding of the same key, modifiers and moment replaces the
    // earlier one.
    void bind(int key, Handler handler, KeyMoment moment = KeyMoment::Press,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // As bind, but handler decides: returning false lets the key reach the
    // focused control (a key only some controls answer, like F4).
    void bindIf(int key, std::function<bool()> handler, KeyMoment moment = KeyMoment::Press,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Binding {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        KeyMoment moment = KeyMoment::Press;
        std::function<bool()> handler;
    };
    bool covers(QObject* receiver) const;

    QWidget* window_ = nullptr;
    std::vector<Binding> bindings_;
    // Keys whose press a handler declined: their release reaches the control too.
    std::vector<int> declinedPresses_;
};
