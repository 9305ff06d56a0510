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
