#pragma once
// Drawing a finished page on a QPainter: the PDF writer, a printer and the
// preview all draw through here, so that they show the same page.

#include <QPainter>

#include "platform/report/RenderedReport.h"

namespace report {

// Draws page with its top left corner at the painter's origin; dotsPerPoint
// is the device's resolution divided by 72. Fonts are sized by the device's
// own resolution, which must therefore be dotsPerPoint * 72.
void paintPage(QPainter& painter, const RenderedPage& page, double dotsPerPoint);

}
