#pragma once
// The way a window runs what a button, key or menu item asks of it: the step
// runs, and what it throws is shown the way every escaped exception is
// (handleApplicationException; an EAbort ends the step silently), so that no
// exception travels back into Qt's event delivery.

#include <exception>

#include "platform/ui/ApplicationErrors.h"

template <typename Step> void guarded(Step step) noexcept
{
    try {
        step();
    } catch (...) {
        handleApplicationException(std::current_exception());
    }
}

// A window's close: `closeDown` (store, release claims) runs once; when it
// throws, the window stays open and the failure is shown the usual way.
template <typename CloseEvent, typename CloseDown>
void closeOnce(CloseEvent* event, bool& closedDown, CloseDown closeDown) noexcept
{
    if (!closedDown) {
        try {
            closeDown();
            closedDown = true;
        } catch (...) {
            event->ignore();
            handleApplicationException(std::current_exception());
            return;
        }
    }
    event->accept();
}
