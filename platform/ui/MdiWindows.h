#pragma once
// Child windows of the main window's multi-document area, and the rule that
// some of them exist at most once: a slot (the "window is open" flag of the
// main window) is filled when the window opens and empties itself when the
// window closes; choosing the window again brings the open one to the front.
//
//     if (!poEntrySlot.BringToFront())
//         poEntrySlot.Set(ShowMdiChild(*mainForm.mdiArea(), new TPOEntry(...)));
//
// A form that restores its placement while it is created makes itself a child
// first (AddMdiChild), so that the placement applies to its child window.

#include <QPointer>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

// Makes form a child window of area without showing it. The child window
// takes form's title, holds form at the size it was given (if any) and is
// deleted with form when it closes; a form deleted on its own takes its frame
// along; when it closes, the window used before it comes to the front.
// Returns its frame; a form that is a child already keeps its frame.
QMdiSubWindow* AddMdiChild(QMdiArea& area, QWidget* form);

// AddMdiChild, then shows the child (maximised when its frame's state says
// so) and activates it. The child opens at least as large as its controls
// need and, unless its size is the user's (KeepPlacedSize), wide enough to
// show every column of its grids, as far as the area allows; it is moved
// into the area where its place would leave part of it outside. Returns form.
QWidget* ShowMdiChild(QMdiArea& area, QWidget* form);

// Whether typing into widget goes somewhere: an editable box, a list, a spin
// box or a grid, not a button or a tool bar's command. A window opens with
// the focus on such a control.
bool TakesTyping(const QWidget& widget);

// Marks form's size as the user's own (a placement the user left): showing it
// keeps that size rather than widening it for its grids.
void KeepPlacedSize(QWidget& form);

// Makes window at least as wide as its title needs in a title bar (the text
// with room for the bar's picture and buttons), so that a small dialog's
// title is not cut by the window manager. Call once the title is set.
void KeepTitleWhole(QWidget& window);

// Closes form as its own close button does: the child window frame when form
// has one (the frame asks form first and stays open when form refuses), form
// itself otherwise. Closing only form would leave its empty frame behind.
// Returns whether it closed.
bool CloseMdiChild(QWidget& form);

// The multi-document area the windows of owner open in: owner itself when it
// is one, else the first area among its descendants; nullptr without one.
QMdiArea* MdiAreaOf(QWidget* owner);

// The child window frame of form, or nullptr when form is not an MDI child.
QMdiSubWindow* MdiFrameOf(const QWidget* form);

// The window widget stands in as the user sees one: the child window frame
// of a multi-document area it lies in, or else its top-level window.
const QWidget* WindowFrameOf(const QWidget& widget);

// Brings window to the front: restores it when minimised, activates it (as
// the active child when it is an MDI child) and raises it.
void BringWindowToFront(QWidget& window);

class SingleWindowSlot final {
public:
    // True when the window is open.
    bool IsOpen() const { return !window_.isNull(); }
    QWidget* Window() const { return window_.data(); }
    // When the window is open: brings it to the front and returns true.
    // Otherwise returns false (the caller opens it and calls Set).
    bool BringToFront() const;
    // Records window as the open one; the slot empties itself when window is
    // destroyed (a form that closes is deleted, see ShowMdiChild).
    void Set(QWidget* window) { window_ = window; }

private:
    QPointer<QWidget> window_;
};
