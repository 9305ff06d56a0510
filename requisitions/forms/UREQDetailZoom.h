#pragma once
// TREQDetailZoom ("Additional Information"): the line zoom of a requisition
// line, the order line zoom in the requisition's words. "&Replace" puts the
// chosen alternate into the line's item (the requisition item rules run);
// OK writes the "Bought Out" state the box shows into the host job cost when
// the user changed it.

#include "orders/forms/UPODetailZoom.h"

class TREQDetailZoom final : public TPODetailZoom {
    Q_OBJECT
public:
    // line: the requisition lines, on the line zoomed.
    explicit TREQDetailZoom(TDataSet& line, QWidget* parent = nullptr);
};
